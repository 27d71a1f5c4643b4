// Random calls of the bounded memory and string functions on one arena, with
// destination and source placed anywhere in it (so ranges overlap, touch or
// coincide). Checks what must hold for every call: nothing outside the
// capacity changes, results agree across the variants of one function, and
// each result leaves the destination in the state its code promises.
#include <uvofyrofw/bounded_runtime.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kArena = 256;
using Arena = std::array<unsigned char, kArena>;

struct Call {
    std::size_t destOff; // < 64
    std::size_t destMax; // < 72: may exceed the arena room only by what the call must not touch
    std::size_t srcOff;  // < 128
    std::size_t count;   // < 80
    int value;
    bool nullDest;
    bool nullSrc;
};

// Stops the run with the failed condition's line.
#define Require(condition) RequireAt((condition), __LINE__)

void RequireAt(bool condition, int line)
{
    if (!condition) {
        std::fprintf(stderr, "check failed at line %d\n", line);
        std::abort();
    }
}

// Every byte outside [destOff, destOff + destMax) is as before.
void RequireOutsideUnchanged(const Arena &before, const Arena &after, const Call &c)
{
    for (std::size_t i = 0; i < kArena; ++i) {
        if (c.nullDest || i < c.destOff || i >= c.destOff + c.destMax) {
            Require(before[i] == after[i]);
        }
    }
}

bool Cleared(errno_t result)
{
    return result == EINVAL_CLEARED || result == ERANGE_CLEARED || result == EOVERLAP_CLEARED;
}

using CopyFn = errno_t (*)(void *, std::size_t, const void *, std::size_t);
using FillFn = errno_t (*)(void *, std::size_t, int, std::size_t);

errno_t RunCopy(CopyFn fn, Arena &arena, const Call &c)
{
    return fn(c.nullDest ? nullptr : arena.data() + c.destOff, c.destMax,
              c.nullSrc ? nullptr : arena.data() + c.srcOff, c.count);
}

void CheckMemory(const Arena &initial, const Call &c)
{
    Arena plain = initial;
    const errno_t result = RunCopy(memcpy_s, plain, c);
    RequireOutsideUnchanged(initial, plain, c);
    if (result == ENOERR && c.srcOff != c.destOff) {
        Require(std::memcmp(plain.data() + c.destOff, initial.data() + c.srcOff, c.count) == 0);
    }
    for (CopyFn fast : {memcpy_sOptAsm, memcpy_sOptTc}) {
        Arena other = initial;
        Require(RunCopy(fast, other, c) == result);
        Require(other == plain);
    }

    Arena moved = initial;
    const errno_t moveResult = RunCopy(memmove_s, moved, c);
    RequireOutsideUnchanged(initial, moved, c);
    if (moveResult == ENOERR && !c.nullDest && !c.nullSrc) {
        Arena want = initial;
        std::memmove(want.data() + c.destOff, want.data() + c.srcOff, c.count);
        Require(moved == want);
    }

    Arena filled = initial;
    unsigned char *dest = c.nullDest ? nullptr : filled.data() + c.destOff;
    const errno_t fillResult = memset_s(dest, c.destMax, c.value, c.count);
    RequireOutsideUnchanged(initial, filled, c);
    for (FillFn fast : {memset_sOptAsm, memset_sOptTc}) {
        Arena other = initial;
        Require(fast(c.nullDest ? nullptr : other.data() + c.destOff, c.destMax, c.value, c.count) ==
                fillResult);
        Require(other == filled);
    }
}

using StringFn = errno_t (*)(char *, std::size_t, const char *, std::size_t);

errno_t Strcpy(char *d, std::size_t m, const char *s, std::size_t)
{
    return strcpy_s(d, m, s);
}
errno_t Strcat(char *d, std::size_t m, const char *s, std::size_t)
{
    return strcat_s(d, m, s);
}
errno_t StrcpyError(char *d, std::size_t m, const char *s, std::size_t)
{
    return strcpy_error(d, m, s);
}

enum class Kind { Copies, Checks };

void CheckString(StringFn fn, Kind kind, const Arena &initial, const Call &c)
{
    Arena arena = initial;
    char *base = reinterpret_cast<char *>(arena.data());
    const char *src = c.nullSrc ? nullptr : reinterpret_cast<const char *>(initial.data()) + c.srcOff;
    // The source is read from the arena itself, as the call sees it.
    const errno_t result = fn(c.nullDest ? nullptr : base + c.destOff, c.destMax,
                              c.nullSrc ? nullptr : base + c.srcOff, c.count);
    RequireOutsideUnchanged(initial, arena, c);
    if (kind == Kind::Copies && result == ENOERR) {
        Require(std::memchr(base + c.destOff, '\0', c.destMax) != nullptr);
    }
    if (Cleared(result)) {
        Require(arena[c.destOff] == 0);
        Require(std::memcmp(arena.data() + c.destOff + 1, initial.data() + c.destOff + 1, c.destMax - 1) ==
                0);
    }
    if (result == ERANGE || result == EINVAL) {
        Require(arena == initial);
    }
    if (fn == Strcpy && result == ENOERR && c.srcOff != c.destOff) {
        Require(std::strcmp(base + c.destOff, src) == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 6) {
        return 0;
    }
    Call c{};
    c.destOff = data[0] % 64;
    c.destMax = data[1] % 72;
    c.srcOff = data[2] % 128;
    c.count = data[3] % 80;
    c.value = static_cast<signed char>(data[4]);
    c.nullDest = (data[5] & 1) != 0 && (data[5] & 6) == 6;
    c.nullSrc = (data[5] & 8) != 0 && (data[5] & 48) == 48;
    Arena initial{};
    std::memcpy(initial.data(), data + 6, std::min(size - 6, kArena - 1));
    initial[kArena - 1] = 0; // every string in the arena ends inside it

    CheckMemory(initial, c);
    CheckString(Strcpy, Kind::Copies, initial, c);
    CheckString(Strcat, Kind::Copies, initial, c);
    CheckString(strncpy_s, Kind::Copies, initial, c);
    CheckString(strncat_s, Kind::Copies, initial, c);
    CheckString(StrcpyError, Kind::Checks, initial, c);
    CheckString(strncpy_error, Kind::Checks, initial, c);
    return 0;
}
