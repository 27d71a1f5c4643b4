// Seeds of the seeded random-sequence tests. The suite runs a few quick
// seeds; a long run sets UVO_SEQUENCE_SEEDS=N (from UVO_SEQUENCE_FIRST_SEED,
// default 1), and one failing seed is run again alone with both set to it.
#ifndef UVO_TESTS_SUPPORT_SEQUENCE_SEEDS_H
#define UVO_TESTS_SUPPORT_SEQUENCE_SEEDS_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>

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

#endif
