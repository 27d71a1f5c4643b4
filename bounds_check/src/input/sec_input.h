// The two scanning engines behind the exported scanf functions.
#ifndef UVOFYROFW_BOUNDS_CHECK_INPUT_SEC_INPUT_H
#define UVOFYROFW_BOUNDS_CHECK_INPUT_SEC_INPUT_H

#include <cstdarg>
#include <cwchar>

#include "input/input_stream.h"

namespace uvo::scan {

// How a scan ended.
enum class ScanEnd {
    Done,          // the format was worked through, or a field did not match
    NothingBefore, // input ended before anything was converted
    Failed,        // invalid directive, null destination or mismatched literal conversion
};

struct ScanOutcome {
    ScanEnd end = ScanEnd::Done;
    int assigned = 0; // fields assigned
};

// Scans the stream by the format and stores into the destinations of args.
ScanOutcome Scan(InputStream &stream, const char *format, va_list args);
ScanOutcome Scan(InputStream &stream, const wchar_t *format, va_list args);

// What the exported functions return: the fields assigned, or -1.
inline int CallerResult(const ScanOutcome &outcome)
{
    return outcome.end == ScanEnd::Done ? outcome.assigned : -1;
}

} // namespace uvo::scan

// The engines' own result: the fields assigned, -1 when input ended before
// anything was converted, -2 for a failed conversion.
int SecInputS(uvo::scan::InputStream *stream, const char *cformat, va_list argList);
int SecInputSW(uvo::scan::InputStream *stream, const wchar_t *cformat, va_list argList);

#endif
