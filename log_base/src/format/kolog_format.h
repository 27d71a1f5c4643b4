// The log client's formatter: printf formats with privacy markers.
#ifndef UVOFYROFW_LOG_BASE_FORMAT_KOLOG_FORMAT_H
#define UVOFYROFW_LOG_BASE_FORMAT_KOLOG_FORMAT_H

#include <cstdarg>
#include <cstddef>

// Formats into strDest (destMax bytes) at most count characters; count is at
// most 0x7FFFFFFE or SIZE_MAX. With privacy non-zero, every conversion not
// written "%{public}..." is replaced by "<private>".
// Returns the characters written, or -1. On -1 after output that did not fit,
// the first count characters stay when destMax exceeds count, otherwise the
// destination is emptied; after a format error it is emptied.
int KologBaseFormat(char *strDest, size_t destMax, size_t count, int privacy, const char *format,
                    va_list argList);

#endif
