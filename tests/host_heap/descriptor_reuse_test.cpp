// A dma-buf whose descriptor takes a number another thread has just closed
// and then looked at (an fstat of the stale number, as the device hooks do
// for any descriptor they are offered), with nothing ordering the two
// threads: the buffer's descriptor is a new one to ThreadSanitizer too, so
// closing it is no race with the old number's use. Under ThreadSanitizer a
// report fails the program; elsewhere the case checks the reuse it relies on.
#include "host/testing/host_fixture.h"
#include <fyro_client/dma_buffer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace uvo_host {
namespace {

TEST(DescriptorReuse, ABufferOnANumberJustClosedElsewhereIsANewDescriptor)
{
    HostFixture host;
    fyro_client::DmaHeap heap;
    ASSERT_TRUE(heap.Open());
    {
        // The first allocation sets up what the emulator keeps for good.
        fyro_client::DmaBuffer first(heap, 4096);
        ASSERT_TRUE(first.Valid()) << first.Error();
    }
    const int stale = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(stale, 0);
    // Relaxed: the flag must not order the threads for the sanitizer.
    std::atomic<bool> looked{false};
    std::thread other([&] {
        close(stale);
        struct stat st;
        EXPECT_NE(fstat(stale, &st), 0);
        looked.store(true, std::memory_order_relaxed);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!looked.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(looked.load(std::memory_order_relaxed));
    {
        fyro_client::DmaBuffer buffer(heap, 4096);
        ASSERT_TRUE(buffer.Valid()) << buffer.Error();
        EXPECT_EQ(buffer.Fd(), stale) << "the lowest free number is reused";
    } // closes the buffer's descriptor
    other.join();
}

} // namespace
} // namespace uvo_host
