/*
 * Allocates dma-bufs through a heap descriptor, maps them shared into the process and brackets CPU
 * access with sync ioctls. Construction does not throw on a failed allocation or mapping but
 * records the reason, so callers check validity before using the mapping. Descriptors and mapping
 * belong to the objects and go with them.
 */
#include <fyro_client/dma_buffer.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <uvo_contracts/dma_heap.h>

namespace fyro_client {

DmaHeap::~DmaHeap()
{
    if (fd_ >= 0) {
        close(fd_);
    }
}

bool DmaHeap::Open(std::string *error)
{
    // A repeated call keeps the descriptor already open; after a failure fd_ is still negative, so
    // a later call tries again.
    if (fd_ < 0) {
        fd_ = open(FYRO_DMA_HEAP_PATH, O_RDONLY | O_CLOEXEC);
    }
    if (fd_ < 0 && error != nullptr) {
        *error = std::string("cannot open ") + FYRO_DMA_HEAP_PATH + ": " + std::strerror(errno) +
                 " (on a development host, run through the host platform's launcher host/run)";
    }
    return fd_ >= 0;
}

DmaBuffer::DmaBuffer(const DmaHeap &heap, size_t size) : size_(size)
{
    Allocate(heap.Fd());
}

DmaBuffer::DmaBuffer(size_t size) : size_(size)
{
    // This heap closes when the constructor ends; the buffer lives on, since it has a descriptor
    // of its own.
    DmaHeap heap;
    if (heap.Open(&error_)) {
        Allocate(heap.Fd());
    }
}

DmaBuffer::~DmaBuffer()
{
    // Tested apart from fd_, because a failed mmap leaves a descriptor to close but nothing to
    // unmap.
    if (data_ != nullptr) {
        munmap(data_, size_);
    }
    if (fd_ >= 0) {
        close(fd_);
    }
}

void DmaBuffer::Allocate(int heapFd)
{
    FyroDmaHeapAllocation alloc{};
    alloc.len = size_;
    alloc.fd_flags = O_RDWR | O_CLOEXEC;
    if (ioctl(heapFd, FYRO_DMA_HEAP_IOCTL_ALLOC, &alloc) != 0) {
        error_ =
            "DMA_HEAP_IOCTL_ALLOC of " + std::to_string(size_) + " bytes failed: " + std::strerror(errno);
        return;
    }
    fd_ = static_cast<int>(alloc.fd);
    void *data = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (data == MAP_FAILED) {
        error_ = std::string("mmap of a dma-buf failed: ") + std::strerror(errno);
        // fd_ stays set for the destructor to close, while the null data_ marks the buffer as not
        // valid.
        return;
    }
    data_ = static_cast<uint8_t *>(data);
}

bool DmaBuffer::BeginWrite(std::string *error) const
{
    return Sync(FYRO_DMA_BUF_SYNC_START | FYRO_DMA_BUF_SYNC_WRITE, error);
}

bool DmaBuffer::EndWrite(std::string *error) const
{
    return Sync(FYRO_DMA_BUF_SYNC_END | FYRO_DMA_BUF_SYNC_WRITE, error);
}

bool DmaBuffer::BeginRead(std::string *error) const
{
    return Sync(FYRO_DMA_BUF_SYNC_START | FYRO_DMA_BUF_SYNC_READ, error);
}

bool DmaBuffer::EndRead(std::string *error) const
{
    return Sync(FYRO_DMA_BUF_SYNC_END | FYRO_DMA_BUF_SYNC_READ, error);
}

bool DmaBuffer::Sync(uint64_t flags, std::string *error) const
{
    FyroDmaBufSync sync{flags};
    int r;
    // An interrupted or busy sync is repeated with the same flags; other errors end the loop and
    // are reported.
    do {
        r = ioctl(fd_, FYRO_DMA_BUF_IOCTL_SYNC, &sync);
    } while (r != 0 && (errno == EINTR || errno == EAGAIN));
    if (r != 0 && error != nullptr) {
        *error = std::string("DMA_BUF_IOCTL_SYNC failed: ") + std::strerror(errno);
    }
    return r == 0;
}

} // namespace fyro_client
