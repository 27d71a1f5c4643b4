// What this process's own mappings show, for tests that check a region is
// mapped or gone.
#ifndef UVO_TESTS_SUPPORT_SELF_MAPPINGS_H
#define UVO_TESTS_SUPPORT_SELF_MAPPINGS_H

#include <fstream>
#include <string>

// Lines of /proc/self/maps that name text.
inline int MappingsNaming(const std::string &text)
{
    std::ifstream maps("/proc/self/maps");
    int count = 0;
    for (std::string line; std::getline(maps, line);) {
        count += line.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

#endif
