// Records logged from many threads at once arrive whole and separate.
#include "daemon_socket.h"
#include "record_decoder.h"

#include <uvofyrofw/kolog_base.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

TEST(KologBaseConcurrency, RecordsFromManyThreadsArriveWholeAndSeparate)
{
    constexpr int kThreads = 8;
    constexpr int kRecords = 300;
    DaemonSocket daemon;
    // Starts at the full count, before any writer exists, so the reader cannot see 0 and stop
    // early.
    std::atomic<int> running{kThreads};
    // Each writer touches only its own slot here and in tids, so no lock is needed; the main
    // thread reads them after the joins.
    std::vector<std::set<std::string>> accepted(kThreads); // messages whose send succeeded
    std::vector<uint32_t> tids(kThreads);

    // Only the reader thread touches these three until it is joined.
    std::vector<std::string> received;
    std::map<std::string, uint32_t> tidOf;
    int malformed = 0;
    std::thread reader([&] {
        daemon.DrainWhileWriting(running, [&](const std::vector<uint8_t> &d) {
            kolog::Record r;
            if (kolog::Decode(d.data(), d.size(), &r) != kolog::DecodeError::None) {
                ++malformed;
                return;
            }
            received.emplace_back(r.message);
            tidOf[std::string(r.message)] = r.header.tid;
        });
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            tids[t] = static_cast<uint32_t>(gettid());
            // Long messages, so that interleaved pieces would show.
            const std::string pad(1000 + t * 300, static_cast<char>('a' + t));
            for (int i = 0; i < kRecords; ++i) {
                std::string message = std::to_string(t) + "-" + std::to_string(i) + "-" + pad;
                // A send may fail when the queue is full; such a record is left out of accepted
                // and must not arrive.
                if (KologBasePrint(KOLOG_TYPE_CORE, KOLOG_LEVEL_INFO, 0xD003D00, "utils_base", "%{public}s",
                                   message.c_str()) > 0)
                    accepted[t].insert(message);
            }
            // Comes after the last send, so once the reader sees 0 no further record can be sent.
            --running;
        });
    }
    for (std::thread &w : writers)
        w.join();
    reader.join();

    EXPECT_EQ(malformed, 0);
    size_t acceptedCount = 0;
    for (int t = 0; t < kThreads; ++t) {
        acceptedCount += accepted[t].size();
        for (const std::string &m : accepted[t]) {
            auto at = tidOf.find(m);
            ASSERT_NE(at, tidOf.end()) << "sent but not received: " << m.substr(0, 12);
            EXPECT_EQ(at->second, tids[t]);
        }
    }
    // The thread and index prefix makes messages unique, so the set sizes count sends. A duplicate
    // would collapse in tidOf but lengthen received.
    EXPECT_EQ(received.size(), acceptedCount) << "each accepted record arrives once";
    EXPECT_GT(acceptedCount, 0u);
}

} // namespace
