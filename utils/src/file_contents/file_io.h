// Descriptor-level reads and writes shared by the file content helpers:
// every call is repeated on EINTR, and short transfers are continued until
// the count, the end of the file or an error.
#ifndef UTILS_FILE_CONTENTS_FILE_IO_H
#define UTILS_FILE_CONTENTS_FILE_IO_H

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ZETO {

// Loads never return more than this many bytes.
constexpr off_t kLoadLimit = 0x2000000;

// Owns one descriptor and closes it when it goes.
class ScopedFd {
public:
    explicit ScopedFd(int fd) : fd_(fd) {}
    ~ScopedFd();
    ScopedFd(const ScopedFd &) = delete;
    ScopedFd &operator=(const ScopedFd &) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // Closes now; false when close reports an error (a write that failed late).
    bool Close();

private:
    int fd_;
};

// Opens path with flags (O_CLOEXEC added) and mode 0666, repeating on EINTR.
int OpenFile(const std::string &path, int flags);

// Opens path for reading and measures it by seeking to its end: the
// descriptor, or -1 when the file does not open or is longer than the load
// limit. length is -1 for a file that cannot seek.
int OpenForLoad(const std::string &path, off_t &length);

// Loads a file opened by OpenForLoad, of the length it measured, into
// content from the file's start; content is cleared when reading fails.
bool LoadOpenedString(int fd, off_t length, std::string &content);

// Reads up to count bytes into dest; false on a read error. got is the number
// of bytes read, below count only at the end of the file.
bool ReadFully(int fd, char *dest, size_t count, size_t &got);

// Writes all count bytes; false on a write error (ENOSPC included).
bool WriteFully(int fd, const char *src, size_t count);

enum class AppendResult { OK, TOO_LONG, READ_ERROR };

// Appends what fd holds up to its end to content, but never more than limit
// bytes: a file with more to give is TOO_LONG.
AppendResult AppendToEnd(int fd, std::string &content, size_t limit);
AppendResult AppendToEnd(int fd, std::vector<char> &content, size_t limit);

// Replaces content with what fd holds from its position to its end, up to
// the load limit. length is what seeking told (-1: nothing): that many bytes
// are read straight into place, and whatever follows (a file that grew, a
// kernel file that seeks to 0) is appended. A file holding less than its
// length gives what it held, never padding.
AppendResult ReadToEnd(int fd, off_t length, std::string &content);
AppendResult ReadToEnd(int fd, off_t length, std::vector<char> &content);

} // namespace ZETO

#endif
