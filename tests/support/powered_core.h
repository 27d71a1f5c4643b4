// The accelerator device "/dev/uvo_core" opened and powered up, as the entry
// points hold it for the processors they create.
#ifndef UVO_TESTS_SUPPORT_POWERED_CORE_H
#define UVO_TESTS_SUPPORT_POWERED_CORE_H

#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <uvo_contracts/fyro_driver.h>
#include <uvofyrofw/fyro_interface.h>

// Opens the device and powers it up for the life of the object. If either step fails, Fd() is
// negative and the destructor does nothing, so callers check it before use. MakeAppCfg builds the
// configuration for a processor that runs on that descriptor.
class PoweredCore {
public:
    PoweredCore() : fd_(open(FYRO_DEVICE_PATH, O_RDWR | O_CLOEXEC))
    {
        if (fd_ >= 0 && ioctl(fd_, FYRO_IOC_POWER_UP, nullptr) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~PoweredCore()
    {
        if (fd_ >= 0) {
            // Power goes down first, as the ioctl needs the descriptor still open.
            ioctl(fd_, FYRO_IOC_POWER_DOWN, nullptr);
            close(fd_);
        }
    }
    PoweredCore(const PoweredCore &) = delete;
    PoweredCore &operator=(const PoweredCore &) = delete;

    int Fd() const { return fd_; }

private:
    int fd_;
};

inline FyroAppCfg MakeAppCfg(int32_t flowType, int32_t appType, uint32_t width = 64, uint32_t height = 64,
                             uint32_t stride = 64)
{
    FyroAppCfg cfg;
    // Fields not set below, and any padding, are zero instead of stack contents.
    memset(&cfg, 0, sizeof(cfg));
    cfg.flowType = flowType;
    cfg.appType = appType;
    cfg.width = width;
    cfg.height = height;
    cfg.stride = stride;
    return cfg;
}

#endif
