/*
 * Allocates a dma-buf from the system heap, maps it, and wraps the sync ioctl that keeps CPU and
 * device views in step. A failed step in the constructor leaves fd_ or data_ at its default, which
 * Valid() and the destructor test.
 */
#include "host/testing/dma_buffer.h"

#include <fcntl.h>
#include <linux/dma-buf.h>
#include <linux/dma-heap.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace uvo_host {
namespace {

int Sync(int fd, uint64_t flags)
{
    dma_buf_sync sync = {flags};
    return ioctl(fd, DMA_BUF_IOCTL_SYNC, &sync) == 0 ? 0 : -1;
}

} // namespace

DmaBuffer::DmaBuffer(size_t size) : size_(size)
{
    int heap = open("/dev/dma_heap/system_heap", O_RDONLY | O_CLOEXEC);
    if (heap < 0)
        return;
    dma_heap_allocation_data alloc = {};
    alloc.len = size;
    alloc.fd_flags = O_RDWR | O_CLOEXEC;
    if (ioctl(heap, DMA_HEAP_IOCTL_ALLOC, &alloc) == 0)
        fd_ = static_cast<int>(alloc.fd);
    // The heap is needed only for the allocation; the buffer lives on through its own descriptor.
    close(heap);
    if (fd_ < 0)
        return;
    void *p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    // On failure data_ stays null, while fd_ is kept for the destructor to close.
    if (p != MAP_FAILED)
        data_ = static_cast<uint8_t *>(p);
}

DmaBuffer::~DmaBuffer()
{
    if (data_ != nullptr)
        munmap(data_, size_);
    if (fd_ >= 0)
        close(fd_);
}

int DmaBuffer::Flush() const
{
    return Sync(fd_, DMA_BUF_SYNC_END | DMA_BUF_SYNC_WRITE);
}

int DmaBuffer::Invalidate() const
{
    return Sync(fd_, DMA_BUF_SYNC_START | DMA_BUF_SYNC_READ);
}

} // namespace uvo_host
