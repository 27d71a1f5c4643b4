// Seeds of the seeded random-sequence tests. The suite runs a few quick
// seeds; a long run sets UVO_SEQUENCE_SEEDS=N (from UVO_SEQUENCE_FIRST_SEED,
// default 1), and one failing seed is run again alone with
// UVO_SEQUENCE_SEEDS=1 UVO_SEQUENCE_FIRST_SEED=seed.
#ifndef UVO_TESTS_SUPPORT_SEQUENCE_SEEDS_H
#define UVO_TESTS_SUPPORT_SEQUENCE_SEEDS_H

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

struct SeedRange {
    uint64_t first;
    uint64_t count;
    bool longRun; // set from the environment
};

inline SeedRange SequenceSeeds(uint64_t quickCount)
{
    const char *count = std::getenv("UVO_SEQUENCE_SEEDS");
    const char *first = std::getenv("UVO_SEQUENCE_FIRST_SEED");
    SeedRange range = {1, quickCount, false};
    if (count != nullptr && std::strtoull(count, nullptr, 10) > 0) {
        range.count = std::strtoull(count, nullptr, 10);
        range.longRun = true;
    }
    if (first != nullptr) {
        range.first = std::strtoull(first, nullptr, 10);
    }
    return range;
}

// The random source of one seed: the same steps on every host.
class SequenceRandom {
public:
    explicit SequenceRandom(uint64_t seed) : engine_(seed) {}

    // A number in [0, n); 0 when n is 0.
    uint64_t Below(uint64_t n) { return n == 0 ? 0 : engine_() % n; }
    // A number in [low, high].
    int64_t Between(int64_t low, int64_t high)
    {
        return low + static_cast<int64_t>(Below(static_cast<uint64_t>(high - low) + 1));
    }
    // True with a chance of percent in a hundred.
    bool Chance(unsigned percent) { return Below(100) < percent; }
    // One element of a non-empty array.
    template <typename T, size_t N> const T &Pick(const T (&items)[N]) { return items[Below(N)]; }
    uint8_t Byte() { return static_cast<uint8_t>(engine_()); }

private:
    std::mt19937_64 engine_;
};

// Runs run(seed) for the seeds of SequenceSeeds(quickCount), stopping at the
// first that fails, and prints "<what>: seeds A..B, <summary()>, S s".
template <typename Run, typename Summary>
void RunSequenceSeeds(const std::string &what, uint64_t quickCount, Run run, Summary summary)
{
    const SeedRange seeds = SequenceSeeds(quickCount);
    const auto start = std::chrono::steady_clock::now();
    uint64_t seed = seeds.first;
    for (; seed < seeds.first + seeds.count && !::testing::Test::HasFailure(); ++seed) {
        run(seed);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printf("%s: seeds %llu..%llu, %s, %.1f s%s\n", what.c_str(), static_cast<unsigned long long>(seeds.first),
           static_cast<unsigned long long>(seed - 1), std::string(summary()).c_str(), seconds,
           ::testing::Test::HasFailure() ? " (stopped at the first failing seed)" : "");
}

// What one seed did, step by step, printed when a check of it failed.
class StepTrail {
public:
    void Add(std::string line) { lines_.push_back(std::move(line)); }
    // Appends to the last line (a step's outcome).
    void Note(const std::string &text)
    {
        if (!lines_.empty()) {
            lines_.back() += text;
        }
    }
    // Prints the steps under title when the test has failed, and starts afresh.
    void Close(const std::string &title)
    {
        if (::testing::Test::HasFailure()) {
            printf("steps of %s:\n", title.c_str());
            for (const std::string &line : lines_) {
                printf("%s\n", line.c_str());
            }
        }
        lines_.clear();
    }

private:
    std::vector<std::string> lines_;
};

#endif
