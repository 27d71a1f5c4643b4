/*
 * Formats a log message into a stack buffer and hands it to SendRecord as one datagram for the
 * daemon. KologBasePrint checks the level and tag, then wraps its variable arguments for
 * KologBasePrintArgs, which does the formatting and sending. No state is shared between calls, and
 * the result of the send is returned to the caller unchanged.
 */
#include <uvofyrofw/kolog_base.h>
#include <uvofyrofw/kolog_record.h>

#include <uvo_contracts/kolog_sender.h>
#include "format/kolog_format.h"

#include <cstring>
#include <sys/socket.h>

static_assert(sizeof(sockaddr_un) == 110, "the daemon's address is 110 bytes");
static_assert((SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC) == 0x80802, "socket type of the platform");

extern "C" {

// The header's extern declarations give these constants external linkage; const alone would keep
// them local to this source file.
const int SOCKET_TYPE = SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC;
const int INVALID_SOCKET = -1;
const sockaddr_un SOCKET_ADDR = {AF_UNIX, "/dev/unix/socket/kologInput"};
}

namespace {

// A daemon that cannot keep up loses records: the client never blocks its
// caller.
constexpr int kDropWhenFull = 0;

bool LevelInRange(int level)
{
    // The record has 3 bits for the level, so without this check a level of 8 would go out as 0.
    return level >= 1 && level <= 7;
}

} // namespace

extern "C" int KologBasePrintArgs(KologBaseType type, KologBaseLevel level, unsigned int domain,
                                  const char *tag, const char *fmt, va_list ap)
{
    if (tag == nullptr)
        return -1;
    char message[KOLOG_RECORD_MESSAGE_FIELD_MAX];
    memset(message, 0, sizeof message);
    // A formatting error leaves the buffer empty; the record is sent anyway.
    (void)KologBaseFormat(message, sizeof message, KOLOG_RECORD_MESSAGE_MAX, 1, fmt, ap);
    return uvo::log::SendRecord(SOCKET_ADDR, static_cast<uint32_t>(type), static_cast<uint32_t>(level),
                                domain, tag, message, strnlen(message, KOLOG_RECORD_MESSAGE_MAX),
                                uvo::log::FailureReport::ToStderr, kDropWhenFull);
}

extern "C" int KologBasePrint(KologBaseType type, KologBaseLevel level, unsigned int domain, const char *tag,
                              const char *fmt, ...)
{
    // Checked before va_start, so this early return owes no va_end.
    if (!LevelInRange(level) || tag == nullptr)
        return -1;
    va_list ap;
    va_start(ap, fmt);
    int result = KologBasePrintArgs(type, level, domain, tag, fmt, ap);
    va_end(ap);
    return result;
}

extern "C" bool KologBaseIsLoggable(unsigned int domain, const char *tag, KologBaseLevel level)
{
    (void)domain;
    return tag != nullptr && LevelInRange(level);
}
