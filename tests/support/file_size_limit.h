// A full disk, made without privileges: the soft limit on file sizes
// (RLIMIT_FSIZE) lowered for the life of the object, with SIGXFSZ ignored so
// that writes and truncations beyond it fail with EFBIG instead of ending
// the process.
#ifndef UVO_TESTS_SUPPORT_FILE_SIZE_LIMIT_H
#define UVO_TESTS_SUPPORT_FILE_SIZE_LIMIT_H

#include <csignal>
#include <sys/resource.h>
#include <sys/types.h>

class FileSizeLimit {
public:
    explicit FileSizeLimit(off_t limit)
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, &savedAction_);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(limit);
        active_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        sigaction(SIGXFSZ, &savedAction_, nullptr);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool Active() const { return active_; }

private:
    rlimit saved_ = {};
    struct sigaction savedAction_ = {};
    bool active_ = false;
};

#endif
