#include <uvofyrofw/spin_rw_lock.h>

#include "thread_gate.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace threads_test;
using ZETO::Utils::RWLock;

// Runs one lock operation on a thread of its own and tells whether it has
// returned.
class LockCall {
public:
    template <class Fn>
    explicit LockCall(Fn fn)
        : thread_([this, fn] {
              fn();
              done_ = true;
          })
    {
    }
    ~LockCall() { thread_.join(); }
    bool Done() const { return done_.load(); }
    bool Returns() const
    {
        return WaitFor([this] { return Done(); });
    }
    bool StaysBlocked() const
    {
        std::this_thread::sleep_for(kStaysBlocked);
        return !Done();
    }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// A thread that takes a read lock and holds it until released.
class Reader {
public:
    explicit Reader(RWLock &lock)
        : thread_([this, &lock] {
              lock.LockRead();
              inside_ = true;
              release_.Pass();
              inside_ = false;
              lock.UnLockRead();
          })
    {
    }
    ~Reader()
    {
        release_.Open();
        thread_.join();
    }
    bool Inside() const { return inside_.load(); }
    void Release() { release_.Open(); }

private:
    std::atomic<bool> inside_{false};
    Gate release_;
    std::thread thread_;
};

// Tells when a thread has spun for a while since it called Starting: its CPU
// time has grown by kSpin, which no thread spends on its way into a lock.
// Small, since a waiter that yields gets little CPU time on a crowded machine
// (about 1 ms a second with three busy loops on two cores under tsan).
class SpinWatch {
public:
    // On the watched thread, right before the call that spins.
    void Starting()
    {
        clockid_t clock;
        pthread_getcpuclockid(pthread_self(), &clock);
        clock_ = clock;
        start_ = CpuTime(clock);
        started_ = true;
    }
    bool HasSpun() const
    {
        return WaitFor([this] {
            // A thread that has ended has no clock any more: answered at
            // once, and the checks that follow fail.
            return started_.load() && CpuTime(clock_.load()) - start_.load() >= kSpin;
        });
    }

private:
    static constexpr std::chrono::nanoseconds kSpin{std::chrono::milliseconds(2)};

    static std::chrono::nanoseconds CpuTime(clockid_t clock)
    {
        timespec now = {};
        if (clock_gettime(clock, &now) != 0) {
            return std::chrono::hours(1);
        }
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    }

    std::atomic<clockid_t> clock_{};
    std::atomic<std::chrono::nanoseconds> start_{};
    std::atomic<bool> started_{false};
};

TEST(SpinRWLock, ReadersShareAndAWriterWaitsForAllOfThem)
{
    for (bool writeFirst : {false, true}) {
        RWLock lock(writeFirst);
        Reader first(lock), second(lock);
        ASSERT_TRUE(WaitFor([&] { return first.Inside() && second.Inside(); })) << writeFirst;

        LockCall writer([&] {
            lock.LockWrite();
            lock.UnLockWrite();
        });
        EXPECT_TRUE(writer.StaysBlocked());
        first.Release();
        EXPECT_TRUE(writer.StaysBlocked());
        second.Release();
        EXPECT_TRUE(writer.Returns());
    }
}

TEST(SpinRWLock, WritersExcludeEachOther)
{
    RWLock lock(true);
    Gate release;
    std::atomic<bool> holding{false};
    LockCall holder([&] {
        lock.LockWrite();
        holding = true;
        release.Pass();
        lock.UnLockWrite();
    });
    ASSERT_TRUE(WaitFor([&] { return holding.load(); }));
    LockCall other([&] {
        lock.LockWrite();
        lock.UnLockWrite();
    });
    LockCall reader([&] {
        lock.LockRead();
        lock.UnLockRead();
    });
    EXPECT_TRUE(other.StaysBlocked());
    EXPECT_TRUE(reader.StaysBlocked());
    release.Open();
    EXPECT_TRUE(other.Returns());
    EXPECT_TRUE(reader.Returns());
}

TEST(SpinRWLock, AWaitingWriterHoldsNewReadersOffOnlyWithWriteFirst)
{
    for (bool writeFirst : {false, true}) {
        RWLock lock(writeFirst);
        Reader first(lock);
        ASSERT_TRUE(WaitFor([&] { return first.Inside(); }));
        SpinWatch spin;
        std::atomic<bool> writerInside{false};
        LockCall writer([&] {
            spin.Starting();
            lock.LockWrite();
            writerInside = true;
            lock.UnLockWrite();
        });
        // Only a writer that is waiting spins that long: it has announced
        // itself, however late a loaded machine ran it.
        ASSERT_TRUE(spin.HasSpun());
        EXPECT_FALSE(writer.Done());

        Reader second(lock);
        if (writeFirst) {
            std::this_thread::sleep_for(kStaysBlocked);
            EXPECT_FALSE(second.Inside());
            first.Release();
            EXPECT_TRUE(writer.Returns());
            EXPECT_TRUE(WaitFor([&] { return second.Inside(); }));
        } else {
            EXPECT_TRUE(WaitFor([&] { return second.Inside(); }));
            EXPECT_FALSE(writer.Done());
            first.Release();
            second.Release();
            EXPECT_TRUE(writer.Returns());
        }
        EXPECT_TRUE(writerInside.load());
    }
}

TEST(SpinRWLock, TheWriterReentersAndOneUnlockFreesTheLock)
{
    RWLock lock(true);
    lock.LockWrite();
    lock.LockRead(); // not counted for the writer
    lock.UnLockRead();
    lock.LockWrite(); // re-entrant, not counted
    {
        LockCall reader([&] {
            lock.LockRead();
            lock.UnLockRead();
        });
        EXPECT_TRUE(reader.StaysBlocked()); // still exclusive
        lock.UnLockWrite();
        EXPECT_TRUE(reader.Returns());
    }
    LockCall writer([&] {
        lock.LockWrite();
        lock.UnLockWrite();
    });
    EXPECT_TRUE(writer.Returns());
}

TEST(SpinRWLock, UnlockWriteFromAnotherThreadLeavesTheLockHeld)
{
    RWLock lock(false);
    lock.LockWrite();
    {
        LockCall stranger([&] { lock.UnLockWrite(); });
        EXPECT_TRUE(stranger.Returns());
    }
    LockCall reader([&] {
        lock.LockRead();
        lock.UnLockRead();
    });
    EXPECT_TRUE(reader.StaysBlocked());
    lock.UnLockWrite();
    EXPECT_TRUE(reader.Returns());
}

// Writers fill a record with one value word by word; a reader must always
// see every word equal. The record is plain memory, so ThreadSanitizer also
// checks that the lock orders every access.
TEST(SpinRWLock, ReadersNeverSeeAHalfWrittenRecord)
{
    constexpr int kWriters = 3, kReaders = 4, kRounds = 3000;
    for (bool writeFirst : {false, true}) {
        RWLock lock(writeFirst);
        std::array<uint64_t, 16> record{};
        std::atomic<int> readersInside{0}, writersInside{0}, torn{0}, overlaps{0};
        std::vector<std::thread> threads;
        for (int w = 0; w < kWriters; ++w) {
            threads.emplace_back([&, w] {
                for (int r = 0; r < kRounds; ++r) {
                    lock.LockWrite();
                    if (writersInside.fetch_add(1) != 0 || readersInside.load() != 0) {
                        ++overlaps;
                    }
                    const uint64_t value = static_cast<uint64_t>(w) << 32 | static_cast<uint64_t>(r);
                    for (uint64_t &word : record) {
                        word = value;
                    }
                    writersInside.fetch_sub(1);
                    lock.UnLockWrite();
                }
            });
        }
        for (int i = 0; i < kReaders; ++i) {
            threads.emplace_back([&] {
                for (int r = 0; r < kRounds; ++r) {
                    lock.LockRead();
                    readersInside.fetch_add(1);
                    if (writersInside.load() != 0) {
                        ++overlaps;
                    }
                    const uint64_t first = record[0];
                    for (uint64_t word : record) {
                        if (word != first) {
                            ++torn;
                            break;
                        }
                    }
                    readersInside.fetch_sub(1);
                    lock.UnLockRead();
                }
            });
        }
        for (std::thread &t : threads) {
            t.join();
        }
        EXPECT_EQ(torn.load(), 0) << "writeFirst " << writeFirst;
        EXPECT_EQ(overlaps.load(), 0) << "writeFirst " << writeFirst;
        // The lock is free again.
        LockCall writer([&] {
            lock.LockWrite();
            lock.UnLockWrite();
        });
        EXPECT_TRUE(writer.Returns());
    }
}

} // namespace
