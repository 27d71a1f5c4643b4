// Regions created from several threads at once, and a region whose last
// reference goes while another thread uses it.
#include "ashmem_fixture.h"
#include "bounded_wait.h"
#include "open_fds.h"

#include <atomic>
#include <future>
#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

using ZETO::Ashmem;
using ZETO::sptr;

namespace {

using AshmemConcurrencyTest = AshmemTest;

// Each thread appends to its own vector, so the vectors need no lock. Nothing is closed before the
// counting ends, so no descriptor number can be reused and 4 * 25 creations must give 100 distinct
// ones.
TEST_P(AshmemConcurrencyTest, ThreadsCreateDistinctRegions)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 25;
    std::vector<std::vector<int>> fds(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&fds, t] {
            for (int i = 0; i < kEach; ++i) {
                // The size tells the threads' regions apart: 4096 bytes for thread 0 up to 16384
                // for thread 3.
                fds[t].push_back(ZETO::AshmemCreate("concurrent", 4096 * (t + 1)));
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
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

// The owner drops its reference while another thread, holding a reference
// promoted from a weak handle, is inside calls on the region: the region
// stays whole until that thread lets go, and the last reference, on
// whichever thread, releases the descriptor and the mapping.
TEST_P(AshmemConcurrencyTest, LastReferenceGoesWhileAnotherThreadIsInsideACall)
{
    constexpr int kRounds = 60;
    // SetUp has already created the log capture, so its socket is part of this baseline.
    const std::set<int> before = OpenFds();
    for (int round = 0; round < kRounds && !HasFailure(); ++round) {
        sptr<Ashmem> region = Ashmem::CreateAshmem("dropped-while-used", 4096);
        ASSERT_NE(region, nullptr);
        ASSERT_TRUE(region->MapReadAndWriteAshmem());
        const ZETO::wptr<Ashmem> weak = region;
        std::atomic<int> calls{0};
        std::atomic<int> wrong{0};
        std::future<void> user = std::async(std::launch::async, [&] {
            for (int i = 0;; ++i) {
                // Each pass holds its own strong reference. Once the owner's is gone and the
                // previous pass has released its own, Promote gives null and the loop ends.
                const sptr<Ashmem> held = weak.Promote();
                if (held == nullptr) {
                    return;
                }
                const char byte = static_cast<char>(i);
                // 97 and 4096 share no factor, so the offsets reach every byte before repeating:
                // 0, 97, 194, and 75 at i = 43.
                const int32_t offset = (i * 97) % 4096;
                const void *read = nullptr;
                if (!held->WriteToAshmem(&byte, 1, offset) ||
                    (read = held->ReadFromAshmem(1, offset)) == nullptr ||
                    *static_cast<const char *>(read) != byte || held->GetAshmemSize() != 4096) {
                    wrong.fetch_add(1);
                }
                calls.fetch_add(1);
            }
        });
        // Waits for one to five finished calls depending on the round, which varies the moment of
        // the drop: round 0 needs one call, round 4 needs five.
        const bool inside = Eventually([&] { return calls.load() > round % 5; });
        region = nullptr;
        // The checks below need the other thread finished, since until then it may hold the last
        // reference and still add to the counters.
        ASSERT_TRUE(EndsInTime(user)) << "the region outlived its last reference";
        EXPECT_TRUE(inside) << "the other thread never got to the region";
        EXPECT_EQ(wrong.load(), 0) << "round " << round;
        EXPECT_EQ(OpenFds(), before) << "round " << round;
        EXPECT_EQ(MappingsNaming("dropped-while-used"), 0) << "round " << round;
    }
}

UVO_ASHMEM_SOURCES(AshmemConcurrencyTest);

} // namespace
