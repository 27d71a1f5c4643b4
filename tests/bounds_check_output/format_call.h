// Calls a bounded printf function on a guarded destination of an exact
// capacity and captures its result and what the destination holds.
#ifndef UVO_TESTS_BOUNDS_CHECK_OUTPUT_FORMAT_CALL_H
#define UVO_TESTS_BOUNDS_CHECK_OUTPUT_FORMAT_CALL_H

#include <cstdarg>
#include <ostream>
#include <string>

#include <uvofyrofw/bounded_format.h>

#include "tests/support/guarded_array.h"

struct FormatResult {
    int result;
    std::string text; // the destination up to its first zero byte
    bool terminated;  // a zero byte lies within the capacity
};

inline bool operator==(const FormatResult &a, const FormatResult &b)
{
    return a.result == b.result && a.text == b.text && a.terminated == b.terminated;
}

inline std::ostream &operator<<(std::ostream &os, const FormatResult &r)
{
    return os << "{" << r.result << ", \"" << r.text << "\"" << (r.terminated ? "" : ", unterminated") << "}";
}

// Runs fn on a guarded destination of capacity bytes.
template <typename Fn> FormatResult FormatInto(size_t capacity, Fn fn)
{
    GuardedArray<char> dest(capacity);
    const int result = fn(dest.data());
    size_t length = 0;
    while (length < capacity && dest.data()[length] != '\0') {
        ++length;
    }
    return {result, std::string(dest.data(), length), length < capacity};
}

// sprintf_s into a destination of the given capacity.
inline FormatResult SprintfInto(size_t capacity, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const FormatResult r =
        FormatInto(capacity, [&](char *d) { return vsprintf_s(d, capacity, format, args); });
    va_end(args);
    return r;
}

// sprintf_s with room to spare: the conversion's text, or "<-1>".
inline std::string Sprintf(const char *format, ...)
{
    constexpr size_t kCapacity = 2048;
    va_list args;
    va_start(args, format);
    const FormatResult r =
        FormatInto(kCapacity, [&](char *d) { return vsprintf_s(d, kCapacity, format, args); });
    va_end(args);
    if (r.result < 0) {
        return r.text.empty() ? "<-1>" : "<-1 with text left>";
    }
    if (static_cast<size_t>(r.result) != r.text.size()) {
        return "<count " + std::to_string(r.result) + " differs from text>";
    }
    return r.text;
}

#endif
