// Changing permission bits of one file or of a whole tree.
#include <uvofyrofw/paths.h>

#include "paths/tree_walk.h"

#include <cerrno>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ZETO {
namespace {

bool IsSymbolicLink(int dirFd, const char *name)
{
    struct stat st;
    return fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// Gives mode to the non-directory entry name, never through a symbolic link:
// a link (also one put in the entry's place since it was read) is skipped,
// and so is an entry that vanished. The C library may need a descriptor for
// this (EMFILE when none is free).
bool ChangeEntryMode(int dirFd, const char *name, mode_t mode)
{
    if (fchmodat(dirFd, name, mode, AT_SYMLINK_NOFOLLOW) == 0 || errno == ENOENT) {
        return true;
    }
    return errno == EOPNOTSUPP && IsSymbolicLink(dirFd, name);
}

// Gives mode to everything below a folder, then to the folder itself. An
// entry that fails ends its folder's walk (the folder keeps its mode); a
// subfolder that fails only makes the result false.
class ModeChanger : public paths::TreeVisitor {
public:
    explicit ModeChanger(mode_t mode) : mode_(mode), abandoned_{false} {}

    paths::Step OnEntry(int dirFd, const char *name, paths::EntryKind kind)
    {
        if (kind == paths::EntryKind::Directory) {
            return paths::Step::DESCEND;
        }
        if (kind != paths::EntryKind::SymbolicLink && !ChangeEntryMode(dirFd, name, mode_)) {
            if (errno == EMFILE || errno == ENFILE) {
                return paths::Step::NEED_DESCRIPTOR;
            }
            failed_ = true;
            abandoned_.back() = true;
            return paths::Step::LEAVE_FOLDER;
        }
        return paths::Step::NEXT;
    }
    void OnEnter(const char *) { abandoned_.push_back(false); }
    void OnRefused(int, const char *, int) { failed_ = true; }
    void OnLeave(int dirFd, int, const char *)
    {
        if (!abandoned_.back() && fchmod(dirFd, mode_) != 0) {
            failed_ = true;
        }
        abandoned_.pop_back();
    }

    bool Failed() const { return failed_; }

private:
    mode_t mode_;
    bool failed_ = false;
    // Per folder being walked, the root first: whether an entry failed.
    std::vector<bool> abandoned_;
};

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
    try {
        ModeChanger changer(mode);
        const int root = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return root >= 0 && paths::WalkTree(root, changer) && !changer.Failed();
    } catch (const std::bad_alloc &) {
        // Before the walk began; the walk itself reports running out.
        errno = ENOMEM;
        return false;
    }
}

} // namespace ZETO
