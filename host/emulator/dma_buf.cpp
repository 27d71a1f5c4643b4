/*
 * Keeps up to three equal-sized copies of a buffer: the shared file mapping, the device's memory,
 * and a snapshot of the CPU's bytes at the last sync. Flush compares mapping and snapshot to
 * choose what to write back, while the other syncs copy the whole buffer one way. The last two
 * copies exist together or not at all, so a null device_ means there is nothing to copy.
 */
#include "host/emulator/dma_buf.h"

#include "host/interposer/device_hooks.h"

#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>

namespace uvo_host {
namespace {

constexpr size_t kCacheLine = 64;

uint8_t *MapAnonymous(size_t size)
{
    void *p = uvo_real_mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<uint8_t *>(p);
}

// Nulls the caller's pointer, so unmapping a view twice, or one never mapped, does nothing.
void Unmap(uint8_t *&p, size_t size)
{
    if (p != nullptr)
        munmap(p, size);
    p = nullptr;
}

} // namespace

DmaBuf *DmaBuf::Create(int fd, size_t size, bool cacheModel)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return nullptr;
    void *cpu = uvo_real_mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (cpu == MAP_FAILED)
        return nullptr;
    DmaBuf *buf = new DmaBuf;
    buf->dev_ = st.st_dev;
    buf->ino_ = st.st_ino;
    buf->size_ = size;
    buf->cpu_ = static_cast<uint8_t *>(cpu);
    if (cacheModel) {
        // Anonymous memory is zero-filled like the file: the views agree.
        buf->device_ = MapAnonymous(size);
        buf->clean_ = MapAnonymous(size);
        if (buf->device_ == nullptr || buf->clean_ == nullptr) {
            delete buf;
            // Set after the delete, whose munmap calls could change errno.
            errno = ENOMEM;
            return nullptr;
        }
    }
    return buf;
}

DmaBuf::~DmaBuf()
{
    Unmap(cpu_, size_);
    Unmap(device_, size_);
    Unmap(clean_, size_);
}

bool DmaBuf::SetCacheModel(bool on)
{
    // Device writes not yet invalidated are dropped here; the CPU's view stays as it is.
    if (!on) {
        Unmap(device_, size_);
        Unmap(clean_, size_);
        return true;
    }
    if (device_ == nullptr) {
        device_ = MapAnonymous(size_);
        clean_ = MapAnonymous(size_);
        if (device_ == nullptr || clean_ == nullptr) {
            Unmap(device_, size_);
            Unmap(clean_, size_);
            errno = ENOMEM;
            return false;
        }
    }
    memcpy(device_, cpu_, size_);
    memcpy(clean_, cpu_, size_);
    return true;
}

void DmaBuf::Flush()
{
    flushes.fetch_add(1, std::memory_order_relaxed);
    if (device_ == nullptr)
        return;
    // Only the lines the CPU wrote are dirty; the others keep what the device
    // wrote to memory.
    for (size_t off = 0; off < size_; off += kCacheLine) {
        // Compares whole lines, so size_ must be a multiple of 64. A byte changed at offset 130
        // copies bytes 128 to 191, replacing device writes in that line.
        if (memcmp(cpu_ + off, clean_ + off, kCacheLine) != 0) {
            memcpy(device_ + off, cpu_ + off, kCacheLine);
            memcpy(clean_ + off, cpu_ + off, kCacheLine);
        }
    }
}

void DmaBuf::Invalidate()
{
    invalidates.fetch_add(1, std::memory_order_relaxed);
    if (device_ == nullptr)
        return;
    // Dirty lines are discarded, as an invalidate without a clean does.
    memcpy(cpu_, device_, size_);
    memcpy(clean_, device_, size_);
}

void DmaBuf::SyncCoherent()
{
    if (device_ == nullptr)
        return;
    memcpy(device_, cpu_, size_);
    // Leaves no line dirty, so a Flush right after copies nothing.
    memcpy(clean_, cpu_, size_);
}

void DmaBuf::ResetCounters()
{
    flushes = 0;
    invalidates = 0;
    deviceReads = 0;
    deviceWrites = 0;
}

} // namespace uvo_host
