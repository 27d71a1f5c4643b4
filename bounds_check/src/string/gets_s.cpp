/*
 * Reads one line from standard input into a bounded buffer and drops its line ending.
 */
#include <uvofyrofw/bounded_string.h>

#include "memory/memory_checks.h"

#include <cstdio>
#include <cstring>

extern "C" char *gets_s(char *buffer, size_t destMax)
{
    if (buffer == nullptr || !uvo::bounded::CapacityInRange(destMax)) {
        return nullptr;
    }
    // destMax <= 0x7FFFFFFF, so it fits fgets' int.
    if (std::fgets(buffer, static_cast<int>(destMax), stdin) == nullptr) {
        return nullptr;
    }
    size_t len = std::strlen(buffer);
    // Strips every trailing CR and LF: "abc\r\n" becomes "abc", and a blank line becomes an empty
    // string, not null.
    while (len > 0 && (buffer[len - 1] == '\n' || buffer[len - 1] == '\r')) {
        buffer[--len] = '\0';
    }
    return buffer;
}
