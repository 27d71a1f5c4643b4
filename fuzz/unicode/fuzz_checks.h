// What both conversion fuzzers share: a copy of the input in a heap block of
// exactly its size (so that any read past it is caught), and a check that
// stops the run with its line.
#ifndef UVO_FUZZ_UNICODE_FUZZ_CHECKS_H
#define UVO_FUZZ_UNICODE_FUZZ_CHECKS_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#define Require(condition) unicode_fuzz::RequireAt((condition), __LINE__)

namespace unicode_fuzz {

inline void RequireAt(bool condition, int line)
{
    if (!condition) {
        std::fprintf(stderr, "check failed at line %d\n", line);
        std::abort();
    }
}

// count elements, uninitialised beyond what the caller writes; a vector's
// block is exactly count elements, which the sanitizer guards.
template <typename T> std::vector<T> ExactCopy(const void *data, size_t count)
{
    std::vector<T> copy(count);
    if (count != 0) {
        memcpy(copy.data(), data, count * sizeof(T));
    }
    return copy;
}

} // namespace unicode_fuzz

#endif
