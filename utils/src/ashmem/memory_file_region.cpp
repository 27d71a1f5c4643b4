#include "ashmem/memory_file_region.h"

#include <log_base_internal/utils_log.h>
#include <uvofyrofw/bounded_string.h>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef MFD_NOEXEC_SEAL
#define MFD_NOEXEC_SEAL 0x0008U
#endif
#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif

namespace ZETO {
namespace {

constexpr size_t kNameCapacity = 256;
// Memory file names are shorter than the driver's: 249 bytes at most.
constexpr size_t kMemoryFileNameMax = 249;
constexpr int kAllProt = PROT_READ | PROT_WRITE | PROT_EXEC;

mode_t ModeFor(int prot)
{
    return ((prot & PROT_READ) != 0 ? 0444 : 0) | ((prot & PROT_WRITE) != 0 ? 0222 : 0) |
           ((prot & PROT_EXEC) != 0 ? 0111 : 0);
}

int NewMemoryFile(const char *name)
{
    const unsigned flags = MFD_CLOEXEC | MFD_ALLOW_SEALING;
    // Executable first, so that the mask starts with PROT_EXEC as the
    // driver's does; kernels that do not know the flag refuse it, and ones
    // that forbid executable memory files allow only sealed ones.
    int fd = memfd_create(name, flags | MFD_EXEC);
    if (fd < 0 && errno == EINVAL) {
        fd = memfd_create(name, flags);
    } else if (fd < 0 && errno == EACCES) {
        fd = memfd_create(name, flags | MFD_NOEXEC_SEAL);
    }
    return fd;
}

// The mask, and the permission bits it is kept in; false on failure.
bool ReadProtection(int fd, int &prot, mode_t &mode)
{
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return false;
    }
    const int seals = fcntl(fd, F_GET_SEALS);
    if (seals < 0) {
        return false;
    }
    mode = st.st_mode & 07777;
    prot = ((mode & S_IRUSR) != 0 ? PROT_READ : 0) | ((mode & S_IXUSR) != 0 ? PROT_EXEC : 0);
    if ((mode & S_IWUSR) != 0 && (seals & (F_SEAL_WRITE | F_SEAL_FUTURE_WRITE)) == 0) {
        prot |= PROT_WRITE;
    }
    return true;
}

} // namespace

bool IsMemoryFileRegion(int fd)
{
    // Regions are sealable memory files. Every other file of a memory file
    // system (unsealable memory files included) carries F_SEAL_SEAL, and
    // other file systems know no seals: neither is a region.
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    const int seals = fcntl(fd, F_GET_SEALS);
    return seals >= 0 && (seals & F_SEAL_SEAL) == 0;
}

int CreateMemoryFileRegion(const char *name, size_t size)
{
    char label[kNameCapacity] = {};
    if (name != nullptr) {
        const errno_t ret = strcpy_s(label, sizeof label, name);
        if (ret != ENOERR) {
            UTILS_LOGE("%{public}s: Failed to exec strcpy_s, name= %{public}s, ret= %{public}d",
                       "AshmemCreate", name, ret);
            return -1;
        }
        label[kMemoryFileNameMax] = '\0';
    }
    const int fd = NewMemoryFile(label);
    if (fd < 0) {
        UTILS_LOGE("%{public}s: fd is invalid, fd = %{public}d", "AshmemOpenLocked", fd);
        UTILS_LOGE("%{public}s: Failed to exec AshmemOpen fd = %{public}d", "AshmemCreate", fd);
        return fd;
    }
    if (size > static_cast<size_t>(LLONG_MAX) || ftruncate(fd, static_cast<off_t>(size)) != 0 ||
        fcntl(fd, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK) != 0) {
        UTILS_LOGE("%{public}s: Failed to set size, size= %{public}zu", "AshmemCreate", size);
        close(fd);
        return -1;
    }
    return fd;
}

int GetMemoryFileProtection(int fd)
{
    int prot = 0;
    mode_t mode = 0;
    return ReadProtection(fd, prot, mode) ? prot : -1;
}

int SetMemoryFileProtection(int fd, int prot)
{
    int current = 0;
    mode_t mode = 0;
    if (!ReadProtection(fd, current, mode)) {
        return -1;
    }
    if ((prot & ~current) != 0 || (prot & ~kAllProt) != 0) {
        errno = EINVAL;
        return -1;
    }
    // The permission bits first: they refuse everyone but the owner, whereas
    // any holder of a writable descriptor could add the seal. A seal that
    // cannot be added puts the bits back, so a refusal changes nothing.
    if (fchmod(fd, ModeFor(prot)) != 0) {
        return -1;
    }
    if ((current & PROT_WRITE) != 0 && (prot & PROT_WRITE) == 0 &&
        fcntl(fd, F_ADD_SEALS, F_SEAL_FUTURE_WRITE) != 0) {
        const int err = errno;
        fchmod(fd, mode);
        errno = err;
        return -1;
    }
    return 0;
}

int GetMemoryFileSize(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return -1;
    }
    return st.st_size > INT_MAX ? -1 : static_cast<int>(st.st_size);
}

} // namespace ZETO
