/*
 * Classifies directory entries and opens subdirectories relative to the parent's open descriptor,
 * so a walk does not resolve the full path again at each level.
 */
#include "paths/directory_entries.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace ZETO {
namespace paths {

bool IsDotOrDotDot(const char *name)
{
    // Each character is tested only after the one before it matched, so short names are not read
    // past their terminator; ".git" and "..a" are not matches.
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

EntryKind KindOf(int dirFd, const dirent &entry)
{
    unsigned char type = entry.d_type;
    if (type == DT_UNKNOWN) {
        struct stat st;
        if (fstatat(dirFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            return EntryKind::Other;
        }
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
    }
    return type == DT_DIR   ? EntryKind::Directory
           : type == DT_LNK ? EntryKind::SymbolicLink
                            : EntryKind::Other;
}

DIR *OpenSubdirectory(int parentFd, const char *name)
{
    int fd = openat(parentFd, name, kSubdirectoryFlags);
    if (fd < 0) {
        return nullptr;
    }
    DIR *dir = fdopendir(fd);
    if (dir == nullptr) {
        // close may overwrite errno, and callers need the reason fdopendir failed.
        int error = errno;
        close(fd);
        errno = error;
    }
    return dir;
}

} // namespace paths
} // namespace ZETO
