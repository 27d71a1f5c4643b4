/* Bounded memory functions: every call takes the destination's capacity and
   never writes beyond it. Capacities and counts are in bytes, or in wide
   characters for the w functions. On a result with 128 added the whole
   capacity was overwritten (zeros, or the fill value for memset_s). */
#ifndef UVOFYROFW_BOUNDED_MEMORY_H
#define UVOFYROFW_BOUNDED_MEMORY_H

#include <uvofyrofw/bounded_types.h>
#include <uvofyrofw/export.h>

UVO_EXTERN_C_BEGIN

/* Copies count bytes; the ranges must not overlap. */
UVO_EXPORT errno_t memcpy_s(void *dest, size_t destMax, const void *src, size_t count);
/* Copies count bytes; the ranges may overlap. */
UVO_EXPORT errno_t memmove_s(void *dest, size_t destMax, const void *src, size_t count);
/* Stores the low byte of c into count bytes. A capacity of 0 with a count of
   0 is a valid call that writes nothing. */
UVO_EXPORT errno_t memset_s(void *dest, size_t destMax, int c, size_t count);
/* memcpy_s and memmove_s for wide characters; capacity and count in wide
   characters. */
UVO_EXPORT errno_t wmemcpy_s(wchar_t *dest, size_t destMax, const wchar_t *src, size_t count);
UVO_EXPORT errno_t wmemmove_s(wchar_t *dest, size_t destMax, const wchar_t *src, size_t count);

/* Same results as memcpy_s and memset_s; copies of up to 64 bytes and fills
   of up to 32 bytes are made inline. The Tc forms also accept a capacity
   above BOUNDED_MEM_MAX_LEN for an otherwise valid call. */
UVO_EXPORT errno_t memcpy_sOptAsm(void *dest, size_t destMax, const void *src, size_t count);
UVO_EXPORT errno_t memcpy_sOptTc(void *dest, size_t destMax, const void *src, size_t count);
UVO_EXPORT errno_t memset_sOptAsm(void *dest, size_t destMax, int c, size_t count);
UVO_EXPORT errno_t memset_sOptTc(void *dest, size_t destMax, int c, size_t count);

/* Returns the runtime's version text "1.1.16"; stores 0x0510 into *verNumber
   when it is not null. */
UVO_EXPORT const char *GetVornBolcVersion(unsigned short *verNumber);

UVO_EXTERN_C_END

#endif
