// One log record laid out as it goes onto the daemon's socket
// (<uvofyrofw/kolog_record.h>), built on the calling thread: its time and
// thread id are the call's, and the format's arguments are read while the
// caller still holds them.
#ifndef UVO_HOST_KOLOG_SERVICE_RECORD_BUILDER_H
#define UVO_HOST_KOLOG_SERVICE_RECORD_BUILDER_H

#include <uvofyrofw/kolog_record.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace uvo_kolog {

// The datagram's bytes; the header's first field is its length.
struct RecordBytes {
    alignas(8) char data[KOLOG_RECORD_MAX];
    size_t size = 0;
};

// Fills *out with a record of the label's type, domain (low 24 bits) and tag
// (cut to 31 characters), the level, and fmt formatted with the C library's
// vsnprintf (cut to 4095 characters; a null fmt gives an empty message).
void BuildRecord(uint32_t type, uint32_t level, uint32_t domain, const char *tag, const char *fmt, va_list ap,
                 RecordBytes *out);

// The size of the record starting at data, read from its header.
inline size_t RecordSize(const char *data)
{
    uint16_t length;
    __builtin_memcpy(&length, data, sizeof length);
    return length;
}

// Forgets the calling thread's cached id: the thread of a forked child has
// an id of its own.
void ForgetThreadId();

} // namespace uvo_kolog

#endif
