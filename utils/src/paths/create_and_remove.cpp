// Creating a path with its missing folders, and removing files and trees.
#include <uvofyrofw/paths.h>

#include "paths/tree_walk.h"

#include <log_base_internal/utils_log.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace ZETO {
namespace {

constexpr mode_t kCreatedFolderMode = 0755;

bool Exists(const std::string &path)
{
    return access(path.c_str(), F_OK) == 0;
}

bool ExistsItself(const std::string &path)
{
    return faccessat(AT_FDCWD, path.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0;
}

// Removes every entry below a folder, each subfolder after its contents
// (through its parent's descriptor). A file that cannot be removed stops
// its folder's walk; the folders above it then fail to go too.
class TreeRemover : public paths::TreeVisitor {
public:
    paths::Step OnEntry(int dirFd, const char *name, paths::EntryKind kind)
    {
        if (kind == paths::EntryKind::Directory) {
            return paths::Step::DESCEND;
        }
        if (faccessat(dirFd, name, F_OK, AT_SYMLINK_NOFOLLOW) != 0) {
            UTILS_LOGE("Access to file: %{public}s is failed", name);
            return paths::Step::LEAVE_FOLDER;
        }
        if (unlinkat(dirFd, name, 0) != 0) {
            // Files of a cgroup folder cannot be unlinked, the folder can.
            if (strcmp(name, "cgroup.procs") != 0) {
                UTILS_LOGE("Couldn't unlinkat subFile %{public}s: %{public}s", name, strerror(errno));
            }
            return paths::Step::LEAVE_FOLDER;
        }
        return paths::Step::NEXT;
    }
    void OnRefused(int, const char *name, int) { UTILS_LOGE("Failed in subFd openat: %{public}s ", name); }
    void OnLeave(int, int parentFd, const char *name)
    {
        // The root is removed by its path once the walk is over.
        if (parentFd >= 0 && unlinkat(parentFd, name, AT_REMOVEDIR) != 0) {
            UTILS_LOGE("Couldn't unlinkat subDir %{public}s: %{public}s", name, strerror(errno));
        }
    }
};

// ForceRemoveDirectory, up to running out of memory.
bool RemoveTreeAt(const std::string &path)
{
    // The path's last component itself, not what it may lead to.
    const std::string trimmed = ExcludeTrailingPathDelimiter(path);
    const std::string target = trimmed.empty() ? path : trimmed;
    TreeRemover remover;
    const int root = open(target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (root < 0) {
        const int error = errno;
        struct stat st;
        if ((error == ELOOP || error == ENOTDIR) && lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            // A link to a folder is removed itself, never what it points to.
            if (unlink(target.c_str()) != 0) {
                UTILS_LOGE("Failed to remove root dir: %{public}s: %{public}s ", path.c_str(),
                           strerror(errno));
                return false;
            }
            return !ExistsItself(target);
        }
        UTILS_LOGE("Failed to open root dir: %{public}s: %{public}s ", path.c_str(), strerror(error));
        return false;
    }
    // A walk that cannot complete leaves folders behind, so removing the
    // root fails below.
    paths::WalkTree(root, remover);
    if (ExistsItself(target) && remove(target.c_str()) != 0) {
        UTILS_LOGE("Failed to remove root dir: %{public}s: %{public}s ", path.c_str(), strerror(errno));
        return false;
    }
    return !ExistsItself(target);
}

} // namespace

bool ForceCreateDirectory(const std::string &path)
{
    // Every prefix that ends before a '/' (a leading '/' ends none), then the
    // whole path.
    std::string::size_type end = 0;
    do {
        end = path.find('/', end + 1);
        std::string level = path.substr(0, end);
        if (!Exists(level) && mkdir(level.c_str(), kCreatedFolderMode) != 0 && errno != EEXIST) {
            return false;
        }
    } while (end != std::string::npos);
    return Exists(path);
}

bool ForceRemoveDirectory(const std::string &path)
{
    try {
        return RemoveTreeAt(path);
    } catch (const std::bad_alloc &) {
        // Before the walk began; the walk itself reports running out.
        UTILS_LOGE("Failed to remove root dir: %{public}s: %{public}s ", path.c_str(), strerror(ENOMEM));
        return false;
    }
}

bool RemoveFile(const std::string &fileName)
{
    return !Exists(fileName) || remove(fileName.c_str()) == 0;
}

} // namespace ZETO
