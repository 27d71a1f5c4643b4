// dma-bufs from the system DMA heap "/dev/dma_heap/system_heap", mapped into
// this process, for programs that hand buffers to the accelerator. CPU access
// is bracketed with DMA_BUF_IOCTL_SYNC, so that the device and the CPU see
// each other's writes on a platform whose caches are not coherent with the
// device. Plain Linux interfaces only: the same code runs on the device and,
// through the host platform, on a development host.
#ifndef UVO_FYRO_CLIENT_DMA_BUFFER_H
#define UVO_FYRO_CLIENT_DMA_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace fyro_client {

// The heap device, opened once for many allocations.
class DmaHeap {
public:
    DmaHeap() = default;
    ~DmaHeap();
    DmaHeap(const DmaHeap &) = delete;
    DmaHeap &operator=(const DmaHeap &) = delete;

    // Opens the heap: false, with the reason in *error when given.
    bool Open(std::string *error = nullptr);
    int Fd() const { return fd_; }

private:
    int fd_ = -1;
};

// One dma-buf of the heap, mapped read-write; the kernel hands it out zeroed.
// Unmapped and closed when the object goes.
class DmaBuffer {
public:
    // size bytes from heap, which is open. Valid() tells whether the
    // allocation and the mapping succeeded, Error() why not.
    DmaBuffer(const DmaHeap &heap, size_t size);
    // The same from a heap opened for this buffer alone.
    explicit DmaBuffer(size_t size);
    ~DmaBuffer();
    DmaBuffer(const DmaBuffer &) = delete;
    DmaBuffer &operator=(const DmaBuffer &) = delete;

    bool Valid() const { return data_ != nullptr; }
    const std::string &Error() const { return error_; }
    int Fd() const { return fd_; }
    size_t Size() const { return size_; }
    uint8_t *Data() const { return data_; }

    // Brackets of CPU access: BeginWrite and EndWrite around CPU writes that
    // the device is to read, BeginRead and EndRead around CPU reads of what
    // the device wrote. False, with the reason in *error when given, when the
    // kernel refuses the sync.
    bool BeginWrite(std::string *error = nullptr) const;
    bool EndWrite(std::string *error = nullptr) const;
    bool BeginRead(std::string *error = nullptr) const;
    bool EndRead(std::string *error = nullptr) const;

private:
    void Allocate(int heapFd);
    bool Sync(uint64_t flags, std::string *error) const;

    int fd_ = -1;
    size_t size_;
    uint8_t *data_ = nullptr;
    std::string error_;
};

} // namespace fyro_client

#endif
