#include <uvofyrofw/spin_rw_lock.h>

#include "bounded_wait.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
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
        std::atomic<bool> writerStarted{false}, writerInside{false};
        LockCall writer([&] {
            writerStarted = true;
            lock.LockWrite();
            writerInside = true;
            lock.UnLockWrite();
        });
        ASSERT_TRUE(WaitFor([&] { return writerStarted.load(); }));
        std::this_thread::sleep_for(kStaysBlocked); // the writer is spinning now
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
