// Creating, protecting and measuring shared memory regions through the ashmem
// driver, or as memory files where "/dev/ashmem" does not exist.
#include "ashmem/ashmem_region.h"
#include "ashmem/memory_file_region.h"

#include <log_base_internal/utils_log.h>
#include <uvo_contracts/ashmem_ioctl.h>
#include <uvofyrofw/ashmem.h>
#include <uvofyrofw/bounded_string.h>

#include <cerrno>
#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZETO {
namespace {

// Serialises opening the device, process-wide.
pthread_mutex_t g_deviceMutex = PTHREAD_MUTEX_INITIALIZER;

template <typename Call> int RetryOnInterrupt(Call call)
{
    int ret;
    do {
        ret = call();
    } while (ret < 0 && errno == EINTR);
    return ret;
}

int DriverCommand(int fd, unsigned long command, unsigned long arg)
{
    return RetryOnInterrupt([&] { return ioctl(fd, command, arg); });
}

// A descriptor of the driver, or a negative value; `absent` tells that the
// device does not exist, which no message reports.
int AshmemOpenLocked(bool &absent)
{
    const int fd = RetryOnInterrupt([] { return open("/dev/ashmem", O_RDWR | O_CLOEXEC); });
    if (fd < 0) {
        absent = errno == ENOENT;
        if (!absent) {
            UTILS_LOGE("%{public}s: fd is invalid, fd = %{public}d", "AshmemOpenLocked", fd);
        }
        return fd;
    }
    struct stat st;
    const int ret = RetryOnInterrupt([&] { return fstat(fd, &st); });
    if (ret < 0) {
        UTILS_LOGE("%{public}s: Failed to exec fstat, ret = %{public}d", "AshmemOpenLocked", ret);
        close(fd);
        return -1;
    }
    if (!S_ISCHR(st.st_mode) || st.st_rdev == 0) {
        UTILS_LOGE("%{public}s: stat status is invalid, st_mode = %{public}u", "AshmemOpenLocked",
                   static_cast<unsigned>(st.st_mode));
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int AshmemCreate(const char *name, size_t size)
{
    bool absent = false;
    pthread_mutex_lock(&g_deviceMutex);
    const int fd = AshmemOpenLocked(absent);
    pthread_mutex_unlock(&g_deviceMutex);
    if (fd < 0 && absent) {
        return CreateMemoryFileRegion(name, size);
    }
    if (fd < 0) {
        UTILS_LOGE("%{public}s: Failed to exec AshmemOpen fd = %{public}d", "AshmemCreate", fd);
        return fd;
    }
    if (name != nullptr) {
        char buf[UVO_ASHMEM_NAME_LEN] = {};
        const errno_t copied = strcpy_s(buf, sizeof buf, name);
        if (copied != ENOERR) {
            UTILS_LOGE("%{public}s: Failed to exec strcpy_s, name= %{public}s, ret= %{public}d",
                       "AshmemCreate", name, copied);
            close(fd);
            return -1;
        }
        const int ret = RetryOnInterrupt([&] { return ioctl(fd, UVO_ASHMEM_SET_NAME, buf); });
        if (ret < 0) {
            UTILS_LOGE("%{public}s: Failed to set name, name= %{public}s, ret= %{public}d", "AshmemCreate",
                       name, ret);
            close(fd);
            return ret;
        }
    }
    const int ret = DriverCommand(fd, UVO_ASHMEM_SET_SIZE, size);
    if (ret < 0) {
        UTILS_LOGE("%{public}s: Failed to set size, size= %{public}zu", "AshmemCreate", size);
        close(fd);
        return ret;
    }
    return fd;
}

int AshmemSetProt(int fd, int prot)
{
    if (IsMemoryFileRegion(fd)) {
        return SetMemoryFileProtection(fd, prot);
    }
    return DriverCommand(fd, UVO_ASHMEM_SET_PROT_MASK, static_cast<unsigned long>(prot));
}

int AshmemGetSize(int fd)
{
    if (IsMemoryFileRegion(fd)) {
        return GetMemoryFileSize(fd);
    }
    return DriverCommand(fd, UVO_ASHMEM_GET_SIZE, 0);
}

int AshmemGetProt(int fd)
{
    if (IsMemoryFileRegion(fd)) {
        return GetMemoryFileProtection(fd);
    }
    return DriverCommand(fd, UVO_ASHMEM_GET_PROT_MASK, 0);
}

bool AshmemMapFits(int fd, size_t length)
{
    // A file (a memory-file region or any other) would be mapped beyond its
    // last page, and touching those pages raises SIGBUS; the driver refuses
    // such mappings of its regions itself. One fstat: this is on every map.
    struct stat st;
    if (RetryOnInterrupt([&] { return fstat(fd, &st); }) != 0 || !S_ISREG(st.st_mode)) {
        return true;
    }
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t size = static_cast<size_t>(st.st_size);
    return length <= size / page * page + (size % page != 0 ? page : 0);
}

} // namespace ZETO
