// IOEventReactor dispatching the readiness of 1000 pipes: 100 tokens travel
// a ring of pipes, each read handler taking its byte and writing one into
// the next pipe, until 100,000 events have been handled. The same ring runs
// on a plain epoll loop and, when the build found it, on libevent, in one
// run; the ratios are ours / baseline. Only the ring's run is timed.
#include <uvofyrofw/io_reactor.h>

#include "bench/support/ratio_table.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <sys/epoll.h>
#include <unistd.h>
#include <vector>

#ifdef UVO_BENCH_LIBEVENT
#include <event2/event.h>
#endif

namespace {

// The tokens start kPipes / kTokens = 10 pipes apart. Handling 100,000 events with 100 tokens
// means 1000 moves per token on average, or about once around the ring.
constexpr int kPipes = 1000;
constexpr int kTokens = 100;
constexpr int kEvents = 100000;

// The ring: pipe i's byte moves on to pipe i + 1.
class Ring {
public:
    Ring()
    {
        for (int i = 0; i < kPipes; ++i) {
            int fds[2];
            if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
                // A failed pipe still fills its slot, so that an index keeps naming the same pipe
                // in both vectors.
                fds[0] = fds[1] = -1;
            }
            read_.push_back(fds[0]);
            write_.push_back(fds[1]);
        }
    }
    ~Ring()
    {
        for (int i = 0; i < kPipes; ++i) {
            close(read_[i]);
            close(write_[i]);
        }
    }
    // The ring holds 2000 descriptors at once. When a descriptor limit such as 1024 is hit, the
    // later pipes fail too, since the constructor closes none, so the last pipe shows it.
    bool Ready() const { return read_.back() >= 0; }
    int ReadFd(int i) const { return read_[i]; }
    void Start() const
    {
        for (int t = 0; t < kTokens; ++t) {
            Pass(t * (kPipes / kTokens));
        }
    }
    // The byte of pipe i moves on; true while events are still wanted.
    bool Move(int i)
    {
        char byte;
        // The pipes are non-blocking, so a wakeup without a byte returns at once; it neither
        // counts as an event nor creates an extra token.
        if (read(read_[i], &byte, 1) == 1) {
            // The token moves on even for the final event. The modulo closes the ring: pipe 999
            // writes to pipe 0.
            Pass((i + 1) % kPipes);
            ++handled_;
        }
        return handled_ < kEvents;
    }
    int Handled() const { return handled_; }

private:
    // Each move reads one byte before writing one, so the ring never holds more than the 100 bytes
    // that Start wrote and no pipe can fill up.
    void Pass(int i) const { benchmark::DoNotOptimize(write(write_[i], "t", 1)); }

    std::vector<int> read_;
    std::vector<int> write_;
    int handled_ = 0;
};

template <typename Run> void Timed(benchmark::State &state, Run run)
{
    for (auto _ : state) {
        // Each iteration needs a new ring, because the old one still holds its tokens and a
        // finished event count. Building it is not timed: only the seconds that run returns are
        // reported.
        Ring ring;
        if (!ring.Ready()) {
            state.SkipWithError("no pipes");
            return;
        }
        const double seconds = run(ring);
        state.SetIterationTime(seconds);
        // A loop that returned early would otherwise look fast. The error also keeps the benchmark
        // out of the ratio table.
        if (ring.Handled() < kEvents) {
            state.SkipWithError("the ring stopped early");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_IOEventReactor(benchmark::State &state)
{
    Timed(state, [](Ring &ring) {
        ZETO::Utils::IOEventReactor reactor;
        reactor.SetUp();
        // Declared after the reactor, the handlers are destroyed before it, so the reactor they
        // were started on still exists at that point.
        std::vector<std::unique_ptr<ZETO::Utils::IOEventHandler>> handlers;
        for (int i = 0; i < kPipes; ++i) {
            handlers.push_back(std::make_unique<ZETO::Utils::IOEventHandler>(
                ring.ReadFd(i), ZETO::Utils::IO_READ, [&ring, &reactor, i] {
                    if (!ring.Move(i)) {
                        reactor.StopLoop();
                    }
                }));
            handlers.back()->Start(&reactor);
        }
        const auto start = std::chrono::steady_clock::now();
        // The tokens are written before the loop starts, so its first wait already finds 100
        // readable pipes.
        ring.Start();
        reactor.Run(-1);
        const double seconds = Since(start);
        reactor.CleanUp();
        return seconds;
    });
}

void BM_PlainEpoll(benchmark::State &state)
{
    Timed(state, [](Ring &ring) {
        const int epoll = epoll_create1(EPOLL_CLOEXEC);
        std::map<int, int> indexOf;
        for (int i = 0; i < kPipes; ++i) {
            epoll_event event = {};
            event.events = EPOLLIN;
            // The event carries the pipe's index instead of its descriptor, so dispatching needs
            // no lookup.
            event.data.u32 = static_cast<uint32_t>(i);
            epoll_ctl(epoll, EPOLL_CTL_ADD, ring.ReadFd(i), &event);
        }
        // Up to 100 pipes can be ready at once, so one wait may not return them all. The
        // registration is level-triggered, so the rest are reported by a later wait.
        std::vector<epoll_event> ready(64);
        const auto start = std::chrono::steady_clock::now();
        ring.Start();
        bool more = true;
        while (more) {
            const int count = epoll_wait(epoll, ready.data(), static_cast<int>(ready.size()), -1);
            for (int e = 0; e < count; ++e) {
                // Move stands before "&& more" so that it runs for the rest of the batch even
                // after the target is reached; the count can therefore pass kEvents by up to 63.
                more = ring.Move(static_cast<int>(ready[e].data.u32)) && more;
            }
        }
        const double seconds = Since(start);
        close(epoll);
        return seconds;
    });
}

#ifdef UVO_BENCH_LIBEVENT
// The callback receives a single pointer, so this bundles what it needs to move a token and to
// stop the loop.
struct LibeventPipe {
    Ring *ring;
    event_base *base;
    int index;
};

void OnLibeventRead(evutil_socket_t, short, void *arg)
{
    auto *pipe = static_cast<LibeventPipe *>(arg);
    if (!pipe->ring->Move(pipe->index)) {
        event_base_loopbreak(pipe->base);
    }
}

void BM_Libevent(benchmark::State &state)
{
    Timed(state, [](Ring &ring) {
        event_base *base = event_base_new();
        // Sized up front because libevent keeps the address of each element; growing the vector
        // later would leave those pointers dangling.
        std::vector<LibeventPipe> pipes(kPipes);
        std::vector<event *> events;
        for (int i = 0; i < kPipes; ++i) {
            pipes[i] = {&ring, base, i};
            // EV_PERSIST keeps an event registered after it fires. Without it each pipe would fire
            // once and the ring would stall after at most 1000 events.
            events.push_back(
                event_new(base, ring.ReadFd(i), EV_READ | EV_PERSIST, OnLibeventRead, &pipes[i]));
            event_add(events.back(), nullptr);
        }
        const auto start = std::chrono::steady_clock::now();
        ring.Start();
        event_base_dispatch(base);
        const double seconds = Since(start);
        // The events belong to the base, so they are freed before it.
        for (event *e : events) {
            event_free(e);
        }
        event_base_free(base);
        return seconds;
    });
}
#endif

} // namespace

int main(int argc, char **argv)
{
    // Manual time makes the seconds passed to SetIterationTime the reported real time, which is
    // why the reporter below uses Clock::Real. The suffixes these options add to the printed names
    // are not part of the keys, so the pairs use the bare names.
    const auto add = [](const char *name, void (*fn)(benchmark::State &)) {
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(5)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    };
    add("BM_IOEventReactor", BM_IOEventReactor);
    add("BM_PlainEpoll", BM_PlainEpoll);
#ifdef UVO_BENCH_LIBEVENT
    add("BM_Libevent", BM_Libevent);
#endif
    benchmark::Initialize(&argc, argv);
    uvo_bench::TimedConsoleReporter reporter(uvo_bench::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The libevent pair can stay listed in each build: when that benchmark was not registered, the
    // reporter has no time for it and the row is dropped. Without a target, both pairs show "-".
    uvo_bench::PrintRatioTable(reporter,
                               {{"BM_IOEventReactor", "BM_PlainEpoll"}, {"BM_IOEventReactor", "BM_Libevent"}},
                               std::to_string(kPipes) + " pipes, " + std::to_string(kTokens) + " tokens, " +
                                   std::to_string(kEvents) + " events per run");
#ifndef UVO_BENCH_LIBEVENT
    std::printf("libevent baseline left out: the build did not find libevent (libevent-dev)\n");
#endif
    benchmark::Shutdown();
    return 0;
}
