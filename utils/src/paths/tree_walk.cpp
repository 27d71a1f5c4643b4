#include "paths/tree_walk.h"

#include <cerrno>
#include <dirent.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace ZETO {
namespace paths {
namespace {

// Open folders: enough that moving up and down a few levels reopens
// nothing, few enough for a process short of descriptors.
constexpr size_t kHeldFolders = 8;
constexpr size_t kListingBytes = 32 * 1024;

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

class Walk {
public:
    // Takes rootFd over: it is closed with the walk, or at once when the
    // walk cannot even start.
    Walk(TreeVisitor &visitor, int rootFd) : visitor_(visitor)
    {
        try {
            folders_.emplace_back();
        } catch (...) {
            close(rootFd);
            throw;
        }
        folders_.back().fd = rootFd;
    }
    ~Walk()
    {
        for (Folder &folder : folders_) {
            CloseFolder(folder);
        }
    }
    Walk(const Walk &) = delete;
    Walk &operator=(const Walk &) = delete;

    bool Run()
    {
        if (!Identify(folders_.back()) || !List(folders_.back())) {
            return false;
        }
        while (!folders_.empty()) {
            Folder &top = folders_.back();
            if (top.leaving || top.next == top.entries.size()) {
                if (!Leave()) {
                    return false;
                }
                continue;
            }
            ListedEntry &entry = top.entries[top.next++];
            const std::string name = std::move(entry.name);
            const EntryKind kind = KindOf(top.fd, name.c_str(), entry.type);
            Step step = visitor_.OnEntry(top.fd, name.c_str(), kind);
            while (step == Step::NEED_DESCRIPTOR) {
                if (!ShedOne()) {
                    errno = EMFILE;
                    return false;
                }
                step = visitor_.OnEntry(top.fd, name.c_str(), kind);
            }
            if (step == Step::LEAVE_FOLDER) {
                top.leaving = true;
            } else if (step == Step::DESCEND && kind == EntryKind::Directory && !Descend(name)) {
                return false;
            }
        }
        return true;
    }

private:
    static void CloseFolder(Folder &folder)
    {
        if (folder.fd >= 0) {
            close(folder.fd);
            folder.fd = -1;
        }
    }

    static bool Identify(Folder &folder)
    {
        struct stat st;
        if (fstat(folder.fd, &st) != 0) {
            return false;
        }
        folder.dev = st.st_dev;
        folder.ino = st.st_ino;
        return true;
    }

    static bool SameFolder(int fd, const Folder &folder)
    {
        struct stat st;
        return fstat(fd, &st) == 0 && st.st_dev == folder.dev && st.st_ino == folder.ino;
    }

    // Reads every entry of the folder, from the start of its fresh descriptor.
    bool List(Folder &folder)
    {
        buffer_.resize(kListingBytes);
        for (;;) {
            const ssize_t got = getdents64(folder.fd, buffer_.data(), buffer_.size());
            if (got < 0) {
                return false;
            }
            if (got == 0) {
                return true;
            }
            for (ssize_t at = 0; at < got;) {
                const auto *entry = reinterpret_cast<const dirent64 *>(buffer_.data() + at);
                at += entry->d_reclen;
                if (!IsDotOrDotDot(entry->d_name)) {
                    folder.entries.push_back({entry->d_name, entry->d_type});
                }
            }
        }
    }

    // Closes the shallowest open folder other than the one being read; false
    // when there is none.
    bool ShedOne()
    {
        if (lowestHeld_ + 1 >= folders_.size()) {
            return false;
        }
        CloseFolder(folders_[lowestHeld_]);
        ++lowestHeld_;
        return true;
    }

    bool Descend(const std::string &name)
    {
        const int parentFd = folders_.back().fd;
        int fd;
        while ((fd = OpenSubdirectory(parentFd, name.c_str())) < 0 && (errno == EMFILE || errno == ENFILE) &&
               ShedOne()) {
        }
        Folder child;
        child.name = name;
        child.fd = fd;
        if (fd < 0 || !Identify(child) || !List(child)) {
            const int error = errno;
            CloseFolder(child);
            visitor_.OnRefused(parentFd, name.c_str(), error);
            errno = error;
            return !IsShortage(error);
        }
        visitor_.OnEnter(name.c_str());
        folders_.push_back(std::move(child));
        if (folders_.size() - lowestHeld_ > kHeldFolders) {
            ShedOne();
        }
        return true;
    }

    bool Leave()
    {
        Folder &top = folders_.back();
        int parentFd = -1;
        if (folders_.size() > 1) {
            const size_t parent = folders_.size() - 2;
            if (folders_[parent].fd < 0 && !Reopen(parent)) {
                return false;
            }
            parentFd = folders_[parent].fd;
        }
        visitor_.OnLeave(top.fd, parentFd, top.name.c_str());
        CloseFolder(top);
        folders_.pop_back();
        return true;
    }

    // Opens folders_[index] again, a closed folder whose child is open.
    bool Reopen(size_t index)
    {
        const int fd = openat(folders_[index + 1].fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        if (!SameFolder(fd, folders_[index])) {
            close(fd);
            errno = ESTALE;
            return false;
        }
        folders_[index].fd = fd;
        lowestHeld_ = index;
        return true;
    }

    TreeVisitor &visitor_;
    std::vector<Folder> folders_;
    // folders_[i].fd is open exactly for every i from this on.
    size_t lowestHeld_ = 0;
    std::vector<char> buffer_;
};

} // namespace

bool IsShortage(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOMEM;
}

bool WalkTree(int rootFd, TreeVisitor &visitor)
{
    bool complete = false;
    int error = 0;
    try {
        Walk walk(visitor, rootFd);
        complete = walk.Run();
        error = errno;
    } catch (const std::bad_alloc &) {
        error = ENOMEM;
    }
    // Set after the walk has closed what it held.
    errno = complete ? 0 : error;
    return complete;
}

} // namespace paths
} // namespace ZETO
