/* Wire format of one log record: a datagram sent to the log daemon's input
   socket. It is a 28-byte header, the tag field (the tag's characters and a
   zero byte) and the message field (the message's characters and a zero
   byte), with all integers in the machine's little-endian order. The daemon
   and every reader of the socket decode this layout; it never changes. */
#ifndef UVOFYROFW_KOLOG_RECORD_H
#define UVOFYROFW_KOLOG_RECORD_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "log records are little-endian; this header maps them onto native integers"
#endif

enum {
    KOLOG_RECORD_HEADER_SIZE = 28,
    KOLOG_RECORD_TAG_MAX = 31,       /* characters of a tag */
    KOLOG_RECORD_TAG_FIELD_MAX = 32, /* tag characters + zero byte */
    KOLOG_RECORD_MESSAGE_MAX = 4095, /* characters of a message */
    KOLOG_RECORD_MESSAGE_FIELD_MAX = 4096,
    KOLOG_RECORD_MAX = KOLOG_RECORD_HEADER_SIZE + KOLOG_RECORD_TAG_FIELD_MAX + KOLOG_RECORD_MESSAGE_FIELD_MAX
};

/* The header at the start of every record. */
struct KologRecordHeader {
    uint16_t length;       /* whole record: header + tag field + message field */
    uint16_t bits;         /* version, type, level, tag field length: KologRecordBits */
    uint32_t realtimeSec;  /* CLOCK_REALTIME seconds, low 32 bits */
    uint32_t realtimeNsec; /* CLOCK_REALTIME nanoseconds */
    uint32_t monotonicSec; /* CLOCK_MONOTONIC seconds, low 32 bits */
    uint32_t pid;          /* always 0 */
    uint32_t tid;          /* id of the thread that logged */
    uint32_t domain;       /* low 24 bits of the domain; upper 8 bits zero */
};

/* The layout is checked wherever the header is compiled, C99 included. */
#if defined(__cplusplus)
#define KOLOG_RECORD_ASSERT(cond, name) static_assert(cond, #name)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define KOLOG_RECORD_ASSERT(cond, name) _Static_assert(cond, #name)
#else
#define KOLOG_RECORD_ASSERT(cond, name) typedef char KologRecordCheck_##name[(cond) ? 1 : -1]
#endif
KOLOG_RECORD_ASSERT(sizeof(struct KologRecordHeader) == KOLOG_RECORD_HEADER_SIZE, header_size);
KOLOG_RECORD_ASSERT(offsetof(struct KologRecordHeader, length) == 0, length_offset);
KOLOG_RECORD_ASSERT(offsetof(struct KologRecordHeader, bits) == 2, bits_offset);
KOLOG_RECORD_ASSERT(offsetof(struct KologRecordHeader, realtimeSec) == 4, realtime_sec_offset);
KOLOG_RECORD_ASSERT(offsetof(struct KologRecordHeader, realtimeNsec) == 8, realtime_nsec_offset);
KOLOG_RECORD_ASSERT(offsetof(struct KologRecordHeader, monotonicSec) == 12, monotonic_sec_offset);
KOLOG_RECORD_ASSERT(offsetof(struct KologRecordHeader, pid) == 16, pid_offset);
KOLOG_RECORD_ASSERT(offsetof(struct KologRecordHeader, tid) == 20, tid_offset);
KOLOG_RECORD_ASSERT(offsetof(struct KologRecordHeader, domain) == 24, domain_offset);
#undef KOLOG_RECORD_ASSERT

/* The helpers below compile as C and as C++ under -Wold-style-cast. */
#if defined(__cplusplus)
#define KOLOG_RECORD_CAST(type, value) static_cast<type>(value)
#else
#define KOLOG_RECORD_CAST(type, value) ((type)(value))
#endif

/* Bits 0-2 version (0), 3-6 the type's low 4 bits, 7-9 the level's low 3 bits,
   10-15 the tag field length. */
static inline uint16_t KologRecordBits(uint32_t type, uint32_t level, uint32_t tagFieldLength)
{
    return KOLOG_RECORD_CAST(uint16_t,
                             ((type & 0xFu) << 3) | ((level & 0x7u) << 7) | ((tagFieldLength & 0x3Fu) << 10));
}

/* The version in a header's bits. */
static inline uint32_t KologRecordVersion(uint16_t bits)
{
    return bits & 0x7u;
}

/* The type's low 4 bits in a header's bits. */
static inline uint32_t KologRecordType(uint16_t bits)
{
    return (bits >> 3) & 0xFu;
}

/* The level's low 3 bits in a header's bits. */
static inline uint32_t KologRecordLevel(uint16_t bits)
{
    return (bits >> 7) & 0x7u;
}

/* The tag field's length in a header's bits. */
static inline uint32_t KologRecordTagFieldLength(uint16_t bits)
{
    return KOLOG_RECORD_CAST(uint32_t, bits >> 10);
}

/* The part of a domain that a record carries. */
static inline uint32_t KologRecordDomain(uint32_t domain)
{
    return domain & 0xFFFFFFu;
}

#undef KOLOG_RECORD_CAST

#ifdef __cplusplus
}
#endif

#endif
