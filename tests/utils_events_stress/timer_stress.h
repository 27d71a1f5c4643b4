// The timer under random operations: drivers register and unregister
// timers of mixed intervals, once or periodic, and call Setup and both forms
// of Shutdown, several at once; callbacks unregister themselves and others,
// register new timers and shut the loop down. Promises checked: Register
// never fails, no one-shot (or zero period) runs twice, no callback runs
// after an Unregister of it returned on the loop thread or after a
// Shutdown(true) returned (before the next Setup), and at the end every
// timer registered on a running loop expires when it should.
#ifndef UVO_TESTS_UTILS_EVENTS_STRESS_TIMER_STRESS_H
#define UVO_TESTS_UTILS_EVENTS_STRESS_TIMER_STRESS_H

#include "stress_support.h"

#include <uvofyrofw/interval_timer.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace events_stress {

class TimerStress {
public:
    TimerStress(Violations &violations, int timeoutMs);

    void Step(Rng &rng, InFlight::Scope &op);
    size_t Expiries() const { return expiries_.load(); }
    // Expiries on a fresh loop, then Shutdown(true) and destruction.
    void Finish();

private:
    struct Registration {
        std::atomic<uint32_t> id{0};
        uint32_t interval = 0;
        bool once = false;
        std::atomic<int> runs{0};
        std::atomic<bool> unregisteredOnLoop{false};
    };
    using Shared = std::shared_ptr<Registration>;

    Shared Register(Rng &rng);
    Shared Register(uint32_t interval, bool once);
    void Unregister(const Shared &registration, bool onLoop);
    Shared AnyLive(Rng &rng);
    void OnExpiry(Registration &registration);
    void Setup();
    void Shutdown(bool useJoin);

    Violations &violations_;
    std::unique_ptr<ZETO::Utils::Timer> timer_;
    // Setup holds it alone, Shutdowns share it: each Shutdown(true) that
    // returns marks the Setup it ended (epoch_) in joinedAt_.
    std::shared_mutex lifecycle_;
    std::atomic<uint64_t> epoch_{0};
    std::atomic<uint64_t> joinedAt_{UINT64_MAX};
    std::mutex registry_;
    std::vector<Shared> live_;
    std::atomic<bool> quiet_{false};
    std::atomic<size_t> expiries_{0};
};

} // namespace events_stress

#endif
