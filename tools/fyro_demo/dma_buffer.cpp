/*
 * Allocates dma-bufs, maps them and brackets CPU access to them. DmaHeap::Open has to succeed
 * before Allocate. Each DmaBuffer owns its descriptor and mapping, independently of the heap's own
 * descriptor.
 */
#include "dma_buffer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/dma-buf.h>
#include <linux/dma-heap.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {
constexpr const char *DMA_HEAP_PATH = "/dev/dma_heap/system_heap";
} // namespace

// Needs no checks: only Allocate constructs a DmaBuffer, after both the allocation and the mapping
// succeeded.
DmaBuffer::~DmaBuffer()
{
    munmap(m_data, m_size);
    close(m_fd);
}

bool DmaBuffer::Sync(bool start, bool write, std::string &error)
{
    dma_buf_sync sync{};
    sync.flags =
        (start ? DMA_BUF_SYNC_START : DMA_BUF_SYNC_END) | (write ? DMA_BUF_SYNC_WRITE : DMA_BUF_SYNC_READ);
    int r;
    // A signal can interrupt the ioctl, so EINTR and EAGAIN mean trying again, not failure.
    do {
        r = ioctl(m_fd, DMA_BUF_IOCTL_SYNC, &sync);
    } while (r != 0 && (errno == EINTR || errno == EAGAIN));
    if (r != 0) {
        error = std::string("DMA_BUF_IOCTL_SYNC failed: ") + std::strerror(errno);
        return false;
    }
    return true;
}

DmaHeap::~DmaHeap()
{
    if (m_fd >= 0) {
        close(m_fd);
    }
}

bool DmaHeap::Open(std::string &error)
{
    m_fd = open(DMA_HEAP_PATH, O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        error = std::string("cannot open ") + DMA_HEAP_PATH + ": " + std::strerror(errno) +
                " (on a development host, run through the host platform's launcher host/run)";
        return false;
    }
    return true;
}

std::unique_ptr<DmaBuffer> DmaHeap::Allocate(uint32_t size, std::string &error)
{
    dma_heap_allocation_data alloc{};
    alloc.len = size;
    alloc.fd_flags = O_RDWR | O_CLOEXEC;
    if (ioctl(m_fd, DMA_HEAP_IOCTL_ALLOC, &alloc) != 0) {
        error = "DMA_HEAP_IOCTL_ALLOC of " + std::to_string(size) + " bytes failed: " + std::strerror(errno);
        return nullptr;
    }
    int fd = static_cast<int>(alloc.fd);
    void *data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        error = std::string("mmap of a dma-buf failed: ") + std::strerror(errno);
        // Nothing owns the descriptor until the DmaBuffer exists, so it is closed by hand here.
        close(fd);
        return nullptr;
    }
    // From here on the unique_ptr unmaps and closes on each early return. The constructor is
    // private, which rules out make_unique.
    std::unique_ptr<DmaBuffer> buffer(new DmaBuffer(fd, size, static_cast<uint8_t *>(data)));
    // Zeroing is a CPU write like any other and needs the same bracket.
    if (!buffer->BeginWrite(error)) {
        return nullptr;
    }
    std::memset(buffer->Data(), 0, size);
    if (!buffer->EndWrite(error)) {
        return nullptr;
    }
    return buffer;
}
