// Changing permission bits of one file or of a whole tree.
#include <uvofyrofw/paths.h>

#include "paths/directory_entries.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace ZETO {
namespace {

bool IsSymbolicLink(int dirFd, const char *name)
{
    struct stat st;
    return fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// Gives mode to the non-directory entry name, never through a symbolic link:
// a link (also one put in the entry's place since it was read) is skipped,
// and so is an entry that vanished.
bool ChangeEntryMode(int dirFd, const char *name, mode_t mode)
{
    if (fchmodat(dirFd, name, mode, AT_SYMLINK_NOFOLLOW) == 0 || errno == ENOENT) {
        return true;
    }
    return errno == EOPNOTSUPP && IsSymbolicLink(dirFd, name);
}

// Gives mode to everything below the directory dir, then to dir itself, and
// closes it. Subdirectories are opened through their parent's descriptor
// without following links. An entry that fails ends this directory's walk
// (the directory keeps its mode); a subdirectory that fails only makes the
// result false.
bool ChangeTreeMode(DIR *dir, mode_t mode)
{
    int fd = dirfd(dir);
    bool subdirectoriesDone = true;
    while (const dirent *entry = readdir(dir)) {
        const char *name = entry->d_name;
        if (paths::IsDotOrDotDot(name)) {
            continue;
        }
        paths::EntryKind kind = paths::KindOf(fd, *entry);
        if (kind == paths::EntryKind::Directory) {
            DIR *sub = paths::OpenSubdirectory(fd, name);
            if (sub == nullptr || !ChangeTreeMode(sub, mode)) {
                subdirectoriesDone = false;
            }
        } else if (kind != paths::EntryKind::SymbolicLink && !ChangeEntryMode(fd, name, mode)) {
            closedir(dir);
            return false;
        }
    }
    bool changed = fchmod(fd, mode) == 0;
    closedir(dir);
    return changed && subdirectoriesDone;
}

} // namespace

bool ChangeMode(const std::string &fileName, const mode_t &mode)
{
    return chmod(fileName.c_str(), mode) == 0;
}

bool ChangeModeFile(const std::string &fileName, const mode_t &mode)
{
    return access(fileName.c_str(), F_OK) == 0 && chmod(fileName.c_str(), mode) == 0;
}

bool ChangeModeDirectory(const std::string &path, const mode_t &mode)
{
    DIR *root = opendir(path.c_str());
    return root != nullptr && ChangeTreeMode(root, mode);
}

} // namespace ZETO
