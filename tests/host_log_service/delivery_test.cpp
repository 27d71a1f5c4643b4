// Delivery off the calling thread: callers do not wait for the reader while
// the service's queue has room, wait when it is full, and lose nothing; one
// thread's records keep their order; a flush makes what was logged readable
// at once and says when records were dropped.
#include "bounded_wait.h"
#include "capture_stderr.h"
#include "service_records.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <unistd.h>

namespace {

using ZETO::Kodiag::Kolog;

// The datagrams the kernel queues for one reader (net.unix.max_dgram_qlen).
int KernelQueueLength()
{
    int length = 10;
    std::ifstream("/proc/sys/net/unix/max_dgram_qlen") >> length;
    return length;
}

// "<prefix><n>" for n in [0, count), in order.
std::vector<std::string> Numbered(const std::string &prefix, int count)
{
    std::vector<std::string> messages;
    for (int i = 0; i < count; ++i)
        messages.push_back(prefix + std::to_string(i));
    return messages;
}

std::vector<std::string> MessagesOf(const std::vector<ReceivedRecord> &records)
{
    std::vector<std::string> messages;
    for (const ReceivedRecord &r : records)
        messages.push_back(r.message);
    return messages;
}

// A reader that takes nothing: a caller that delivered its own record would
// wait for it after a few records, and then drop them. All calls return
// first; every record arrives later, in order, with the caller's thread id.
TEST(ServiceDelivery, CallersDoNotWaitForTheReader)
{
    constexpr int kRecords = 500;
    if (KernelQueueLength() * 4 > kRecords)
        GTEST_SKIP() << "the kernel queues too many datagrams here to tell";
    DaemonSocket daemon;
    for (int i = 0; i < kRecords; ++i)
        ASSERT_GT(Kolog::Info(kServiceLabel, "record %d", i), 0);
    Collector collector(daemon); // reading starts only now
    ASSERT_EQ(uvo_kolog_flush(), 0);
    std::vector<ReceivedRecord> records = collector.Finish();
    EXPECT_EQ(MessagesOf(records), Numbered("record ", kRecords));
    for (const ReceivedRecord &r : records)
        ASSERT_EQ(r.tid, static_cast<uint32_t>(gettid()));
}

TEST(ServiceDelivery, EachThreadsRecordsArriveWholeAndInOrder)
{
    constexpr int kThreads = 8;
    constexpr int kRecords = 2000;
    DaemonSocket daemon;
    Collector collector(daemon);
    std::vector<std::thread> writers;
    std::vector<uint32_t> tids(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            tids[t] = static_cast<uint32_t>(gettid());
            // Records of several sizes, up to the largest message.
            const std::string pad(static_cast<size_t>(t) * 500 + 1, static_cast<char>('a' + t));
            for (int i = 0; i < kRecords; ++i)
                Kolog::Info(kServiceLabel, "%d %s", i, i % 100 == 0 ? pad.c_str() : "");
        });
    }
    for (std::thread &w : writers)
        w.join();
    ASSERT_EQ(uvo_kolog_flush(), 0);
    std::map<uint32_t, int> next;
    for (const ReceivedRecord &r : collector.Finish()) {
        ASSERT_NE(r.level, 0u) << "a malformed datagram";
        int &expected = next[r.tid];
        ASSERT_EQ(std::stoi(r.message), expected) << "thread " << r.tid << " out of order";
        ++expected;
    }
    for (uint32_t tid : tids)
        EXPECT_EQ(next[tid], kRecords) << "thread " << tid;
}

// Far more than the queue holds, while the reader pauses: the writer is held
// back until the reader goes on, and nothing is dropped.
TEST(ServiceDelivery, AFullQueueMakesTheCallerWait)
{
    constexpr int kRecords = 20000;
    DaemonSocket daemon;
    const unsigned long long droppedBefore = uvo_kolog_dropped();
    std::atomic<int> returned{0};
    std::thread writer([&] {
        for (int i = 0; i < kRecords; ++i) {
            Kolog::Info(kServiceLabel, "record %05d of a queue that fills", i);
            returned.fetch_add(1);
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int returnedWhilePaused = returned.load();
    Collector collector(daemon);
    writer.join();
    ASSERT_EQ(uvo_kolog_flush(), 0);
    std::vector<ReceivedRecord> records = collector.Finish();
    EXPECT_LT(returnedWhilePaused, kRecords) << "the writer was not held back";
    EXPECT_EQ(records.size(), static_cast<size_t>(kRecords));
    EXPECT_EQ(uvo_kolog_dropped(), droppedBefore);
}

TEST(ServiceDelivery, AFlushMakesTheRecordReadableAtOnce)
{
    DaemonSocket daemon;
    for (int i = 0; i < 3; ++i) {
        ASSERT_GT(Kolog::Error(kServiceLabel, "flushed %d", i), 0);
        ASSERT_EQ(uvo_kolog_flush(), 0);
        EXPECT_EQ(DecodeReceived(daemon.Take()).message, "flushed " + std::to_string(i));
    }
    EXPECT_TRUE(daemon.Take().empty());
}

TEST(ServiceDelivery, AFlushReportsRecordsDroppedForWantOfAReader)
{
    DaemonSocket daemon;
    daemon.Shut(false);
    const unsigned long long droppedBefore = uvo_kolog_dropped();
    ASSERT_EQ(uvo_kolog_flush(), 0);
    EXPECT_GT(Kolog::Info(kServiceLabel, "to nobody"), 0) << "queued";
    EXPECT_EQ(uvo_kolog_flush(), -1);
    EXPECT_EQ(uvo_kolog_dropped(), droppedBefore + 1);
    EXPECT_EQ(uvo_kolog_flush(), 0) << "nothing dropped since the last flush";
}

// A reader that never reads: the records that do not fit its queue are given
// up after the stall bound, so that no caller (and no flush) waits for ever,
// and the loss is named on stderr.
TEST(ServiceDelivery, AStalledReaderIsGivenUp)
{
    const int kernelQueue = KernelQueueLength();
    DaemonSocket daemon;
    const unsigned long long droppedBefore = uvo_kolog_dropped();
    const int records = kernelQueue + 20;
    const std::string notice = CaptureStderr([&] {
        for (int i = 0; i < records; ++i)
            Kolog::Info(kServiceLabel, "stalled %d", i);
        EXPECT_EQ(uvo_kolog_flush(), -1);
    });
    const unsigned long long dropped = uvo_kolog_dropped() - droppedBefore;
    EXPECT_EQ(notice, "uvo host log service: the log reader took nothing for 2 s: " +
                          std::to_string(dropped) + " records dropped\n");
    const std::vector<ReceivedRecord> queued = TakeQueued(daemon);
    // The kernel takes one datagram beyond its queue length.
    EXPECT_GE(uvo_kolog_dropped() - droppedBefore,
              static_cast<unsigned long long>(records - kernelQueue - 1));
    EXPECT_EQ(queued.size() + (uvo_kolog_dropped() - droppedBefore), static_cast<size_t>(records));
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued.front().message, "stalled 0");
    // The reader goes on: the next record reaches it.
    Kolog::Info(kServiceLabel, "after the stall");
    EXPECT_EQ(uvo_kolog_flush(), 0);
    EXPECT_EQ(DecodeReceived(daemon.Take()).message, "after the stall");
}

// Seeded random sequences of the service's operations (records of every
// level and of many sizes, level changes, flushes) against a model: after
// each flush the reader has exactly the records the model let through, in
// order.
TEST(ServiceDelivery, RandomOperationsMatchAModel)
{
    ScopedLogLevel restore(uvo_kolog_level());
    DaemonSocket daemon;
    Collector collector(daemon);
    std::mt19937 random(2025);
    const int levels[] = {UVO_KOLOG_LEVEL_DEBUG, UVO_KOLOG_LEVEL_INFO, UVO_KOLOG_LEVEL_ERROR};
    int threshold = uvo_kolog_level();
    std::vector<std::string> expected;
    for (int step = 0; step < 3000; ++step) {
        const unsigned op = random() % 100;
        if (op < 85) {
            const int level = levels[random() % 3];
            // Mostly short messages, sometimes one longer than a message may be.
            const size_t length = random() % 50 == 0 ? 5000 : random() % 300;
            const std::string text = std::to_string(step) + ":" + std::string(length, 'x');
            const int result =
                level == UVO_KOLOG_LEVEL_DEBUG  ? Kolog::Debug(kServiceLabel, "%s", text.c_str())
                : level == UVO_KOLOG_LEVEL_INFO ? Kolog::Info(kServiceLabel, "%s", text.c_str())
                                                : Kolog::Error(kServiceLabel, "%s", text.c_str());
            if (level >= threshold) {
                ASSERT_GT(result, 0) << "step " << step;
                expected.push_back(text.substr(0, 4095));
            } else {
                ASSERT_EQ(result, 0) << "step " << step;
            }
        } else if (op < 95) {
            threshold = UVO_KOLOG_LEVEL_DEBUG + static_cast<int>(random() % 4);
            uvo_kolog_set_level(threshold);
        } else {
            ASSERT_EQ(uvo_kolog_flush(), 0) << "step " << step;
            ASSERT_TRUE(Eventually([&] { return collector.Snapshot().size() >= expected.size(); }))
                << "step " << step;
            ASSERT_EQ(MessagesOf(collector.Snapshot()), expected) << "step " << step;
        }
    }
    ASSERT_EQ(uvo_kolog_flush(), 0);
    EXPECT_EQ(MessagesOf(collector.Finish()), expected);
}

} // namespace
