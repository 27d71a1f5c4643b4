// The acquire side of a reference count's last release.
#ifndef UVO_UTILS_REF_COUNTING_ACQUIRE_FENCE_H
#define UVO_UTILS_REF_COUNTING_ACQUIRE_FENCE_H

#include <atomic>

#if defined(__SANITIZE_THREAD__)
#define UVO_REF_COUNTING_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define UVO_REF_COUNTING_TSAN 1
#endif
#endif

namespace ZETO {

// Orders what follows the drop of a count to its final value (running hooks,
// deleting) after every earlier release decrement of it. ThreadSanitizer does
// not model fences, so its builds call readCount instead, which must load the
// count with at least acquire order: that load reads from the same release
// sequence and synchronizes with the same decrements.
template <typename ReadCount> inline void AcquireAfterLastRelease(ReadCount readCount)
{
#ifdef UVO_REF_COUNTING_TSAN
    (void)readCount();
#else
    (void)readCount;
    std::atomic_thread_fence(std::memory_order_acquire);
#endif
}

} // namespace ZETO

#endif
