/*
 * Answers wall-clock questions from the system clock and elapsed-time questions from the monotonic
 * clock, which setting the system time does not move. Both are read in microseconds and divided
 * down by the callers. Calendar values pass through mktime and so are taken as local time, with -1
 * marking one that cannot be converted.
 */
#include <uvofyrofw/datetime.h>

#include <chrono>

namespace ZETO {
namespace {

constexpr int64_t kMicrosPerSecond = 1000000;
constexpr int64_t kMicrosPerDay = 86400 * kMicrosPerSecond;
constexpr int kSecondsPerHour = 3600;

int64_t SystemMicrosNow()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t MonotonicMicrosNow()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * kMicrosPerSecond + now.tv_nsec / 1000;
}

} // namespace

int64_t GetSecondsSince1970ToNow()
{
    return SystemMicrosNow() / kMicrosPerSecond;
}

// Counts whole UTC days, not local ones: 172799 seconds after the epoch is still day 1, and 172800
// is day 2.
int64_t GetDaysSince1970ToNow()
{
    return SystemMicrosNow() / kMicrosPerDay;
}

// The tm is a copy, so the normalising that mktime does to its fields never reaches the caller.
int64_t GetSecondsSince1970ToPointTime(struct tm inputTm)
{
    time_t seconds = mktime(&inputTm);
    return seconds == static_cast<time_t>(-1) ? -1 : static_cast<int64_t>(seconds);
}

int64_t GetSecondsBetween(struct tm inputTm1, struct tm inputTm2)
{
    int64_t first = GetSecondsSince1970ToPointTime(inputTm1);
    int64_t second = GetSecondsSince1970ToPointTime(inputTm2);
    if (first == -1 || second == -1) {
        return -1;
    }
    // The order of the arguments does not matter, and a real result is never negative, so -1 stays
    // free for failure.
    return first > second ? first - second : second - first;
}

bool GetSystemCurrentTime(struct tm *curTime)
{
    if (curTime == nullptr) {
        return false;
    }
    time_t now = static_cast<time_t>(GetSecondsSince1970ToNow());
    return localtime_r(&now, curTime) != nullptr;
}

bool GetLocalTimeZone(int &timezone)
{
    time_t now = static_cast<time_t>(GetSecondsSince1970ToNow());
    struct tm local = {};
    struct tm utc = {};
    if (localtime_r(&now, &local) == nullptr || gmtime_r(&now, &utc) == nullptr) {
        return false;
    }
    // Both broken-down values are read back as local time, so their
    // difference is the zone's offset.
    time_t localSeconds = mktime(&local);
    time_t utcSeconds = mktime(&utc);
    if (localSeconds == static_cast<time_t>(-1) || utcSeconds == static_cast<time_t>(-1)) {
        return false;
    }
    // The division drops part hours towards zero: 28800 seconds give 8, 19800 give 5.
    timezone = static_cast<int32_t>(localSeconds - utcSeconds) / kSecondsPerHour;
    return true;
}

int64_t GetTickCount()
{
    return MonotonicMicrosNow() / 1000;
}

int64_t GetMicroTickCount()
{
    return MonotonicMicrosNow();
}

} // namespace ZETO
