// The emulated DMA heap: allocation of dma-bufs backed by memory files, and
// the registry that recognises them by their file (so that any descriptor of
// one, dup'd or imported, is known) for as long as a descriptor, a mapping or
// the driver refers to them.
#ifndef UVO_HOST_EMULATOR_DMA_HEAP_H
#define UVO_HOST_EMULATOR_DMA_HEAP_H

#include "host/emulator/dma_buf.h"
#include "host/emulator/proc_scan.h"

#include <cstddef>
#include <linux/dma-buf.h>
#include <linux/dma-heap.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/types.h>

namespace uvo_host {

// Largest allocation the emulated heap grants.
constexpr uint64_t kHeapMaxBytes = 1ULL << 30;

class DmaHeap {
public:
    static DmaHeap &Get();

    // DMA_HEAP_IOCTL_ALLOC. Returns 0, or the errno of the refusal.
    int Allocate(dma_heap_allocation_data *arg);
    // The dma-buf behind fd, or null when fd is not one.
    std::shared_ptr<DmaBuf> Find(int fd);
    // DMA_BUF_IOCTL_SYNC. Returns 0 or an errno.
    int Sync(DmaBuf &buf, const dma_buf_sync *arg);
    // Called before fd is closed: forgets its dma-buf if nothing else refers to it.
    void OnClose(int fd);

    void SetCacheModel(bool on);
    bool CacheModel();
    void ResetCounters();
    size_t LiveCount();
    unsigned CpuMappings(const DmaBuf &buf);

private:
    void SweepLocked(int exceptFd);

    std::mutex mutex_;
    std::map<FileId, std::shared_ptr<DmaBuf>> bufs_;
    size_t sweepAbove_ = 16;
    bool cacheModel_ = true;
};

} // namespace uvo_host

#endif
