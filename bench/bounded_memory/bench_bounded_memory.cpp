// The bounded memory and string functions against the platform routines
// they wrap, measured side by side in one run. The library is called through
// its shared object, and sizes are run-time values, so neither side can be
// inlined or folded by the compiler.
#include <uvofyrofw/bounded_runtime.h>

#include "bench/bounded_memory/forward_call.h"
#include "bench/support/ratio_table.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBufferSize = 65536 + 64;

// Two 64-byte aligned buffers shared by all benchmarks. The source starts
// half a page after a page boundary, so that its loads never wait on stores
// to the destination that merely share their address bits below 4096.
struct Buffers {
    unsigned char *dstBlock = static_cast<unsigned char *>(std::aligned_alloc(4096, kBufferSize + 4096));
    unsigned char *srcBlock = static_cast<unsigned char *>(std::aligned_alloc(4096, kBufferSize + 4096));
    unsigned char *dst = dstBlock;
    unsigned char *src = srcBlock + 2048;
    Buffers() { std::memset(src, 'a', kBufferSize); }
    ~Buffers()
    {
        std::free(dstBlock);
        std::free(srcBlock);
    }
};

Buffers &Shared()
{
    static Buffers buffers;
    return buffers;
}

using CopyFn = errno_t (*)(void *, std::size_t, const void *, std::size_t);
using FillFn = errno_t (*)(void *, std::size_t, int, std::size_t);

// The platform routines in the shape of the bounded ones; the capacity is
// ignored.
errno_t PlatformMemcpy(void *dest, std::size_t, const void *src, std::size_t count)
{
    benchmark::DoNotOptimize(std::memcpy(dest, src, count));
    return 0;
}

errno_t PlatformMemset(void *dest, std::size_t, int c, std::size_t count)
{
    benchmark::DoNotOptimize(std::memset(dest, c, count));
    return 0;
}

template <CopyFn fn> void Copy(benchmark::State &state, std::size_t n, std::size_t misalign)
{
    unsigned char *dst = Shared().dst + misalign;
    const unsigned char *src = Shared().src + misalign * 3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fn(dst, kBufferSize - misalign, src, n));
        benchmark::ClobberMemory();
    }
}

template <FillFn fn> void Fill(benchmark::State &state, std::size_t n)
{
    unsigned char *dst = Shared().dst;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fn(dst, kBufferSize, 0, n));
        benchmark::ClobberMemory();
    }
}

// A string of n bytes, terminator included, at the start of src.
const char *SourceString(std::size_t n)
{
    char *s = reinterpret_cast<char *>(Shared().src);
    std::memset(s, 'a', n - 1);
    s[n - 1] = '\0';
    return s;
}

errno_t PlatformStrcpy(char *dest, std::size_t, const char *src)
{
    const std::size_t len = std::strlen(src);
    benchmark::DoNotOptimize(std::memcpy(dest, src, len + 1));
    return 0;
}

// strcpy_s's own steps without its call layer and checks: the source
// measured up to the capacity, then one block copy.
errno_t BoundedStepsStrcpy(char *dest, std::size_t destMax, const char *src)
{
    const std::size_t len = strnlen(src, destMax);
    benchmark::DoNotOptimize(std::memcpy(dest, src, len + 1));
    return 0;
}

errno_t PlatformStrcat(char *dest, std::size_t, const char *src)
{
    const std::size_t destLen = std::strlen(dest);
    const std::size_t srcLen = std::strlen(src);
    benchmark::DoNotOptimize(std::memcpy(dest + destLen, src, srcLen + 1));
    return 0;
}

using StringFn = errno_t (*)(char *, std::size_t, const char *);

// Copies, or appends, a string of n bytes; for appends the destination holds
// n - 1 characters and is cut back to them before every call.
template <StringFn fn> void String(benchmark::State &state, std::size_t n, std::size_t destLen)
{
    char *dst = reinterpret_cast<char *>(Shared().dst);
    const char *src = SourceString(n);
    std::memset(dst, 'b', destLen);
    for (auto _ : state) {
        dst[destLen] = '\0';
        benchmark::DoNotOptimize(fn(dst, kBufferSize, src));
        benchmark::ClobberMemory();
    }
}

std::string Name(const char *function, std::size_t n, const char *suffix = "")
{
    return std::string(function) + "/" + std::to_string(n) + suffix;
}

template <typename Fn, typename... Args> void Register(const std::string &name, Fn fn, Args... args)
{
    benchmark::RegisterBenchmark(name.c_str(), fn, args...)
        ->Repetitions(5)
        ->MinTime(0.1)
        ->ReportAggregatesOnly(true);
}

std::vector<uvo_bench::BenchPair> RegisterAll()
{
    std::vector<uvo_bench::BenchPair> pairs;
    constexpr std::size_t kAligned = 0;
    // Runs first, so that no measured pair pays for cold caches or clocks.
    Register("warm-up", Copy<PlatformMemcpy>, std::size_t{4096}, kAligned);
    for (std::size_t n : {8, 32, 64, 256, 4096, 65536}) {
        Register(Name("memcpy", n), Copy<PlatformMemcpy>, n, kAligned);
        Register(Name("memcpy_s", n), Copy<memcpy_s>, n, kAligned);
        Register(Name("memcpy_sOptAsm", n), Copy<memcpy_sOptAsm>, n, kAligned);
        Register(Name("forward_memcpy", n), Copy<ForwardMemcpy>, n, kAligned);
        Register(Name("memset", n), Fill<PlatformMemset>, n);
        Register(Name("memset_s", n), Fill<memset_s>, n);
        Register(Name("memset_sOptAsm", n), Fill<memset_sOptAsm>, n);
        Register(Name("forward_memset", n), Fill<ForwardMemset>, n);
        const double bulkTarget = n >= 256 ? 1.10 : 0;
        const double inlineTarget = n <= 64 ? 1.0 : 0;
        pairs.push_back({Name("memcpy_s", n), Name("memcpy", n), bulkTarget});
        pairs.push_back({Name("memcpy_sOptAsm", n), Name("memcpy", n), inlineTarget});
        pairs.push_back({Name("memset_s", n), Name("memset", n), bulkTarget});
        pairs.push_back({Name("memset_sOptAsm", n), Name("memset", n), 0});
        // Splits the overhead into the checks and the extra call layer.
        pairs.push_back({Name("memcpy_s", n), Name("forward_memcpy", n), 0});
        pairs.push_back({Name("forward_memcpy", n), Name("memcpy", n), 0});
        pairs.push_back({Name("memset_s", n), Name("forward_memset", n), 0});
        pairs.push_back({Name("forward_memset", n), Name("memset", n), 0});
    }
    // The byte loop of the unaligned inline copy, for comparison.
    constexpr std::size_t kUnaligned = 1;
    for (std::size_t n : {8, 32, 64}) {
        Register(Name("memcpy", n, "/unaligned"), Copy<PlatformMemcpy>, n, kUnaligned);
        Register(Name("memcpy_sOptAsm", n, "/unaligned"), Copy<memcpy_sOptAsm>, n, kUnaligned);
        pairs.push_back({Name("memcpy_sOptAsm", n, "/unaligned"), Name("memcpy", n, "/unaligned"), 0});
    }
    for (std::size_t n : {8, 16, 32, 64, 128, 256}) {
        Register(Name("strlen+memcpy", n), String<PlatformStrcpy>, n, std::size_t{0});
        Register(Name("strcpy_s", n), String<strcpy_s>, n, std::size_t{0});
        Register(Name("strnlen+memcpy", n), String<BoundedStepsStrcpy>, n, std::size_t{0});
        pairs.push_back({Name("strcpy_s", n), Name("strlen+memcpy", n), 1.3});
        pairs.push_back({Name("strnlen+memcpy", n), Name("strlen+memcpy", n), 0});
        pairs.push_back({Name("strcpy_s", n), Name("strnlen+memcpy", n), 0});
    }
    for (std::size_t n : {8, 64, 256}) {
        Register(Name("strlen*2+memcpy", n), String<PlatformStrcat>, n, n - 1);
        Register(Name("strcat_s", n), String<strcat_s>, n, n - 1);
        pairs.push_back({Name("strcat_s", n), Name("strlen*2+memcpy", n), 0});
    }
    return pairs;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<uvo_bench::BenchPair> pairs = RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    uvo_bench::TimedConsoleReporter reporter(uvo_bench::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    uvo_bench::PrintRatioTable(reporter, pairs);
    return 0;
}
