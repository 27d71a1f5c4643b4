/* Result codes and size limits shared by every function of the bounded
   runtime. 128 added to a plain code means the destination was reset. */
#ifndef UVOFYROFW_BOUNDED_TYPES_H
#define UVOFYROFW_BOUNDED_TYPES_H

#include <errno.h>
#include <stddef.h>
#include <wchar.h>

#ifndef __STDC_LIB_EXT1__
typedef int errno_t;
#endif

#ifndef ENOERR
#define ENOERR 0
#endif
#define EINVAL_CLEARED (EINVAL | 128)
#define ERANGE_CLEARED (ERANGE | 128)
#define EOVERLAP_CLEARED (54 | 128)

/* Largest destination capacity of the byte functions, in bytes. */
#define BOUNDED_MEM_MAX_LEN 0x7FFFFFFFUL
/* Largest destination capacity of the wide functions, in wide characters. */
#define BOUNDED_WCHAR_MAX_LEN (BOUNDED_MEM_MAX_LEN / sizeof(wchar_t))

#endif
