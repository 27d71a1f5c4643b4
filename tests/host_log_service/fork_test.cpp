// Fork: the parent delivers what it has queued before the child exists, the
// child starts with nothing queued and delivers its own records, and a fork
// while other threads log leaves neither process stuck.
#include "child_process.h"
#include "service_records.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <unistd.h>

namespace {

using ZETO::Kodiag::Kolog;

TEST(ServiceFork, TheParentFlushesAndTheChildStartsEmpty)
{
    DaemonSocket daemon;
    ASSERT_EQ(uvo_kolog_flush(), 0);
    // Fewer than the kernel queues for the reader, so that none has to wait.
    for (int i = 0; i < 5; ++i)
        Kolog::Info(kServiceLabel, "before fork %d", i);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A record of its own, delivered before the call returns.
        _exit(Kolog::Info(kServiceLabel, "child") > 0 ? 0 : 1);
    }
    // The parent's records are in the socket already: delivered before fork
    // returned (the child's may be there too).
    std::vector<ReceivedRecord> records = TakeQueued(daemon);
    size_t parentsAtFork = 0;
    for (const ReceivedRecord &r : records)
        parentsAtFork += r.tid != static_cast<uint32_t>(child);
    EXPECT_EQ(parentsAtFork, 5u);
    ASSERT_EQ(WaitForChild(child), 0);
    for (ReceivedRecord &r : TakeQueued(daemon))
        records.push_back(std::move(r));
    std::vector<std::string> messages;
    for (const ReceivedRecord &r : records)
        messages.push_back(r.message + (r.tid == static_cast<uint32_t>(child) ? " (from the child)" : ""));
    const std::vector<std::string> expected = {"before fork 0", "before fork 1", "before fork 2",
                                               "before fork 3", "before fork 4", "child (from the child)"};
    EXPECT_EQ(messages, expected);
}

// Children forked while another thread logs without pause: each child logs
// through a socket of its own (the parent's locks are free in it) and exits.
TEST(ServiceFork, ForkWhileAnotherThreadLogs)
{
    constexpr int kChildren = 20;
    ScopedLogLevel level(UVO_KOLOG_LEVEL_DEBUG);
    DaemonSocket daemon;
    std::atomic<bool> done{false};
    // Paced, so that each fork's flush has little to deliver also in slow
    // (sanitized) builds; the logger is inside the service at many forks.
    std::thread logger([&] {
        while (!done) {
            Kolog::Debug(kServiceLabel, "parent");
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    Collector collector(daemon);
    int failures = 0;
    std::set<uint32_t> children;
    for (int i = 0; i < kChildren; ++i) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            _exit(Kolog::Info(kServiceLabel, "child %d", i) > 0 ? 0 : 1);
        children.insert(static_cast<uint32_t>(child));
        failures += WaitForChild(child) != 0;
    }
    done = true;
    logger.join();
    ASSERT_EQ(uvo_kolog_flush(), 0);
    size_t fromChildren = 0;
    for (const ReceivedRecord &r : collector.Finish()) {
        if (children.count(r.tid) != 0) {
            ++fromChildren;
            EXPECT_EQ(r.message.rfind("child ", 0), 0u) << "a child sent a record of its parent";
        }
    }
    EXPECT_EQ(failures, 0) << "a child could not log (or hung on the service's locks)";
    EXPECT_EQ(fromChildren, static_cast<size_t>(kChildren));
}

} // namespace
