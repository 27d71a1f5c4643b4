// Command line of the kolog reader.
#ifndef UVO_TOOLS_KOLOG_OPTIONS_H
#define UVO_TOOLS_KOLOG_OPTIONS_H

#include "record_filter.h"

#include <cstdint>
#include <string>

namespace kolog {

struct Options {
    std::string socketPath = "/dev/unix/socket/kologInput";
    RecordFilter filter;
    bool json = false;
    uint64_t count = 0;    // stop after this many shown records; 0: never
    double timeout = 0;    // stop after this many seconds without a record; 0: never
    std::string file;      // empty: standard output
    uint64_t maxSize = 0;  // rotate the file before it grows past this; 0: never
    unsigned maxFiles = 4; // files kept with rotation, the current one included
};

// Parses argv. Returns 0 on success, 1 after printing help (exit 0), or 2
// after printing a usage error to stderr.
int ParseOptions(int argc, char **argv, Options *options);

} // namespace kolog

#endif
