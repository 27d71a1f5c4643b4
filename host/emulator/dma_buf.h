// One dma-buf of the emulated heap, backed by a memory file, with the two
// views of a device that is not cache-coherent: the CPU's view (the memory
// file, as every mapping in the process sees it) and the memory the device
// reads and writes. A flush writes back the cache lines the CPU changed since
// its last sync; an invalidate makes the CPU see the memory again.
#ifndef UVO_HOST_EMULATOR_DMA_BUF_H
#define UVO_HOST_EMULATOR_DMA_BUF_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <shared_mutex>
#include <sys/types.h>

namespace uvo_host {

class DmaBuf {
public:
    // Maps the new, zero-filled memory file (the emulator's own mapping; the
    // caller keeps fd), with the device's own memory when cacheModel is on.
    // Returns null with errno set on failure.
    static DmaBuf *Create(int fd, size_t size, bool cacheModel);
    ~DmaBuf();
    DmaBuf(const DmaBuf &) = delete;
    DmaBuf &operator=(const DmaBuf &) = delete;

    dev_t Device() const { return dev_; }
    ino_t Inode() const { return ino_; }
    size_t Size() const { return size_; }
    // The emulator's mapping of the CPU's view, excluded when the process's
    // own mappings are counted.
    const uint8_t *CpuViewBegin() const { return cpu_; }

    // Held shared by readers of the device view, exclusively by its writers,
    // by syncs and by switches of the cache model.
    std::shared_mutex &Lock() { return lock_; }
    // The memory the device works on: the device's own memory with the cache
    // model on, else the CPU's view. Call with Lock() held.
    uint8_t *DeviceView() { return device_ != nullptr ? device_ : cpu_; }
    uint8_t *CpuView() { return cpu_; }
    // Whether the device has memory of its own (the cache model is on).
    bool HasDeviceMemory() const { return device_ != nullptr; }
    // Makes the device's memory and the CPU's view one (false: the device
    // works on the CPU's view). Call with Lock() held exclusively.
    bool SetCacheModel(bool on);
    // Call with Lock() held exclusively.
    void Flush();
    // Call with Lock() held exclusively.
    void Invalidate();
    // After a coherent device access, which worked on the CPU's view: the
    // memory holds what the CPU and the device see. Call with Lock() held
    // exclusively.
    void SyncCoherent();

    std::atomic<unsigned long> flushes{0};
    std::atomic<unsigned long> invalidates{0};
    std::atomic<unsigned long> deviceReads{0};
    std::atomic<unsigned long> deviceWrites{0};
    void ResetCounters();

private:
    DmaBuf() = default;

    dev_t dev_ = 0;
    ino_t ino_ = 0;
    size_t size_ = 0;
    uint8_t *cpu_ = nullptr;    // the memory file
    uint8_t *device_ = nullptr; // cache model on: the memory the device sees
    uint8_t *clean_ =
        nullptr; // cache model on: the CPU's view at its last sync, to find the lines it changed
    std::shared_mutex lock_;
};

} // namespace uvo_host

#endif
