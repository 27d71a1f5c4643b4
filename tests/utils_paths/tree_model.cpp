/*
 * Reads and deletes trees by moving the process's working folder through them. A single
 * depth-first walk keeps its levels in a vector instead of recursing, reports an entry before
 * descending into it and a folder again once it is back in the parent. ModelOf records what is
 * reported; RemoveTree unlinks files on the way down and removes the emptied folders on the way
 * up.
 */
#include "tree_model.h"

#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

// Reads the whole listing and closes it before the walk descends, so depth costs no descriptors
// and later deletions cannot disturb the reading. A folder that cannot be opened counts as empty.
std::vector<std::string> ListWorkingFolder()
{
    std::vector<std::string> names;
    DIR *dir = opendir(".");
    if (dir == nullptr) {
        return names;
    }
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    closedir(dir);
    return names;
}

// entry(path, name, lstat) for every entry below root, the working folder
// being the entry's folder; a folder for which it returns true is walked
// next. leave(name) after a folder's entries, back in its parent.
void WalkBelow(
    const std::string &root, const std::string &prefix,
    const std::function<bool(const std::string &, const std::string &, const struct stat &)> &entry,
    const std::function<void(const std::string &)> &leave)
{
    const int saved = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (saved < 0 || chdir(root.c_str()) != 0) {
        close(saved);
        return;
    }
    struct Level {
        std::vector<std::string> names;
        size_t next;
        std::string path;
        std::string name;
    };
    std::vector<Level> levels{{ListWorkingFolder(), 0, prefix, ""}};
    while (!levels.empty()) {
        Level &top = levels.back();
        if (top.next == top.names.size()) {
            const std::string name = top.name;
            levels.pop_back();
            // The root's own level leaves the stack empty, so the walk never climbs above root.
            if (!levels.empty() && chdir("..") == 0) {
                leave(name);
            }
            continue;
        }
        // Copied, as push_back below may move the levels; next advances first so the walk resumes
        // after this folder.
        const std::string name = top.names[top.next++];
        const std::string path = top.path + "/" + name;
        struct stat st;
        // The callback runs before chdir, which lets RemoveTree make a folder accessible first.
        if (lstat(name.c_str(), &st) == 0 && entry(path, name, st) && S_ISDIR(st.st_mode) &&
            chdir(name.c_str()) == 0) {
            levels.push_back({ListWorkingFolder(), 0, path, name});
        }
    }
    // Going on in the wrong folder would misdirect every later relative path.
    if (fchdir(saved) != 0) {
        abort();
    }
    close(saved);
}

} // namespace

void PrintTo(const ModelEntry &entry, std::ostream *out)
{
    *out << entry.path << " mode 0" << std::oct << entry.mode << std::dec << " size " << entry.size;
}

TreeModel ModelOf(const std::string &root, const std::string &prefix)
{
    TreeModel model;
    WalkBelow(
        root, prefix,
        [&model](const std::string &path, const std::string &, const struct stat &st) {
            // Folder sizes depend on the file system, so they are recorded as 0.
            model.entries.push_back({path, st.st_mode, S_ISDIR(st.st_mode) ? 0 : st.st_size});
            if (!S_ISDIR(st.st_mode)) {
                model.files.push_back(path);
            }
            return true;
        },
        [](const std::string &) {});
    return model;
}

void RemoveTree(const std::string &root)
{
    chmod(root.c_str(), 0700);
    WalkBelow(
        root, "",
        [](const std::string &, const std::string &name, const struct stat &st) {
            if (S_ISDIR(st.st_mode)) {
                return chmod(name.c_str(), 0700) == 0;
            }
            unlink(name.c_str());
            return false;
        },
        [](const std::string &name) { rmdir(name.c_str()); });
    rmdir(root.c_str());
}
