#include "paths/directory_entries.h"

#include <dirent.h>
#include <sys/stat.h>

namespace ZETO {
namespace paths {

bool IsDotOrDotDot(const char *name)
{
    // Each character is tested only after the one before it matched, so short names are not read
    // past their terminator; ".git" and "..a" are not matches.
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

EntryKind KindOf(int dirFd, const char *name, unsigned char type)
{
    if (type == DT_UNKNOWN) {
        struct stat st;
        if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            return EntryKind::Other;
        }
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
    }
    return type == DT_DIR   ? EntryKind::Directory
           : type == DT_LNK ? EntryKind::SymbolicLink
                            : EntryKind::Other;
}

int OpenSubdirectory(int parentFd, const char *name)
{
    return openat(parentFd, name, kSubdirectoryFlags);
}

} // namespace paths
} // namespace ZETO
