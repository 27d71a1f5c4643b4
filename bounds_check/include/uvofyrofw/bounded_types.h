/* Result codes and size limits shared by every function of the bounded
   runtime. 128 added to a plain code means the destination was reset. */
#ifndef UVOFYROFW_BOUNDED_TYPES_H
#define UVOFYROFW_BOUNDED_TYPES_H

#include <errno.h>
#include <stddef.h>
#include <wchar.h>

/* The result of the memory and string functions: one of the codes below. */
#ifndef __STDC_LIB_EXT1__
typedef int errno_t;
#endif

/* Success. */
#ifndef ENOERR
#define ENOERR 0
#endif

/* EINVAL (a null source), ERANGE (data that does not fit) and overlapping
   ranges (54), each with 128 added: refused, and the destination reset. */
#define EINVAL_CLEARED (EINVAL | 128)
#define ERANGE_CLEARED (ERANGE | 128)
#define EOVERLAP_CLEARED (54 | 128)

/* Largest destination capacity of the byte functions, in bytes. */
#define BOUNDED_MEM_MAX_LEN 0x7FFFFFFFUL
/* Largest destination capacity of the wide functions, in wide characters. */
#define BOUNDED_WCHAR_MAX_LEN (BOUNDED_MEM_MAX_LEN / sizeof(wchar_t))

#endif
