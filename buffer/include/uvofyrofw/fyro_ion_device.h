// The process-wide DMA-heap device through which the accelerator's memory is
// allocated from "/dev/dma_heap/system_heap", callers' dma-bufs are imported,
// either is mapped into this process and CPU caches are kept coherent.
// C++ only; Instance is the exported entry, the other operations are
// internal to the library.
#ifndef UVOFYROFW_FYRO_ION_DEVICE_H
#define UVOFYROFW_FYRO_ION_DEVICE_H

#include <cstdint>
#include <memory>
#include <uvofyrofw/export.h>

constexpr unsigned long FYRO_ION_DEVICE_TYPE = 4;  // the one type Instance serves
constexpr uint64_t FYRO_BUF_MAX_SIZE = 0x20000000; // bytes, inclusive
constexpr uint32_t FYRO_HANDLE_MAGIC = 0xFFCC00AA; // FyroHandle::magic of a valid handle

// Results of the buffer layer.
enum FyroBufResult : int {
    FYRO_BUF_OK = 0,
    FYRO_BUF_SIZE_OVERFLOW = 2, // size above FYRO_BUF_MAX_SIZE
    FYRO_BUF_ALLOC_FAILED = 3,  // allocation or handle creation failed
    FYRO_BUF_INVALIDATE_FAILED = 7,
    FYRO_BUF_CLEAN_FAILED = 8, // cache clean or the post-allocation sync failed
};

// One piece of memory: valid while magic is FYRO_HANDLE_MAGIC.
struct FyroHandle {
    int shareFd;    // dma-buf descriptor; -1 when none
    uint32_t magic; // FYRO_HANDLE_MAGIC while valid
    int pid;        // process that created the record
    void *apva;     // mapping in this process; null when not mapped
    uint32_t size;  // bytes
};

// What AllocMemHandle is asked to create.
struct buffAttr {
    int fd;            // descriptor to import when needAlloc is 0; -1 otherwise
    uint64_t size;     // bytes
    int type;          // the creator's usage value; carried, not interpreted
    uint8_t needAlloc; // 1: allocate from the heap; 0: import fd
    uint8_t needMap;   // 1: map into this process
    uint32_t heapMask; // reported in the allocation failure message only
    uint32_t ionFlags; // heap flags of the allocation
};

namespace vorn {

// The DMA-heap device: one object per process, shared by its users.
class FyroIonDevice {
public:
    // The singleton for FYRO_ION_DEVICE_TYPE, created on first use; empty for
    // any other type or while the heap cannot be opened.
    UVO_EXPORT static std::shared_ptr<FyroIonDevice> Instance(unsigned long type);

    ~FyroIonDevice();
    FyroIonDevice(const FyroIonDevice &) = delete;
    FyroIonDevice &operator=(const FyroIonDevice &) = delete;

    // Creates a handle that allocates or imports, and maps, as attr asks.
    // 0 and *handle set, or FYRO_BUF_ALLOC_FAILED with nothing left open.
    int AllocMemHandle(const buffAttr &attr, FyroHandle **handle);
    // Allocates attr.size bytes from the heap into handle->shareFd: 0,
    // FYRO_BUF_ALLOC_FAILED or FYRO_BUF_CLEAN_FAILED.
    int IonAllocFd(const buffAttr &attr, FyroHandle *handle);
    // Unmaps the handle and, with closeFd, closes its descriptor.
    void FreeMemMap(FyroHandle *handle, bool closeFd);
    // 0 when the handle is (now) not mapped, -1 when unmapping failed.
    int UnmapApva(FyroHandle *handle);
    // CPU writes made visible to the device: 0 or FYRO_BUF_CLEAN_FAILED.
    int CleanCache(FyroHandle *handle);
    // Device writes made visible to the CPU: 0 or FYRO_BUF_INVALIDATE_FAILED.
    int InvalidateCache(FyroHandle *handle);

private:
    FyroIonDevice() = default;
    int InitIonDevice();
    void MapApva(FyroHandle *handle, const buffAttr &attr);
    int SyncHandle(FyroHandle *handle, uint64_t flags);
    int SyncOrReport(FyroHandle *handle, uint64_t flags, const char *failedFmt, int failure);

    int mIonFd = -1;
};

} // namespace vorn

#endif
