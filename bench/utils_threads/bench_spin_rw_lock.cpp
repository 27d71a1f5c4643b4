// The spinning read-write lock next to the standard locks in one run:
// uncontended read and write lock + unlock, and 4 reader threads sharing one
// lock. Then the wait step: the lock's own operations run with a bare spin,
// with pause hints only, and with pause hints then yielding (the library's
// form), by 4 threads on 2 processors (more waiters than cores) and on 4.
// Prints the time ratios after the Google Benchmark output.
#include <uvofyrofw/spin_rw_lock.h>

#include "bench/support/ratio_table.h"
#include "threads/spin_wait.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using ZETO::Utils::RWLock;

// ---- Uncontended and 4 readers: the library's lock against the standard ----

// The standard locks under the lock's own operation names.
class StdShared {
public:
    void LockRead() { lock_.lock_shared(); }
    void UnLockRead() { lock_.unlock_shared(); }
    void LockWrite() { lock_.lock(); }
    void UnLockWrite() { lock_.unlock(); }

private:
    std::shared_mutex lock_;
};

class StdMutex {
public:
    void LockWrite() { lock_.lock(); }
    void UnLockWrite() { lock_.unlock(); }

private:
    std::mutex lock_;
};

// One lock shared by all threads of a run.
template <class Lock> Lock &SharedLock()
{
    static Lock lock;
    return lock;
}

template <class Lock> void BM_Read(benchmark::State &state)
{
    Lock &lock = SharedLock<Lock>();
    for (auto _ : state) {
        lock.LockRead();
        lock.UnLockRead();
    }
}

// What a read lock + unlock cannot go below with sequentially consistent
// atomics: one read-modify-write to enter and one to leave.
void BM_TwoAtomicUpdates(benchmark::State &state)
{
    static std::atomic<int32_t> count{0};
    for (auto _ : state) {
        int32_t expected = count.load();
        count.compare_exchange_weak(expected, expected + 1);
        count.fetch_sub(1);
    }
}

template <class Lock> void BM_Write(benchmark::State &state)
{
    Lock &lock = SharedLock<Lock>();
    for (auto _ : state) {
        lock.LockWrite();
        lock.UnLockWrite();
    }
}

// ---- The wait step ----

// Spins without any hint: the form the pause-then-yield step replaces.
struct BareSpin {
    void Once() {}
};

// Pause hints only, never yielding.
struct PauseOnly {
    void Once() { ZETO::Utils::CpuRelax(); }
};

// The library's lock operations over words of its own, with a chosen wait step.
template <class Wait> class SpinRWLockWith {
public:
    void LockRead() { ZETO::Utils::SpinLockRead<Wait>(words_); }
    void UnLockRead() { ZETO::Utils::SpinUnLockRead(words_); }
    void LockWrite() { ZETO::Utils::SpinLockWrite<Wait>(words_); }
    void UnLockWrite() { ZETO::Utils::SpinUnLockWrite(words_); }

private:
    std::atomic<pthread_t> writer_{pthread_t{}};
    std::atomic<int32_t> lockCount_{0};
    std::atomic<int32_t> waitingWriters_{0};
    ZETO::Utils::SpinRWWords words_{true, writer_, lockCount_, waitingWriters_};
};

// The first n processors this process may run on; fewer when it has fewer.
std::vector<int> FirstCpus(size_t n)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE && cpus.size() < n; ++cpu) {
            if (CPU_ISSET(cpu, &allowed)) {
                cpus.push_back(cpu);
            }
        }
    }
    return cpus;
}

void PinTo(const std::vector<int> &cpus)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cpus) {
        CPU_SET(cpu, &set);
    }
    (void)pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
}

constexpr int kThreads = 4;
constexpr int kOpsPerThread = 20000;

// 4 threads share the processors given by state.range(0); each makes
// kOpsPerThread lock sections over a 16-word record, every 8th one writing.
template <class Lock> void BM_Mixed(benchmark::State &state)
{
    const std::vector<int> cpus = FirstCpus(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        Lock lock;
        std::array<uint64_t, 16> record{};
        std::atomic<int> torn{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                PinTo(cpus);
                for (int i = 0; i < kOpsPerThread; ++i) {
                    if (i % 8 == 0) {
                        lock.LockWrite();
                        for (uint64_t &word : record) {
                            word = static_cast<uint64_t>(t) << 32 | static_cast<uint64_t>(i);
                        }
                        lock.UnLockWrite();
                    } else {
                        lock.LockRead();
                        for (uint64_t word : record) {
                            torn.fetch_add(word != record[0] ? 1 : 0, std::memory_order_relaxed);
                        }
                        lock.UnLockRead();
                    }
                }
            });
        }
        for (std::thread &thread : threads) {
            thread.join();
        }
        if (torn.load() != 0) {
            state.SkipWithError("a reader saw a half-written record");
        }
    }
    state.SetItemsProcessed(state.iterations() * kThreads * kOpsPerThread);
}

using Library = SpinRWLockWith<ZETO::Utils::PauseThenYield>;

} // namespace

int main(int argc, char **argv)
{
    benchmark::RegisterBenchmark("BM_RWLockRead", BM_Read<RWLock>)->Repetitions(5);
    benchmark::RegisterBenchmark("BM_SharedMutexRead", BM_Read<StdShared>)->Repetitions(5);
    // The reporter keys times by name and arguments, so the 4-thread runs get
    // names of their own.
    benchmark::RegisterBenchmark("BM_RWLockRead4", BM_Read<RWLock>)
        ->Threads(4)
        ->UseRealTime()
        ->Repetitions(5);
    benchmark::RegisterBenchmark("BM_SharedMutexRead4", BM_Read<StdShared>)
        ->Threads(4)
        ->UseRealTime()
        ->Repetitions(5);
    benchmark::RegisterBenchmark("BM_TwoAtomicUpdates", BM_TwoAtomicUpdates)->Repetitions(5);
    benchmark::RegisterBenchmark("BM_RWLockWrite", BM_Write<RWLock>)->Repetitions(5);
    benchmark::RegisterBenchmark("BM_MutexWrite", BM_Write<StdMutex>)->Repetitions(5);
    const auto mixed = [](const char *name, void (*fn)(benchmark::State &), int cpus) {
        benchmark::RegisterBenchmark(name, fn)
            ->Arg(cpus)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(5);
    };
    for (const int cpus : {2, 4}) {
        mixed("BM_MixedBareSpin", BM_Mixed<SpinRWLockWith<BareSpin>>, cpus);
        mixed("BM_MixedPauseOnly", BM_Mixed<SpinRWLockWith<PauseOnly>>, cpus);
        mixed("BM_MixedPauseThenYield", BM_Mixed<Library>, cpus);
        mixed("BM_MixedSharedMutex", BM_Mixed<StdShared>, cpus);
    }
    benchmark::Initialize(&argc, argv);
    uvo_bench::TimedConsoleReporter reporter(uvo_bench::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::vector<uvo_bench::BenchPair> pairs = {
        {"BM_RWLockRead", "BM_SharedMutexRead"},
        {"BM_RWLockRead", "BM_TwoAtomicUpdates"},
        {"BM_RWLockRead4", "BM_SharedMutexRead4"},
        {"BM_RWLockWrite", "BM_MutexWrite"},
    };
    const double ops = kThreads * kOpsPerThread;
    for (const std::string cpus : {"/2", "/4"}) {
        pairs.push_back({"BM_MixedPauseThenYield" + cpus, "BM_MixedBareSpin" + cpus, 0, ops});
        pairs.push_back({"BM_MixedPauseOnly" + cpus, "BM_MixedBareSpin" + cpus, 0, ops});
        pairs.push_back({"BM_MixedPauseThenYield" + cpus, "BM_MixedSharedMutex" + cpus, 0, ops});
    }
    uvo_bench::PrintRatioTable(reporter, pairs,
                               "times per operation (Mixed: per lock section); Read4: 4 readers; Mixed/N: " +
                                   std::to_string(kThreads) + " threads on N CPUs, reads and writes mixed");
    benchmark::Shutdown();
    return 0;
}
