/*
 * Runs code under a lowered soft descriptor limit, put back when the object goes, or on a joined
 * thread with a chosen stack size.
 */
#include "walk_limits.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

DescriptorLimit::DescriptorLimit(rlim_t limit)
{
    if (getrlimit(RLIMIT_NOFILE, &saved_) != 0) {
        return;
    }
    rlimit lowered = saved_;
    lowered.rlim_cur = limit;
    // A limit above the hard one leaves the object inactive, and the destructor then restores
    // nothing.
    active_ = limit <= saved_.rlim_max && setrlimit(RLIMIT_NOFILE, &lowered) == 0;
}

DescriptorLimit::~DescriptorLimit()
{
    if (active_) {
        setrlimit(RLIMIT_NOFILE, &saved_);
    }
}

rlim_t DescriptorLimit::LowestFree()
{
    // Duplicating takes the lowest free number: with 0 to 2 open it yields 3, so a limit of 4
    // leaves one descriptor.
    const int lowest = fcntl(0, F_DUPFD_CLOEXEC, 0);
    if (lowest < 0) {
        return 0;
    }
    close(lowest);
    return static_cast<rlim_t>(lowest);
}

namespace {

void *RunBody(void *body)
{
    (*static_cast<const std::function<void()> *>(body))();
    return nullptr;
}

} // namespace

bool RunOnStack(size_t stackBytes, const std::function<void()> &body)
{
    pthread_attr_t attr;
    pthread_t thread;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stackBytes);
    const bool started =
        pthread_create(&thread, &attr, RunBody, const_cast<std::function<void()> *>(&body)) == 0;
    pthread_attr_destroy(&attr);
    return started && pthread_join(thread, nullptr) == 0;
}
