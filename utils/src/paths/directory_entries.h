// What the tree walks share: telling an entry's kind without following it,
// and opening a subdirectory through its parent's descriptor so that a
// symbolic link put in a subdirectory's place is refused, not followed.
#ifndef UVOFYROFW_UTILS_PATHS_DIRECTORY_ENTRIES_H
#define UVOFYROFW_UTILS_PATHS_DIRECTORY_ENTRIES_H

#include <fcntl.h>

namespace ZETO {
namespace paths {

// The flags of every subdirectory the walks open.
constexpr int kSubdirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// "." and "..", which the walks skip.
bool IsDotOrDotDot(const char *name);

enum class EntryKind { Directory, SymbolicLink, Other };

// The kind of the entry name of the folder open at dirFd, from the type its
// listing gave (a DT_* value) or, on file systems that do not report it
// there, from fstatat without following a link. An entry that vanished
// counts as Other.
EntryKind KindOf(int dirFd, const char *name, unsigned char type);

// The subdirectory name of the folder open at parentFd: its descriptor, or
// -1 (with errno set) when it cannot be opened or is a symbolic link.
int OpenSubdirectory(int parentFd, const char *name);

} // namespace paths
} // namespace ZETO

#endif
