// The kernel's DMA-heap allocation and dma-buf cache-sync interfaces, as the
// library's buffer layer, the host's emulated heap and the programs that
// allocate dma-bufs speak them. Records are shared with the kernel.
#ifndef UVO_CONTRACTS_DMA_HEAP_H
#define UVO_CONTRACTS_DMA_HEAP_H

#include <cstddef>
#include <cstdint>
#include <linux/ioctl.h>

constexpr const char *FYRO_DMA_HEAP_PATH = "/dev/dma_heap/system_heap";

struct FyroDmaHeapAllocation {
    uint64_t len;
    uint32_t fd; // out
    uint32_t fd_flags;
    uint64_t heap_flags;
};

struct FyroDmaBufSync {
    uint64_t flags;
};

constexpr unsigned long FYRO_DMA_HEAP_IOCTL_ALLOC = 0xC0184800UL;
constexpr unsigned long FYRO_DMA_BUF_IOCTL_SYNC = 0x40086200UL;

constexpr uint64_t FYRO_DMA_BUF_SYNC_READ = 1;
constexpr uint64_t FYRO_DMA_BUF_SYNC_WRITE = 2;
constexpr uint64_t FYRO_DMA_BUF_SYNC_START = 0;
constexpr uint64_t FYRO_DMA_BUF_SYNC_END = 4;
// Every flag bit the kernel accepts in a sync.
constexpr uint64_t FYRO_DMA_BUF_SYNC_VALID_FLAGS =
    FYRO_DMA_BUF_SYNC_READ | FYRO_DMA_BUF_SYNC_WRITE | FYRO_DMA_BUF_SYNC_END;

static_assert(sizeof(FyroDmaHeapAllocation) == 24, "dma_heap_allocation_data layout");
static_assert(offsetof(FyroDmaHeapAllocation, fd) == 8, "dma_heap_allocation_data layout");
static_assert(offsetof(FyroDmaHeapAllocation, fd_flags) == 12, "dma_heap_allocation_data layout");
static_assert(offsetof(FyroDmaHeapAllocation, heap_flags) == 16, "dma_heap_allocation_data layout");
static_assert(sizeof(FyroDmaBufSync) == 8, "dma_buf_sync layout");
static_assert(FYRO_DMA_HEAP_IOCTL_ALLOC == _IOWR('H', 0x0, FyroDmaHeapAllocation), "command encoding");
static_assert(FYRO_DMA_BUF_IOCTL_SYNC == _IOW('b', 0, FyroDmaBufSync), "command encoding");

#endif
