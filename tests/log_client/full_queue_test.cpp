// A reader whose queue is full: the library's client drops the record at once
// (it never blocks its caller), the host's platform log service waits for
// room so that a burst reaches a slow reader whole.
#include "daemon_socket.h"

#include <uvo_contracts/kolog.h>

#include <uvofyrofw/kolog_base.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// More records than the kernel queues for one datagram socket here
// (net.unix.max_dgram_qlen, 10 by default).
constexpr int kBurst = 64;

TEST(FullQueue, TheLibraryClientDropsWhatDoesNotFit)
{
    DaemonSocket daemon;
    int sent = 0;
    for (int i = 0; i < kBurst; ++i) {
        if (KologBasePrint(KOLOG_TYPE_CORE, KOLOG_LEVEL_INFO, 0xD003D00, "utils_base", "%{public}d", i) > 0)
            ++sent;
    }
    int received = 0;
    while (!daemon.Take().empty())
        ++received;
    EXPECT_LT(sent, kBurst);
    EXPECT_EQ(received, sent);
}

TEST(FullQueue, ThePlatformLogServiceWaitsForASlowReader)
{
    const ZETO::Kodiag::KologLabel label = {3, 0xD002BA1, "UVO_FYRO"};
    DaemonSocket daemon;
    int accepted = 0;
    std::thread writer([&] {
        for (int i = 0; i < kBurst; ++i) {
            if (ZETO::Kodiag::Kolog::Info(label, "record %d", i) > 0)
                ++accepted;
        }
    });
    // The reader starts late and takes one record every millisecond.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int received = 0;
    while (received < kBurst && !daemon.Await(1000).empty()) {
        ++received;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    writer.join();
    EXPECT_EQ(accepted, kBurst);
    EXPECT_EQ(received, kBurst);
}

} // namespace
