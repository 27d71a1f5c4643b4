// Listing a tree depth first over an explicit stack of directory streams,
// and what is computed from the listing.
#include <uvofyrofw/paths.h>

#include "paths/directory_entries.h"

#include <cstring>
#include <sys/stat.h>

namespace ZETO {
namespace {

// A directory being read, and the length of its prefix (its path with a
// trailing '/') in the walk's prefix buffer.
struct OpenLevel {
    DIR *dir;
    size_t prefixLength;
};

// The path with exactly one trailing '/': "/" for the root, whose path
// without its '/' is empty.
std::string RootPrefix(const std::string &path)
{
    std::string prefix = ExcludeTrailingPathDelimiter(path);
    return prefix.empty() ? std::string("/") : IncludeTrailingPathDelimiter(prefix);
}

} // namespace

void GetDirFiles(const std::string &path, std::vector<std::string> &files)
{
    DIR *root = opendir(path.c_str());
    if (root == nullptr) {
        return;
    }
    std::string prefix = RootPrefix(path);
    std::vector<OpenLevel> stack{{root, prefix.size()}};
    while (!stack.empty()) {
        const OpenLevel &top = stack.back();
        const dirent *entry = readdir(top.dir);
        if (entry == nullptr) {
            closedir(top.dir);
            stack.pop_back();
            if (!stack.empty()) {
                prefix.resize(stack.back().prefixLength);
            }
            continue;
        }
        if (paths::IsDotOrDotDot(entry->d_name)) {
            continue;
        }
        size_t nameLength = strlen(entry->d_name);
        if (paths::KindOf(dirfd(top.dir), *entry) != paths::EntryKind::Directory) {
            std::string file;
            file.reserve(prefix.size() + nameLength);
            file.append(prefix).append(entry->d_name, nameLength);
            files.push_back(std::move(file));
            continue;
        }
        DIR *sub = paths::OpenSubdirectory(dirfd(top.dir), entry->d_name);
        if (sub != nullptr) {
            prefix.append(entry->d_name, nameLength).push_back('/');
            stack.push_back({sub, prefix.size()});
        }
    }
}

bool IsEmptyFolder(const std::string &path)
{
    std::vector<std::string> files;
    GetDirFiles(path, files);
    return files.empty();
}

uint64_t GetFolderSize(const std::string &path)
{
    std::vector<std::string> files;
    GetDirFiles(path, files);
    uint64_t total = 0;
    for (const std::string &file : files) {
        struct stat st;
        if (stat(file.c_str(), &st) == 0) {
            total += static_cast<uint64_t>(st.st_size);
        }
    }
    return total;
}

} // namespace ZETO
