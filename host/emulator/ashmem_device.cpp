#include "host/emulator/ashmem_device.h"

#include "host/emulator/file_family.h"
#include "host/emulator/proc_scan.h"
#include "host/interposer/device_hooks.h"
#include "host/interposer/stat_hook.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <uvo_contracts/ashmem_ioctl.h>
#include <uvo_host/ashmem_control.h>

namespace uvo_host {
namespace {

constexpr int kAllProt = PROT_READ | PROT_WRITE | PROT_EXEC;
// The longest name a memory file takes.
constexpr size_t kMemoryFileNameMax = 249;
// The misc device number fstat shows for a region.
constexpr unsigned kMiscMajor = 10;
constexpr unsigned kAshmemMinor = 58;

struct Region {
    uint64_t size = 0;
    int protMask = kAllProt;
    bool mapped = false;
    // The stand-in's own PROT_NONE mapping of the file: it keeps the file,
    // and with it the id it is known by, from being reused while the entry
    // exists.
    void *anchor = nullptr;
    // Tells this entry from a later one with the same file id or anchor
    // address (both are reused once an entry and its file are gone).
    uint64_t serial = 0;
};

std::atomic<bool> present{true};
FileFamily regionFiles; // constant-initialised, like the emulator's others

size_t PageSize()
{
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

uint64_t PageAlign(uint64_t size)
{
    const uint64_t page = PageSize();
    return (size + page - 1) / page * page;
}

void *Anchor(int fd)
{
    void *anchor = uvo_real_mmap(nullptr, PageSize(), PROT_NONE, MAP_SHARED, fd, 0);
    return anchor == MAP_FAILED ? nullptr : anchor;
}

bool IdOf(int fd, FileId &id)
{
    struct stat st;
    if (!regionFiles.Seen() || fstat(fd, &st) != 0 || !regionFiles.MayHold(st)) {
        return false;
    }
    id = FileId(st.st_dev, st.st_ino);
    return true;
}

// A refused command: handled, with -1 and errno.
bool Errno(int err, int *result)
{
    *result = -1;
    errno = err;
    return true;
}

class RegionTable {
public:
    bool Add(int fd)
    {
        struct stat st;
        void *anchor = Anchor(fd);
        if (anchor == nullptr || fstat(fd, &st) != 0) {
            return false;
        }
        regionFiles.Note(st.st_dev);
        std::lock_guard<std::mutex> lock(mutex_);
        Region &region = regions_[FileId(st.st_dev, st.st_ino)];
        region = Region();
        region.anchor = anchor;
        region.serial = ++serials_;
        return true;
    }

    bool Ioctl(int fd, unsigned long request, void *arg, int *result)
    {
        return WithRegion(fd, [&](Entry it) { return Command(fd, it, request, arg, result); });
    }

    bool Mmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset, void **result)
    {
        return WithRegion(fd, [&](Entry it) {
            Region &region = it->second;
            int err = 0;
            if (region.size == 0 || length > PageAlign(region.size)) {
                err = EINVAL;
            } else if ((prot & ~region.protMask & kAllProt) != 0) {
                err = EPERM;
            }
            if (err != 0) {
                errno = err;
                *result = MAP_FAILED;
                return true;
            }
            region.mapped = true;
            *result = uvo_real_mmap(addr, length, prot, flags, fd, offset);
            return true;
        });
    }

    bool Holds(int fd)
    {
        return WithRegion(fd, [](Entry) { return true; });
    }

    bool Knows(const struct stat &st)
    {
        if (!regionFiles.MayHold(st)) {
            return false;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        return regions_.count(FileId(st.st_dev, st.st_ino)) != 0;
    }

    // Forgets the regions that nothing but the stand-in refers to any more,
    // not counting exceptFd (about to be closed).
    size_t Sweep(int exceptFd)
    {
        std::set<const void *> anchors;
        std::set<uint64_t> candidates;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (const auto &entry : regions_) {
                anchors.insert(entry.second.anchor);
                candidates.insert(entry.second.serial);
            }
        }
        // Read /proc without the lock: only entries made before the scan are
        // candidates, and their descriptors and mappings are all visible to it.
        const std::set<FileId> referenced = ReferencedFiles(exceptFd, anchors);
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = regions_.begin(); it != regions_.end();) {
            if (referenced.count(it->first) == 0 && candidates.count(it->second.serial) != 0) {
                munmap(it->second.anchor, PageSize());
                it = regions_.erase(it);
            } else {
                ++it;
            }
        }
        return regions_.size();
    }

private:
    using Entry = std::map<FileId, Region>::iterator;

    // Calls handle with fd's region, the table locked; false when fd is none.
    template <typename Handle> bool WithRegion(int fd, Handle handle)
    {
        FileId id;
        if (!IdOf(fd, id)) {
            return false;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = regions_.find(id);
        return it != regions_.end() && handle(it);
    }

    // One driver command on the region of it (the table locked).
    bool Command(int fd, Entry it, unsigned long request, void *arg, int *result)
    {
        Region &region = it->second;
        *result = 0;
        switch (request) {
        case UVO_ASHMEM_SET_NAME:
            if (region.mapped) {
                return Errno(EINVAL, result);
            }
            if (arg == nullptr) {
                return Errno(EFAULT, result);
            }
            return Rename(fd, it, static_cast<const char *>(arg), result);
        case UVO_ASHMEM_SET_SIZE: {
            const uint64_t size = reinterpret_cast<uintptr_t>(arg);
            // The file holds the size rounded up to a page: it must fit off_t.
            if (region.mapped || size > static_cast<uint64_t>(INT64_MAX) - PageSize()) {
                return Errno(EINVAL, result);
            }
            if (ftruncate(fd, static_cast<off_t>(PageAlign(size))) != 0) {
                return Errno(errno, result);
            }
            region.size = size;
            return true;
        }
        case UVO_ASHMEM_GET_SIZE:
            *result = static_cast<int>(region.size);
            return true;
        case UVO_ASHMEM_SET_PROT_MASK: {
            const uintptr_t prot = reinterpret_cast<uintptr_t>(arg);
            if ((prot & ~static_cast<uintptr_t>(region.protMask)) != 0) {
                return Errno(EINVAL, result);
            }
            region.protMask = static_cast<int>(prot);
            return true;
        }
        case UVO_ASHMEM_GET_PROT_MASK:
            *result = region.protMask;
            return true;
        default:
            return Errno(ENOTTY, result);
        }
    }

    // A memory file cannot be renamed: the region moves to a new one with the
    // name, put in place of the old one at the same descriptor number.
    bool Rename(int fd, Entry it, const char *name, int *result)
    {
        char label[UVO_ASHMEM_NAME_LEN];
        memcpy(label, name, sizeof label);
        label[sizeof label - 1] = '\0';
        label[kMemoryFileNameMax] = '\0';
        const int renamed = memfd_create(label, MFD_CLOEXEC);
        if (renamed < 0) {
            return Errno(errno, result);
        }
        struct stat st;
        void *anchor = nullptr;
        const int fdFlags = fcntl(fd, F_GETFD);
        if (ftruncate(renamed, static_cast<off_t>(PageAlign(it->second.size))) != 0 ||
            (anchor = Anchor(renamed)) == nullptr || fstat(renamed, &st) != 0 ||
            dup3(renamed, fd, (fdFlags & FD_CLOEXEC) != 0 ? O_CLOEXEC : 0) < 0) {
            const int err = errno;
            if (anchor != nullptr) {
                munmap(anchor, PageSize());
            }
            uvo_real_close(renamed);
            return Errno(err, result);
        }
        uvo_real_close(renamed);
        regionFiles.Note(st.st_dev);
        Region region = it->second;
        munmap(region.anchor, PageSize());
        region.anchor = anchor;
        region.serial = ++serials_;
        regions_.erase(it);
        regions_[FileId(st.st_dev, st.st_ino)] = region;
        return true;
    }

    std::mutex mutex_;
    std::map<FileId, Region> regions_;
    uint64_t serials_ = 0;
};

RegionTable &Regions()
{
    static RegionTable *table = new RegionTable; // never destroyed: hooks run until the process ends
    return *table;
}

} // namespace

bool AshmemOpen(const char *platformPath, int flags, int *fd)
{
    if (!present.load() || strcmp(platformPath, "/dev/ashmem") != 0) {
        return false;
    }
    Regions().Sweep(-1);
    *fd = memfd_create("dev/ashmem", (flags & O_CLOEXEC) != 0 ? MFD_CLOEXEC : 0);
    if (*fd >= 0 && !Regions().Add(*fd)) {
        const int err = errno;
        uvo_real_close(*fd);
        *fd = -1;
        errno = err;
    }
    return true;
}

bool AshmemIoctl(int fd, unsigned long request, void *arg, int *result)
{
    // Only the driver's commands are looked at: other ioctls cost nothing.
    return _IOC_TYPE(request) == UVO_ASHMEM_IOC_TYPE && Regions().Ioctl(fd, request, arg, result);
}

bool AshmemMmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset, void **result)
{
    return regionFiles.Seen() && Regions().Mmap(addr, length, prot, flags, fd, offset, result);
}

void AshmemClose(int fd)
{
    if (Regions().Holds(fd)) {
        Regions().Sweep(fd);
    }
}

} // namespace uvo_host

using namespace uvo_host;

#define UVO_EMU_API extern "C" __attribute__((visibility("default")))

extern "C" void uvo_device_fstat(int fd, struct stat *st)
{
    (void)fd;
    if (!regionFiles.Seen() || !Regions().Knows(*st)) {
        return;
    }
    st->st_mode = S_IFCHR | 0666;
    st->st_rdev = makedev(kMiscMajor, kAshmemMinor);
    st->st_size = 0;
}

UVO_EMU_API void uvo_emu_ashmem_set_present(int present_)
{
    present.store(present_ != 0);
}

UVO_EMU_API int uvo_emu_ashmem_live_regions(void)
{
    return static_cast<int>(Regions().Sweep(-1));
}
