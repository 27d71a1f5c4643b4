// A reference given back while another thread drops the last one: once its
// own decrement is done, the operation must not touch the object again, as
// the other thread may delete it right then. A watchpoint stops the giving
// thread just after its decrement, and the other thread deletes the object
// before it goes on.
#include "write_trap.h"

#include <uvofyrofw/ref_counting.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <new>
#include <thread>

namespace {

using ZETO::RefCounter;

// What a read of a dead Watched object's counter pointer finds: deleting a
// Watched leaves its storage in place, each word pointing at this counter.
RefCounter g_decoy;
alignas(std::max_align_t) unsigned char g_storage[128];

class Watched : public ZETO::RefBase {
public:
    static void *operator new(size_t size)
    {
        if (size > sizeof g_storage) {
            throw std::bad_alloc();
        }
        return g_storage;
    }
    static void operator delete(void *storage, size_t size)
    {
        RefCounter *decoy = &g_decoy;
        for (size_t at = 0; at + sizeof decoy <= size; at += sizeof decoy) {
            memcpy(static_cast<unsigned char *>(storage) + at, &decoy, sizeof decoy);
        }
    }
};

// The word of a counter that holds its strong count: the one holding
// INITIAL_STRONG_VALUE in a fresh counter and 1 after the first reference.
const volatile void *StrongCountWord(RefCounter *counter)
{
    RefCounter probe;
    const auto wordAt = [&probe](size_t offset) {
        int word = 0;
        memcpy(&word, reinterpret_cast<const unsigned char *>(&probe) + offset, sizeof word);
        return word;
    };
    for (size_t offset = 0; offset + sizeof(int) <= sizeof probe; offset += sizeof(int)) {
        if (wordAt(offset) == ZETO::INITIAL_STRONG_VALUE) {
            probe.IncStrongRefCount(nullptr);
            if (wordAt(offset) == 1) {
                return reinterpret_cast<unsigned char *>(counter) + offset;
            }
            break;
        }
    }
    return nullptr;
}

// Waits, at most 10 s, for the flag; async-signal-safe.
bool WaitFor(const std::atomic<bool> &flag)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const time_t deadline = now.tv_sec + 10;
    const timespec pause{0, 100 * 1000};
    while (!flag.load()) {
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec > deadline) {
            return false;
        }
        nanosleep(&pause, nullptr);
    }
    return true;
}

struct Rendezvous {
    RefCounter *counter;
    int strongBefore;
    std::atomic<bool> paused{false};
    std::atomic<bool> resumed{false};
    std::atomic<bool> early{false};
};

// On the trapped thread, just after it wrote the strong count: lets the
// other thread go and waits until it is done. A machine whose watchpoint
// stops before the write is told apart, and nothing is let go there.
void PauseAfterDecrement(void *context)
{
    auto *meet = static_cast<Rendezvous *>(context);
    if (meet->counter->GetStrongRefCount() != meet->strongBefore - 1) {
        meet->early.store(true);
        return;
    }
    meet->paused.store(true);
    WaitFor(meet->resumed);
}

TEST(LastReleaseRaceTest, AttemptReferenceGivenBackAsTheLastHandleGoes)
{
    while (g_decoy.GetWeakRefCount() < 2) {
        g_decoy.IncWeakRefCount(nullptr);
    }
    const int decoyWeak = g_decoy.GetWeakRefCount();
    const int token = 0;

    ZETO::sptr<Watched> handle(new Watched());
    Watched *object = handle.GetRefPtr();
    ASSERT_TRUE(object->AttemptIncStrong(&token));
    RefCounter *counter = object->GetRefCounter();
    // Keeps the counter readable after the race without counting a reference.
    ZETO::WeakRefCounter *pin = object->CreateWeakRef(object);
    ASSERT_NE(pin, nullptr);
    ASSERT_EQ(counter->GetStrongRefCount(), 2);
    ASSERT_EQ(counter->GetWeakRefCount(), 2);

    Rendezvous meet{counter, 2};
    const volatile void *word = StrongCountWord(counter);
    ASSERT_NE(word, nullptr);
    WriteTrap trap;
    if (!trap.Arm(word, PauseAfterDecrement, &meet)) {
        object->CheckIsAttemptAcquireSet(&token);
        delete pin;
        GTEST_SKIP() << trap.Error();
    }
    std::thread releaser([&] {
        if (WaitFor(meet.paused)) {
            handle = nullptr; // the last strong reference: deletes the object
        }
        meet.resumed.store(true);
    });
    object->CheckIsAttemptAcquireSet(&token);
    trap.Disarm();
    meet.paused.store(true);
    releaser.join();
    const bool early = meet.early.load();
    const int weak = counter->GetWeakRefCount();
    const int strong = counter->GetStrongRefCount();
    delete pin;
    if (early) {
        GTEST_SKIP() << "this machine's watchpoints stop before the write";
    }
    ASSERT_TRUE(trap.Fired());

    EXPECT_EQ(g_decoy.GetWeakRefCount(), decoyWeak) << "the dead object's counter pointer was read";
    EXPECT_EQ(strong, 0);
    EXPECT_EQ(weak, 0) << "the weak reference of the given-back attempt was not released";
}

} // namespace
