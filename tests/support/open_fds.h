// The descriptors this process has open, for tests that check that an
// operation leaves none behind. The platform log service's socket to the log
// daemon is left out: the service keeps it open for the process's life,
// opening it with its first record and again after the daemon went away.
#ifndef UVO_TESTS_SUPPORT_OPEN_FDS_H
#define UVO_TESTS_SUPPORT_OPEN_FDS_H

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <iterator>
#include <set>
#include <sys/socket.h>
#include <sys/un.h>

// fd is a socket connected to a log daemon's socket ".../dev/unix/socket/kologInput".
inline bool IsLogServiceSocket(int fd)
{
    static const char DAEMON_SUFFIX[] = "/dev/unix/socket/kologInput";
    sockaddr_un peer = {};
    socklen_t length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0 || peer.sun_family != AF_UNIX) {
        return false;
    }
    size_t pathLength = strnlen(peer.sun_path, sizeof peer.sun_path);
    size_t suffixLength = sizeof DAEMON_SUFFIX - 1;
    return pathLength >= suffixLength &&
           memcmp(peer.sun_path + pathLength - suffixLength, DAEMON_SUFFIX, suffixLength) == 0;
}

// The numbers listed in /proc/self/fd, without the listing's own descriptor.
inline std::set<int> EveryOpenFd()
{
    std::set<int> fds;
    DIR *dir = opendir("/proc/self/fd");
    if (dir == nullptr) {
        return fds;
    }
    const int own = dirfd(dir);
    while (dirent *entry = readdir(dir)) {
        const int fd = atoi(entry->d_name);
        if (entry->d_name[0] != '.' && fd != own) {
            fds.insert(fd);
        }
    }
    closedir(dir);
    return fds;
}

// EveryOpenFd without the log service's socket.
inline std::set<int> OpenFds()
{
    std::set<int> fds = EveryOpenFd();
    for (auto it = fds.begin(); it != fds.end();) {
        it = IsLogServiceSocket(*it) ? fds.erase(it) : std::next(it);
    }
    return fds;
}

#endif
