// The two scanning engines behind the exported scanf functions.
#ifndef UVOFYROFW_BOUNDS_CHECK_INPUT_SEC_INPUT_H
#define UVOFYROFW_BOUNDS_CHECK_INPUT_SEC_INPUT_H

#include <cstdarg>
#include <cwchar>

#include "input/input_stream.h"

// Scans the stream by the format and stores into the destinations of
// argList. Returns the number of fields assigned, -1 when input ended before
// anything was converted, -2 for a failed conversion.
int SecInputS(SecFileStream *stream, const char *cformat, va_list argList);
int SecInputSW(SecFileStream *stream, const wchar_t *cformat, va_list argList);

#endif
