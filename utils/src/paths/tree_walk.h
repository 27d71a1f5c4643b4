// A depth-first walk of a directory tree that holds a bounded number of
// descriptors and no stack frame per level, whatever the tree's depth or
// width. Each folder is listed whole when it is entered; the walk keeps the
// deepest folders open and closes the others, reopening a folder on the way
// back up through its child's "..", and only when that is still the same
// folder (device and inode). Links are never followed.
#ifndef UVOFYROFW_UTILS_PATHS_TREE_WALK_H
#define UVOFYROFW_UTILS_PATHS_TREE_WALK_H

#include "paths/directory_entries.h"

#include <cerrno>
#include <new>
#include <string>
#include <sys/types.h>
#include <vector>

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

// The reactions a visitor need not have. Visitors derive from it and define
// OnEntry, hiding the others they handle; calls are resolved at compile time.
struct TreeVisitor {
    // The subdirectory name is walked next.
    void OnEnter(const char *name) { (void)name; }
    // The subdirectory name of the folder open at parentFd could not be
    // opened or listed (error is errno's value); it is left out.
    void OnRefused(int parentFd, const char *name, int error)
    {
        (void)parentFd;
        (void)name;
        (void)error;
    }
    // The folder open at dirFd is done: name in the folder open at parentFd,
    // or, for the root, an empty name and a parentFd of -1.
    void OnLeave(int dirFd, int parentFd, const char *name)
    {
        (void)dirFd;
        (void)parentFd;
        (void)name;
    }
    // Step OnEntry(int dirFd, const char *name, EntryKind kind): one entry
    // (never "." or "..") of the folder open at dirFd, in listing order.
};

// Whether error tells of a lack of descriptors or memory.
bool IsShortage(int error);

// The folders from the root down to the one being read, each with its
// listing, of which only the deepest few are open.
class FolderStack {
public:
    // Takes rootFd over: it is closed with the stack, or at once when the
    // stack cannot even be made.
    explicit FolderStack(int rootFd);
    ~FolderStack();
    FolderStack(const FolderStack &) = delete;
    FolderStack &operator=(const FolderStack &) = delete;

    // Lists the root; false (errno set) when it cannot be.
    bool Start();
    bool Empty() const { return folders_.empty(); }
    int TopFd() const { return folders_.back().fd; }
    const std::string &TopName() const { return folders_.back().name; }
    // Every entry of the folder being read was visited, or it is left.
    bool TopDone() const;
    // Takes the next entry of the folder being read.
    void NextEntry(std::string &name, EntryKind &kind);
    void LeaveTop() { folders_.back().leaving = true; }
    // Opens and lists the subdirectory name of the folder being read and
    // reads it next; false (errno set) when it cannot.
    bool Push(const std::string &name);
    // The open parent of the folder being read (-1 for the root), reopened
    // if need be; false (errno set) when the way up is lost.
    bool Parent(int &parentFd);
    // Closes the folder being read; its parent is read next.
    void Pop();
    // Closes the shallowest open folder but the one being read; false when
    // there is none.
    bool ShedOne();

private:
    struct ListedEntry {
        std::string name;
        unsigned char type;
    };
    struct Folder {
        std::string name; // in its parent; empty for the root
        std::vector<ListedEntry> entries;
        size_t next = 0;
        bool leaving = false;
        int fd = -1;
        dev_t dev = 0;
        ino_t ino = 0;
    };

    static void CloseFolder(Folder &folder);
    static bool Identify(Folder &folder);
    bool List(Folder &folder);
    bool Reopen(size_t index);

    std::vector<Folder> folders_;
    // folders_[i].fd is open exactly for every i from this on.
    size_t lowestHeld_ = 0;
    std::vector<char> buffer_;
};

template <typename Visitor> bool WalkFolders(FolderStack &folders, Visitor &visitor)
{
    if (!folders.Start()) {
        return false;
    }
    std::string name;
    EntryKind kind = EntryKind::Other;
    while (!folders.Empty()) {
        if (folders.TopDone()) {
            int parentFd = -1;
            if (!folders.Parent(parentFd)) {
                return false;
            }
            visitor.OnLeave(folders.TopFd(), parentFd, folders.TopName().c_str());
            folders.Pop();
            continue;
        }
        folders.NextEntry(name, kind);
        Step step = visitor.OnEntry(folders.TopFd(), name.c_str(), kind);
        while (step == Step::NEED_DESCRIPTOR) {
            if (!folders.ShedOne()) {
                errno = EMFILE;
                return false;
            }
            step = visitor.OnEntry(folders.TopFd(), name.c_str(), kind);
        }
        if (step == Step::LEAVE_FOLDER) {
            folders.LeaveTop();
        } else if (step == Step::DESCEND && kind == EntryKind::Directory) {
            const int parentFd = folders.TopFd();
            if (folders.Push(name)) {
                visitor.OnEnter(name.c_str());
                continue;
            }
            const int error = errno;
            visitor.OnRefused(parentFd, name.c_str(), error);
            if (IsShortage(error)) {
                errno = error;
                return false;
            }
        }
    }
    return true;
}

// Walks the tree below the folder open at rootFd, which the walk takes over
// and closes. False, with errno set, when the walk could not complete:
// descriptors or memory ran out (EMFILE, ENFILE, ENOMEM), the root could not
// be listed, or the way back up to a folder was lost because it moved
// meanwhile (ESTALE); errno is 0 after a complete walk. Beyond the root's,
// a walk needs one free descriptor.
template <typename Visitor> bool WalkTree(int rootFd, Visitor &visitor)
{
    bool complete = false;
    int error = 0;
    try {
        FolderStack folders(rootFd);
        complete = WalkFolders(folders, visitor);
        error = errno;
    } catch (const std::bad_alloc &) {
        error = ENOMEM;
    }
    // Set once the stack has closed what it held.
    errno = complete ? 0 : error;
    return complete;
}

} // namespace paths
} // namespace ZETO

#endif
