// Listing a tree depth first, and what is computed from the listing.
#include <uvofyrofw/paths.h>

#include "paths/tree_walk.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace ZETO {
namespace {

// The path with exactly one trailing '/': "/" for the root, whose path
// without its '/' is empty.
std::string RootPrefix(const std::string &path)
{
    std::string prefix = ExcludeTrailingPathDelimiter(path);
    return prefix.empty() ? std::string("/") : IncludeTrailingPathDelimiter(prefix);
}

// A subfolder that vanished or became something else since its parent was
// listed is no longer part of the tree; any other refusal leaves files out.
bool LeavesFilesOut(int error)
{
    return error != ENOENT && error != ENOTDIR && error != ELOOP;
}

// Appends the walk's files to a list, each as one allocation.
class FileLister : public paths::TreeVisitor {
public:
    FileLister(std::string prefix, std::vector<std::string> &files)
        : prefix_(std::move(prefix)), files_(files)
    {
    }

    paths::Step OnEntry(int, const char *name, paths::EntryKind kind)
    {
        if (kind == paths::EntryKind::Directory) {
            return paths::Step::DESCEND;
        }
        const size_t nameLength = strlen(name);
        std::string file;
        file.reserve(prefix_.size() + nameLength);
        file.append(prefix_).append(name, nameLength);
        files_.push_back(std::move(file));
        return paths::Step::NEXT;
    }
    void OnEnter(const char *name)
    {
        lengths_.push_back(prefix_.size());
        prefix_.append(name).push_back('/');
    }
    void OnRefused(int, const char *, int error)
    {
        if (LeavesFilesOut(error)) {
            leftOut_ = error;
        }
    }
    void OnLeave(int, int, const char *)
    {
        if (!lengths_.empty()) {
            prefix_.resize(lengths_.back());
            lengths_.pop_back();
        }
    }

    // The error of the last subfolder whose files are left out, or 0.
    int LeftOut() const { return leftOut_; }

private:
    std::string prefix_;
    std::vector<size_t> lengths_;
    std::vector<std::string> &files_;
    int leftOut_ = 0;
};

} // namespace

void GetDirFiles(const std::string &path, std::vector<std::string> &files)
{
    // A walk that cannot complete takes back what it appended.
    const size_t listed = files.size();
    try {
        FileLister lister(RootPrefix(path), files);
        const int root = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (root >= 0 && paths::WalkTree(root, lister)) {
            errno = lister.LeftOut();
            return;
        }
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
    }
    const int error = errno;
    files.resize(listed);
    errno = error;
}

bool IsEmptyFolder(const std::string &path)
{
    std::vector<std::string> files;
    GetDirFiles(path, files);
    // Nothing listed: empty when every folder was read, or when path is no
    // folder at all (missing, a file, a looping link).
    const int error = errno;
    return files.empty() && (error == 0 || error == ENOENT || error == ENOTDIR || error == ELOOP);
}

uint64_t GetFolderSize(const std::string &path)
{
    std::vector<std::string> files;
    GetDirFiles(path, files);
    const int error = errno;
    uint64_t total = 0;
    for (const std::string &file : files) {
        struct stat st;
        if (stat(file.c_str(), &st) == 0) {
            total += static_cast<uint64_t>(st.st_size);
        }
    }
    errno = error;
    return total;
}

} // namespace ZETO
