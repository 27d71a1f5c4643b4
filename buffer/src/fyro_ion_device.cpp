/*
 * Opens the DMA heap once per process and performs the system calls behind each buffer. Instance
 * hands out the shared device under a lock. AllocMemHandle builds a record, obtains its descriptor
 * by allocation or import, and then maps it; FreeMemMap undoes the mapping and, if asked, closes
 * the descriptor, but leaves the record to its holder. Cache maintenance goes through the sync
 * ioctl on the buffer's own descriptor, not on the heap's.
 */
#include <uvofyrofw/fyro_ion_device.h>

#include "buffer_log.h"
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <uvo_contracts/dma_heap.h>

namespace vorn {
namespace {

// The singleton's holder, released when the library is unloaded; users hold
// their own references while they work.
std::mutex g_deviceMutex;
std::shared_ptr<FyroIonDevice> g_device;

// Close-on-exec keeps buffer descriptors from leaking into programs this process starts.
constexpr uint32_t DMA_HEAP_FD_FLAGS = O_RDWR | O_CLOEXEC;

} // namespace

std::shared_ptr<FyroIonDevice> FyroIonDevice::Instance(unsigned long type)
{
    if (type != FYRO_ION_DEVICE_TYPE) {
        return nullptr;
    }
    // Held through creation as well, so two first callers cannot each open the heap.
    std::lock_guard<std::mutex> lock(g_deviceMutex);
    if (g_device) {
        return g_device;
    }
    FYRO_BUF_LOGI("%s:%d Create Ion Instace", "Instance", __LINE__);
    FyroIonDevice *device = new (std::nothrow) FyroIonDevice();
    if (device == nullptr) {
        return nullptr;
    }
    // g_device is still empty here, so a failed open is not remembered and the next call tries
    // again.
    if (device->InitIonDevice() != 0) {
        delete device;
        return nullptr;
    }
    try {
        g_device = std::shared_ptr<FyroIonDevice>(device);
    } catch (const std::bad_alloc &) {
        return nullptr; // the device was deleted by the failed construction
    }
    return g_device;
}

FyroIonDevice::~FyroIonDevice()
{
    // A failed open also leaves -1, so deleting a half-initialised device closes nothing.
    if (mIonFd != -1) {
        FYRO_BUF_LOGD("mIonFd = %d, pid=%d", mIonFd, static_cast<int>(getpid()));
        close(mIonFd);
    }
}

int FyroIonDevice::InitIonDevice()
{
    mIonFd = open(FYRO_DMA_HEAP_PATH, O_RDONLY | O_CLOEXEC);
    if (mIonFd < 0) {
        FYRO_BUF_LOGE("%s(%d): ion open fail", "InitIonDevice", __LINE__);
        return -1;
    }
    FYRO_BUF_LOGD("%s(%d):ion_open mionFd=%d", "InitIonDevice", __LINE__, mIonFd);
    return 0;
}

int FyroIonDevice::AllocMemHandle(const buffAttr &attr, FyroHandle **handle)
{
    if (attr.size > FYRO_BUF_MAX_SIZE) {
        FYRO_BUF_LOGE("%s(%d): Size error.0x%lx", "AllocMemHandle", __LINE__,
                      static_cast<unsigned long>(attr.size));
        return FYRO_BUF_ALLOC_FAILED;
    }
    // Starts with no descriptor and no address, so every early exit below only has to delete the
    // record.
    FyroHandle *h =
        new (std::nothrow) FyroHandle{-1, FYRO_HANDLE_MAGIC, static_cast<int>(getpid()), nullptr, 0};
    if (h == nullptr) {
        FYRO_BUF_LOGE("%s(%d): FyroHandle is nullptr.\n", "AllocMemHandle", __LINE__);
        return FYRO_BUF_ALLOC_FAILED;
    }
    if (attr.needAlloc) {
        // Both failure codes of IonAllocFd become FYRO_BUF_ALLOC_FAILED. It has already closed any
        // descriptor it obtained.
        if (IonAllocFd(attr, h) != FYRO_BUF_OK) {
            FYRO_BUF_LOGE("%s(%d): IonAllocFd fail! error!\n", "AllocMemHandle", __LINE__);
            delete h;
            return FYRO_BUF_ALLOC_FAILED;
        }
    } else {
        if (attr.fd < 0) {
            FYRO_BUF_LOGE("%s(%d): from other mem is wrong.%d\n", "AllocMemHandle", __LINE__, attr.fd);
            delete h;
            return FYRO_BUF_ALLOC_FAILED;
        }
        h->shareFd = attr.fd; // the caller keeps ownership of its descriptor
    }
    // The size must be set before mapping, because MapApva takes the length from the handle. The
    // limit checked above makes the narrowing to 32 bits lossless.
    h->size = static_cast<uint32_t>(attr.size);
    MapApva(h, attr);
    *handle = h;
    return FYRO_BUF_OK;
}

// A failed mapping leaves the handle without a process address; the handle
// is still created.
void FyroIonDevice::MapApva(FyroHandle *handle, const buffAttr &attr)
{
    if (!attr.needMap || handle->apva != nullptr) {
        return;
    }
    // MAP_SHARED makes CPU writes reach the buffer itself; a private mapping would divert them to
    // copies the device does not see.
    void *addr = mmap(nullptr, handle->size, PROT_READ | PROT_WRITE, MAP_SHARED, handle->shareFd, 0);
    if (addr == MAP_FAILED) {
        FYRO_BUF_LOGE("mmap( shareFd:%d ) failed", handle->shareFd);
        FYRO_BUF_LOGE("%s(%d): MapApva fail! error!\n", "MapApva", __LINE__);
        return;
    }
    handle->apva = addr;
}

int FyroIonDevice::IonAllocFd(const buffAttr &attr, FyroHandle *handle)
{
    FYRO_BUF_LOGD("%s: buffAttr.size: 0x%zx \n", "IonAllocFd", static_cast<size_t>(attr.size));
    FyroDmaHeapAllocation alloc{};
    alloc.len = attr.size;
    alloc.fd_flags = DMA_HEAP_FD_FLAGS;
    alloc.heap_flags = attr.ionFlags;
    int r = ioctl(mIonFd, FYRO_DMA_HEAP_IOCTL_ALLOC, &alloc);
    // The descriptor in the reply is used only when the ioctl succeeded; any other result becomes
    // -1 and takes the failure path.
    handle->shareFd = r == 0 ? static_cast<int>(alloc.fd) : -1;
    if (handle->shareFd < 0) {
        FYRO_BUF_LOGE("fail to alloc ion memory, mIonFd=%d size=0x%zx, heapMask=0x%x, ionFlags = 0x%x, "
                      "sharedFd = %d \n",
                      mIonFd, static_cast<size_t>(attr.size), attr.heapMask, attr.ionFlags, handle->shareFd);
        handle->shareFd = -1;
        return FYRO_BUF_ALLOC_FAILED;
    }
    // Ends a CPU write access on the new buffer before anyone uses it. If that fails the
    // descriptor is closed here, since the caller then drops the record.
    if (SyncHandle(handle, FYRO_DMA_BUF_SYNC_WRITE | FYRO_DMA_BUF_SYNC_END) < 0) {
        FYRO_BUF_LOGE("fail to ioctl DMA_BUF_IOCTL_SYNC \n");
        close(handle->shareFd);
        handle->shareFd = -1;
        return FYRO_BUF_CLEAN_FAILED;
    }
    return FYRO_BUF_OK;
}

int FyroIonDevice::UnmapApva(FyroHandle *handle)
{
    // A foreign process id is only logged. The unmapping goes ahead, and in a forked child it
    // affects that child's address space alone.
    if (handle->pid != static_cast<int>(getpid())) {
        FYRO_BUF_LOGE("handle->pid = %d", handle->pid);
    }
    // Makes a repeated call harmless: the first success clears the address, and the next call
    // returns 0 at once.
    if (handle->apva == nullptr) {
        return 0;
    }
    if (handle->size > FYRO_BUF_MAX_SIZE) {
        FYRO_BUF_LOGE("%s(%d): Size error.0x%zx", "UnmapApva", __LINE__, static_cast<size_t>(handle->size));
        return -1;
    }
    if (munmap(handle->apva, handle->size) != 0) {
        FYRO_BUF_LOGE("Could not munmap base size:0x%zx", static_cast<size_t>(handle->size));
        return -1;
    }
    handle->apva = nullptr;
    return 0;
}

void FyroIonDevice::FreeMemMap(FyroHandle *handle, bool closeFd)
{
    // A failed unmapping is logged and does not stop the descriptor from being closed.
    if (UnmapApva(handle) != 0) {
        FYRO_BUF_LOGE("function: %s(line: %d): FreeMem fail! error!\n", "FreeMemMap", __LINE__);
    }
    if (closeFd && handle->shareFd >= 0) {
        close(handle->shareFd);
    }
    // Cleared for imports too, where the descriptor itself stays open; the handle merely forgets
    // it.
    handle->shareFd = -1;
}

// DMA_BUF_IOCTL_SYNC on the handle's descriptor, repeated when a signal
// interrupts it. Returns the ioctl's result.
int FyroIonDevice::SyncHandle(FyroHandle *handle, uint64_t flags)
{
    FyroDmaBufSync sync{flags};
    int r;
    do {
        r = ioctl(handle->shareFd, FYRO_DMA_BUF_IOCTL_SYNC, &sync);
    } while (r < 0 && errno == EINTR);
    return r;
}

int FyroIonDevice::CleanCache(FyroHandle *handle)
{
    // Ending a write access is what makes the kernel write CPU caches back for the device.
    return SyncOrReport(handle, FYRO_DMA_BUF_SYNC_WRITE | FYRO_DMA_BUF_SYNC_END,
                        "clean cache failed, dump arg: (Ionclient, share_fd)=(%d,%d)\n",
                        FYRO_BUF_CLEAN_FAILED);
}

int FyroIonDevice::InvalidateCache(FyroHandle *handle)
{
    // Starting a read access is what makes the kernel discard stale cached data before the CPU
    // reads.
    return SyncOrReport(handle, FYRO_DMA_BUF_SYNC_READ | FYRO_DMA_BUF_SYNC_START,
                        "invalidate cache failed, dump arg: (Ionclient, share_fd)=(%d,%d)\n",
                        FYRO_BUF_INVALIDATE_FAILED);
}

// failedFmt must take exactly two ints, the heap descriptor and then the buffer's. The caller
// supplies the failure code, so both cache directions share this path.
int FyroIonDevice::SyncOrReport(FyroHandle *handle, uint64_t flags, const char *failedFmt, int failure)
{
    if (SyncHandle(handle, flags) < 0) {
        FYRO_BUF_LOGE(failedFmt, mIonFd, handle->shareFd);
        return failure;
    }
    return FYRO_BUF_OK;
}

} // namespace vorn
