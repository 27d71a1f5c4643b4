// Creating a path with its missing folders, and removing files and trees.
#include <uvofyrofw/paths.h>

#include "paths/directory_entries.h"

#include <log_base_internal/utils_log.h>
#include <uvofyrofw/bounded_string.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace ZETO {
namespace {

constexpr mode_t kCreatedFolderMode = 0755;

bool Exists(const std::string &path)
{
    return access(path.c_str(), F_OK) == 0;
}

// A subdirectory met during the removal walk, removed after the walk
// through its parent's descriptor (kept open until then by the parent's
// own record or the root stream).
struct SubdirectoryToRemove {
    DIR *dir;
    int parentFd;
    char name[256];
};

// Removes the non-directory entries of dir and opens its subdirectories,
// appending them to removals and to pending. Stops reading dir at the first
// entry that cannot be removed.
void EmptyDirectory(DIR *dir, int fd, std::vector<SubdirectoryToRemove> &removals,
                    std::vector<DIR *> &pending)
{
    while (const dirent *entry = readdir(dir)) {
        const char *name = entry->d_name;
        if (paths::IsDotOrDotDot(name)) {
            continue;
        }
        if (paths::KindOf(fd, *entry) != paths::EntryKind::Directory) {
            if (faccessat(fd, name, F_OK, AT_SYMLINK_NOFOLLOW) != 0) {
                UTILS_LOGE("Access to file: %{public}s is failed", name);
                return;
            }
            if (unlinkat(fd, name, 0) != 0) {
                // Files of a cgroup folder cannot be unlinked, the folder can.
                if (strcmp(name, "cgroup.procs") != 0) {
                    UTILS_LOGE("Couldn't unlinkat subFile %{public}s: %{public}s", name, strerror(errno));
                }
                return;
            }
            continue;
        }
        int subFd = openat(fd, name, paths::kSubdirectoryFlags);
        if (subFd < 0) {
            UTILS_LOGE("Failed in subFd openat: %{public}s ", name);
            continue;
        }
        DIR *sub = fdopendir(subFd);
        if (sub == nullptr) {
            close(subFd);
            UTILS_LOGE("Failed in fdopendir: %{public}s", strerror(errno));
            continue;
        }
        SubdirectoryToRemove record = {sub, fd, {}};
        errno_t copied = strcpy_s(record.name, sizeof record.name, name);
        if (copied != 0) {
            UTILS_LOGE("Failed to exec strcpy_s, name= %{public}s, strRet= %{public}d", name, copied);
        }
        removals.push_back(record);
        pending.push_back(sub);
    }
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
    DIR *root = opendir(path.c_str());
    if (root == nullptr) {
        UTILS_LOGE("Failed to open root dir: %{public}s: %{public}s ", path.c_str(), strerror(errno));
        return false;
    }
    std::vector<DIR *> pending{root};
    std::vector<SubdirectoryToRemove> removals;
    while (!pending.empty()) {
        DIR *dir = pending.back();
        pending.pop_back();
        int fd = dirfd(dir);
        if (fd < 0) {
            UTILS_LOGE("Failed to get dirfd, fd: %{public}d: %{public}s ", fd, strerror(errno));
            continue;
        }
        EmptyDirectory(dir, fd, removals, pending);
    }
    // A subdirectory's record comes after its parent's: from the end, every
    // folder is removed before its parent, while the parent is still open.
    for (auto record = removals.rbegin(); record != removals.rend(); ++record) {
        closedir(record->dir);
        if (unlinkat(record->parentFd, record->name, AT_REMOVEDIR) != 0) {
            UTILS_LOGE("Couldn't unlinkat subDir %{public}s: %{public}s", record->name, strerror(errno));
        }
    }
    closedir(root);
    if (faccessat(AT_FDCWD, path.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0 && remove(path.c_str()) != 0) {
        UTILS_LOGE("Failed to remove root dir: %{public}s: %{public}s ", path.c_str(), strerror(errno));
        return false;
    }
    return faccessat(AT_FDCWD, path.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) != 0;
}

bool RemoveFile(const std::string &fileName)
{
    return !Exists(fileName) || remove(fileName.c_str()) == 0;
}

} // namespace ZETO
