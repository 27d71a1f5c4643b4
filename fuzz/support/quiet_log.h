// Gives the library's log client a socket that takes every record and drops
// it, so that refused inputs do not fill the fuzzer's output with connection
// failures. The target links the host interposer, which maps the client's
// socket path into the host root made here.
#ifndef UVO_FUZZ_SUPPORT_QUIET_LOG_H
#define UVO_FUZZ_SUPPORT_QUIET_LOG_H

namespace fuzz_support {

void QuietLog();

} // namespace fuzz_support

#endif
