// Wall-clock and monotonic time. Wall-clock values come from the system
// clock, ticks from CLOCK_MONOTONIC; integer divisions truncate toward zero.
// No state, no locks, no logging.
#ifndef UVOFYROFW_DATETIME_H
#define UVOFYROFW_DATETIME_H

#include <uvofyrofw/export.h>

#include <cstdint>
#include <ctime>

namespace ZETO {

// Whole seconds and whole days since the epoch, now.
UVO_EXPORT int64_t GetSecondsSince1970ToNow();
UVO_EXPORT int64_t GetDaysSince1970ToNow();

// The instant of inputTm read as local time (mktime of a copy), in seconds
// since the epoch; -1 when mktime fails.
UVO_EXPORT int64_t GetSecondsSince1970ToPointTime(struct tm inputTm);

// |seconds(inputTm1) - seconds(inputTm2)|, both read as local time; -1 when
// either conversion fails.
UVO_EXPORT int64_t GetSecondsBetween(struct tm inputTm1, struct tm inputTm2);

// The local time now, to the second. False for a null curTime or when the
// time cannot be broken down.
UVO_EXPORT bool GetSystemCurrentTime(struct tm *curTime);

// The local zone's offset from UTC in whole hours, truncated toward zero
// (UTC+5:30 gives 5). False when the time cannot be converted.
UVO_EXPORT bool GetLocalTimeZone(int &timezone);

// The monotonic clock in milliseconds and in microseconds.
UVO_EXPORT int64_t GetTickCount();
UVO_EXPORT int64_t GetMicroTickCount();

} // namespace ZETO

#endif
