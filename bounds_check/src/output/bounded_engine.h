// The bounded engines behind the exported byte and wide printf functions.
#ifndef UVOFYROFW_BOUNDS_CHECK_OUTPUT_BOUNDED_ENGINE_H
#define UVOFYROFW_BOUNDS_CHECK_OUTPUT_BOUNDED_ENGINE_H

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <bounds_check_internal/float_conversion.h>
#include <bounds_check_internal/format_engine.h>

namespace uvo::format {

struct FreeDeleter {
    void operator()(char *p) const { std::free(p); }
};
using HeapChars = std::unique_ptr<char, FreeDeleter>;

// Local storage when the request fits, else heap storage (null on failure).
inline char *LocalOrHeap(char *local, std::size_t localSize, std::size_t size, HeapChars &heap)
{
    if (size <= localSize) {
        return local;
    }
    heap.reset(static_cast<char *>(std::malloc(size)));
    return heap.get();
}

template <typename CharT> struct BoundedPolicy {
    static constexpr bool kBoundedStars = true;
    static constexpr bool kCutLongStrings = true;
    static constexpr bool kEagerWideChar = false;
    static constexpr PointerStyle kPointerStyle = PointerStyle::LowerPrefixedOrNil;

    static void BeginConversion(const CharT *&, Conversion &) {}

    // A double's digits come from the engine itself when they are exactly
    // the platform's. Otherwise the platform formats the value into a work
    // buffer sized for the largest text the conversion can produce: the
    // precision plus the text overhead and two bytes (the terminator and one
    // to tell a cut), or the width plus two when the field is at least that
    // wide. A precision whose work buffer would exceed what a '*' may ask
    // for, or a buffer that cannot be had, makes the conversion write nothing.
    [[gnu::noinline]] static WriteStatus FormatFloating(OutputCursor<CharT> &out, const Conversion &conv,
                                                        const CharT *, const CharT *, const FloatValue &value)
    {
        const std::int64_t precision = SizingPrecision(conv);
        const std::int64_t overhead = TextOverhead(value);
        if (precision > kStarLimit - overhead) {
            return WriteStatus::Ok;
        }
        DirectFloat text;
        if (!value.isLong && ConvertFloatDirectly(conv, value.value, text)) {
            return WriteFloatField(out, conv, text);
        }
        std::int64_t size = precision + overhead + 2;
        if (size <= conv.width) {
            size = conv.width + 2;
        }
        char localBuffer[512];
        HeapChars heapBuffer;
        char *buffer =
            LocalOrHeap(localBuffer, sizeof localBuffer, static_cast<std::size_t>(size), heapBuffer);
        if (buffer == nullptr) {
            return WriteStatus::Ok;
        }
        const int n = DelegateFloat(buffer, static_cast<std::size_t>(size), conv, value);
        if (n < 0 || n >= size) {
            return WriteStatus::Ok;
        }
        return AppendNarrow(out, buffer, static_cast<std::size_t>(n));
    }
};

// What an engine run left: how it ended and the characters written.
struct FormatOutcome {
    EngineStatus status;
    int count; // characters written, without the terminator (Ok only)
};

// The destination afterwards: on Ok the output and a terminator; on Full
// the output cut to capacity - 1 characters and terminated; on FormatError
// (a format error or a character the locale rejects) a zero in buffer[0].
// buffer and format are non-null and capacity is at least 1.
template <typename CharT>
FormatOutcome RunBoundedEngine(CharT *buffer, int capacity, const CharT *format, va_list args);

} // namespace uvo::format

#endif
