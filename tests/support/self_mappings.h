// What this process's own mappings show, for tests that check a region is
// mapped or gone.
#ifndef UVO_TESTS_SUPPORT_SELF_MAPPINGS_H
#define UVO_TESTS_SUPPORT_SELF_MAPPINGS_H

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/types.h>
#include <vector>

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

// One line of /proc/self/maps.
struct SelfMapping {
    uintptr_t start = 0;
    uintptr_t end = 0; // one past the last byte
    std::string perms; // "rw-s", "r--p", ...
    off_t offset = 0;  // in the file
    ino_t inode = 0;   // 0 for anonymous memory
    std::string path;  // "" for anonymous memory; deleted files end in " (deleted)"
};

// Every mapping of this process, in address order.
inline std::vector<SelfMapping> SelfMappings()
{
    std::vector<SelfMapping> found;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        SelfMapping m;
        char perms[8] = {};
        unsigned long long offset = 0;
        unsigned long long inode = 0;
        int pathAt = 0;
        if (sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " %7s %llx %*x:%*x %llu %n", &m.start, &m.end,
                   perms, &offset, &inode, &pathAt) < 5) {
            continue;
        }
        m.perms = perms;
        m.offset = static_cast<off_t>(offset);
        m.inode = static_cast<ino_t>(inode);
        m.path = pathAt > 0 ? line.substr(static_cast<size_t>(pathAt)) : "";
        found.push_back(m);
    }
    return found;
}

#endif
