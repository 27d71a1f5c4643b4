#include "paths/tree_walk.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ZETO {
namespace paths {
namespace {

// Open folders: enough that moving up and down a few levels reopens
// nothing, few enough for a process short of descriptors.
constexpr size_t kHeldFolders = 8;
constexpr size_t kListingBytes = 32 * 1024;

} // namespace

bool IsShortage(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOMEM;
}

FolderStack::FolderStack(int rootFd)
{
    try {
        folders_.emplace_back();
    } catch (...) {
        close(rootFd);
        throw;
    }
    folders_.back().fd = rootFd;
}

FolderStack::~FolderStack()
{
    for (Folder &folder : folders_) {
        CloseFolder(folder);
    }
}

bool FolderStack::Start()
{
    return Identify(folders_.back()) && List(folders_.back());
}

bool FolderStack::TopDone() const
{
    const Folder &top = folders_.back();
    return top.leaving || top.next == top.entries.size();
}

void FolderStack::NextEntry(std::string &name, EntryKind &kind)
{
    Folder &top = folders_.back();
    ListedEntry &entry = top.entries[top.next++];
    name = std::move(entry.name);
    kind = KindOf(top.fd, name.c_str(), entry.type);
}

bool FolderStack::Push(const std::string &name)
{
    const int parentFd = folders_.back().fd;
    int fd;
    while ((fd = OpenSubdirectory(parentFd, name.c_str())) < 0 && (errno == EMFILE || errno == ENFILE) &&
           ShedOne()) {
    }
    if (fd < 0) {
        return false;
    }
    Folder child;
    child.fd = fd;
    try {
        child.name = name;
        if (!Identify(child) || !List(child)) {
            const int error = errno;
            CloseFolder(child);
            errno = error;
            return false;
        }
        // Out of memory, nothing is moved from child.
        folders_.push_back(std::move(child));
    } catch (...) {
        CloseFolder(child);
        throw;
    }
    if (folders_.size() - lowestHeld_ > kHeldFolders) {
        ShedOne();
    }
    return true;
}

bool FolderStack::Parent(int &parentFd)
{
    if (folders_.size() < 2) {
        parentFd = -1;
        return true;
    }
    const size_t parent = folders_.size() - 2;
    if (folders_[parent].fd < 0 && !Reopen(parent)) {
        return false;
    }
    parentFd = folders_[parent].fd;
    return true;
}

void FolderStack::Pop()
{
    CloseFolder(folders_.back());
    folders_.pop_back();
}

bool FolderStack::ShedOne()
{
    if (lowestHeld_ + 1 >= folders_.size()) {
        return false;
    }
    CloseFolder(folders_[lowestHeld_]);
    ++lowestHeld_;
    return true;
}

void FolderStack::CloseFolder(Folder &folder)
{
    if (folder.fd >= 0) {
        close(folder.fd);
        folder.fd = -1;
    }
}

bool FolderStack::Identify(Folder &folder)
{
    struct stat st;
    if (fstat(folder.fd, &st) != 0) {
        return false;
    }
    folder.dev = st.st_dev;
    folder.ino = st.st_ino;
    return true;
}

// Reads every entry of the folder, from the start of its fresh descriptor.
bool FolderStack::List(Folder &folder)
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

// Opens folders_[index] again, a closed folder whose child is open.
bool FolderStack::Reopen(size_t index)
{
    const int fd = openat(folders_[index + 1].fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_dev != folders_[index].dev || st.st_ino != folders_[index].ino) {
        close(fd);
        errno = ESTALE;
        return false;
    }
    folders_[index].fd = fd;
    lowestHeld_ = index;
    return true;
}

} // namespace paths
} // namespace ZETO
