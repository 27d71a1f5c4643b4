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
// Buffers whose descriptors were closed are looked at once this much of them
// may be waiting to be forgotten (or when the registry has doubled).
constexpr uint64_t kSweepAfterClosedBytes = 256ULL << 20;

class DmaHeap {
public:
    static DmaHeap &Get();

    // DMA_HEAP_IOCTL_ALLOC. Returns 0, or the errno of the refusal.
    int Allocate(dma_heap_allocation_data *arg);
    // The dma-buf behind fd, or null when fd is not one.
    std::shared_ptr<DmaBuf> Find(int fd);
    // DMA_BUF_IOCTL_SYNC. Returns 0 or an errno.
    int Sync(DmaBuf &buf, const dma_buf_sync *arg);
    // Called before fd is closed: its dma-buf may be unreferenced now.
    void OnClose(int fd);

    void SetCacheModel(bool on);
    bool CacheModel();
    void ResetCounters();
    size_t LiveCount();
    unsigned CpuMappings(const DmaBuf &buf);

private:
    // Forgets the dma-bufs nothing refers to any more.
    void Sweep();
    void Forget(const std::set<FileId> &ids);

    std::mutex mutex_;
    std::map<FileId, std::shared_ptr<DmaBuf>> bufs_;
    size_t sweepAbove_ = 16;
    uint64_t closedBytes_ = 0;
    bool cacheModel_ = true;
};

} // namespace uvo_host

#endif
