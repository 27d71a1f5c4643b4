// Regions created from several threads at once.
#include "ashmem_fixture.h"

#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using AshmemConcurrencyTest = AshmemTest;

// Sizes, ownership and uniqueness are checked after the threads have joined, so the assertions run
// on the main thread alone.
TEST_P(AshmemConcurrencyTest, ThreadsCreateDistinctRegions)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 25;
    // One inner vector per thread, created before the threads start: no two threads push to the
    // same vector and the outer one never reallocates, so no lock is needed.
    std::vector<std::vector<int>> fds(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&fds, t] {
            for (int i = 0; i < kEach; ++i) {
                // The size depends on the thread, 4096 bytes for thread 0 up to 16384 for thread
                // 3, so a size taken from another thread's call shows up below.
                fds[t].push_back(ZETO::AshmemCreate("concurrent", 4096 * (t + 1)));
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    // No region is closed before the end, so all 100 descriptors are open together and must
    // differ. A number handed out twice would shrink the set.
    std::set<int> distinct;
    for (int t = 0; t < kThreads; ++t) {
        for (int fd : fds[t]) {
            EXPECT_GE(fd, 0);
            if (fd < 0) {
                continue;
            }
            EXPECT_TRUE(FromSource(fd));
            EXPECT_EQ(ZETO::AshmemGetSize(fd), 4096 * (t + 1));
            distinct.insert(fd);
        }
    }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kEach));
    if (HasFailure()) {
        for (const CapturedLog &record : UtilsLogEnv::Logs().Records()) {
            printf("  log level %u: %s\n", record.level, record.message.c_str());
        }
    }
    for (int fd : distinct) {
        close(fd);
    }
}

UVO_ASHMEM_SOURCES(AshmemConcurrencyTest);

} // namespace
