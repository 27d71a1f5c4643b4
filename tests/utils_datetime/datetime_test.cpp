// Wall-clock conversions under fixed time zones, and the monotonic ticks.
#include <uvofyrofw/datetime.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Sets TZ for the life of the object and restores the previous value.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char *zone)
    {
        const char *old = getenv("TZ");
        hadOld_ = old != nullptr;
        if (hadOld_) {
            old_ = old;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (hadOld_) {
            setenv("TZ", old_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

private:
    bool hadOld_ = false;
    std::string old_;
};

struct tm MakeTm(int year, int month, int day, int hour, int minute, int second)
{
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = 0;
    return t;
}

struct TimeZoneCase {
    const char *zone;
    int hours;
    int64_t epochOf2000; // 2000-01-01 00:00:00 local, in seconds since the epoch
};

class LocalTime : public testing::TestWithParam<TimeZoneCase> {};

TEST_P(LocalTime, ZoneOffsetAndPointTimeFollowTheZone)
{
    const TimeZoneCase &c = GetParam();
    ScopedTimeZone zone(c.zone);
    int hours = 99;
    ASSERT_TRUE(ZETO::GetLocalTimeZone(hours));
    EXPECT_EQ(hours, c.hours);
    EXPECT_EQ(ZETO::GetSecondsSince1970ToPointTime(MakeTm(2000, 1, 1, 0, 0, 0)), c.epochOf2000);
}

INSTANTIATE_TEST_SUITE_P(Zones, LocalTime,
                         testing::Values(TimeZoneCase{"UTC0", 0, 946684800},
                                         TimeZoneCase{"<+08>-8", 8, 946684800 - 8 * 3600},
                                         TimeZoneCase{"<+0530>-5:30", 5, 946684800 - 5 * 3600 - 1800},
                                         TimeZoneCase{"<-0330>3:30", -3, 946684800 + 3 * 3600 + 1800}));

TEST(DateTime, SecondsBetweenIsAbsoluteAndSymmetric)
{
    ScopedTimeZone zone("UTC0");
    struct tm a = MakeTm(2024, 2, 28, 23, 0, 0);
    struct tm b = MakeTm(2024, 3, 1, 1, 30, 15);
    EXPECT_EQ(ZETO::GetSecondsBetween(a, a), 0);
    // 2024 is a leap year: one hour of the 28th, all of the 29th, 1:30:15 of March.
    EXPECT_EQ(ZETO::GetSecondsBetween(a, b), 26 * 3600 + 30 * 60 + 15);
    EXPECT_EQ(ZETO::GetSecondsBetween(b, a), ZETO::GetSecondsBetween(a, b));
}

TEST(DateTime, TimesThatMktimeRefusesGiveMinusOne)
{
    ScopedTimeZone zone("UTC0");
    // The months carry the year past what struct tm can hold.
    struct tm bad = MakeTm(2000, 1, 1, 0, 0, 0);
    bad.tm_year = INT_MAX;
    bad.tm_mon = INT_MAX;
    struct tm good = MakeTm(2000, 1, 1, 0, 0, 0);
    EXPECT_EQ(ZETO::GetSecondsSince1970ToPointTime(bad), -1);
    EXPECT_EQ(ZETO::GetSecondsBetween(bad, good), -1);
    EXPECT_EQ(ZETO::GetSecondsBetween(good, bad), -1);
}

TEST(DateTime, CurrentTimeAgreesWithTheEpochSeconds)
{
    ScopedTimeZone zone("UTC0");
    EXPECT_FALSE(ZETO::GetSystemCurrentTime(nullptr));
    int64_t before = ZETO::GetSecondsSince1970ToNow();
    struct tm now = {};
    ASSERT_TRUE(ZETO::GetSystemCurrentTime(&now));
    int64_t after = ZETO::GetSecondsSince1970ToNow();
    int64_t seconds = ZETO::GetSecondsSince1970ToPointTime(now);
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
    int64_t days = ZETO::GetDaysSince1970ToNow();
    EXPECT_GE(days, before / 86400);
    EXPECT_LE(days, ZETO::GetSecondsSince1970ToNow() / 86400);
}

TEST(DateTime, TicksNeverDecreaseAndAgreeWithEachOther)
{
    int64_t lastMilli = ZETO::GetTickCount();
    int64_t lastMicro = ZETO::GetMicroTickCount();
    for (int i = 0; i < 100000; ++i) {
        int64_t microBefore = ZETO::GetMicroTickCount();
        int64_t milli = ZETO::GetTickCount();
        int64_t microAfter = ZETO::GetMicroTickCount();
        ASSERT_GE(milli, lastMilli);
        ASSERT_GE(microBefore, lastMicro);
        // Both ticks read one clock: the millisecond tick lies between the
        // microsecond ticks read around it, however long the thread waited
        // between the reads.
        ASSERT_GE(milli, microBefore / 1000);
        ASSERT_LE(milli, microAfter / 1000);
        lastMilli = milli;
        lastMicro = microAfter;
    }
}

} // namespace
