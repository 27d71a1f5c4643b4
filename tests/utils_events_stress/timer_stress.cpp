/*
 * Drives one timer with random calls from several threads and checks, inside the callbacks, that
 * none runs when it should not. During the random steps, whoever takes a registration out of live_
 * is the one to unregister it. Setup raises epoch_ and a joining Shutdown copies it to joinedAt_,
 * so a callback that finds the two equal has outlived its loop. Finish needs the drivers stopped,
 * since it destroys the timer that Step uses.
 */
#include "timer_stress.h"

#include "bounded_wait.h"

#include <algorithm>
#include <string>

namespace events_stress {
namespace {

using ZETO::Utils::TIMER_ERR_FAILED;
using ZETO::Utils::TIMER_ERR_INVALID;
using ZETO::Utils::TIMER_OK;

constexpr uint32_t kIntervals[] = {0, 1, 2, 5, 10, 20, 50};

} // namespace

TimerStress::TimerStress(Violations &violations, int timeoutMs)
    : violations_(violations), timer_(std::make_unique<ZETO::Utils::Timer>("stress_timer", timeoutMs))
{
}

void TimerStress::Step(Rng &rng, InFlight::Scope &op)
{
    const uint32_t operation = Pick(rng, 20);
    if (operation < 8) {
        op.Name("timer Register");
        (void)Register(rng);
    } else if (operation < 14) {
        op.Name("timer Unregister");
        if (Shared registration = AnyLive(rng)) {
            Unregister(registration, false);
        }
    } else if (operation < 16) {
        op.Name("timer Setup");
        Setup();
    } else {
        op.Name(operation < 18 ? "timer Shutdown(true)" : "timer Shutdown(false)");
        Shutdown(operation < 18);
    }
}

TimerStress::Shared TimerStress::Register(Rng &rng)
{
    return Register(kIntervals[Pick(rng, sizeof kIntervals / sizeof kIntervals[0])], Chance(rng, 50));
}

TimerStress::Shared TimerStress::Register(uint32_t interval, bool once)
{
    auto registration = std::make_shared<Registration>();
    registration->interval = interval;
    registration->once = once;
    // The callback owns its registration. It may expire before Register has
    // returned here; only once it is listed live (under the lock) do
    // callbacks pick it.
    std::lock_guard<std::mutex> lock(registry_);
    const uint32_t id = timer_->Register([this, registration] { OnExpiry(*registration); }, interval, once);
    if (id == TIMER_ERR_FAILED) {
        violations_.Add("timer: Register failed");
        return nullptr;
    }
    registration->id = id;
    live_.push_back(registration);
    return registration;
}

TimerStress::Shared TimerStress::AnyLive(Rng &rng)
{
    // Taking the entry out under the lock gives it to one caller alone. An expired one-shot stays
    // listed, so its Unregister may come after its run.
    std::lock_guard<std::mutex> lock(registry_);
    if (live_.empty()) {
        return nullptr;
    }
    const size_t index = Pick(rng, static_cast<uint32_t>(live_.size()));
    Shared registration = live_[index];
    live_.erase(live_.begin() + static_cast<std::ptrdiff_t>(index));
    return registration;
}

void TimerStress::Unregister(const Shared &registration, bool onLoop)
{
    timer_->Unregister(registration->id);
    // Set on the loop thread only: when another thread unregisters, a callback may already be
    // under way and would be reported wrongly.
    if (onLoop) {
        registration->unregisteredOnLoop = true;
    }
}

void TimerStress::OnExpiry(Registration &registration)
{
    // The Setup this loop belongs to has begun after every Shutdown(true)
    // that returned before, so joinedAt_ is below the current epoch.
    const uint64_t epoch = epoch_.load();
    // With epoch_ at 3, a join sets joinedAt_ to 3 and a callback is reported; the next Setup
    // makes epoch_ 4 and callbacks are allowed again. The second read drops the finding if a Setup
    // came in between.
    if (joinedAt_.load() == epoch && epoch_.load() == epoch) {
        violations_.Add("timer: a callback ran after Shutdown(true) returned");
    }
    if (registration.unregisteredOnLoop.load()) {
        violations_.Add("timer: a callback ran after its Unregister returned on the loop thread");
    }
    const int runs = ++registration.runs;
    ++expiries_;
    if ((registration.once || registration.interval == 0) && runs > 1) {
        violations_.Add("timer: a timer without a period ran twice");
    }
    if (quiet_.load()) {
        return;
    }
    // Id 5 on run 2 seeds with 5 * 104729 + 2 = 523647. Of the 40 picks, 10 act and 30 do nothing.
    Rng rng(static_cast<uint64_t>(registration.id) * 104729 + static_cast<uint64_t>(runs));
    switch (Pick(rng, 40)) {
    case 0:
    case 1:
    case 2:
    case 3: {
        // Itself, once it is no longer in the table of live ones.
        std::unique_lock<std::mutex> lock(registry_);
        auto self = std::find_if(live_.begin(), live_.end(),
                                 [&registration](const Shared &each) { return each.get() == &registration; });
        if (self != live_.end()) {
            // This copy keeps the registration alive until Unregister has set its flag, even if
            // the timer drops the callback.
            Shared shared = *self;
            live_.erase(self);
            lock.unlock();
            Unregister(shared, true);
        }
        return;
    }
    case 4:
    case 5:
        if (Shared other = AnyLive(rng)) {
            Unregister(other, true);
        }
        return;
    case 6:
    case 7:
    case 8:
        (void)Register(rng);
        return;
    case 9:
        // Bypasses TimerStress::Shutdown, which could block the loop thread on lifecycle_ and,
        // with a join, would mark the epoch ended while this callback still runs.
        timer_->Shutdown(Chance(rng, 50)); // on the loop thread: returns at once
        return;
    default:
        return;
    }
}

void TimerStress::Setup()
{
    std::unique_lock<std::shared_mutex> lock(lifecycle_);
    // Raised before the loop can start, or its first callbacks could find epoch_ still equal to
    // joinedAt_.
    ++epoch_;
    const uint32_t result = timer_->Setup();
    if (result != TIMER_OK && result != TIMER_ERR_INVALID) {
        violations_.Add("timer: Setup returned " + std::to_string(result));
    }
}

void TimerStress::Shutdown(bool useJoin)
{
    std::shared_lock<std::shared_mutex> lock(lifecycle_);
    timer_->Shutdown(useJoin);
    if (useJoin) {
        // Still under the shared lock, so no Setup can have raised epoch_ since the join.
        joinedAt_ = epoch_.load();
    }
}

void TimerStress::Finish()
{
    // From here callbacks only check and count, so none unregisters the timers below or stops
    // their loop.
    quiet_ = true;
    Shutdown(true);
    {
        std::unique_lock<std::shared_mutex> lock(lifecycle_);
        ++epoch_;
        // Stricter than TimerStress::Setup, which also accepts TIMER_ERR_INVALID: after a join the
        // loop must start anew.
        if (timer_->Setup() != TIMER_OK) {
            violations_.Add("timer: Setup after Shutdown(true) failed");
        }
    }
    std::vector<Shared> once;
    for (uint32_t interval : {0u, 1u, 2u, 3u, 5u, 8u, 13u, 21u, 34u, 55u}) {
        once.push_back(Register(interval, true));
    }
    const Shared zero = Register(0, false);
    const Shared fast = Register(3, false);
    const Shared slow = Register(11, false);
    const bool expired = Eventually([&] {
        return std::all_of(once.begin(), once.end(),
                           [](const Shared &each) { return each && each->runs > 0; }) &&
               zero && zero->runs > 0 && fast && fast->runs >= 3 && slow && slow->runs >= 3;
    });
    if (!expired) {
        violations_.Add("timer: timers registered on a running loop did not all expire in time");
    }
    for (const Shared &registration : {zero, fast, slow}) {
        if (registration) {
            Unregister(registration, false);
        }
    }
    Shutdown(true);
    timer_.reset();
    // The join and the reset come first so that the count is final; 0 runs are reported as well as
    // 2.
    if (zero && zero->runs != 1) {
        violations_.Add("timer: a zero period ran " + std::to_string(zero->runs.load()) + " times");
    }
}

} // namespace events_stress
