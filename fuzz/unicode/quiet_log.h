// Gives the library's log client a socket that takes every record and drops
// it, so that refused inputs do not fill the fuzzer's output with connection
// failures.
#ifndef UVO_FUZZ_UNICODE_QUIET_LOG_H
#define UVO_FUZZ_UNICODE_QUIET_LOG_H

namespace unicode_fuzz {

void QuietLog();

} // namespace unicode_fuzz

#endif
