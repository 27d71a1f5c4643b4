// FyroBuffer and the DMA-heap device against the emulated heap with its
// non-coherent cache model.
#include "heap_device_test.h"
#include <buffer_internal/fyro_buffer.h>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Unit for the buffer sizes below; multiples of it, and one size that is deliberately not a
// multiple, show whether sizes get rounded.
constexpr uint32_t PAGE = 4096;

class FyroBufferTest : public HeapDeviceTest {
protected:
    // F_GETFD fails on a number that is not open, so this probes without touching the file. It
    // cannot tell a reused number from the original one.
    static bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

    static uvo_emu_buffer_stats Stats(int fd)
    {
        // Zeroed because a failed lookup is only an EXPECT: the test goes on and compares these
        // fields.
        uvo_emu_buffer_stats stats{};
        EXPECT_EQ(uvo_emu_get_buffer_stats(fd, &stats), 0) << "fd " << fd << " is no dma-buf of the heap";
        return stats;
    }
};

// The largest size passes to the heap (made to refuse it here, to spare
// half a gigabyte); one byte more never reaches it.
TEST_F(FyroBufferTest, SizeLimitIsInclusive)
{
    // Fails one allocation, starting with the next. The refused call still counts as a heap call,
    // which the count of 1 below relies on.
    uvo_emu_fail_call(UVO_EMU_HEAP_ALLOC, 1, 1, 0);
    FyroBuffer atLimit(0x20000000, 0, FYRO_MEM_TYPE_DRV_MAP, "limit");
    EXPECT_EQ(atLimit.GetStatus(), FYRO_BUF_ALLOC_FAILED);
    EXPECT_EQ(Logs().Count("size=0x20000000, heapMask=0x1, ionFlags = 0x0", LogCapture::ERROR), 1u);

    FyroBuffer above(0x20000001, 0, FYRO_MEM_TYPE_DRV_MAP, "above");
    EXPECT_EQ(above.GetStatus(), FYRO_BUF_SIZE_OVERFLOW);
    EXPECT_EQ(Logs().Count("AllocBufferData size = [536870913] is overflow", LogCapture::ERROR), 1u);
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_HEAP_ALLOC), 1u) << "the refused size reached the heap";
    // Counted at every log level, so the buffer at the limit must not have logged an overflow
    // either.
    EXPECT_EQ(Logs().Count("is overflow"), 1u);
}

TEST_F(FyroBufferTest, HeapBufferOwnsItsDescriptorAndMapping)
{
    for (int memType : {FYRO_MEM_TYPE_DRV_MAP, FYRO_MEM_TYPE_ALGO_SHARED}) {
        SCOPED_TRACE(memType);
        // Declared outside the inner block so the number can still be probed once the buffer is
        // destroyed.
        int fd;
        {
            // 3 * 4096 + 5 = 12293 bytes, not a whole number of pages: GetSize must give back this
            // value and not 16384, the size rounded up to pages.
            FyroBuffer buf(3 * PAGE + 5, 77, memType, "heap");
            ASSERT_EQ(buf.GetStatus(), FYRO_BUF_OK);
            fd = buf.GetFd();
            EXPECT_NE(fd, 77) << "the descriptor argument is for imports only";
            EXPECT_EQ(buf.GetSize(), 3 * PAGE + 5);
            ASSERT_NE(buf.GetApva(), nullptr);
            // Writes up to the last requested byte, so the five bytes in the fourth page must be
            // mapped too.
            memset(buf.GetApva(), 0x5A, buf.GetSize());
            EXPECT_EQ(Stats(fd).cpu_mappings, 1u);
        }
        EXPECT_FALSE(IsOpen(fd)) << "destruction keeps the heap memory's descriptor open";
        EXPECT_EQ(uvo_emu_live_buffers(), 0u);
    }
    // The log is not cleared between the two memory types, so each destroyed buffer accounts for
    // one message.
    EXPECT_EQ(Logs().Count("Name heap free buffer data", LogCapture::DEBUG), 2u);
}

TEST_F(FyroBufferTest, ImportLeavesTheCallersDescriptorOpen)
{
    auto source = std::make_unique<FyroBuffer>(2 * PAGE, 0, FYRO_MEM_TYPE_DRV_MAP, "source");
    ASSERT_EQ(source->GetStatus(), FYRO_BUF_OK);
    memcpy(source->GetApva(), "pattern", 8);
    // The duplicate keeps the dma-buf alive when source, which closes its own descriptor, is
    // destroyed on the next line. From then on callerFd is the only reference, as if another
    // component had handed the buffer over.
    const int callerFd = dup(source->GetFd());
    source.reset();

    {
        FyroBuffer imported(2 * PAGE, callerFd, FYRO_MEM_TYPE_REQUEST, "FyroInputs");
        ASSERT_EQ(imported.GetStatus(), FYRO_BUF_OK);
        EXPECT_EQ(imported.GetFd(), callerFd);
        ASSERT_NE(imported.GetApva(), nullptr);
        EXPECT_STREQ(static_cast<const char *>(imported.GetApva()), "pattern");
    }
    ASSERT_TRUE(IsOpen(callerFd));
    // An open number alone would not prove much; mapping it afresh and finding the pattern shows
    // it still refers to the same dma-buf.
    void *again = mmap(nullptr, 2 * PAGE, PROT_READ, MAP_SHARED, callerFd, 0);
    ASSERT_NE(again, MAP_FAILED) << "the caller's descriptor is no longer usable";
    EXPECT_STREQ(static_cast<const char *>(again), "pattern");
    // Both the mapping and the descriptor hold the dma-buf, so both must go before the live count
    // can be 0.
    munmap(again, 2 * PAGE);
    close(callerFd);
    EXPECT_EQ(uvo_emu_live_buffers(), 0u);
}

TEST_F(FyroBufferTest, ImportOfNegativeDescriptorFails)
{
    FyroBuffer buf(PAGE, -1, FYRO_MEM_TYPE_REQUEST, "FyroInputs");
    EXPECT_EQ(buf.GetStatus(), FYRO_BUF_ALLOC_FAILED);
    EXPECT_EQ(Logs().Count("from other mem is wrong.-1", LogCapture::ERROR), 1u);
    EXPECT_EQ(Logs().Count("AllocBufferData: FyroBuffer alloc fail", LogCapture::ERROR), 1u);
}

// Every accessor and cache operation of a buffer without memory answers
// empty and says which operation met the invalid handle.
TEST_F(FyroBufferTest, FailedBufferAnswersEmpty)
{
    // One byte above the limit is refused before the heap is asked, so no allocation adds a sync
    // to the count checked at the end.
    FyroBuffer failed(0x20000001, 0, FYRO_MEM_TYPE_DRV_MAP, "failed");
    ASSERT_NE(failed.GetStatus(), FYRO_BUF_OK);
    // Drops the messages of the failed creation, leaving only those of the calls below.
    Logs().Clear();
    // 0 is also a valid descriptor number, so a caller has to look at the status to recognise a
    // failed buffer.
    EXPECT_EQ(failed.GetFd(), 0);
    EXPECT_EQ(failed.GetSize(), 0u);
    EXPECT_EQ(failed.GetApva(), nullptr);
    failed.FlushCache();
    failed.InvalidCache();
    for (const char *text :
         {"GetFd: fyro handle is invalid", "GetSize: fyro handle is invalid",
          "GetApva: fyro handle is invalid", "FlushCache: FlushCache get invalid fyro handle",
          "InvalidCache: InvalidCache get invalid fyro handle"}) {
        EXPECT_EQ(Logs().Count(text, LogCapture::ERROR), 1u) << text;
    }
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_BUF_SYNC), 0u);
}

TEST_F(FyroBufferTest, CacheOperationsSyncTheDmaBuf)
{
    FyroBuffer buf(PAGE, 0, FYRO_MEM_TYPE_ALGO_SHARED, "shared");
    ASSERT_EQ(buf.GetStatus(), FYRO_BUF_OK);
    // Creating the buffer already syncs it, so the counts are compared as differences from here.
    // One flush against two invalidates would reveal swapped directions.
    const uvo_emu_buffer_stats before = Stats(buf.GetFd());
    buf.FlushCache();
    buf.InvalidCache();
    buf.InvalidCache();
    const uvo_emu_buffer_stats after = Stats(buf.GetFd());
    EXPECT_EQ(after.flushes - before.flushes, 1u);
    EXPECT_EQ(after.invalidates - before.invalidates, 2u);
}

TEST_F(FyroBufferTest, CacheFailuresAreLoggedOnly)
{
    FyroBuffer buf(PAGE, 0, FYRO_MEM_TYPE_ALGO_SHARED, "shared");
    ASSERT_EQ(buf.GetStatus(), FYRO_BUF_OK);
    // Armed after the creation, whose own sync must succeed. The two failures then hit the flush
    // and the invalidate, and each is logged twice, once by the device and once by FyroBuffer.
    uvo_emu_fail_call(UVO_EMU_BUF_SYNC, 1, 2, 0);
    buf.FlushCache();
    buf.InvalidCache();
    EXPECT_EQ(Logs().Count("clean cache failed, dump arg:", LogCapture::ERROR), 1u);
    EXPECT_EQ(Logs().Count("FlushCache: Failed to Flush Cache", LogCapture::ERROR), 1u);
    EXPECT_EQ(Logs().Count("invalidate cache failed, dump arg:", LogCapture::ERROR), 1u);
    EXPECT_EQ(Logs().Count("InvalidCache: Failed to Invalid Cache", LogCapture::ERROR), 1u);
}

// A refused allocation, or a refused sync right after it, leaves no
// descriptor and no dma-buf behind.
TEST_F(FyroBufferTest, RefusedAllocationLeavesNothingOpen)
{
    struct Case {
        uvo_emu_call call;
        const char *message;
    } cases[] = {
        {UVO_EMU_HEAP_ALLOC, "fail to alloc ion memory, mIonFd="},
        {UVO_EMU_BUF_SYNC, "fail to ioctl DMA_BUF_IOCTL_SYNC"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        uvo_emu_reset();
        // Both cases end in the same IonAllocFd message; without clearing, the second pass would
        // count two.
        Logs().Clear();
        uvo_emu_fail_call(c.call, 1, 1, 0);
        FyroBuffer buf(PAGE, 0, FYRO_MEM_TYPE_DRV_MAP, "refused");
        EXPECT_EQ(buf.GetStatus(), FYRO_BUF_ALLOC_FAILED);
        EXPECT_EQ(Logs().Count(c.message, LogCapture::ERROR), 1u);
        EXPECT_EQ(Logs().Count("IonAllocFd fail! error!", LogCapture::ERROR), 1u);
        // Checked while buf still exists, so the failed creation itself must have released
        // everything, not the destructor.
        EXPECT_EQ(uvo_emu_live_buffers(), 0u);
    }
}

// A failed mapping does not fail the creation: the handle has no address.
TEST_F(FyroBufferTest, FailedMappingKeepsTheHandleWithoutAddress)
{
    int fd;
    {
        uvo_emu_fail_call(UVO_EMU_BUF_MMAP, 1, 1, 0);
        FyroBuffer buf(PAGE, 0, FYRO_MEM_TYPE_DRV_MAP, "unmapped");
        EXPECT_EQ(buf.GetStatus(), FYRO_BUF_OK);
        EXPECT_EQ(buf.GetApva(), nullptr);
        fd = buf.GetFd();
        EXPECT_TRUE(IsOpen(fd));
        EXPECT_EQ(Logs().Count("MapApva fail! error!", LogCapture::ERROR), 1u);
    }
    // The destructor must close the descriptor even though there was no mapping to undo.
    EXPECT_FALSE(IsOpen(fd));
}

TEST_F(FyroBufferTest, InstanceServesOnlyTheDeviceType)
{
    // The heap was already opened in WarmUp, so the count must stay the same through all four
    // calls.
    const unsigned long opens = uvo_emu_calls(UVO_EMU_OPEN_HEAP);
    EXPECT_FALSE(vorn::FyroIonDevice::Instance(3));
    EXPECT_FALSE(vorn::FyroIonDevice::Instance(5));
    auto first = vorn::FyroIonDevice::Instance(FYRO_ION_DEVICE_TYPE);
    auto second = vorn::FyroIonDevice::Instance(FYRO_ION_DEVICE_TYPE);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_OPEN_HEAP), opens);
}

// A child that inherited a buffer unmaps its own copy of the mapping but does
// not free the parent's handle record.
TEST_F(FyroBufferTest, ForkedChildDoesNotFreeTheParentsRecord)
{
    // A raw pointer lets the child and the parent each delete their own copy of the object at a
    // chosen moment.
    auto *buf = new FyroBuffer(PAGE, 0, FYRO_MEM_TYPE_ALGO_SHARED, "inherited");
    ASSERT_EQ(buf->GetStatus(), FYRO_BUF_OK);
    memcpy(buf->GetApva(), "parent", 7);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        delete buf;
        // Leaves without running exit handlers or the test framework's teardown, which belong to
        // the parent.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The message was logged in the child yet is counted here, so the log capture has to span both
    // processes.
    EXPECT_EQ(Logs().Count("FreeFyroHandle: FreeFyroHdl failed , pid eaccess failed", LogCapture::ERROR), 1u);
    // getpid() is the parent's here: the handle records the process that created it, and freeing
    // compares that with the caller.
    EXPECT_EQ(Logs().Count("handle->pid = " + std::to_string(getpid()), LogCapture::ERROR), 1u);
    EXPECT_STREQ(static_cast<const char *>(buf->GetApva()), "parent") << "the parent's mapping was touched";
    delete buf;
    // Still one after the parent's own delete: the creating process passes the check.
    EXPECT_EQ(Logs().Count("pid eaccess failed"), 1u);
}

} // namespace
