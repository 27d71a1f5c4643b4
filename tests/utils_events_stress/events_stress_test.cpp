// One thread pool, one I/O reactor and one timer driven at once by several
// threads, each picking random operations from its seed, and by their own
// callbacks (pool_stress.h, reactor_stress.h and timer_stress.h say what
// each does and checks). Every call is watched: one that does not return
// within the bound is named and the run aborts instead of hanging. At the
// end of each seed every descriptor opened is closed again, and nothing the
// library logged is an error other than the refusals the drivers provoke.
//
// The default is a smoke run of a few seconds; a longer one:
//   UVO_STRESS_SEEDS=200 UVO_STRESS_SEED_MS=2000 UVO_TEST_CASE_LIMIT_S=100000 utils_events_stress
// (UVO_STRESS_FIRST_SEED picks where the seeds begin).
#include "bounded_wait.h"
#include "host_root.h"
#include "log_capture.h"
#include "open_fds.h"
#include "pool_stress.h"
#include "reactor_stress.h"
#include "stress_support.h"
#include "timer_stress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace events_stress;
using namespace std::chrono_literals;

constexpr size_t kDrivers = 4;
// The longest any one operation may take: a final step waits for what it
// checks for up to kWaitBound before it calls what must then return.
constexpr auto kOperationBound = 2 * kWaitBound;

// Messages of the refusals the drivers ask for on purpose.
const char *const kProvoked[] = {"Try add handler failed.", "Try remove handler failed.",
                                 "Handler not found.", "already started."};

bool Provoked(const std::string &message)
{
    for (const char *text : kProvoked) {
        if (message.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void RunSeed(uint64_t seed, std::chrono::milliseconds budget, Violations &violations)
{
    PoolStress pool(violations, seed / 2 % 2 == 1);
    ReactorStress reactor(violations, seed);
    TimerStress timer(violations, seed % 2 == 0 ? -1 : 10);
    InFlight inFlight(kDrivers + 1);
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + budget;
    std::vector<std::thread> drivers;
    std::atomic<size_t> producing{kDrivers - 1};
    std::atomic<size_t> operations{0};
    for (size_t d = 0; d < kDrivers; ++d) {
        drivers.emplace_back([&, d] {
            Rng rng(seed * 1000003 + d);
            while (std::chrono::steady_clock::now() < deadline) {
                ++operations;
                const bool late = std::chrono::steady_clock::now() > start + budget * 4 / 5;
                switch (Pick(rng, 3)) {
                case 0: {
                    InFlight::Scope scope(inFlight, d, "pool operation");
                    pool.Step(rng, d == 0, late, scope);
                    break;
                }
                case 1: {
                    InFlight::Scope scope(inFlight, d, "I/O reactor operation");
                    reactor.Step(rng, scope);
                    break;
                }
                default: {
                    InFlight::Scope scope(inFlight, d, "timer operation");
                    timer.Step(rng, scope);
                    break;
                }
                }
            }
            if (d != 0) {
                --producing;
                return;
            }
            // Producers may still wait for room that tasks took up adding
            // tasks of their own: the controller lifts the limit until they
            // are through, as nobody else would.
            InFlight::Scope scope(inFlight, d, "pool SetMaxPendingTasks until the producers are through");
            while (producing.load() != 0) {
                pool.LiftLimit();
                std::this_thread::sleep_for(1ms);
            }
        });
    }
    std::atomic<bool> finished{false};
    std::thread finisher([&] {
        for (std::thread &driver : drivers) {
            driver.join();
        }
        {
            InFlight::Scope scope(inFlight, kDrivers, "pool's final drain and two Stops at once");
            pool.Finish();
        }
        {
            InFlight::Scope scope(inFlight, kDrivers, "I/O reactor's final checks and end of its loop");
            reactor.Finish();
        }
        {
            InFlight::Scope scope(inFlight, kDrivers, "timer's final expiries, Shutdown and destruction");
            timer.Finish();
        }
        std::printf("seed %llu: %zu operations, %zu tasks, %zu I/O callbacks, %zu timer expiries\n",
                    static_cast<unsigned long long>(seed), operations.load(), pool.TasksBegun(),
                    reactor.Callbacks(), timer.Expiries());
        finished = true;
    });
    // Every call ends within the bound, or the run stops here, naming it.
    while (!finished.load()) {
        const auto [operation, lasted] = inFlight.Longest();
        if (lasted > kOperationBound) {
            std::fprintf(stderr, "seed %llu: the %s has not returned for %lld ms\n",
                         static_cast<unsigned long long>(seed), operation.c_str(),
                         static_cast<long long>(lasted.count()));
            std::abort();
        }
        std::this_thread::sleep_for(10ms);
    }
    finisher.join();
}

TEST(EventsStress, RandomOperationsKeepEveryPromise)
{
    HostRoot root;
    LogCapture logs(root.Path());
    const StressBudget budget = StressBudget::FromEnvironment();
    for (uint64_t seed = budget.firstSeed; seed < budget.firstSeed + static_cast<uint64_t>(budget.seeds);
         ++seed) {
        const std::set<int> fdsBefore = OpenFds();
        Violations violations;
        RunSeed(seed, budget.perSeed, violations);
        EXPECT_EQ(violations.Count(), 0u) << "seed " << seed << ":\n" << violations.Report();
        EXPECT_TRUE(Eventually([&] { return OpenFds() == fdsBefore; })) << "seed " << seed;
        for (const CapturedLog &record : logs.Records()) {
            if (record.level >= LogRecords::ERROR && !Provoked(record.message)) {
                ADD_FAILURE() << "seed " << seed << " logged: " << record.message;
            }
        }
        logs.Clear();
        if (HasFailure()) {
            break;
        }
    }
}

} // namespace
