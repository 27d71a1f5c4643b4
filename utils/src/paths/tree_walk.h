// A depth-first walk of a directory tree that holds a bounded number of
// descriptors and no stack frame per level, whatever the tree's depth or
// width. Each folder is listed whole when it is entered; the walk keeps the
// deepest folders open and closes the others, reopening a folder on the way
// back up through its child's "..", and only when that is still the same
// folder (device and inode). Links are never followed.
#ifndef UVOFYROFW_UTILS_PATHS_TREE_WALK_H
#define UVOFYROFW_UTILS_PATHS_TREE_WALK_H

#include "paths/directory_entries.h"

namespace ZETO {
namespace paths {

// What the walk does after an entry.
enum class Step {
    NEXT,         // the folder's next entry
    DESCEND,      // walk the entry, a directory, first
    LEAVE_FOLDER, // skip the folder's remaining entries
    // The entry needs a free descriptor: visit it again once the walk has
    // closed one of its folders (the walk fails with EMFILE when it cannot).
    NEED_DESCRIPTOR,
};

class TreeVisitor {
public:
    virtual ~TreeVisitor() = default;
    // One entry (never "." or "..") of the folder open at dirFd, in the order
    // of its listing.
    virtual Step OnEntry(int dirFd, const char *name, EntryKind kind) = 0;
    // The subdirectory name is walked next.
    virtual void OnEnter(const char *name) { (void)name; }
    // The subdirectory name of the folder open at parentFd could not be
    // opened or listed (error is errno's value); it is left out.
    virtual void OnRefused(int parentFd, const char *name, int error)
    {
        (void)parentFd;
        (void)name;
        (void)error;
    }
    // The folder open at dirFd is done: name in the folder open at parentFd,
    // or, for the root, an empty name and a parentFd of -1.
    virtual void OnLeave(int dirFd, int parentFd, const char *name)
    {
        (void)dirFd;
        (void)parentFd;
        (void)name;
    }
};

// Walks the tree below the folder open at rootFd, which the walk takes over
// and closes. False, with errno set, when the walk could not complete:
// descriptors or memory ran out (EMFILE, ENFILE, ENOMEM), the root could not
// be listed, or the way back up to a folder was lost because it moved
// meanwhile (ESTALE); errno is 0 after a complete walk. Beyond the root's,
// a walk needs one free descriptor.
bool WalkTree(int rootFd, TreeVisitor &visitor);

// Whether error tells of a lack of descriptors or memory.
bool IsShortage(int error);

} // namespace paths
} // namespace ZETO

#endif
