// The descriptors this process has open, for tests that check that an
// operation leaves none behind.
#ifndef UVO_TESTS_SUPPORT_OPEN_FDS_H
#define UVO_TESTS_SUPPORT_OPEN_FDS_H

#include <cstdlib>
#include <dirent.h>
#include <set>

// The numbers listed in /proc/self/fd, without the listing's own descriptor.
inline std::set<int> OpenFds()
{
    std::set<int> fds;
    DIR *dir = opendir("/proc/self/fd");
    if (dir == nullptr) {
        return fds;
    }
    const int own = dirfd(dir);
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] != '.' && atoi(entry->d_name) != own) {
            fds.insert(atoi(entry->d_name));
        }
    }
    closedir(dir);
    return fds;
}

#endif
