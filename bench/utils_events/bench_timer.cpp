// Timer with 1000 periodic registrations spread over 1 ms to 50 ms for about
// 2 s, next to a raw timerfd + epoll loop serving the same registrations the
// same way (one timerfd per interval, its callbacks in registration order),
// in one run, taking turns. Each callback records how late it runs after the latest
// scheduled expiry of its interval; the run reports the median and the 99th
// percentile of that lateness, and the ratios ours / raw.
#include <uvofyrofw/interval_timer.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRegistrations = 1000;
constexpr uint32_t kLongestInterval = 50;
// Each side runs kRounds rounds of kRoundTime: about 2 s in all.
constexpr int kRounds = 8;
constexpr auto kRoundTime = std::chrono::milliseconds(250);

// Median and 99th percentile of lateness samples, in microseconds.
std::pair<double, double> Percentiles(std::vector<double> &samples)
{
    if (samples.empty()) {
        return {0, 0};
    }
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[samples.size() * 99 / 100]};
}

int64_t NowNs()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

uint32_t IntervalOf(int registration)
{
    return 1 + static_cast<uint32_t>(registration) % kLongestInterval;
}

// Lateness samples of the callbacks, written by the loop thread only.
class Lateness {
public:
    Lateness() { samples_.reserve(400000); }
    // Called just before the first registration of an interval arms it.
    void Armed(uint32_t interval)
    {
        if (start_.count(interval) == 0) {
            start_[interval] = NowNs();
        }
    }
    std::function<void()> Callback(uint32_t interval)
    {
        const int64_t start = start_.at(interval);
        const int64_t period = int64_t{interval} * 1000000;
        return [this, start, period] {
            if (!recording_.load(std::memory_order_relaxed)) {
                return;
            }
            const int64_t late = (NowNs() - start) % period;
            samples_.push_back(static_cast<double>(late) / 1000.0);
        };
    }
    void Record(bool on) { recording_.store(on); }
    void MoveInto(std::vector<double> &all) const { all.insert(all.end(), samples_.begin(), samples_.end()); }

private:
    std::map<uint32_t, int64_t> start_;
    std::vector<double> samples_;
    std::atomic<bool> recording_{false};
};

// The baseline: one timerfd per interval armed like the reactor arms its
// timers, a blocking epoll wait, and the interval's callbacks called in order.
class RawTimerLoop {
public:
    RawTimerLoop() : epoll_(epoll_create1(EPOLL_CLOEXEC)), wake_(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC))
    {
    }
    ~RawTimerLoop()
    {
        for (const auto &entry : byFd_) {
            close(entry.first);
        }
        close(wake_);
        close(epoll_);
    }
    void Add(uint32_t interval, std::function<void()> callback)
    {
        auto found = fdOf_.find(interval);
        if (found == fdOf_.end()) {
            const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
            timespec now = {};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const timespec span = {static_cast<time_t>(interval / 1000),
                                   static_cast<long>(interval % 1000) * 1000000};
            itimerspec setting = {};
            setting.it_value = {now.tv_sec + span.tv_sec, now.tv_nsec + span.tv_nsec};
            if (setting.it_value.tv_nsec >= 1000000000) {
                setting.it_value.tv_sec += 1;
                setting.it_value.tv_nsec -= 1000000000;
            }
            setting.it_interval = span;
            timerfd_settime(fd, TFD_TIMER_ABSTIME, &setting, nullptr);
            epoll_event event = {};
            event.events = EPOLLIN;
            event.data.fd = fd;
            epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
            found = fdOf_.emplace(interval, fd).first;
        }
        byFd_[found->second].push_back(std::move(callback));
    }
    void Run()
    {
        epoll_event event = {};
        event.events = EPOLLIN;
        event.data.fd = wake_;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event);
        std::vector<epoll_event> ready(64);
        while (!stop_.load()) {
            const int count = epoll_wait(epoll_, ready.data(), static_cast<int>(ready.size()), -1);
            for (int i = 0; i < count; ++i) {
                const int fd = ready[i].data.fd;
                uint64_t expirations = 0;
                if (read(fd, &expirations, sizeof expirations) != sizeof expirations || fd == wake_) {
                    continue;
                }
                for (const std::function<void()> &callback : byFd_[fd]) {
                    callback();
                }
            }
        }
    }
    void Stop()
    {
        stop_.store(true);
        const itimerspec soon = {{0, 0}, {0, 1}};
        timerfd_settime(wake_, 0, &soon, nullptr);
    }

private:
    int epoll_;
    int wake_;
    std::atomic<bool> stop_{false};
    std::map<uint32_t, int> fdOf_;
    std::map<int, std::vector<std::function<void()>>> byFd_;
};

// One side's share of the run: registrations made, samples recorded for
// kRoundTime, the loop stopped.
void RunTimer(Lateness &lateness)
{
    ZETO::Utils::Timer timer("bench_timer", -1);
    timer.Setup();
    for (int i = 0; i < kRegistrations; ++i) {
        lateness.Armed(IntervalOf(i));
        timer.Register(lateness.Callback(IntervalOf(i)), IntervalOf(i), false);
    }
    lateness.Record(true);
    std::this_thread::sleep_for(kRoundTime);
    lateness.Record(false);
    timer.Shutdown(true);
}

void RunRawLoop(Lateness &lateness)
{
    RawTimerLoop loop;
    for (int i = 0; i < kRegistrations; ++i) {
        lateness.Armed(IntervalOf(i));
        loop.Add(IntervalOf(i), lateness.Callback(IntervalOf(i)));
    }
    std::thread thread([&] { loop.Run(); });
    lateness.Record(true);
    std::this_thread::sleep_for(kRoundTime);
    lateness.Record(false);
    loop.Stop();
    thread.join();
}

// The two sides take turns in short rounds, so that load from elsewhere on
// the machine falls on both alike; the samples of each side are pooled.
void BM_TimerAgainstRawLoop(benchmark::State &state)
{
    for (auto _ : state) {
        std::vector<double> timer;
        std::vector<double> raw;
        for (int round = 0; round < kRounds; ++round) {
            Lateness ours;
            RunTimer(ours);
            ours.MoveInto(timer);
            Lateness theirs;
            RunRawLoop(theirs);
            theirs.MoveInto(raw);
        }
        const auto [timerMedian, timerP99] = Percentiles(timer);
        const auto [rawMedian, rawP99] = Percentiles(raw);
        state.counters["timer_median_us"] = timerMedian;
        state.counters["timer_p99_us"] = timerP99;
        state.counters["raw_median_us"] = rawMedian;
        state.counters["raw_p99_us"] = rawP99;
        std::printf("\n%d periodic registrations over 1..%u ms, %zu and %zu callbacks, lateness in us\n",
                    kRegistrations, kLongestInterval, timer.size(), raw.size());
        std::printf("          Timer   raw loop   Timer / raw\n");
        std::printf("median %8.1f   %8.1f   %5.2f\n", timerMedian, rawMedian, timerMedian / rawMedian);
        std::printf("p99    %8.1f   %8.1f   %5.2f\n", timerP99, rawP99, timerP99 / rawP99);
    }
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::RegisterBenchmark("BM_TimerAgainstRawLoop", BM_TimerAgainstRawLoop)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
