// Str8ToStr16 and Str16ToStr8 on six texts of about 1 MiB (sample_texts.h)
// against ICU (u_strFromUTF8, u_strToUTF8) and glibc's iconv, each producing
// a fresh string per iteration; and GetDirFiles of 10,000 files in 100
// folders against std::filesystem::recursive_directory_iterator collecting
// the same paths. Prints ours / baseline after the run.
#include <uvofyrofw/paths.h>
#include <uvofyrofw/unicode_conversion.h>

#include "bench/support/ratio_table.h"
#include "bench/support/run_benchmarks.h"
#include "sample_texts.h"

#include <benchmark/benchmark.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iconv.h>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string &Utf8Input(int which)
{
    return text_bench::SampleUtf8(which);
}

const std::u16string &Utf16Input(int which)
{
    // Sized once and never resized, so the references handed out stay valid while other entries
    // are filled. An empty entry means not converted yet. The conversion is done by the library
    // under test, which is why SameResults checks these texts against ICU and iconv before
    // anything is timed.
    static std::vector<std::u16string> texts(text_bench::kSampleTexts);
    if (texts[which].empty()) {
        texts[which] = ZETO::Str8ToStr16(Utf8Input(which));
    }
    return texts[which];
}

std::u16string IcuToUtf16(const std::string &in)
{
    // One unit per input byte is always enough: an ASCII byte gives one unit, a three-byte
    // character one, and a four-byte character two.
    std::u16string out(in.size(), u'\0');
    int32_t units = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar *>(&out[0]), static_cast<int32_t>(out.size()), &units, in.data(),
                  static_cast<int32_t>(in.size()), &status);
    // Cuts the worst-case buffer down to the units ICU reports as written.
    out.resize(static_cast<size_t>(units));
    return out;
}

std::string IcuToUtf8(const std::u16string &in)
{
    // A UTF-16 unit needs at most three bytes in UTF-8. A surrogate pair reserves six here and
    // uses four.
    std::string out(in.size() * 3, '\0');
    int32_t bytes = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(&out[0], static_cast<int32_t>(out.size()), &bytes, reinterpret_cast<const UChar *>(in.data()),
                static_cast<int32_t>(in.size()), &status);
    out.resize(static_cast<size_t>(bytes));
    return out;
}

// iconv from one encoding to another into a fresh buffer of the largest
// size the output can take.
template <typename Out, typename In> Out Iconv(iconv_t cd, const In &in, size_t maxOutUnits)
{
    Out out(maxOutUnits, 0);
    // iconv takes a non-const input pointer although it only reads the text, hence the cast.
    char *src = const_cast<char *>(reinterpret_cast<const char *>(in.data()));
    // iconv counts both sides in bytes, whatever the character type of the strings.
    size_t srcLeft = in.size() * sizeof(in[0]);
    char *dst = reinterpret_cast<char *>(&out[0]);
    size_t dstLeft = out.size() * sizeof(out[0]);
    // Puts the descriptor back into its initial state. It is shared by all calls for one
    // direction, so nothing may carry over from the previous conversion.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    // dstLeft is the unused room in bytes. With 10 UTF-16 units reserved and 8 bytes left, 10 - 8
    // / 2 keeps 6 units.
    out.resize(out.size() - dstLeft / sizeof(out[0]));
    return out;
}

iconv_t Utf8ToUtf16Iconv()
{
    // Opened on the first call and then reused, so the iterations do not pay for iconv_open. The
    // byte order is spelled out because plain "UTF-16" would make glibc put a byte-order mark in
    // front of the output, which would then differ from the other converters' results.
    static iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    return cd;
}

iconv_t Utf16ToUtf8Iconv()
{
    static iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
    return cd;
}

void Throughput(benchmark::State &state, size_t bytes)
{
    // Expects the input bytes of one iteration. The UTF-16 benchmarks therefore pass twice their
    // unit count, and rates in the two directions are both relative to the input read.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_Str8ToStr16(benchmark::State &state)
{
    // Fetched before the loop, so that building a sample text on first use is never timed.
    const std::string &in = Utf8Input(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZETO::Str8ToStr16(in));
    }
    Throughput(state, in.size());
}

void BM_IcuFromUtf8(benchmark::State &state)
{
    const std::string &in = Utf8Input(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(IcuToUtf16(in));
    }
    Throughput(state, in.size());
}

void BM_IconvUtf8ToUtf16(benchmark::State &state)
{
    const std::string &in = Utf8Input(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Iconv<std::u16string>(Utf8ToUtf16Iconv(), in, in.size()));
    }
    Throughput(state, in.size());
}

void BM_Str16ToStr8(benchmark::State &state)
{
    const std::u16string &in = Utf16Input(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZETO::Str16ToStr8(in));
    }
    Throughput(state, in.size() * 2);
}

void BM_IcuToUtf8(benchmark::State &state)
{
    const std::u16string &in = Utf16Input(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(IcuToUtf8(in));
    }
    Throughput(state, in.size() * 2);
}

void BM_IconvUtf16ToUtf8(benchmark::State &state)
{
    const std::u16string &in = Utf16Input(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Iconv<std::string>(Utf16ToUtf8Iconv(), in, in.size() * 3));
    }
    Throughput(state, in.size() * 2);
}

// 100 folders of 100 empty files each, made once and removed at exit.
class Tree {
public:
    Tree()
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable
        // array, and root_ can be set only after the call.
        char pattern[] = "/tmp/uvo-bench-tree-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            std::abort();
        }
        root_ = pattern;
        for (int d = 0; d < 100; ++d) {
            const std::string folder = root_ + "/folder" + std::to_string(d);
            std::filesystem::create_directory(folder);
            for (int f = 0; f < 100; ++f) {
                std::FILE *file = std::fopen((folder + "/file" + std::to_string(f)).c_str(), "w");
                if (file == nullptr) {
                    std::abort();
                }
                // Closed at once: the file only has to exist, and no more than one is open at a
                // time.
                std::fclose(file);
            }
        }
    }
    ~Tree() { std::filesystem::remove_all(root_); }
    const std::string &Root() const { return root_; }

private:
    std::string root_;
};

const Tree &BenchTree()
{
    // Built on the first call, which SameResults makes before the benchmarks run, so creating the
    // files is not part of any measurement. As a static object it is destroyed when main returns,
    // on the failure path as well.
    static const Tree tree;
    return tree;
}

std::vector<std::string> IteratorFiles(const std::string &root)
{
    std::vector<std::string> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root)) {
        // The iterator also yields the folders themselves. Of the 10,100 entries in the tree, this
        // drops 100 and keeps the 10,000 files.
        if (!entry.is_directory()) {
            files.push_back(entry.path().string());
        }
    }
    return files;
}

void BM_GetDirFiles(benchmark::State &state)
{
    for (auto _ : state) {
        // Declared inside the loop so that each pass starts from an empty vector, as IteratorFiles
        // does, and both sides pay for growing it.
        std::vector<std::string> files;
        ZETO::GetDirFiles(BenchTree().Root(), files);
        benchmark::DoNotOptimize(files.data());
    }
}

void BM_RecursiveDirectoryIterator(benchmark::State &state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(IteratorFiles(BenchTree().Root()));
    }
}

// DenseRange includes both ends, hence the - 1. The argument becomes part of the benchmark's name,
// as in "BM_Str8ToStr16/0", and PrintRatios builds the same names to find the times.
BENCHMARK(BM_Str8ToStr16)->DenseRange(0, text_bench::kSampleTexts - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IcuFromUtf8)->DenseRange(0, text_bench::kSampleTexts - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IconvUtf8ToUtf16)->DenseRange(0, text_bench::kSampleTexts - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Str16ToStr8)->DenseRange(0, text_bench::kSampleTexts - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IcuToUtf8)->DenseRange(0, text_bench::kSampleTexts - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IconvUtf16ToUtf8)->DenseRange(0, text_bench::kSampleTexts - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetDirFiles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecursiveDirectoryIterator)->Unit(benchmark::kMicrosecond);

// The pairs compare the same work: both sides give equal results.
bool SameResults()
{
    std::vector<std::string> ours;
    ZETO::GetDirFiles(BenchTree().Root(), ours);
    std::vector<std::string> baseline = IteratorFiles(BenchTree().Root());
    // Neither side promises an order for directory entries, so both lists are sorted before they
    // are compared.
    std::sort(ours.begin(), ours.end());
    std::sort(baseline.begin(), baseline.end());
    // The count of 100 times 100 files catches the case where both sides agree but have missed the
    // same files, for example when both lists are empty.
    bool same = ours == baseline && ours.size() == 10000;
    for (int which = 0; which < text_bench::kSampleTexts; ++which) {
        const std::string &in8 = Utf8Input(which);
        const std::u16string &in16 = Utf16Input(which);
        // in16 is our own conversion of in8, so matching ICU and iconv against it checks
        // Str8ToStr16. The opposite direction has to lead back to in8 exactly, which requires the
        // sample texts to be valid UTF-8. These calls also fill the caches and open both iconv
        // descriptors ahead of the timed runs.
        same = same && IcuToUtf16(in8) == in16 &&
               Iconv<std::u16string>(Utf8ToUtf16Iconv(), in8, in8.size()) == in16 &&
               ZETO::Str16ToStr8(in16) == in8 && IcuToUtf8(in16) == in8 &&
               Iconv<std::string>(Utf16ToUtf8Iconv(), in16, in16.size() * 3) == in8;
    }
    return same;
}

void PrintRatios(const uvo_bench::TimedConsoleReporter &reporter)
{
    // ASCII at most 0.4 of ICU's time, every other text 0.8, both ways.
    std::vector<uvo_bench::BenchPair> pairs;
    std::string note;
    for (const char *direction : {"8", "16"}) {
        // The first character is enough to tell the directions apart, since "16" begins with '1'.
        const bool from8 = direction[0] == '8';
        const std::string ours = from8 ? "BM_Str8ToStr16/" : "BM_Str16ToStr8/";
        const std::string icu = from8 ? "BM_IcuFromUtf8/" : "BM_IcuToUtf8/";
        const std::string iconv = from8 ? "BM_IconvUtf8ToUtf16/" : "BM_IconvUtf16ToUtf8/";
        for (int which = 0; which < text_bench::kSampleTexts; ++which) {
            const std::string arg = std::to_string(which);
            // Text 0 is the ASCII one and has the stricter target: if ICU takes 100 us, ours may
            // take 40 us there and 80 us on the others. The iconv pair below has target 0, so its
            // ratio is shown without a verdict.
            pairs.push_back({ours + arg, icu + arg, which == 0 ? 0.4 : 0.8});
            pairs.push_back({ours + arg, iconv + arg, 0});
        }
    }
    // A target of 1.0 means that listing the tree may take no longer than the standard iterator
    // does.
    pairs.push_back({"BM_GetDirFiles", "BM_RecursiveDirectoryIterator", 1.0});
    for (int which = 0; which < text_bench::kSampleTexts; ++which) {
        note += (which == 0 ? "/" : ", /") + std::to_string(which) + ": " + text_bench::SampleName(which);
    }
    uvo_bench::PrintRatioTable(reporter, pairs, note);
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come first: a ratio between two sides that produce different output says nothing
    // about speed.
    if (!SameResults()) {
        std::fprintf(stderr, "ours and the baselines disagree: the comparison would be meaningless\n");
        return 1;
    }
    uvo_bench::TimedConsoleReporter reporter(uvo_bench::Clock::Cpu);
    uvo_bench::RunBenchmarks(argc, argv, reporter,
                             {"--benchmark_repetitions=7", "--benchmark_enable_random_interleaving=true",
                              "--benchmark_report_aggregates_only=true"});
    // The reporter holds times only once the benchmarks have run. With the default repetitions,
    // each is the median of seven.
    PrintRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
