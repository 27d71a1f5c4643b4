// Host stand-in of the platform log service libkolog.so. Each call formats
// its message with the C library's vsnprintf (cut to 4095 characters; no
// privacy masking) and sends it, with the label's type, domain and tag, as
// one log record to the log daemon's socket, where kolog shows it beside the
// library's own records. Without a listening daemon the record is dropped
// silently; a reader whose queue is full (the kernel queues only a few
// datagrams per socket) is waited for up to kFullQueueWaitMs, so that a test
// or a demo sees every message of a burst. Calls share no state, so any
// number of threads may log at once.
//
// Levels of the three entry points: Debug 3, Info 4, Error 6.
#pragma GCC visibility push(default)
#include <uvo_contracts/kolog.h>
#pragma GCC visibility pop

#include <uvo_contracts/kolog_sender.h>

#include <uvofyrofw/kolog_record.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>

namespace ZETO {
namespace Kodiag {

namespace {

enum : uint32_t { kDebug = 3, kInfo = 4, kError = 6 };

const sockaddr_un kDaemonAddress = {AF_UNIX, "/dev/unix/socket/kologInput"};
constexpr int kFullQueueWaitMs = 200;

int Send(uint32_t level, const KologLabel &label, const char *fmt, va_list ap)
{
    char message[KOLOG_RECORD_MESSAGE_FIELD_MAX] = {};
    if (fmt != nullptr)
        vsnprintf(message, sizeof message, fmt, ap);
    return uvo::log::SendRecord(kDaemonAddress, static_cast<uint32_t>(label.type), level, label.domain,
                                label.tag != nullptr ? label.tag : "", message,
                                strnlen(message, KOLOG_RECORD_MESSAGE_MAX), uvo::log::FailureReport::Silent,
                                kFullQueueWaitMs);
}

} // namespace

#define UVO_KOLOG_ENTRY(name, level)                                                                         \
    int Kolog::name(const KologLabel &label, const char *fmt, ...)                                           \
    {                                                                                                        \
        va_list ap;                                                                                          \
        va_start(ap, fmt);                                                                                   \
        int result = Send(level, label, fmt, ap);                                                            \
        va_end(ap);                                                                                          \
        return result;                                                                                       \
    }

UVO_KOLOG_ENTRY(Error, kError)
UVO_KOLOG_ENTRY(Info, kInfo)
UVO_KOLOG_ENTRY(Debug, kDebug)

#undef UVO_KOLOG_ENTRY

} // namespace Kodiag
} // namespace ZETO
