// sscanf_s and fscanf_s against the C library's sscanf and fscanf on the
// same inputs, in one run; prints the time ratio of each pair at the end.
#include <uvofyrofw/bounded_scan.h>

#include "bench/support/ratio_table.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// `bounded` picks the side on every pass, inside the loop, so both sides carry the same branch and
// differ only in the call.
void ScanInt(benchmark::State &state, bool bounded)
{
    int value = 0;
    for (auto _ : state) {
        const int n = bounded ? sscanf_s("12345", "%d", &value) : sscanf("12345", "%d", &value);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(value);
    }
}

void ScanKeyValue(benchmark::State &state, bool bounded)
{
    const char *input = "key=42 0xbeef name";
    int key = 0;
    unsigned hex = 0;
    char name[16];
    for (auto _ : state) {
        // sscanf_s takes the capacity of name as an extra unsigned argument after the pointer;
        // sscanf has none, so its format holds the limit, 15 characters plus the terminator in 16
        // bytes. Both should return 3: key 42, hex 0xbeef (%x accepts the 0x prefix) and "name".
        const int n = bounded ? sscanf_s(input, "key=%d %x %s", &key, &hex, name, 16u)
                              : sscanf(input, "key=%d %x %15s", &key, &hex, name);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(name);
    }
}

void ScanFiveInts(benchmark::State &state, bool bounded)
{
    const char *input = "17 -4096 123456 7 2147483647";
    int v[5];
    for (auto _ : state) {
        const int n = bounded ? sscanf_s(input, "%d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4])
                              : sscanf(input, "%d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4]);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(v);
    }
}

void ScanDouble(benchmark::State &state, bool bounded)
{
    double value = 0;
    for (auto _ : state) {
        const int n = bounded ? sscanf_s("3.25", "%lf", &value) : sscanf("3.25", "%lf", &value);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(value);
    }
}

constexpr int kFileIntegers = 100000;

// A temporary file of kFileIntegers integers, one a line.
FILE *IntegerFile()
{
    // Made by the first caller and kept for later ones, so both sides read the same file; a null
    // from tmpfile is kept too and handed to the caller.
    static FILE *file = [] {
        FILE *f = tmpfile();
        for (int i = 0; f != nullptr && i < kFileIntegers; ++i) {
            // Runs from -5000 at i = 0 to 99999 * 37 - 5000 = 3694963 at the last line, well
            // within int.
            fprintf(f, "%d\n", i * 37 - 5000);
        }
        return f;
    }();
    return file;
}

void ScanFile(benchmark::State &state, bool bounded)
{
    FILE *file = IntegerFile();
    if (file == nullptr) {
        state.SkipWithError("no temporary file");
        return;
    }
    for (auto _ : state) {
        // The previous pass left the position at the end, and the first pass follows the writes: a
        // stream open for update needs a reposition between writing and reading.
        rewind(file);
        long sum = 0;
        int value = 0;
        for (int i = 0; i < kFileIntegers; ++i) {
            const int n = bounded ? fscanf_s(file, "%d", &value) : fscanf(file, "%d", &value);
            // Anything but one conversion, end of file included, ends the benchmark with an error,
            // since a partial pass would give a misleading time.
            if (n != 1) {
                state.SkipWithError("short read");
                return;
            }
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kFileIntegers);
}

struct Pair {
    const char *name;
    void (*run)(benchmark::State &, bool);
};

const Pair kPairs[] = {
    {"int \"12345\" %d", ScanInt},        {"key=%d %x %s", ScanKeyValue},
    {"five integers", ScanFiveInts},      {"double \"3.25\" %lf", ScanDouble},
    {"fscanf 100000 integers", ScanFile},
};

// Builds the name at registration and again for the ratio table, so that both use the same string
// for a result.
std::string Name(const Pair &pair, bool bounded)
{
    return std::string(pair.name) + (bounded ? " [bounded]" : " [libc]");
}

} // namespace

int main(int argc, char **argv)
{
    for (const Pair &pair : kPairs) {
        for (bool bounded : {true, false}) {
            // Captures by value, because the function runs in RunSpecifiedBenchmarks, after both
            // loops have ended.
            auto *b = benchmark::RegisterBenchmark(
                Name(pair, bounded).c_str(),
                [run = pair.run, bounded](benchmark::State &state) { run(state, bounded); });
            if (pair.run == ScanFile) {
                b->Unit(benchmark::kMillisecond);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    uvo_bench::TimedConsoleReporter reporter(uvo_bench::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::vector<uvo_bench::BenchPair> pairs;
    for (const Pair &pair : kPairs) {
        pairs.push_back({Name(pair, true), Name(pair, false)});
    }
    uvo_bench::PrintRatioTable(reporter, pairs, "time per call; for the file case, per pass over the file");
    benchmark::Shutdown();
    return 0;
}
