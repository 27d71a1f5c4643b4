// A deliberate data race in a program that links the interposer, while other
// threads keep allocating dma-bufs: the sanitizer's symbolizer then maps and
// closes its ELF files through the device hooks from inside the report. The
// report must print whole and the program must end.
#include "host/testing/host_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <linux/dma-heap.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Per thread; bounds the descriptors the test holds.
constexpr int kMaxBuffers = 200;

int racedCounter;

__attribute__((noinline)) void BumpRacedCounter()
{
    ++racedCounter;
}

TEST(TsanReportSelftest, RaceIsReportedWhileTheHeapIsBusy)
{
    uvo_host::HostFixture host;
    const int heap = open("/dev/dma_heap/system_heap", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(heap, 0);

    std::atomic<bool> stop{false};
    std::atomic<int> started{0};
    std::vector<std::vector<int>> buffers(4);
    std::vector<std::thread> busy;
    for (std::vector<int> &mine : buffers) {
        busy.emplace_back([&] {
            while (!stop.load() && mine.size() < kMaxBuffers) {
                dma_heap_allocation_data alloc = {};
                alloc.len = 4096;
                alloc.fd_flags = O_RDWR | O_CLOEXEC;
                if (ioctl(heap, DMA_HEAP_IOCTL_ALLOC, &alloc) != 0)
                    break;
                mine.push_back(static_cast<int>(alloc.fd));
                started.fetch_add(1);
            }
        });
    }
    while (started.load() < static_cast<int>(buffers.size()))
        std::this_thread::yield();
    std::thread first(BumpRacedCounter);
    std::thread second(BumpRacedCounter);
    first.join();
    second.join();
    stop = true;
    for (std::thread &t : busy)
        t.join();
    for (const std::vector<int> &mine : buffers) {
        for (int fd : mine)
            close(fd);
    }
    close(heap);
}

} // namespace
