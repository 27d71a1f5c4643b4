/* Visibility of the library's interfaces: the library is built with hidden
   visibility, and UVO_EXPORT marks each declaration that belongs to its
   exported interface. */
#ifndef UVOFYROFW_EXPORT_H
#define UVOFYROFW_EXPORT_H

/* Marks a declaration of the exported interface (empty for the library's
   users). */
#if defined(UVO_BUILDING_LIBRARY)
#define UVO_EXPORT __attribute__((visibility("default")))
#else
#define UVO_EXPORT
#endif

/* Members of an exported class that are the class's own helpers, kept out of
   the exported interface. */
#define UVO_LOCAL __attribute__((visibility("hidden")))

/* Enclose the C interfaces: C linkage when compiled as C++. */
#ifdef __cplusplus
#define UVO_EXTERN_C_BEGIN extern "C" {
#define UVO_EXTERN_C_END }
#else
#define UVO_EXTERN_C_BEGIN
#define UVO_EXTERN_C_END
#endif

#endif
