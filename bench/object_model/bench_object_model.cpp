// Parcel round trips against appending the same bytes to a std::vector and
// reading them back with memcpy; sptr copies against the atomic operations
// the counting design prescribes (its floor) and against std::shared_ptr.
#include "bench/support/ratio_table.h"

#include <uvofyrofw/parcel.h>
#include <uvofyrofw/ref_counting.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int INT_COUNT = 1000;
constexpr int STRING_COUNT = 1000;
constexpr size_t BUFFER_SIZE = 64 * 1024;
const std::string TEXT16 = "sixteen bytes!!!";

// The baseline container: bytes appended at the end, read with memcpy.
class VectorBytes {
public:
    void Append(const void *data, size_t size)
    {
        const auto *bytes = static_cast<const uint8_t *>(data);
        bytes_.insert(bytes_.end(), bytes, bytes + size);
    }
    void Pad()
    {
        static const uint8_t zeros[4] = {};
        // The outer remainder turns a gap of 4 into 0 when the size is already aligned. After a
        // length and a 17-byte string the size is 21, so 3 zeros bring it to 24.
        Append(zeros, (4 - bytes_.size() % 4) % 4);
    }
    // Reads have to follow the appends in the same order and with the same sizes, since the cursor
    // just moves on by sizeof(T). The memcpy works at offsets that are not aligned for T, but T
    // has to be trivially copyable.
    template <typename T> T Read()
    {
        T value;
        memcpy(&value, bytes_.data() + cursor_, sizeof(T));
        cursor_ += sizeof(T);
        return value;
    }
    // Returns a pointer into the vector instead of a copy; it holds until an Append makes the
    // storage move.
    const uint8_t *Take(size_t size)
    {
        const uint8_t *at = bytes_.data() + cursor_;
        cursor_ += size;
        return at;
    }

private:
    std::vector<uint8_t> bytes_;
    size_t cursor_ = 0;
};

void BM_ParcelInt32(benchmark::State &state)
{
    for (auto _ : state) {
        // A new parcel on each turn, so the growth of its storage is part of the time, as it is
        // for the vector baseline.
        ZETO::Parcel parcel;
        for (int i = 0; i < INT_COUNT; ++i) {
            parcel.WriteInt32(i);
        }
        // Adding up the values makes each read count, 499500 in total for 0 to 999, so the
        // compiler cannot drop the reads.
        int64_t sum = 0;
        for (int i = 0; i < INT_COUNT; ++i) {
            sum += parcel.ReadInt32();
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_VectorInt32(benchmark::State &state)
{
    for (auto _ : state) {
        VectorBytes bytes;
        for (int32_t i = 0; i < INT_COUNT; ++i) {
            bytes.Append(&i, sizeof(i));
        }
        int64_t sum = 0;
        for (int i = 0; i < INT_COUNT; ++i) {
            sum += bytes.Read<int32_t>();
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_ParcelString(benchmark::State &state)
{
    for (auto _ : state) {
        ZETO::Parcel parcel;
        for (int i = 0; i < STRING_COUNT; ++i) {
            parcel.WriteString(TEXT16);
        }
        size_t total = 0;
        for (int i = 0; i < STRING_COUNT; ++i) {
            total += parcel.ReadString().size();
        }
        benchmark::DoNotOptimize(total);
    }
}

void BM_VectorString(benchmark::State &state)
{
    for (auto _ : state) {
        VectorBytes bytes;
        for (int i = 0; i < STRING_COUNT; ++i) {
            // The layout is a 4-byte length, the characters with their closing zero, then padding:
            // 4 + 17 + 3 = 24 bytes for TEXT16, or 24000 for a whole turn.
            const int32_t length = static_cast<int32_t>(TEXT16.size());
            bytes.Append(&length, sizeof(length));
            bytes.Append(TEXT16.c_str(), TEXT16.size() + 1);
            bytes.Pad();
        }
        size_t total = 0;
        for (int i = 0; i < STRING_COUNT; ++i) {
            const auto length = static_cast<size_t>(bytes.Read<int32_t>());
            // Steps over the characters, the closing zero and the padding in one go: (16 + 4) & ~3
            // is 20, which is 17 rounded up to a multiple of 4. The string itself takes just the
            // first 16.
            std::string text(reinterpret_cast<const char *>(bytes.Take((length + 4) & ~size_t{3})), length);
            total += text.size();
        }
        benchmark::DoNotOptimize(total);
    }
}

void BM_ParcelBuffer(benchmark::State &state)
{
    std::vector<uint8_t> source(BUFFER_SIZE, 0x5A);
    std::vector<uint8_t> sink(BUFFER_SIZE);
    for (auto _ : state) {
        ZETO::Parcel parcel;
        parcel.WriteBuffer(source.data(), source.size());
        // The data is copied out while the parcel is still alive, and the baseline does the same,
        // so both sides pay for one copy in and one copy out.
        memcpy(sink.data(), parcel.ReadBuffer(BUFFER_SIZE), BUFFER_SIZE);
        benchmark::DoNotOptimize(sink.data());
    }
}

void BM_VectorBuffer(benchmark::State &state)
{
    std::vector<uint8_t> source(BUFFER_SIZE, 0x5A);
    std::vector<uint8_t> sink(BUFFER_SIZE);
    for (auto _ : state) {
        VectorBytes bytes;
        bytes.Append(source.data(), source.size());
        memcpy(sink.data(), bytes.Take(BUFFER_SIZE), BUFFER_SIZE);
        benchmark::DoNotOptimize(sink.data());
    }
}

// Adds nothing to the base, so copying a pointer to it costs the counting and little else.
class Shared : public ZETO::RefBase {};

// One object shared by every thread of a run.
ZETO::sptr<Shared> g_sptr;
// Both globals keep a reference during the whole run, so the copies made in the loops never
// release the last one and no object is destroyed inside the timing.
std::shared_ptr<int> g_shared;
// Both counts start at 1, like an object that is already held. Each turn of a thread adds and
// takes back one, so neither count reaches zero, even with four threads.
struct FloorCounts {
    std::atomic<int> strong{1};
    std::atomic<int> weak{1};
} g_floor;

// The library calls this once before the threads of a run start, and the teardown once after they
// have finished, so the globals are not written while threads copy them.
void SetUpShared(const benchmark::State &)
{
    g_sptr = ZETO::MakeSptr<Shared>();
    g_shared = std::make_shared<int>(1);
}

void TearDownShared(const benchmark::State &)
{
    g_sptr = nullptr;
    g_shared.reset();
}

void BM_SptrCopy(benchmark::State &state)
{
    for (auto _ : state) {
        // The copy ends with the loop body, so one turn is a full count up and count down.
        ZETO::sptr<Shared> copy(g_sptr);
        benchmark::DoNotOptimize(copy);
    }
}

// A strong reference's own atomic operations: weak and strong count up
// (relaxed), strong and weak count down (release).
void BM_AtomicFloor(benchmark::State &state)
{
    for (auto _ : state) {
        g_floor.weak.fetch_add(1, std::memory_order_relaxed);
        g_floor.strong.fetch_add(1, std::memory_order_relaxed);
        // Keeps the compiler from moving memory accesses across the point where a real copy would
        // be in use.
        benchmark::ClobberMemory();
        g_floor.strong.fetch_sub(1, std::memory_order_release);
        g_floor.weak.fetch_sub(1, std::memory_order_release);
    }
}

void BM_SharedPtrCopy(benchmark::State &state)
{
    for (auto _ : state) {
        std::shared_ptr<int> copy(g_shared);
        benchmark::DoNotOptimize(copy);
    }
}

BENCHMARK(BM_ParcelInt32);
BENCHMARK(BM_VectorInt32);
BENCHMARK(BM_ParcelString);
BENCHMARK(BM_VectorString);
BENCHMARK(BM_ParcelBuffer);
BENCHMARK(BM_VectorBuffer);
// The benchmark bodies never read the argument. It puts /1 or /4 into the name, which is how main
// tells the single-thread and four-thread runs apart in its pairs.
BENCHMARK(BM_SptrCopy)->Arg(1)->Setup(SetUpShared)->Teardown(TearDownShared);
BENCHMARK(BM_SptrCopy)->Arg(4)->Threads(4)->Setup(SetUpShared)->Teardown(TearDownShared);
BENCHMARK(BM_AtomicFloor)->Arg(1);
BENCHMARK(BM_AtomicFloor)->Arg(4)->Threads(4);
BENCHMARK(BM_SharedPtrCopy)->Arg(1)->Setup(SetUpShared)->Teardown(TearDownShared);
BENCHMARK(BM_SharedPtrCopy)->Arg(4)->Threads(4)->Setup(SetUpShared)->Teardown(TearDownShared);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize takes the flags it knows out of argv, so whatever is left is a mistyped or
    // foreign option and ends the program before anything runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    uvo_bench::TimedConsoleReporter reporter(uvo_bench::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each entry names the measured benchmark first and its baseline second. The sptr runs appear
    // twice, once against the bare atomic operations and once against std::shared_ptr.
    uvo_bench::PrintRatioTable(reporter, {
                                             {"BM_ParcelInt32", "BM_VectorInt32", 2.0},
                                             {"BM_ParcelString", "BM_VectorString", 2.0},
                                             {"BM_ParcelBuffer", "BM_VectorBuffer", 1.2},
                                             {"BM_SptrCopy/1", "BM_AtomicFloor/1", 1.2},
                                             {"BM_SptrCopy/4", "BM_AtomicFloor/4", 1.2},
                                             {"BM_SptrCopy/1", "BM_SharedPtrCopy/1", 0},
                                             {"BM_SptrCopy/4", "BM_SharedPtrCopy/4", 0},
                                         });
    benchmark::Shutdown();
    return 0;
}
