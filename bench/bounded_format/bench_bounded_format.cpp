// snprintf_s against glibc's snprintf, and the log formatter against glibc's
// vsnprintf, into a 256-byte buffer on the same formats and values; prints
// each pair's time ratio (ours / glibc) after the runs.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include <uvofyrofw/bounded_format.h>

#include "bench/support/ratio_table.h"
#include "bench/support/run_benchmarks.h"
#include "format/kolog_format.h"

namespace {

constexpr size_t kBufferSize = 256;

struct FormatCase {
    const char *name;
    const char *format;
    const char *markedFormat; // the same with "{public}" markers
};

const FormatCase kCases[] = {
    {"int", "%d", "%{public}d"},
    {"str_int_hex", "%s=%d, %x", "%{public}s=%{public}d, %{public}x"},
    {"padded", "%-8s|%08X|%+5d", "%{public}-8s|%{public}08X|%{public}+5d"},
    {"wide_int_ptr", "%llu %lld %p", "%{public}llu %{public}lld %{public}p"},
    {"float", "%.3f", "%{public}.3f"},
    {"float_g", "%g", "%{public}g"},
    {"float_e", "%e", "%{public}e"},
};

// Every case's values, passed to every call: each format reads a prefix.
template <typename Fn> int WithValues(int index, Fn fn)
{
    void *const pointer = reinterpret_cast<void *>(0x7ffd1234abcdULL);
    switch (index) {
    case 0:
        return fn(123456);
    case 1:
        return fn("key", -42, 0xbeefu);
    case 2:
        return fn("name", 0xABCDu, 77);
    case 3:
        return fn(18446744073709551000ULL, -9223372036854770000LL, pointer);
    default: // the floating-point formats
        return fn(3.14159265);
    }
}

int KologFormat(char *dest, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = KologBaseFormat(dest, kBufferSize, kBufferSize - 1, 1, format, args);
    va_end(args);
    return n;
}

int GlibcVsnprintf(char *dest, size_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(dest, size, format, args);
    va_end(args);
    return n;
}

template <typename Call> void RunCase(benchmark::State &state, Call call)
{
    const int index = static_cast<int>(state.range(0));
    char buffer[kBufferSize];
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            WithValues(index, [&](auto... values) { return call(buffer, index, values...); }));
        benchmark::ClobberMemory();
    }
    state.SetLabel(kCases[index].format);
}

void BM_snprintf_s(benchmark::State &state)
{
    RunCase(state, [](char *b, int i, auto... v) {
        return snprintf_s(b, kBufferSize, kBufferSize - 1, kCases[i].format, v...);
    });
}

void BM_glibc_snprintf(benchmark::State &state)
{
    RunCase(state,
            [](char *b, int i, auto... v) { return std::snprintf(b, kBufferSize, kCases[i].format, v...); });
}

void BM_KologBaseFormat(benchmark::State &state)
{
    RunCase(state, [](char *b, int i, auto... v) { return KologFormat(b, kCases[i].markedFormat, v...); });
}

void BM_glibc_vsnprintf(benchmark::State &state)
{
    RunCase(state,
            [](char *b, int i, auto... v) { return GlibcVsnprintf(b, kBufferSize, kCases[i].format, v...); });
}

constexpr int kCaseCount = sizeof kCases / sizeof kCases[0];
BENCHMARK(BM_snprintf_s)->DenseRange(0, kCaseCount - 1);
BENCHMARK(BM_glibc_snprintf)->DenseRange(0, kCaseCount - 1);
BENCHMARK(BM_KologBaseFormat)->DenseRange(0, kCaseCount - 1);
BENCHMARK(BM_glibc_vsnprintf)->DenseRange(0, kCaseCount - 1);

// For each format, snprintf_s / snprintf and KologBaseFormat / vsnprintf,
// after a note naming the format of each argument.
void PrintRatios(const uvo_bench::TimedConsoleReporter &reporter)
{
    std::vector<uvo_bench::BenchPair> pairs;
    std::string note = "formats:";
    for (int i = 0; i < kCaseCount; ++i) {
        const std::string arg = "/" + std::to_string(i);
        pairs.push_back({"BM_snprintf_s" + arg, "BM_glibc_snprintf" + arg});
        pairs.push_back({"BM_KologBaseFormat" + arg, "BM_glibc_vsnprintf" + arg});
        note += (i == 0 ? " " : ", ") + arg + " \"" + kCases[i].format + "\"";
    }
    uvo_bench::PrintRatioTable(reporter, pairs, note);
}

} // namespace

// Unless the command line says otherwise, each benchmark is repeated in
// random interleaving with the others and its median taken, so that the
// ratios hold on a busy machine.
int main(int argc, char **argv)
{
    uvo_bench::TimedConsoleReporter reporter(uvo_bench::Clock::Cpu);
    uvo_bench::RunBenchmarks(argc, argv, reporter,
                             {"--benchmark_repetitions=15", "--benchmark_enable_random_interleaving=true",
                              "--benchmark_report_aggregates_only=true", "--benchmark_min_time=0.05"});
    PrintRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
