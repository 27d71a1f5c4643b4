#include "record_builder.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace uvo_kolog {

namespace {

// gettid is a system call; a thread's id never changes (but in a forked child).
thread_local uint32_t t_threadId = 0;

uint32_t ThreadId()
{
    if (t_threadId == 0)
        t_threadId = static_cast<uint32_t>(gettid());
    return t_threadId;
}

} // namespace

void ForgetThreadId()
{
    t_threadId = 0;
}

void BuildRecord(uint32_t type, uint32_t level, uint32_t domain, const char *tag, const char *fmt, va_list ap,
                 RecordBytes *out)
{
    char *tagField = out->data + KOLOG_RECORD_HEADER_SIZE;
    const size_t tagLength = strnlen(tag, KOLOG_RECORD_TAG_MAX);
    memcpy(tagField, tag, tagLength);
    tagField[tagLength] = '\0';

    char *message = tagField + tagLength + 1;
    // A message ends at its first zero byte (a "%c" of 0 included): the
    // field may hold no other.
    if (fmt == nullptr || vsnprintf(message, KOLOG_RECORD_MESSAGE_FIELD_MAX, fmt, ap) < 0)
        message[0] = '\0';
    const size_t messageLength = strnlen(message, KOLOG_RECORD_MESSAGE_MAX);

    timespec realtime = {};
    timespec monotonic = {};
    clock_gettime(CLOCK_REALTIME, &realtime);
    clock_gettime(CLOCK_MONOTONIC, &monotonic);
    KologRecordHeader header = {};
    out->size = KOLOG_RECORD_HEADER_SIZE + tagLength + 1 + messageLength + 1;
    header.length = static_cast<uint16_t>(out->size);
    header.bits = KologRecordBits(type, level, static_cast<uint32_t>(tagLength + 1));
    header.realtimeSec = static_cast<uint32_t>(realtime.tv_sec);
    header.realtimeNsec = static_cast<uint32_t>(realtime.tv_nsec);
    header.monotonicSec = static_cast<uint32_t>(monotonic.tv_sec);
    header.pid = 0;
    header.tid = ThreadId();
    header.domain = KologRecordDomain(domain);
    memcpy(out->data, &header, sizeof header);
}

} // namespace uvo_kolog
