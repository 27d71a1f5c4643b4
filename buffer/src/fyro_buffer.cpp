/*
 * Ties one piece of accelerator memory to the lifetime of an object. Construction fills in a
 * request and lets the shared device create the handle; the status it stores is the only sign of
 * failure. Later calls first check the handle's magic, then read its fields or pass it to the
 * device for cache work. Destruction unmaps first and frees the record last, and the allocation
 * type recorded at creation decides whether the descriptor is closed.
 */
#include <buffer_internal/fyro_buffer.h>

#include "buffer_log.h"
#include <unistd.h>

namespace {

bool IsValidHandle(const FyroHandle *handle)
{
    return handle != nullptr && handle->magic == FYRO_HANDLE_MAGIC;
}

} // namespace

FyroBuffer::FyroBuffer(uint32_t size, int fd, int memType, std::string name)
{
    AllocBufferData(size, fd, memType, name);
}

FyroBuffer::~FyroBuffer()
{
    if (m_handle != nullptr) {
        FreeFyroHandle();
    }
}

void FyroBuffer::AllocBufferData(uint32_t size, int fd, int memType, const std::string &name)
{
    FYRO_BUF_LOGD("%s: buffSize:0x%x", "AllocBufferData", size);
    // Checked before the device is asked, so that an oversized request gets its own status;
    // AllocMemHandle would report it as a failed allocation. Exactly 0x20000000 bytes still
    // passes.
    if (size > FYRO_BUF_MAX_SIZE) {
        FYRO_BUF_LOGE("%s size = [%u] is overflow", "AllocBufferData", size);
        m_status = FYRO_BUF_SIZE_OVERFLOW;
        return;
    }
    std::shared_ptr<vorn::FyroIonDevice> device = vorn::FyroIonDevice::Instance(FYRO_ION_DEVICE_TYPE);
    if (!device) {
        FYRO_BUF_LOGE("Failed to get FyroIonDevice Instance");
        m_status = FYRO_BUF_ALLOC_FAILED;
        return;
    }
    m_name = name;
    const bool import = (memType & FYRO_MEM_TYPE_IMPORT_BIT) != 0;
    buffAttr attr{};
    // A descriptor passed without the import bit is ignored. For memType 3 the bit is clear and
    // the heap is used; for 4 it is set and fd is imported.
    attr.fd = import ? fd : -1;
    attr.size = size;
    attr.type = memType;
    attr.needAlloc = import ? 0 : 1;
    attr.needMap = 1;
    attr.heapMask = 1;
    attr.ionFlags = 0;
    // FreeBufferData relies on this to tell an own descriptor, which it closes, from a caller's,
    // which it must leave open.
    m_allocType = import ? FYRO_ALLOC_IMPORT : FYRO_ALLOC_HEAP;
    m_status = device->AllocMemHandle(attr, &m_handle);
    // On failure the device has not set m_handle, so it stays null and the destructor has nothing
    // to free.
    if (m_status != FYRO_BUF_OK) {
        m_allocType = FYRO_ALLOC_NONE;
        FYRO_BUF_LOGE("%s: FyroBuffer alloc fail", "AllocBufferData");
        return;
    }
    m_memType = memType;
}

// Unmaps the memory and frees the handle record. A record created by another
// process (this one is a forked child) is not this process's to free.
void FyroBuffer::FreeFyroHandle()
{
    if (m_allocType == FYRO_ALLOC_NONE) {
        return;
    }
    // Must come before the record is deleted: it checks the magic and needs the address, size and
    // descriptor stored there.
    FreeBufferData(m_handle, m_name);
    if (!IsValidHandle(m_handle)) {
        FYRO_BUF_LOGE("%s: fyro handle is invalid", "FreeFyroHandle");
        return;
    }
    // Only the record depends on the process id. The unmapping and closing above have already run,
    // in a forked child as well.
    if (m_handle->pid == static_cast<int>(getpid())) {
        m_handle->magic = 0;
        delete m_handle;
    } else {
        FYRO_BUF_LOGE("%s: FreeFyroHdl failed , pid eaccess failed", "FreeFyroHandle");
    }
    m_handle = nullptr;
}

void FyroBuffer::FreeBufferData(FyroHandle *handle, const std::string &name)
{
    if (!IsValidHandle(handle)) {
        FYRO_BUF_LOGE("%s: FreeBuffer get invalid fyro handle", "FreeBufferData");
        return;
    }
    std::shared_ptr<vorn::FyroIonDevice> device = vorn::FyroIonDevice::Instance(FYRO_ION_DEVICE_TYPE);
    if (!device) {
        FYRO_BUF_LOGE("Failed to get FyroIonDevice Instance");
        return;
    }
    FYRO_BUF_LOGD("Name %s free buffer data", name.c_str());
    switch (m_allocType) {
    case FYRO_ALLOC_IMPORT:
        device->FreeMemMap(handle, false); // the caller's descriptor stays open
        break;
    case FYRO_ALLOC_HEAP:
        device->FreeMemMap(handle, true); // closing returns the memory to the heap
        break;
    default:
        FYRO_BUF_LOGE("type.%d don't have mem buffer", m_allocType);
        break;
    }
}

int FyroBuffer::GetFd() const
{
    if (!IsValidHandle(m_handle)) {
        FYRO_BUF_LOGE("%s: fyro handle is invalid", "GetFd");
        return 0;
    }
    return m_handle->shareFd;
}

uint32_t FyroBuffer::GetSize() const
{
    if (!IsValidHandle(m_handle)) {
        FYRO_BUF_LOGE("%s: fyro handle is invalid", "GetSize");
        return 0;
    }
    return m_handle->size;
}

void *FyroBuffer::GetApva() const
{
    if (!IsValidHandle(m_handle)) {
        FYRO_BUF_LOGE("%s: fyro handle is invalid", "GetApva");
        return nullptr;
    }
    // Can be null for a valid handle: a failed mapping does not fail the creation, so an OK status
    // alone does not promise an address.
    return m_handle->apva;
}

void FyroBuffer::FlushCache()
{
    SyncCache("FlushCache", &vorn::FyroIonDevice::CleanCache, "%s: FlushCache get invalid fyro handle",
              "%s: Failed to Flush Cache");
}

void FyroBuffer::InvalidCache()
{
    SyncCache("InvalidCache", &vorn::FyroIonDevice::InvalidateCache,
              "%s: InvalidCache get invalid fyro handle", "%s: Failed to Invalid Cache");
}

// One cache operation of the device on this buffer's handle; failures are
// logged with the operation's own texts and not reported further.
void FyroBuffer::SyncCache(const char *op, int (vorn::FyroIonDevice::*sync)(FyroHandle *),
                           const char *invalidFmt, const char *failedFmt)
{
    // The device operations read the handle without checking it, so the test has to happen here.
    if (!IsValidHandle(m_handle)) {
        FYRO_BUF_LOGE(invalidFmt, op);
        return;
    }
    std::shared_ptr<vorn::FyroIonDevice> device = vorn::FyroIonDevice::Instance(FYRO_ION_DEVICE_TYPE);
    if (!device) {
        FYRO_BUF_LOGE("Failed to get FyroIonDevice Instance");
        return;
    }
    if (((*device).*sync)(m_handle) != FYRO_BUF_OK) {
        FYRO_BUF_LOGE(failedFmt, op);
    }
}
