// A reader whose queue is full: the library's client drops the record at once
// (it never blocks its caller).
#include "daemon_socket.h"

#include <uvofyrofw/kolog_base.h>

#include <gtest/gtest.h>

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

} // namespace
