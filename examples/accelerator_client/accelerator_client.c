/* A client of the accelerator interface: it starts a resize flow, halves one
   frame through the accelerator and stops the flow. The frame and the result
   are dma-bufs from the system DMA heap, which the client allocates, fills
   and reads itself; the library only receives their descriptors.

   What a request's buffers hold is defined by the algorithm library. This
   client uses the formats of the host platform's reference library: the
   resize flow (flowType 0, appType 12) takes one 8-bit plane of the start
   configuration's geometry and writes one plane of half its width and
   height, packed, each pixel the rounded mean of the 2x2 block it covers.

   On a development host, run it through the host platform's launcher:
       uvo-host-run -- ./accelerator_client
   Without it there is no accelerator device and no DMA heap. */
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <fcntl.h>
#include <linux/dma-buf.h>
#include <linux/dma-heap.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <uvofyrofw/uvofyrofw.h>

#define WIDTH 64u
#define HEIGHT 48u
#define STRIDE 64u /* bytes per line: at least the width, a multiple of 16 */
#define OUT_WIDTH (WIDTH / 2)
#define OUT_HEIGHT (HEIGHT / 2)

/* One dma-buf mapped into this process. */
typedef struct {
    int fd;
    size_t size;
    unsigned char *data;
} DmaBuf;

static int AllocateDmaBuf(DmaBuf *buf, size_t size)
{
    struct dma_heap_allocation_data alloc;
    int heap = open("/dev/dma_heap/system_heap", O_RDONLY | O_CLOEXEC);
    buf->fd = -1;
    buf->size = size;
    buf->data = NULL;
    if (heap < 0) {
        fprintf(stderr, "cannot open the DMA heap: %s (on a host, run through uvo-host-run)\n",
                strerror(errno));
        return -1;
    }
    memset(&alloc, 0, sizeof alloc);
    alloc.len = size;
    alloc.fd_flags = O_RDWR | O_CLOEXEC;
    if (ioctl(heap, DMA_HEAP_IOCTL_ALLOC, &alloc) != 0) {
        fprintf(stderr, "DMA_HEAP_IOCTL_ALLOC of %zu bytes failed: %s\n", size, strerror(errno));
        close(heap);
        return -1;
    }
    close(heap);
    buf->fd = (int)alloc.fd;
    buf->data = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, buf->fd, 0);
    if (buf->data == MAP_FAILED) {
        fprintf(stderr, "mmap of a dma-buf failed: %s\n", strerror(errno));
        buf->data = NULL;
        return -1;
    }
    return 0;
}

static void FreeDmaBuf(DmaBuf *buf)
{
    if (buf->data != NULL) {
        munmap(buf->data, buf->size);
    }
    if (buf->fd >= 0) {
        close(buf->fd);
    }
}

/* The device does not share the CPU's caches: CPU writes are flushed before
   the device reads them (SYNC_END of a write), and the CPU's view is
   refreshed before it reads what the device wrote (SYNC_START of a read). */
static int SyncDmaBuf(const DmaBuf *buf, unsigned long long flags)
{
    struct dma_buf_sync sync;
    sync.flags = flags;
    if (ioctl(buf->fd, DMA_BUF_IOCTL_SYNC, &sync) != 0) {
        fprintf(stderr, "DMA_BUF_IOCTL_SYNC failed: %s\n", strerror(errno));
        return -1;
    }
    return 0;
}

static int FillFrame(const DmaBuf *frame)
{
    unsigned x, y;
    if (SyncDmaBuf(frame, DMA_BUF_SYNC_START | DMA_BUF_SYNC_WRITE) != 0) {
        return -1;
    }
    for (y = 0; y < HEIGHT; ++y) {
        for (x = 0; x < WIDTH; ++x) {
            frame->data[y * STRIDE + x] = (unsigned char)((x * 7 + y * 13) & 0xFF);
        }
    }
    return SyncDmaBuf(frame, DMA_BUF_SYNC_END | DMA_BUF_SYNC_WRITE);
}

/* The number of output pixels that differ from the mean of their block. */
static unsigned CountWrongPixels(const DmaBuf *frame, const DmaBuf *half)
{
    unsigned x, y, wrong = 0;
    for (y = 0; y < OUT_HEIGHT; ++y) {
        for (x = 0; x < OUT_WIDTH; ++x) {
            const unsigned char *block = frame->data + 2 * y * STRIDE + 2 * x;
            unsigned sum = block[0] + block[1] + block[STRIDE] + block[STRIDE + 1];
            if (half->data[y * OUT_WIDTH + x] != (sum + 2) / 4) {
                ++wrong;
            }
        }
    }
    return wrong;
}

/* Starts the flow, runs one request on the two buffers and stops the flow.
   The library logs why a call fails; its results only say that it did. */
static int ResizeOnAccelerator(const DmaBuf *frame, const DmaBuf *half)
{
    FyroAppCfg cfg;
    FyroRequest req;
    int id, processed, stopped;

    memset(&cfg, 0, sizeof cfg); /* zero algorithm parameters: the library's defaults */
    cfg.flowType = 0;
    cfg.appType = 12;
    cfg.width = WIDTH;
    cfg.height = HEIGHT;
    cfg.stride = STRIDE;
    id = FyroStart(&cfg);
    if (id == -1) {
        fprintf(stderr, "FyroStart refused the flow (the library's log says why)\n");
        return -1;
    }

    memset(&req, 0, sizeof req);
    req.cfg = cfg; /* each request describes its frame */
    req.inputCnt = 1;
    req.inputs[0].fd = frame->fd;
    req.inputs[0].size = (uint32_t)frame->size;
    req.outputCnt = 1;
    req.outputs[0].fd = half->fd;
    req.outputs[0].size = (uint32_t)half->size;
    processed = FyroProcess(id, &req);
    if (processed != 0) {
        fprintf(stderr, "FyroProcess failed on instance %d\n", id);
    }

    /* Stop also after a failed request: the instance is released only here. */
    stopped = FyroStop(id);
    if (stopped != 0) {
        fprintf(stderr, "FyroStop(%d) returned %d\n", id, stopped);
    }
    printf("instance %d: request %s, stop %s\n", id, processed == 0 ? "done" : "failed",
           stopped == 0 ? "done" : "failed");
    return processed == 0 && stopped == 0 ? 0 : -1;
}

int main(void)
{
    DmaBuf frame = {-1, 0, NULL}, half = {-1, 0, NULL};
    int ok = 0;

    printf("accelerator interface version %d\n", FyroGetVersion());
    if (AllocateDmaBuf(&frame, STRIDE * HEIGHT) == 0 && AllocateDmaBuf(&half, OUT_WIDTH * OUT_HEIGHT) == 0 &&
        FillFrame(&frame) == 0 && ResizeOnAccelerator(&frame, &half) == 0 &&
        SyncDmaBuf(&half, DMA_BUF_SYNC_START | DMA_BUF_SYNC_READ) == 0) {
        unsigned wrong = CountWrongPixels(&frame, &half);
        printf("resized %ux%u to %ux%u: %u of %u pixels differ from their block's mean\n", WIDTH, HEIGHT,
               OUT_WIDTH, OUT_HEIGHT, wrong, OUT_WIDTH * OUT_HEIGHT);
        ok = wrong == 0 && SyncDmaBuf(&half, DMA_BUF_SYNC_END | DMA_BUF_SYNC_READ) == 0;
    }
    FreeDmaBuf(&half);
    FreeDmaBuf(&frame);
    return ok ? 0 : 1;
}
