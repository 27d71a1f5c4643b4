#include "host/emulator/proc_scan.h"

#include "host/interposer/device_hooks.h"

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace uvo_host {
namespace {

std::string ReadMaps()
{
    std::string text;
    int fd = uvo_real_open("/proc/self/maps", O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0)
        return text;
    char buf[16384];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        text.append(buf, static_cast<size_t>(n));
    uvo_real_close(fd);
    return text;
}

// Calls f(start address, file) for every file mapping of this process.
template <typename F> void ForEachFileMapping(F f)
{
    const std::string text = ReadMaps();
    const char *p = text.c_str();
    while (*p != '\0') {
        // start-end perms offset major:minor inode [path]
        char *end;
        unsigned long start = strtoul(p, &end, 16);
        const char *q = end;
        for (int field = 0; field < 3 && *q != '\n' && *q != '\0'; ++field) {
            while (*q != ' ' && *q != '\n' && *q != '\0')
                ++q;
            while (*q == ' ')
                ++q;
        }
        unsigned long major_ = strtoul(q, &end, 16);
        unsigned long minor_ = *end == ':' ? strtoul(end + 1, &end, 16) : 0;
        unsigned long inode = strtoul(end, &end, 10);
        if (inode != 0)
            f(reinterpret_cast<const void *>(start), FileId(makedev(major_, minor_), inode));
        const char *nl = end;
        while (*nl != '\n' && *nl != '\0')
            ++nl;
        p = *nl == '\n' ? nl + 1 : nl;
    }
}

} // namespace

unsigned CountMappings(FileId file, const void *skip)
{
    unsigned count = 0;
    ForEachFileMapping([&](const void *start, FileId id) {
        if (id == file && start != skip)
            ++count;
    });
    return count;
}

std::set<FileId> ReferencedFiles(int exceptFd, const std::set<const void *> &skips)
{
    std::set<FileId> files;
    // Read with the real calls only: this runs inside the hooks and under the
    // heap's lock, where an interposed close would come back to it.
    int dir = uvo_real_open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dir >= 0) {
        alignas(8) char buf[8192];
        long n;
        while ((n = syscall(SYS_getdents64, dir, buf, sizeof buf)) > 0) {
            for (long off = 0; off < n;) {
                const auto *entry = reinterpret_cast<const dirent64 *>(buf + off);
                off += entry->d_reclen;
                char *end;
                long fd = strtol(entry->d_name, &end, 10);
                struct stat st;
                if (*end != '\0' || end == entry->d_name || fd == dir || fd == exceptFd)
                    continue;
                // Through the link, not the descriptor: another thread may be
                // closing it, and that is none of the scan's business.
                if (fstatat(dir, entry->d_name, &st, 0) == 0)
                    files.emplace(st.st_dev, st.st_ino);
            }
        }
        uvo_real_close(dir);
    }
    ForEachFileMapping([&](const void *start, FileId id) {
        if (skips.count(start) == 0)
            files.insert(id);
    });
    return files;
}

} // namespace uvo_host
