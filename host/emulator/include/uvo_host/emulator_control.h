/* Control of the host platform's emulated accelerator device "/dev/uvo_core"
   and DMA heap "/dev/dma_heap/system_heap", for tests and benchmarks. The
   functions are exported by the host interposer library (libuvofyrohost.so);
   every one is thread-safe. Compiles as C and C++. */
#ifndef UVO_HOST_EMULATOR_CONTROL_H
#define UVO_HOST_EMULATOR_CONTROL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define UVO_EMU_MODULES 5   /* module numbers 0..4 */
#define UVO_EMU_INSTANCES 3 /* algorithm-buffer indexes 0..2 */

/* The calls the emulator counts and can make fail. */
enum uvo_emu_call {
    UVO_EMU_POWER_UP,
    UVO_EMU_POWER_DOWN,
    UVO_EMU_SEND_REQ,
    UVO_EMU_MAP_ALGO_BUF,
    UVO_EMU_UNMAP_ALGO_BUF,
    UVO_EMU_MAP_BUF,
    UVO_EMU_UNMAP_BUF,
    UVO_EMU_GET_MEM_SIZE,
    UVO_EMU_HEAP_ALLOC, /* DMA_HEAP_IOCTL_ALLOC */
    UVO_EMU_BUF_SYNC,   /* DMA_BUF_IOCTL_SYNC */
    UVO_EMU_BUF_MMAP,   /* mmap of a dma-buf */
    UVO_EMU_OPEN_CORE,  /* open of "/dev/uvo_core" */
    UVO_EMU_OPEN_HEAP,  /* open of "/dev/dma_heap/system_heap" */
    UVO_EMU_CALL_KINDS
};

/* One driver command as the device received it, and its answer. Fields that
   the command does not carry are 0. */
struct uvo_emu_command {
    enum uvo_emu_call call;
    int result; /* 0 or -1 */
    int error;  /* errno of a refusal, else 0 */
    uint32_t module;
    uint32_t index;
    int32_t fd;
    uint32_t size;
    uint32_t attribute;
    uint32_t instance_id; /* FYRO_IOC_SEND_REQ */
    uint32_t mem_size;    /* FYRO_IOC_GET_MEM_SIZE: the size answered */
};

/* A dma-buf mapped into the device. */
struct uvo_emu_mapping {
    uint64_t buffer_id; /* inode of the dma-buf */
    uint32_t size;      /* bytes mapped, as the command gave them */
    uint64_t buffer_size;
};

struct uvo_emu_buffer_stats {
    uint64_t buffer_id;          /* inode of the dma-buf, the same for every dup of it */
    uint64_t size;               /* bytes, a whole number of pages */
    unsigned long flushes;       /* DMA_BUF_IOCTL_SYNC with END and WRITE */
    unsigned long invalidates;   /* DMA_BUF_IOCTL_SYNC with START and READ */
    unsigned long device_reads;  /* requests that read the buffer */
    unsigned long device_writes; /* requests that wrote it */
    unsigned cpu_mappings;       /* mappings of it in this process now */
    int device_mapped;           /* 1 while the driver holds it mapped */
};

/* Back to the state at load: powered down, nothing mapped, counters and the
   command log empty, no failures or delays, default memory sizes, cache model
   on. Open descriptors and live dma-bufs stay valid (their counters are
   zeroed). */
void uvo_emu_reset(void);

/* Makes calls of a kind fail with -1 and errno err (0: the kind's default,
   EIO for commands and sync, ENOMEM for allocation and mmap, ENOENT for
   open): the nth call from now (1 = the next) and count - 1 more after it;
   count 0 makes every call from the nth on fail. nth 0 clears the kind. */
void uvo_emu_fail_call(enum uvo_emu_call call, unsigned nth, unsigned count, int err);

/* The size FYRO_IOC_GET_MEM_SIZE reports for a module (0 allowed). Returns 0,
   or -1 for a module outside 0..4. */
int uvo_emu_set_mem_size(unsigned module, uint32_t size);

/* Time FYRO_IOC_SEND_REQ of a module (-1: every module) spends inside the
   device before it works, in microseconds. */
void uvo_emu_set_send_delay_us(int module, unsigned delay_us);

/* 1: the device is not cache-coherent (default); 0: it works on the CPU's
   view directly and sync calls copy nothing. */
void uvo_emu_set_cache_model(int on);

/* Calls of a kind issued since the last reset, refused ones included. */
unsigned long uvo_emu_calls(enum uvo_emu_call call);
/* The same for a driver command carrying a module number. */
unsigned long uvo_emu_module_calls(enum uvo_emu_call call, unsigned module);

/* Copies up to max of the oldest logged driver commands to out and returns
   how many are logged (at most 65536 are kept). */
size_t uvo_emu_command_log(struct uvo_emu_command *out, size_t max);

int uvo_emu_powered(void);
/* 1 and *out when the module's memory (FYRO_IOC_MAP_BUF) is mapped, else 0. */
int uvo_emu_module_mapping(unsigned module, struct uvo_emu_mapping *out);
/* 1 and *out when the algorithm buffer of (module, index) is mapped, else 0. */
int uvo_emu_algo_mapping(unsigned module, unsigned index, struct uvo_emu_mapping *out);
/* Mappings the driver dropped because their descriptor was closed first. */
unsigned long uvo_emu_released_on_close(void);

/* The most requests of one module that were inside FYRO_IOC_SEND_REQ at once,
   or would have been (2 or more is a client bug, reported on stderr when it
   happens). */
unsigned uvo_emu_max_overlap(unsigned module);
/* Requests that came while another of their module was inside. */
unsigned long uvo_emu_overlaps(void);
/* 1 (default, and after a reset): such a request is refused with EBUSY and
   does nothing; 0: it runs alongside, only counted. */
void uvo_emu_set_overlap_refusal(int on);
/* FYRO_IOC_POWER_DOWN refused with EBUSY, and closes of the device's last
   descriptor, while a request was inside the device (a client bug). After
   such a close the device powers down when the last request leaves. */
unsigned long uvo_emu_busy_power_downs(void);
/* The most requests of any modules that were inside at once. */
unsigned uvo_emu_max_concurrent_requests(void);

/* Statistics of the dma-buf behind fd: 0, or -1 when fd is not a dma-buf of
   the emulated heap. */
int uvo_emu_get_buffer_stats(int fd, struct uvo_emu_buffer_stats *out);
/* dma-bufs of the heap that are still referenced by a descriptor, a mapping
   or the driver. */
size_t uvo_emu_live_buffers(void);

#ifdef __cplusplus
}
#endif

#endif
