// The emulated DMA heap and its dma-bufs: allocation, the kernel's refusals,
// mapping limits, descriptor identity and the non-coherent cache model.
#include "host/testing/host_fixture.h"
#include <fyro_client/dma_buffer.h>

#include <uvo_host/emulator_control.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <linux/dma-buf.h>
#include <linux/dma-heap.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace uvo_host {
namespace {

// Read at run time because the page size differs between machines; the tests state lengths,
// offsets and expected sizes as multiples of it.
const size_t kPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));

// Opens the emulated heap afresh for each test. host_ is a member, so it is constructed before
// SetUp opens the node and destroyed after TearDown closes it.
class HeapTest : public testing::Test {
protected:
    void SetUp() override
    {
        // O_RDONLY limits the heap descriptor alone; the access mode of a buffer comes from
        // fd_flags in its own request.
        heap_ = open("/dev/dma_heap/system_heap", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(heap_, 0);
    }
    void TearDown() override { close(heap_); }

    // Returns the new descriptor, or -errno.
    int Alloc(uint64_t len, uint32_t fdFlags = O_RDWR | O_CLOEXEC, uint64_t heapFlags = 0, uint32_t fdIn = 0)
    {
        // The fd field serves both ways: it carries fdIn into the call and the new descriptor out
        // of it. Zeroing the record keeps unset fields from causing a refusal.
        dma_heap_allocation_data a = {};
        a.len = len;
        a.fd = fdIn;
        a.fd_flags = fdFlags;
        a.heap_flags = heapFlags;
        return ioctl(heap_, DMA_HEAP_IOCTL_ALLOC, &a) == 0 ? static_cast<int>(a.fd) : -errno;
    }

    // Returns 0 or a positive errno, unlike Alloc, which negates it to keep errors apart from
    // descriptors.
    static int Sync(int fd, uint64_t flags)
    {
        dma_buf_sync s = {flags};
        return ioctl(fd, DMA_BUF_IOCTL_SYNC, &s) == 0 ? 0 : errno;
    }

    HostFixture host_;
    int heap_ = -1;
};

TEST_F(HeapTest, AllocationIsAWholeNumberOfPagesWithTheAskedDescriptorFlags)
{
    int fd = Alloc(100);
    ASSERT_GE(fd, 0);
    struct stat st;
    ASSERT_EQ(fstat(fd, &st), 0);
    EXPECT_EQ(static_cast<size_t>(st.st_size), kPage);
    EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_ACCMODE, O_RDWR);
    close(fd);

    // One byte over a page must take a second page. Leaving out O_CLOEXEC here shows that the flag
    // follows the request and is not set regardless.
    fd = Alloc(kPage + 1, O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fstat(fd, &st), 0);
    EXPECT_EQ(static_cast<size_t>(st.st_size), 2 * kPage);
    EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    close(fd);

    // A read-only dma-buf cannot be mapped for writing.
    fd = Alloc(kPage, O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_ACCMODE, O_RDONLY);
    EXPECT_EQ(mmap(nullptr, kPage, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0), MAP_FAILED);
    EXPECT_EQ(errno, EACCES);
    void *ro = mmap(nullptr, kPage, PROT_READ, MAP_SHARED, fd, 0);
    EXPECT_NE(ro, MAP_FAILED);
    munmap(ro, kPage);
    close(fd);
}

TEST_F(HeapTest, RefusesWhatTheKernelRefuses)
{
    struct Case {
        const char *what;
        uint64_t len;
        uint32_t fdFlags;
        uint64_t heapFlags;
        uint32_t fdIn;
        int err;
    };
    // Each row departs from an acceptable request in one respect, so the errno belongs to that
    // respect. The last length is one byte over 1 GiB and counts as a shortage, not as a malformed
    // request.
    const Case cases[] = {
        {"zero length", 0, O_RDWR, 0, 0, EINVAL},
        {"unknown descriptor flag", kPage, O_RDWR | O_NONBLOCK, 0, 0, EINVAL},
        {"heap flags", kPage, O_RDWR, 1, 0, EINVAL},
        {"fd not zero on input", kPage, O_RDWR, 0, 5, EINVAL},
        {"larger than the heap grants", (1ULL << 30) + 1, O_RDWR, 0, 0, ENOMEM},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Alloc(c.len, c.fdFlags, c.heapFlags, c.fdIn), -c.err) << c.what;
    EXPECT_EQ(ioctl(heap_, DMA_HEAP_IOCTL_ALLOC, nullptr), -1);
    EXPECT_EQ(errno, EFAULT);
    // The heap does not know the sync request, so it answers ENOTTY before the null pointer
    // matters; the known request above reaches the pointer and gives EFAULT.
    EXPECT_EQ(ioctl(heap_, DMA_BUF_IOCTL_SYNC, nullptr), -1);
    EXPECT_EQ(errno, ENOTTY);
}

TEST_F(HeapTest, MappingBeyondTheBufferFails)
{
    int fd = Alloc(2 * kPage);
    ASSERT_GE(fd, 0);
    // Both mappings stay in place through the refusals below, so the later count of 2 also proves
    // that failed calls add nothing.
    void *whole = mmap(nullptr, 2 * kPage, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    EXPECT_NE(whole, MAP_FAILED);
    void *tail = mmap(nullptr, kPage, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(kPage));
    EXPECT_NE(tail, MAP_FAILED);
    // With 4096-byte pages the buffer has 8192 bytes, and the rows ask for 8193 at 0, 12288 at 0,
    // 4097 at 4096 and 4096 at 8192. The last one starts exactly at the end.
    struct {
        size_t length;
        off_t offset;
    } beyond[] = {{2 * kPage + 1, 0},
                  {3 * kPage, 0},
                  {kPage + 1, static_cast<off_t>(kPage)},
                  {kPage, static_cast<off_t>(2 * kPage)}};
    for (const auto &b : beyond) {
        // Cleared so that an EINVAL left by the row before cannot satisfy the check.
        errno = 0;
        EXPECT_EQ(mmap(nullptr, b.length, PROT_READ, MAP_SHARED, fd, b.offset), MAP_FAILED)
            << b.length << "@" << b.offset;
        EXPECT_EQ(errno, EINVAL);
    }
    uvo_emu_buffer_stats stats;
    ASSERT_EQ(uvo_emu_get_buffer_stats(fd, &stats), 0);
    EXPECT_EQ(stats.cpu_mappings, 2u);
    munmap(whole, 2 * kPage);
    munmap(tail, kPage);
    ASSERT_EQ(uvo_emu_get_buffer_stats(fd, &stats), 0);
    EXPECT_EQ(stats.cpu_mappings, 0u);
    close(fd);
}

TEST_F(HeapTest, SyncChecksFlagsAndDescriptors)
{
    int fd = Alloc(kPage);
    ASSERT_GE(fd, 0);
    // A valid call names a direction, with or without END; the start of an access is the absence
    // of END.
    const uint64_t valid[] = {DMA_BUF_SYNC_READ, DMA_BUF_SYNC_WRITE, DMA_BUF_SYNC_RW,
                              DMA_BUF_SYNC_END | DMA_BUF_SYNC_READ, DMA_BUF_SYNC_END | DMA_BUF_SYNC_RW};
    for (uint64_t flags : valid)
        EXPECT_EQ(Sync(fd, flags), 0) << flags;
    // Zero and END alone name no direction, and 8 is an undefined bit. Bit 40 shows that the upper
    // half of the 64-bit flags is checked too and not cut off.
    const uint64_t invalid[] = {0, DMA_BUF_SYNC_END, 8 | DMA_BUF_SYNC_READ, 1ULL << 40 | DMA_BUF_SYNC_WRITE};
    for (uint64_t flags : invalid)
        EXPECT_EQ(Sync(fd, flags), EINVAL) << flags;
    EXPECT_EQ(ioctl(fd, DMA_BUF_IOCTL_SYNC, nullptr), -1);
    EXPECT_EQ(errno, EFAULT);

    // Descriptors that are not dma-bufs of the heap.
    int plain = memfd_create("not-a-dma-buf", MFD_CLOEXEC);
    ASSERT_GE(plain, 0);
    int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int other : {plain, devnull})
        EXPECT_EQ(Sync(other, DMA_BUF_SYNC_RW), ENOTTY);
    close(plain);
    close(devnull);
    close(fd);
}

TEST_F(HeapTest, ADupIsTheSameBufferAndKeepsItAlive)
{
    int fd = Alloc(kPage);
    ASSERT_GE(fd, 0);
    int copy = dup(fd);
    uvo_emu_buffer_stats a, b;
    ASSERT_EQ(uvo_emu_get_buffer_stats(fd, &a), 0);
    ASSERT_EQ(uvo_emu_get_buffer_stats(copy, &b), 0);
    EXPECT_EQ(a.buffer_id, b.buffer_id);
    close(fd);
    // The original descriptor is closed by now, so this works only if the dup holds the buffer.
    // Ending a write access counts as one flush.
    EXPECT_EQ(Sync(copy, DMA_BUF_SYNC_END | DMA_BUF_SYNC_WRITE), 0);
    ASSERT_EQ(uvo_emu_get_buffer_stats(copy, &b), 0);
    EXPECT_EQ(b.flushes, 1u);
    // Compared as a difference, so buffers alive elsewhere do not disturb the check.
    const size_t live = uvo_emu_live_buffers();
    close(copy);
    EXPECT_EQ(uvo_emu_live_buffers(), live - 1);
}

TEST_F(HeapTest, AMappingOutlivesItsDescriptor)
{
    int fd = Alloc(kPage);
    ASSERT_GE(fd, 0);
    auto *p = static_cast<uint8_t *>(mmap(nullptr, kPage, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    ASSERT_NE(p, MAP_FAILED);
    // Taken while descriptor and mapping both hold the buffer: closing the first must leave the
    // count alone, and unmapping must lower it by one.
    const size_t live = uvo_emu_live_buffers();
    close(fd);
    EXPECT_EQ(uvo_emu_live_buffers(), live);
    p[0] = 1;
    munmap(p, kPage);
    EXPECT_EQ(uvo_emu_live_buffers(), live - 1);
}

TEST_F(HeapTest, InjectedFailures)
{
    // The second call fails, once, and the errno of 0 selects the default for this kind of call,
    // here ENOMEM. The refused call is counted as well, hence 3 below.
    uvo_emu_fail_call(UVO_EMU_HEAP_ALLOC, 2, 1, 0);
    int first = Alloc(kPage);
    EXPECT_GE(first, 0);
    EXPECT_EQ(Alloc(kPage), -ENOMEM);
    int third = Alloc(kPage);
    EXPECT_GE(third, 0);
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_HEAP_ALLOC), 3u);

    // A count of 0 keeps the failure going: it hits both buffers until the all-zero call below
    // lifts it.
    uvo_emu_fail_call(UVO_EMU_BUF_SYNC, 1, 0, EPERM);
    EXPECT_EQ(Sync(first, DMA_BUF_SYNC_RW), EPERM);
    EXPECT_EQ(Sync(third, DMA_BUF_SYNC_RW), EPERM);
    uvo_emu_fail_call(UVO_EMU_BUF_SYNC, 0, 0, 0);
    EXPECT_EQ(Sync(first, DMA_BUF_SYNC_RW), 0);

    uvo_emu_fail_call(UVO_EMU_BUF_MMAP, 1, 1, 0);
    EXPECT_EQ(mmap(nullptr, kPage, PROT_READ, MAP_SHARED, first, 0), MAP_FAILED);
    EXPECT_EQ(errno, ENOMEM);

    // The default errno depends on the call: ENOENT for opening the heap, ENOMEM for the mapping
    // above.
    uvo_emu_fail_call(UVO_EMU_OPEN_HEAP, 1, 1, 0);
    EXPECT_EQ(open("/dev/dma_heap/system_heap", O_RDONLY | O_CLOEXEC), -1);
    EXPECT_EQ(errno, ENOENT);
    close(first);
    close(third);
}

} // namespace
} // namespace uvo_host
