// What the random-operation stress of the thread pool, the I/O reactor and
// the timer shares: its budget, the record of broken promises, seeded
// choices, and the operations under way (so that one that never returns is
// named instead of hanging the suite).
#ifndef UVO_TESTS_UTILS_EVENTS_STRESS_STRESS_SUPPORT_H
#define UVO_TESTS_UTILS_EVENTS_STRESS_STRESS_SUPPORT_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace events_stress {

// UVO_STRESS_SEEDS seeds from UVO_STRESS_FIRST_SEED on, each driven for
// UVO_STRESS_SEED_MS milliseconds: by default a smoke run of a few seconds.
struct StressBudget {
    uint64_t firstSeed = 1;
    int seeds = 2;
    std::chrono::milliseconds perSeed{700};

    static StressBudget FromEnvironment();
};

using Rng = std::mt19937_64;

// A whole number from 0 to n - 1.
inline uint32_t Pick(Rng &rng, uint32_t n)
{
    return static_cast<uint32_t>(rng() % n);
}

// True with the given chance in percent.
inline bool Chance(Rng &rng, uint32_t percent)
{
    return Pick(rng, 100) < percent;
}

// Broken promises, from any thread; the first few are kept in full.
class Violations {
public:
    void Add(const std::string &what);
    size_t Count() const { return count_.load(); }
    std::string Report();

private:
    std::atomic<size_t> count_{0};
    std::mutex mutex_;
    std::vector<std::string> first_;
};

// The operation each driver thread is inside, and since when.
class InFlight {
public:
    explicit InFlight(size_t threads) : slots_(threads) {}

    class Scope {
    public:
        Scope(InFlight &inFlight, size_t thread, const char *operation);
        ~Scope();
        // Names the part of the operation under way now.
        void Name(const char *operation);
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        InFlight &inFlight_;
        size_t thread_;
    };

    // The operation under way longest, "" when none, and for how long.
    std::pair<std::string, std::chrono::milliseconds> Longest();

private:
    struct Slot {
        std::mutex mutex;
        const char *operation = nullptr;
        std::chrono::steady_clock::time_point since;
    };
    std::vector<Slot> slots_;
};

} // namespace events_stress

#endif
