// Host stand-in of the platform log service libkolog.so. A record below the
// level threshold (log_level.h) costs only that check. Any other is
// formatted on the calling thread with the C library's vsnprintf (cut to
// 4095 characters; no privacy masking) into a record of the label's type,
// domain and tag, and handed to the service (log_service.h), which delivers
// it to the log daemon's socket, where kolog shows it beside the library's
// own records. Without a listening daemon records are dropped silently.
//
// Levels of the three entry points: Debug 3, Info 4, Error 6.
#include "service_exports.h"

#include "log_level.h"
#include "log_service.h"
#include "record_builder.h"

#include <cstdarg>

namespace ZETO {
namespace Kodiag {

namespace {

int Log(uint32_t level, const KologLabel &label, const char *fmt, va_list ap)
{
    uvo_kolog::RecordBytes record;
    uvo_kolog::BuildRecord(static_cast<uint32_t>(label.type), level, label.domain,
                           label.tag != nullptr ? label.tag : "", fmt, ap, &record);
    // An error record often comes just before a crash, which would take a
    // queued record with it: it is handed over before the call returns.
    return uvo_kolog::LogService::Get().Submit(record, level >= UVO_KOLOG_LEVEL_ERROR);
}

} // namespace

#define UVO_KOLOG_ENTRY(name, level)                                                                         \
    int Kolog::name(const KologLabel &label, const char *fmt, ...)                                           \
    {                                                                                                        \
        if (!uvo_kolog::Loggable(level))                                                                     \
            return 0;                                                                                        \
        va_list ap;                                                                                          \
        va_start(ap, fmt);                                                                                   \
        int result = Log(level, label, fmt, ap);                                                             \
        va_end(ap);                                                                                          \
        return result;                                                                                       \
    }

UVO_KOLOG_ENTRY(Error, UVO_KOLOG_LEVEL_ERROR)
UVO_KOLOG_ENTRY(Info, UVO_KOLOG_LEVEL_INFO)
UVO_KOLOG_ENTRY(Debug, UVO_KOLOG_LEVEL_DEBUG)

#undef UVO_KOLOG_ENTRY

} // namespace Kodiag
} // namespace ZETO
