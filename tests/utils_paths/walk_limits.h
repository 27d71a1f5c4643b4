// The limits a service's threads walk trees under: few free descriptors and
// a 1 MiB stack.
#ifndef UVO_TESTS_UTILS_PATHS_WALK_LIMITS_H
#define UVO_TESTS_UTILS_PATHS_WALK_LIMITS_H

#include <cstddef>
#include <functional>
#include <sys/resource.h>

// The stack of the device's threads.
constexpr size_t kDeviceThreadStack = 1 << 20;

// Sets the soft limit of open descriptors for the life of the object.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t limit);
    ~DescriptorLimit();
    DescriptorLimit(const DescriptorLimit &) = delete;
    DescriptorLimit &operator=(const DescriptorLimit &) = delete;

    bool Active() const { return active_; }
    // The lowest descriptor number free now: a limit of LowestFree() + n
    // leaves n descriptors to open.
    static rlim_t LowestFree();

private:
    rlimit saved_ = {};
    bool active_ = false;
};

// Runs body on a thread with a stack of stackBytes and waits for it; false
// when no such thread could be started.
bool RunOnStack(size_t stackBytes, const std::function<void()> &body);

#endif
