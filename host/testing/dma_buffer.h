// A dma-buf allocated from "/dev/dma_heap/system_heap" and mapped into this
// process, with the CPU-access syncs a dma-buf user brackets its reads and
// writes with.
#ifndef UVO_HOST_TESTING_DMA_BUFFER_H
#define UVO_HOST_TESTING_DMA_BUFFER_H

#include <cstddef>
#include <cstdint>

namespace uvo_host {

class DmaBuffer {
public:
    // Valid() tells whether the allocation and the mapping succeeded.
    explicit DmaBuffer(size_t size);
    ~DmaBuffer();
    DmaBuffer(const DmaBuffer &) = delete;
    DmaBuffer &operator=(const DmaBuffer &) = delete;

    bool Valid() const { return data_ != nullptr; }
    int Fd() const { return fd_; }
    size_t Size() const { return size_; }
    uint8_t *Data() const { return data_; }

    // DMA_BUF_IOCTL_SYNC END|WRITE: the device sees what the CPU wrote. 0 or -1.
    int Flush() const;
    // DMA_BUF_IOCTL_SYNC START|READ: the CPU sees what the device wrote. 0 or -1.
    int Invalidate() const;

private:
    int fd_ = -1;
    size_t size_ = 0;
    uint8_t *data_ = nullptr;
};

} // namespace uvo_host

#endif
