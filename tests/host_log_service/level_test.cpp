// The service's level threshold: a record below it is neither formatted nor
// sent, whichever level is set; the threshold refuses levels it has not.
#include "service_records.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

namespace {

using ZETO::Kodiag::Kolog;

TEST(ServiceLevel, PassesTheLevelsAtOrAboveTheThreshold)
{
    struct Case {
        int threshold;
        bool debug, info, error;
    };
    const Case cases[] = {
        {UVO_KOLOG_LEVEL_DEBUG, true, true, true},
        {UVO_KOLOG_LEVEL_INFO, false, true, true},
        {UVO_KOLOG_LEVEL_WARN, false, false, true},
        {UVO_KOLOG_LEVEL_ERROR, false, false, true},
    };
    DaemonSocket daemon;
    for (const Case &c : cases) {
        ScopedLogLevel level(c.threshold);
        EXPECT_EQ(Kolog::Debug(kServiceLabel, "debug") > 0, c.debug) << c.threshold;
        EXPECT_EQ(Kolog::Info(kServiceLabel, "info") > 0, c.info) << c.threshold;
        EXPECT_EQ(Kolog::Error(kServiceLabel, "error") > 0, c.error) << c.threshold;
        ASSERT_EQ(uvo_kolog_flush(), 0);
        std::vector<std::string> expected, received;
        for (auto [passes, text] : {std::pair{c.debug, "debug"}, {c.info, "info"}, {c.error, "error"}}) {
            if (passes)
                expected.push_back(text);
        }
        for (const ReceivedRecord &r : TakeQueued(daemon))
            received.push_back(r.message);
        EXPECT_EQ(received, expected) << "threshold " << c.threshold;
    }
}

// The argument of a record below the threshold is never read: here it
// points into a page that cannot be read, so formatting it would crash.
TEST(ServiceLevel, ARecordBelowTheThresholdIsNotFormatted)
{
    DaemonSocket daemon;
    ScopedLogLevel level(UVO_KOLOG_LEVEL_ERROR);
    const long page = sysconf(_SC_PAGESIZE);
    void *unreadable =
        mmap(nullptr, static_cast<size_t>(page), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(unreadable, MAP_FAILED);
    EXPECT_EQ(Kolog::Debug(kServiceLabel, "%s", static_cast<const char *>(unreadable)), 0);
    EXPECT_EQ(Kolog::Info(kServiceLabel, "%s", static_cast<const char *>(unreadable)), 0);
    munmap(unreadable, static_cast<size_t>(page));
    ASSERT_EQ(uvo_kolog_flush(), 0);
    EXPECT_TRUE(daemon.Take().empty());
}

TEST(ServiceLevel, RefusesLevelsOutsideDebugToError)
{
    ScopedLogLevel level(UVO_KOLOG_LEVEL_WARN);
    for (int bad : {-1, 0, 2, 7, 100}) {
        EXPECT_EQ(uvo_kolog_set_level(bad), -1) << bad;
        EXPECT_EQ(uvo_kolog_level(), UVO_KOLOG_LEVEL_WARN) << bad;
    }
    EXPECT_EQ(uvo_kolog_set_level(UVO_KOLOG_LEVEL_DEBUG), UVO_KOLOG_LEVEL_WARN);
    EXPECT_EQ(uvo_kolog_level(), UVO_KOLOG_LEVEL_DEBUG);
}

} // namespace
