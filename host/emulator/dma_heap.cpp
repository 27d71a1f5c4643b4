#include "host/emulator/dma_heap.h"

#include "host/emulator/call_ledger.h"
#include "host/emulator/file_family.h"
#include "host/interposer/device_hooks.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace uvo_host {
namespace {

constexpr uint64_t kValidSyncFlags = DMA_BUF_SYNC_RW | DMA_BUF_SYNC_END;

uint64_t PageAlign(uint64_t len)
{
    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    return (len + page - 1) / page * page;
}

#if defined(__SANITIZE_THREAD__)
#define UVO_HOST_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define UVO_HOST_UNDER_TSAN 1
#endif
#endif

// Opens a file for a buffer. Under ThreadSanitizer through open(), which the
// sanitizer intercepts (the C library's own entry, reached by uvo_real_open,
// it does not see): inside a hook the interposer passes the call straight on.
int OpenBufferFile(const char *path, int flags, mode_t mode)
{
#ifdef UVO_HOST_UNDER_TSAN
    return open(path, flags, mode);
#else
    return uvo_real_open(path, flags, mode);
#endif
}

// A new memory file for a buffer. Under ThreadSanitizer an unnamed tmpfs
// file made with open(): the sanitizer does not intercept memfd_create, so a
// buffer's descriptor reused a number with the sanitizer's record of that
// number's last use still in place, and closing the buffer was reported as
// racing with another thread's fstat of the old descriptor. Elsewhere
// memfd_create, to which no size limit of /dev/shm applies.
int CreateMemoryFile()
{
#ifdef UVO_HOST_UNDER_TSAN
    int fd = OpenBufferFile("/dev/shm", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
#endif
    return memfd_create("uvo-dma-buf", MFD_CLOEXEC);
}

// A descriptor of the memory file with the access mode asked for; closes
// memfd when it returns another one. -1 with errno on failure.
int WithAccessMode(int memfd, uint32_t accessMode)
{
    if (accessMode == O_RDWR)
        return memfd;
    char path[64];
    snprintf(path, sizeof path, "/proc/self/fd/%d", memfd);
    int fd = OpenBufferFile(path, static_cast<int>(accessMode) | O_CLOEXEC, 0);
    int err = errno;
    uvo_real_close(memfd);
    errno = err;
    return fd;
}

// The driver (a mapping or a request in progress) holds the buffer.
bool HeldElsewhere(const std::shared_ptr<DmaBuf> &buf)
{
    return buf.use_count() > 1;
}

} // namespace

DmaHeap &DmaHeap::Get()
{
    static DmaHeap *heap = new DmaHeap; // never destroyed: hooks run until the process ends
    return *heap;
}

int DmaHeap::Allocate(dma_heap_allocation_data *arg)
{
    if (arg == nullptr)
        return EFAULT;
    if (int err = RecordCall(UVO_EMU_HEAP_ALLOC))
        return err;
    const uint32_t accessMode = arg->fd_flags & O_ACCMODE;
    if (arg->fd != 0 || (arg->fd_flags & ~static_cast<uint32_t>(DMA_HEAP_VALID_FD_FLAGS)) != 0 ||
        arg->heap_flags != 0 || accessMode == O_ACCMODE || arg->len == 0)
        return EINVAL;
    if (arg->len > kHeapMaxBytes)
        return ENOMEM;
    const size_t size = PageAlign(arg->len);

    int memfd = CreateMemoryFile();
    if (memfd < 0)
        return errno;
    if (ftruncate(memfd, static_cast<off_t>(size)) != 0) {
        int err = errno;
        uvo_real_close(memfd);
        return err;
    }
    std::shared_ptr<DmaBuf> buf(DmaBuf::Create(memfd, size, CacheModel()));
    int fd = buf ? WithAccessMode(memfd, accessMode) : -1;
    if (fd < 0) {
        int err = errno;
        if (!buf)
            uvo_real_close(memfd);
        return err;
    }
    if ((arg->fd_flags & O_CLOEXEC) == 0)
        fcntl(fd, F_SETFD, 0);

    bool sweep;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The model may have been switched since the buffer was made.
        if (buf->HasDeviceMemory() != cacheModel_ && !buf->SetCacheModel(cacheModel_)) {
            uvo_real_close(fd);
            return ENOMEM;
        }
        DmaBufFiles().Note(buf->Device());
        bufs_[FileId(buf->Device(), buf->Inode())] = buf;
        sweep = bufs_.size() > sweepAbove_;
    }
    if (sweep)
        Sweep();
    arg->fd = static_cast<uint32_t>(fd);
    return 0;
}

std::shared_ptr<DmaBuf> DmaHeap::Find(int fd)
{
    struct stat st;
    if (!DmaBufFiles().Seen() || fstat(fd, &st) != 0)
        return nullptr;
    return Find(st);
}

std::shared_ptr<DmaBuf> DmaHeap::Find(const struct stat &st)
{
    if (!DmaBufFiles().MayHold(st))
        return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = bufs_.find(FileId(st.st_dev, st.st_ino));
    return it == bufs_.end() ? nullptr : it->second;
}

int DmaHeap::Sync(DmaBuf &buf, const dma_buf_sync *arg)
{
    if (arg == nullptr)
        return EFAULT;
    if (int err = RecordCall(UVO_EMU_BUF_SYNC))
        return err;
    const uint64_t flags = arg->flags;
    if ((flags & ~kValidSyncFlags) != 0 || (flags & DMA_BUF_SYNC_RW) == 0)
        return EINVAL;
    if ((flags & DMA_BUF_SYNC_END) != 0) {
        // End of CPU access: what the CPU wrote goes to memory.
        if ((flags & DMA_BUF_SYNC_WRITE) != 0) {
            std::unique_lock<std::shared_mutex> lock(buf.Lock());
            buf.Flush();
        }
    } else if ((flags & DMA_BUF_SYNC_READ) != 0) {
        // Start of CPU reading: the CPU sees what the device wrote.
        std::unique_lock<std::shared_mutex> lock(buf.Lock());
        buf.Invalidate();
    }
    return 0;
}

void DmaHeap::OnClose(const struct stat &st)
{
    if (!DmaBufFiles().MayHold(st))
        return;
    bool sweep;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = bufs_.find(FileId(st.st_dev, st.st_ino));
        if (it == bufs_.end())
            return;
        // Whether it was the last reference is found out later, for many
        // buffers at once: reading /proc at every close would cost more
        // than the allocation.
        closedBytes_ += it->second->Size();
        sweep = closedBytes_ > kSweepAfterClosedBytes;
    }
    if (sweep)
        Sweep();
}

void DmaHeap::Sweep()
{
    std::set<FileId> candidates;
    std::set<const void *> skips;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto &entry : bufs_) {
            candidates.insert(entry.first);
            skips.insert(entry.second->CpuViewBegin());
        }
    }
    // Read /proc without the lock: only buffers registered before the scan
    // are candidates, and their descriptors and mappings are all visible to it.
    const std::set<FileId> referenced = ReferencedFiles(-1, skips);
    std::set<FileId> unreferenced;
    for (const FileId &id : candidates) {
        if (referenced.count(id) == 0)
            unreferenced.insert(id);
    }
    Forget(unreferenced);
}

void DmaHeap::Forget(const std::set<FileId> &ids)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const FileId &id : ids) {
        auto it = bufs_.find(id);
        if (it != bufs_.end() && !HeldElsewhere(it->second))
            bufs_.erase(it);
    }
    sweepAbove_ = 2 * bufs_.size() + 16;
    closedBytes_ = 0;
}

void DmaHeap::SetCacheModel(bool on)
{
    std::lock_guard<std::mutex> lock(mutex_);
    cacheModel_ = on;
    for (auto &entry : bufs_) {
        std::unique_lock<std::shared_mutex> bufLock(entry.second->Lock());
        if (!entry.second->SetCacheModel(on))
            fprintf(stderr, "uvo emulator: no memory for the cache model of a dma-buf; it stays coherent\n");
    }
}

bool DmaHeap::CacheModel()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return cacheModel_;
}

void DmaHeap::ResetCounters()
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto &entry : bufs_)
        entry.second->ResetCounters();
}

size_t DmaHeap::LiveCount()
{
    Sweep();
    std::lock_guard<std::mutex> lock(mutex_);
    return bufs_.size();
}

unsigned DmaHeap::CpuMappings(const DmaBuf &buf)
{
    return CountMappings(FileId(buf.Device(), buf.Inode()), buf.CpuViewBegin());
}

} // namespace uvo_host
