// dma-bufs for the demo's requests, allocated from the system DMA heap and
// mapped into this process. CPU access is bracketed with DMA_BUF_IOCTL_SYNC so
// that the device and the CPU see each other's writes on a non-coherent
// platform.
#ifndef UVO_FYRO_DEMO_DMA_BUFFER_H
#define UVO_FYRO_DEMO_DMA_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class DmaBuffer {
public:
    ~DmaBuffer();
    DmaBuffer(const DmaBuffer &) = delete;
    DmaBuffer &operator=(const DmaBuffer &) = delete;

    int Fd() const { return m_fd; }
    uint32_t Size() const { return m_size; }
    uint8_t *Data() const { return m_data; }

    // Bracket CPU writes (before the device reads) and CPU reads (after the
    // device wrote): false with *error when the kernel refuses a sync.
    bool BeginWrite(std::string &error) { return Sync(true, true, error); }
    bool EndWrite(std::string &error) { return Sync(false, true, error); }
    bool BeginRead(std::string &error) { return Sync(true, false, error); }
    bool EndRead(std::string &error) { return Sync(false, false, error); }

private:
    friend class DmaHeap;
    DmaBuffer(int fd, uint32_t size, uint8_t *data) : m_fd(fd), m_size(size), m_data(data) {}
    bool Sync(bool start, bool write, std::string &error);

    int m_fd;
    uint32_t m_size;
    uint8_t *m_data;
};

class DmaHeap {
public:
    DmaHeap() = default;
    ~DmaHeap();
    DmaHeap(const DmaHeap &) = delete;
    DmaHeap &operator=(const DmaHeap &) = delete;

    // Opens "/dev/dma_heap/system_heap": false with *error.
    bool Open(std::string &error);
    // A zero-filled, mapped buffer of size bytes; empty with *error.
    std::unique_ptr<DmaBuffer> Allocate(uint32_t size, std::string &error);

private:
    int m_fd = -1;
};

#endif
