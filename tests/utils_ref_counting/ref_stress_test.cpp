// Handles used from several threads at once: promotion racing the last
// release, copies racing copies, weak handles dropped with the object. Run
// under tsan for races and under asan for leaks and double deletes.
#include "counted.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

using ZETO::sptr;
using ZETO::wptr;

constexpr int THREADS = 4;

// Runs work(0) .. work(count - 1) on threads of their own, started together
// (each waits a bounded time for the others), and joins them.
void RunTogether(int count, const std::function<void(int)> &work)
{
    std::atomic<int> ready{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < count; ++t) {
        workers.emplace_back([&, t] {
            ready.fetch_add(1);
            for (long spins = 0; ready.load() < count && spins < 100000000; ++spins) {
                std::this_thread::yield();
            }
            work(t);
        });
    }
    for (auto &worker : workers) {
        worker.join();
    }
}

class RefStressTest : public ::testing::Test {
protected:
    void SetUp() override { hooks_.recordIds = false; }
    Hooks hooks_;
};

TEST_F(RefStressTest, PromotionRacesTheLastRelease)
{
    constexpr int ROUNDS = 300;
    std::atomic<int> wrongValues{0};
    std::atomic<int> neverFailed{0};
    std::atomic<int> revived{0};
    for (int round = 0; round < ROUNDS; ++round) {
        sptr<Counted> strong(new Counted(hooks_, round));
        std::vector<wptr<Counted>> weaks(THREADS, wptr<Counted>(strong));
        RunTogether(THREADS, [&](int t) {
            if (t == 0) {
                strong = nullptr;
                return;
            }
            // Promotion keeps succeeding until the last strong reference
            // goes, then fails for good.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            for (;;) {
                sptr<Counted> promoted = weaks[t].Promote();
                if (promoted == nullptr) {
                    break;
                }
                if (promoted->Value() != round) {
                    wrongValues.fetch_add(1);
                }
                // Held only while checked: a round ends at a moment when no
                // promoter holds a reference, and on few cores a promoter
                // preempted while holding one lets the others go on promoting.
                promoted = nullptr;
                if (std::chrono::steady_clock::now() > deadline) {
                    neverFailed.fetch_add(1);
                    return;
                }
            }
            if (weaks[t].Promote() != nullptr) {
                revived.fetch_add(1);
            }
        });
        ASSERT_EQ(hooks_.destroyed, round + 1);
    }
    EXPECT_EQ(wrongValues, 0);
    EXPECT_EQ(neverFailed, 0);
    EXPECT_EQ(revived, 0);
    EXPECT_EQ(hooks_.first, ROUNDS);
    EXPECT_EQ(hooks_.last, ROUNDS);
}

TEST_F(RefStressTest, CopiesFromManyThreads)
{
    sptr<Counted> shared(new Counted(hooks_, 1));
    wptr<Counted> weak(shared);
    RunTogether(THREADS, [&](int) {
        for (int i = 0; i < 20000; ++i) {
            sptr<Counted> copy(shared);
            sptr<Counted> promoted = weak.Promote();
            wptr<Counted> weakCopy(weak);
            copy = promoted;
        }
    });
    EXPECT_EQ(shared->GetSptrRefCount(), 1);
    EXPECT_EQ(shared->GetWptrRefCount(), 2);
    EXPECT_EQ(weak.GetWeakRefCount(), 1);
    EXPECT_EQ(hooks_.first, 1);
    EXPECT_EQ(hooks_.last, 0);
    shared = nullptr;
    EXPECT_EQ(hooks_.destroyed, 1);
}

// Half the threads drop a strong handle, half a weak one (promoting it once
// first), all at once; the object goes exactly once, with normal and with
// extended lifetime.
TEST_F(RefStressTest, StrongAndWeakHandlesDroppedTogether)
{
    constexpr int ROUNDS = 300;
    for (bool extended : {false, true}) {
        for (int round = 0; round < ROUNDS; ++round) {
            Counted *object = new Counted(hooks_);
            if (extended) {
                object->ExtendObjectLifetime();
            }
            std::vector<sptr<Counted>> strongs(THREADS / 2, sptr<Counted>(object));
            std::vector<wptr<Counted>> weaks(THREADS / 2, wptr<Counted>(object));
            RunTogether(THREADS, [&](int t) {
                if (t % 2 == 0) {
                    strongs[t / 2] = nullptr;
                } else {
                    sptr<Counted> promoted = weaks[t / 2].Promote();
                    promoted = nullptr;
                    weaks[t / 2] = nullptr;
                }
            });
            ASSERT_EQ(hooks_.destroyed, 1);
            hooks_.destroyed = 0;
        }
    }
}

} // namespace
