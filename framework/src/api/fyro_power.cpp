/*
 * Brings the accelerator up in the order open, power, load, and takes it down in the order power
 * off, close, unload. A failed step on the way up undoes the earlier ones, leaving devFd at -1,
 * the value CheckInstanceId reads as not open.
 */
#include "api/fyro_power.h"

#include "algo/algo_lib.h"
#include "log/fyro_log.h"
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

void CloseDevice(FyroFrameworkState &state)
{
    close(state.devFd);
    state.devFd = -1;
}

} // namespace

int FyroPowerUp(FyroFrameworkState &state)
{
    state.devFd = open(state.devicePath, O_RDWR);
    if (state.devFd < 0) {
        state.devFd = -1;
        FYRO_LOGE("FyroPowerUp", "fyro failed to open dev:%s", state.devicePath);
        return -1;
    }
    if (ioctl(state.devFd, FYRO_IOC_POWER_UP, nullptr) != 0) {
        FYRO_LOGE("FyroPowerUp", "fyro failed to power up device.");
        CloseDevice(state);
        return -1;
    }
    if (AlgoLibLoad() != 0) {
        FyroPowerDown(state);
        return -1;
    }
    return 0;
}

void FyroPowerDown(FyroFrameworkState &state)
{
    // The power-down request needs the open descriptor, so it comes before the close; a refusal
    // does not keep the device open.
    if (ioctl(state.devFd, FYRO_IOC_POWER_DOWN, nullptr) != 0) {
        FYRO_LOGE("FyroPowerDown", "fyro device power down failed.");
    }
    CloseDevice(state);
    AlgoLibUnload();
}
