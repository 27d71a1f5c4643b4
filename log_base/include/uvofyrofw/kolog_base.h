/* Log client: each call formats one message, with the values of conversions
   not marked "%{public}" replaced by "<private>", and sends it as one record
   (see kolog_record.h) to the log daemon's input socket on a socket of its
   own. Nothing is buffered, retried (beyond EINTR) or kept between calls, so
   any number of threads may log at once. */
#ifndef UVOFYROFW_KOLOG_BASE_H
#define UVOFYROFW_KOLOG_BASE_H

#include <uvofyrofw/export.h>

#include <stdarg.h>
#include <stdbool.h>
#include <sys/un.h>

UVO_EXTERN_C_BEGIN

/* Both enumerations are 32-bit (int in C++ too, so that any value may be
   passed): the record keeps the low 4 bits of a type and the low 3 bits of a
   level. */
#ifdef __cplusplus
#define UVO_KOLOG_ENUM_BASE : int
#else
#define UVO_KOLOG_ENUM_BASE
#endif

/* The log type of a record. */
typedef enum KologBaseType UVO_KOLOG_ENUM_BASE {
    KOLOG_TYPE_CORE = 3, /* platform components */
} KologBaseType;

/* The level of a record; the daemon's readers show D, I, W, E and F. */
typedef enum KologBaseLevel UVO_KOLOG_ENUM_BASE {
    KOLOG_LEVEL_DEBUG = 3,
    KOLOG_LEVEL_INFO = 4,
    KOLOG_LEVEL_WARN = 5,
    KOLOG_LEVEL_ERROR = 6,
    KOLOG_LEVEL_FATAL = 7,
} KologBaseLevel;

#undef UVO_KOLOG_ENUM_BASE

/* Socket type of every record's socket: SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC. */
UVO_EXPORT extern const int SOCKET_TYPE;
/* A descriptor that is not open. */
UVO_EXPORT extern const int INVALID_SOCKET;
/* The daemon's input socket, "/dev/unix/socket/kologInput" (110 bytes). */
UVO_EXPORT extern const struct sockaddr_un SOCKET_ADDR;

/* Sends one record. Returns the record's length, or -1 when the level is
   outside 1 to 7, the tag is null, or the record could not be sent. Tags are
   cut to 31 characters, messages to 4095; only the domain's low 24 bits are
   sent. */
UVO_EXPORT int KologBasePrint(KologBaseType type, KologBaseLevel level, unsigned int domain, const char *tag,
                              const char *fmt, ...);

/* KologBasePrint with the format's values in a va_list; the level is not
   checked (its low 3 bits are sent). A null tag sends nothing and returns -1. */
UVO_EXPORT int KologBasePrintArgs(KologBaseType type, KologBaseLevel level, unsigned int domain,
                                  const char *tag, const char *fmt, va_list ap);

/* True exactly when tag is non-null and level lies in 1 to 7; there are no
   per-domain or per-tag settings. */
UVO_EXPORT bool KologBaseIsLoggable(unsigned int domain, const char *tag, KologBaseLevel level);

UVO_EXTERN_C_END

#endif
