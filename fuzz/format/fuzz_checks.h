// Checks shared by the format fuzzers: a destination followed by guard bytes.
#ifndef UVO_FUZZ_FORMAT_FUZZ_CHECKS_H
#define UVO_FUZZ_FORMAT_FUZZ_CHECKS_H

#include <cstddef>
#include <cstdlib>
#include <vector>

namespace format_fuzz {

// Ends the run as a finding when condition is false.
inline void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// capacity bytes for the call under test, then guard bytes that it must not
// touch.
class GuardedDestination {
public:
    explicit GuardedDestination(std::size_t capacity)
        : capacity_(capacity), bytes_(capacity + kGuard, static_cast<char>(kGuardByte))
    {
    }
    char *data() { return bytes_.data(); }
    char operator[](std::size_t i) const { return bytes_[i]; }
    bool GuardIntact() const
    {
        for (std::size_t i = capacity_; i < bytes_.size(); ++i) {
            if (static_cast<unsigned char>(bytes_[i]) != kGuardByte) {
                return false;
            }
        }
        return true;
    }

private:
    static constexpr std::size_t kGuard = 32;
    static constexpr unsigned char kGuardByte = 0xA5;
    std::size_t capacity_;
    std::vector<char> bytes_;
};

} // namespace format_fuzz

#endif
