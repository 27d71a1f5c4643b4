// What the tree walks share: telling an entry's kind without following it,
// and opening a subdirectory through its parent's descriptor so that a
// symbolic link put in a subdirectory's place is refused, not followed.
#ifndef UVOFYROFW_UTILS_PATHS_DIRECTORY_ENTRIES_H
#define UVOFYROFW_UTILS_PATHS_DIRECTORY_ENTRIES_H

#include <dirent.h>
#include <fcntl.h>

namespace ZETO {
namespace paths {

// The flags of every subdirectory the walks open.
constexpr int kSubdirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// "." and "..", which the walks skip.
bool IsDotOrDotDot(const char *name);

enum class EntryKind { Directory, SymbolicLink, Other };

// The entry's kind from the directory stream, or, on file systems that do
// not report it there, from fstatat without following a link. An entry that
// vanished counts as Other.
EntryKind KindOf(int dirFd, const dirent &entry);

// The subdirectory name of the directory open at parentFd as a stream of its
// own; null (with errno set) when it cannot be opened or is a symbolic link.
DIR *OpenSubdirectory(int parentFd, const char *name);

} // namespace paths
} // namespace ZETO

#endif
