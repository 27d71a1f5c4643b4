// FyroBuffer: the owning object of one piece of memory shared with the
// accelerator, either allocated from the DMA heap or imported from a caller's
// dma-buf, and mapped into this process. Held through shared references; the
// last one unmaps it and, for heap memory, returns it to the heap.
#ifndef UVOFYROFW_BUFFER_INTERNAL_FYRO_BUFFER_H
#define UVOFYROFW_BUFFER_INTERNAL_FYRO_BUFFER_H

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <uvofyrofw/fyro_ion_device.h>

// memType values of the framework; only FYRO_MEM_TYPE_IMPORT_BIT changes
// behaviour (import the descriptor instead of allocating).
constexpr int FYRO_MEM_TYPE_DRV_MAP = 0;
constexpr int FYRO_MEM_TYPE_ALGO_SHARED = 3;
constexpr int FYRO_MEM_TYPE_REQUEST = 4;
constexpr int FYRO_MEM_TYPE_IMPORT_BIT = 4;

enum FyroAllocType : uint8_t {
    FYRO_ALLOC_NONE = 0,   // holds no memory
    FYRO_ALLOC_HEAP = 1,   // allocated from the DMA heap; the descriptor is the buffer's own
    FYRO_ALLOC_IMPORT = 2, // imported; the caller keeps its descriptor
};

class FyroBuffer {
public:
    // Never throws for a refused allocation; callers test GetStatus(). fd is
    // used only when memType has FYRO_MEM_TYPE_IMPORT_BIT.
    FyroBuffer(uint32_t size, int fd, int memType, std::string name);
    ~FyroBuffer();
    FyroBuffer(const FyroBuffer &) = delete;
    FyroBuffer &operator=(const FyroBuffer &) = delete;

    // 0 when usable, else the failure value of the creation.
    int GetStatus() const { return m_status; }
    // The handle's fields; 0, 0 and null (with a message) without a valid handle.
    int GetFd() const;
    uint32_t GetSize() const;
    void *GetApva() const;
    // Cache maintenance; failures are logged only.
    void FlushCache();
    void InvalidCache();

private:
    void AllocBufferData(uint32_t size, int fd, int memType, const std::string &name);
    void FreeFyroHandle();
    void FreeBufferData(FyroHandle *handle, const std::string &name);
    void SyncCache(const char *op, int (vorn::FyroIonDevice::*sync)(FyroHandle *), const char *invalidFmt,
                   const char *failedFmt);

    uint8_t m_allocType = FYRO_ALLOC_NONE;
    int32_t m_status = FYRO_BUF_OK;
    int32_t m_memType = 0;
    FyroHandle *m_handle = nullptr;
    std::string m_name;
};

// A shared reference to a new object, or an empty one when memory runs out.
template <typename T, typename... Args> std::shared_ptr<T> MakeSharedNoThrow(Args &&...args)
{
    T *object = new (std::nothrow) T(std::forward<Args>(args)...);
    if (object == nullptr) {
        return nullptr;
    }
    try {
        return std::shared_ptr<T>(object);
    } catch (const std::bad_alloc &) {
        return nullptr; // the failed construction deleted the object
    }
}

#endif
