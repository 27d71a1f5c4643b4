/*
 * Reads the limits of a stress run from the environment, collects violations from several threads,
 * and tracks the operation each thread is inside. A Scope fills its thread's slot when built and
 * empties it when destroyed, while Longest can walk the slots from another thread. Each slot has
 * its own mutex, so that walk holds up one thread at a time.
 */
#include "stress_support.h"

#include <cstdlib>

namespace events_stress {
namespace {

long long FromEnvironment(const char *name, long long fallback)
{
    const char *text = std::getenv(name);
    // atoll gives 0 for text that is no number, so such text, 0 and negatives all fall back:
    // UVO_STRESS_SEEDS=0 leaves 2 seeds.
    return text != nullptr && std::atoll(text) > 0 ? std::atoll(text) : fallback;
}

constexpr size_t kKeptInFull = 10;

} // namespace

StressBudget StressBudget::FromEnvironment()
{
    StressBudget budget;
    budget.firstSeed = static_cast<uint64_t>(events_stress::FromEnvironment("UVO_STRESS_FIRST_SEED", 1));
    budget.seeds = static_cast<int>(events_stress::FromEnvironment("UVO_STRESS_SEEDS", budget.seeds));
    budget.perSeed = std::chrono::milliseconds(
        events_stress::FromEnvironment("UVO_STRESS_SEED_MS", budget.perSeed.count()));
    return budget;
}

void Violations::Add(const std::string &what)
{
    // Counted whether or not the text is kept: after 12 calls Count gives 12 and Report lists 10.
    ++count_;
    std::lock_guard<std::mutex> lock(mutex_);
    if (first_.size() < kKeptInFull) {
        first_.push_back(what);
    }
}

std::string Violations::Report()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::string report;
    for (const std::string &what : first_) {
        report += "  " + what + "\n";
    }
    return report;
}

InFlight::Scope::Scope(InFlight &inFlight, size_t thread, const char *operation)
    : inFlight_(inFlight), thread_(thread)
{
    Slot &slot = inFlight_.slots_[thread_];
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.operation = operation;
    slot.since = std::chrono::steady_clock::now();
}

void InFlight::Scope::Name(const char *operation)
{
    Slot &slot = inFlight_.slots_[thread_];
    std::lock_guard<std::mutex> lock(slot.mutex);
    // since stays as the constructor set it, so the time reported covers the whole scope.
    slot.operation = operation;
}

InFlight::Scope::~Scope()
{
    Slot &slot = inFlight_.slots_[thread_];
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.operation = nullptr;
}

std::pair<std::string, std::chrono::milliseconds> InFlight::Longest()
{
    std::pair<std::string, std::chrono::milliseconds> longest{"", std::chrono::milliseconds(0)};
    const auto now = std::chrono::steady_clock::now();
    for (Slot &slot : slots_) {
        std::lock_guard<std::mutex> lock(slot.mutex);
        const auto lasted = std::chrono::duration_cast<std::chrono::milliseconds>(now - slot.since);
        // With >=, an operation that began less than a millisecond ago still replaces the empty
        // start value.
        if (slot.operation != nullptr && lasted >= longest.second) {
            longest = {slot.operation, lasted};
        }
    }
    return longest;
}

} // namespace events_stress
