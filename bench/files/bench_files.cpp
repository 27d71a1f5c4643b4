// File contents, mapped files and shared memory against the plain system
// calls they are built on, in one run; prints ours / baseline per pair.
#include "bench/support/ratio_table.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <uvofyrofw/zeto.h>
#include <vector>

namespace {

constexpr int64_t kMiB = 1024 * 1024;
constexpr int64_t kWalkFileBytes = 256 * kMiB;

// The benchmark files, made once in a directory of their own under /tmp.
class BenchFiles {
public:
    static BenchFiles &Get()
    {
        static BenchFiles files;
        return files;
    }
    // A file of `bytes` bytes of data (not sparse), made on first use.
    const std::string &OfSize(int64_t bytes)
    {
        // operator[] inserts an empty path for a new size, and empty means the file is still to be
        // made. Map elements stay in place when others are added, so references returned earlier
        // remain valid while this object lives.
        std::string &path = paths_[bytes];
        if (path.empty()) {
            path = dir_ + "/" + std::to_string(bytes);
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            std::vector<char> block(kMiB, 'd');
            // Writes whole blocks of 1 MiB and then the remainder: 32 MiB takes 32 writes, while
            // 2.5 MiB would take two full ones and one of half a block.
            for (int64_t left = bytes; left > 0; left -= kMiB) {
                const size_t n = static_cast<size_t>(std::min(left, kMiB));
                // A short write counts as failure, because a file smaller than its key would
                // falsify the sizes measured.
                if (write(fd, block.data(), n) != static_cast<ssize_t>(n)) {
                    abort();
                }
            }
            close(fd);
        }
        return path;
    }
    ~BenchFiles()
    {
        // The files go first, as rmdir removes only an empty directory.
        for (const auto &entry : paths_) {
            unlink(entry.second.c_str());
        }
        rmdir(dir_.c_str());
    }

private:
    BenchFiles()
    {
        // A writable array, because mkdtemp replaces the X's in place with the name it chose.
        char pattern[] = "/tmp/uvo-bench-files-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            abort();
        }
        dir_ = pattern;
    }
    std::string dir_;
    std::map<int64_t, std::string> paths_;
};

void BM_LoadBufferFromFile(benchmark::State &state)
{
    const std::string &path = BenchFiles::Get().OfSize(state.range(0));
    for (auto _ : state) {
        // Declared inside the loop, so each pass starts with an empty vector and reuses no
        // capacity from the last, as in the baseline.
        std::vector<char> content;
        if (!ZETO::LoadBufferFromFile(path, content)) {
            state.SkipWithError("load failed");
        }
        benchmark::DoNotOptimize(content.data());
    }
}

void BM_LoadStringFromFile(benchmark::State &state)
{
    const std::string &path = BenchFiles::Get().OfSize(state.range(0));
    for (auto _ : state) {
        std::string content;
        if (!ZETO::LoadStringFromFile(path, content)) {
            state.SkipWithError("load failed");
        }
        benchmark::DoNotOptimize(content.data());
    }
}

// Baseline of both loads: open, fstat, one read into a buffer of the size.
void BM_PlainRead(benchmark::State &state)
{
    const std::string &path = BenchFiles::Get().OfSize(state.range(0));
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        fstat(fd, &st);
        // Sizing the vector also zero-fills it, a cost that counts in the baseline's time along
        // with the read.
        std::vector<char> content(static_cast<size_t>(st.st_size));
        if (read(fd, content.data(), content.size()) != st.st_size) {
            state.SkipWithError("read failed");
        }
        close(fd);
        benchmark::DoNotOptimize(content.data());
    }
}

// Reads one byte in each page, enough to fault it in, and returns the sum so that the loads have a
// use. With 4096-byte pages, 1 MiB takes 256 loads; the files hold 'd' (100), so the sum is 25600.
long TouchPages(const char *data, int64_t bytes, long page)
{
    long sum = 0;
    for (int64_t at = 0; at < bytes; at += page) {
        sum += data[at];
    }
    return sum;
}

// Window by window through the file, every page read once.
void BM_MappedFileWalk(benchmark::State &state)
{
    std::string path = BenchFiles::Get().OfSize(kWalkFileBytes);
    const long page = sysconf(_SC_PAGESIZE);
    for (auto _ : state) {
        ZETO::Utils::MappedFile file(path, ZETO::Utils::MapMode::MODE_READ_ONLY, 0, state.range(0));
        if (file.Map() != ZETO::Utils::MAPPING_OK) {
            state.SkipWithError("map failed");
            break;
        }
        long sum = 0;
        // Map has already set up the first window, so it is read before TurnNext is asked for
        // another; any result but MAPPING_OK ends the walk.
        do {
            sum += TouchPages(file.Begin(), file.Size(), page);
        } while (file.TurnNext() == ZETO::Utils::MAPPING_OK);
        benchmark::DoNotOptimize(sum);
    }
}

// Baseline of the walk: one mapping of the whole file.
void BM_PlainMmapWalk(benchmark::State &state)
{
    const std::string &path = BenchFiles::Get().OfSize(kWalkFileBytes);
    const long page = sysconf(_SC_PAGESIZE);
    // Mapping and unmapping on each pass makes every pass take its page faults anew, even when the
    // file's data stays in the page cache.
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const char *data =
            static_cast<const char *>(mmap(nullptr, kWalkFileBytes, PROT_READ, MAP_SHARED, fd, 0));
        benchmark::DoNotOptimize(TouchPages(data, kWalkFileBytes, page));
        munmap(const_cast<char *>(data), kWalkFileBytes);
        close(fd);
    }
}

void BM_AshmemLifecycle(benchmark::State &state)
{
    for (auto _ : state) {
        ZETO::sptr<ZETO::Ashmem> region = ZETO::Ashmem::CreateAshmem("bench", 4096);
        // The null test comes first, so a region that was not created is never dereferenced.
        if (region == nullptr || !region->MapReadAndWriteAshmem()) {
            state.SkipWithError("region failed");
            break;
        }
        region->UnmapAshmem();
        region->CloseAshmem();
    }
}

// Baseline: a bare memory file of the same size, mapped, unmapped, closed.
void BM_BareMemfd(benchmark::State &state)
{
    for (auto _ : state) {
        const int fd = memfd_create("bench", MFD_CLOEXEC);
        // A new memory file has length 0, so it is given its 4096 bytes before mapping. The page
        // is not touched, so the time covers the calls alone.
        ftruncate(fd, 4096);
        void *data = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        benchmark::DoNotOptimize(data);
        munmap(data, 4096);
        close(fd);
    }
}

BENCHMARK(BM_LoadBufferFromFile)->Arg(kMiB)->Arg(32 * kMiB);
BENCHMARK(BM_LoadStringFromFile)->Arg(kMiB)->Arg(32 * kMiB);
BENCHMARK(BM_PlainRead)->Arg(kMiB)->Arg(32 * kMiB);
// Here the argument is the window size; the file is 256 MiB for both walks.
BENCHMARK(BM_MappedFileWalk)->Arg(kMiB)->Arg(16 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainMmapWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AshmemLifecycle);
BENCHMARK(BM_BareMemfd);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    uvo_bench::TimedConsoleReporter reporter(uvo_bench::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The library appends each Arg value to the name, as in BM_PlainRead/1048576, so the pairs
    // must spell the same number. BM_PlainMmapWalk has no Arg and so no suffix, and serves as the
    // baseline for both window sizes.
    const std::string one = std::to_string(kMiB);
    const std::string many = std::to_string(32 * kMiB);
    uvo_bench::PrintRatioTable(
        reporter, {
                      {"BM_LoadBufferFromFile/" + one, "BM_PlainRead/" + one, 1.2},
                      {"BM_LoadBufferFromFile/" + many, "BM_PlainRead/" + many, 1.2},
                      {"BM_LoadStringFromFile/" + one, "BM_PlainRead/" + one, 1.2},
                      {"BM_LoadStringFromFile/" + many, "BM_PlainRead/" + many, 1.2},
                      {"BM_MappedFileWalk/" + one, "BM_PlainMmapWalk", 1.3},
                      {"BM_MappedFileWalk/" + std::to_string(16 * kMiB), "BM_PlainMmapWalk", 1.3},
                      {"BM_AshmemLifecycle", "BM_BareMemfd", 1.5},
                  });
    benchmark::Shutdown();
    return 0;
}
