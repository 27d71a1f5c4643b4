// The check of fuzz targets: a false condition ends the run as a finding,
// naming the condition and where it stands.
#ifndef UVO_FUZZ_SUPPORT_REQUIRE_H
#define UVO_FUZZ_SUPPORT_REQUIRE_H

#include <cstdio>
#include <cstdlib>

#define FUZZ_REQUIRE(condition) fuzz_support::RequireAt((condition), #condition, __FILE__, __LINE__)

namespace fuzz_support {

inline void RequireAt(bool condition, const char *what, const char *file, int line)
{
    if (!condition) {
        std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
        std::abort();
    }
}

} // namespace fuzz_support

#endif
