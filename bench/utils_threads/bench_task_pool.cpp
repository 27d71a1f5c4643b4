// ThreadPool running a million small tasks on 4 workers, next to a plain
// mutex and condition-variable queue with the same 4 workers and the same
// tasks, in one run; prints the time ratios. The plain queue runs twice:
// waking a worker after releasing its lock (the baseline), and while holding
// it, as ThreadPool does.
#include <uvofyrofw/task_pool.h>

#include "bench/support/ratio_table.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kTasks = 1000000;
constexpr int kWorkers = 4;

// The baseline: one mutex, one condition variable, a deque of tasks; Add
// wakes a worker after releasing the lock, or with NotifyLocked before.
template <bool NotifyLocked> class PlainQueue {
public:
    explicit PlainQueue(int workers)
    {
        for (int i = 0; i < workers; ++i) {
            workers_.emplace_back([this] { Work(); });
        }
    }
    ~PlainQueue()
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            stop_ = true;
        }
        ready_.notify_all();
        for (std::thread &t : workers_) {
            t.join();
        }
    }
    void Add(const std::function<void()> &task)
    {
        std::unique_lock<std::mutex> lock(lock_);
        queue_.push_back(task);
        if (!NotifyLocked) {
            lock.unlock();
        }
        ready_.notify_one();
    }

private:
    void Work()
    {
        for (;;) {
            std::unique_lock<std::mutex> lock(lock_);
            ready_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (queue_.empty()) {
                return;
            }
            std::function<void()> task = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            task();
        }
    }

    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

// Opened by the task that finishes last; the producer waits for it.
class Finish {
public:
    void Open()
    {
        std::lock_guard<std::mutex> guard(lock_);
        open_ = true;
        opened_.notify_one();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(lock_);
        opened_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex lock_;
    std::condition_variable opened_;
    bool open_ = false;
};

// A small task: a little arithmetic and one count, so that the queue's cost
// dominates. Only the task that makes the count kTasks touches the finish
// signal, and no task touches anything after its count, so the producer may
// drop both as soon as the signal opens.
struct SmallTask {
    std::atomic<int> *finished;
    Finish *finish;
    int value;
    void operator()() const
    {
        benchmark::DoNotOptimize(value * 2654435761u);
        if (finished->fetch_add(1) + 1 == kTasks) {
            finish->Open();
        }
    }
};

template <class Queue, class Add> void RunMillion(benchmark::State &state, Queue &queue, Add add)
{
    std::atomic<int> finished{0};
    Finish finish;
    for (int i = 0; i < kTasks; ++i) {
        add(queue, std::function<void()>(SmallTask{&finished, &finish, i}));
    }
    finish.Wait();
    state.SetItemsProcessed(kTasks);
}

void BM_ThreadPool(benchmark::State &state)
{
    for (auto _ : state) {
        ZETO::ThreadPool pool("bench");
        pool.Start(kWorkers);
        RunMillion(state, pool, [](ZETO::ThreadPool &p, const std::function<void()> &t) { p.AddTask(t); });
        pool.Stop();
    }
}

template <bool NotifyLocked> void BM_PlainQueue(benchmark::State &state)
{
    using Queue = PlainQueue<NotifyLocked>;
    for (auto _ : state) {
        Queue queue(kWorkers);
        RunMillion(state, queue, [](Queue &q, const std::function<void()> &t) { q.Add(t); });
    }
}

} // namespace

int main(int argc, char **argv)
{
    const auto once = [](const char *name, void (*fn)(benchmark::State &)) {
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1)
            ->Repetitions(5);
    };
    once("BM_ThreadPool", BM_ThreadPool);
    once("BM_PlainQueue", BM_PlainQueue<false>);
    once("BM_PlainQueueNotifyLocked", BM_PlainQueue<true>);
    benchmark::Initialize(&argc, argv);
    uvo_bench::TimedConsoleReporter reporter(uvo_bench::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    uvo_bench::PrintRatioTable(
        reporter, {{"BM_ThreadPool", "BM_PlainQueue"}, {"BM_ThreadPool", "BM_PlainQueueNotifyLocked"}},
        std::to_string(kTasks) + " tasks on " + std::to_string(kWorkers) + " workers");
    benchmark::Shutdown();
    return 0;
}
