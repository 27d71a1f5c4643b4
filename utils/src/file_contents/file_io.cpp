/*
 * Loads descriptor contents into strings or vectors under a size limit, and writes buffers out.
 * Reading passes through ReadFully, where a short count without an error means the end of the
 * file; the two templates rely on that to know when to stop. OpenForLoad leaves a seekable file
 * positioned at its end, so its caller has to rewind before ReadToEnd. After a failure content may
 * hold partial bytes, which the caller must discard.
 */
#include "file_contents/file_io.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ZETO {
namespace {

constexpr size_t kAppendChunk = 16 * 1024;

template <typename Bytes> AppendResult AppendBytes(int fd, Bytes &content, size_t limit)
{
    // Read into a chunk of its own, so that a file already at its end costs
    // one read and no growth of content. One byte beyond the limit tells a
    // file that is too long from one that ends exactly at it.
    char chunk[kAppendChunk];
    size_t appended = 0;
    for (;;) {
        // With limit 10, want is 11: a 10-byte file gives got 10 and ends as OK, a 12-byte file
        // gives 11 and ends as TOO_LONG.
        const size_t want = std::min(kAppendChunk, limit + 1 - appended);
        size_t got = 0;
        const bool ok = ReadFully(fd, chunk, want, got);
        content.insert(content.end(), chunk, chunk + got);
        appended += got;
        if (!ok) {
            return AppendResult::READ_ERROR;
        }
        if (appended > limit) {
            return AppendResult::TOO_LONG;
        }
        if (got < want) {
            return AppendResult::OK;
        }
    }
}

template <typename Bytes> AppendResult ReadKnownThenRest(int fd, off_t length, Bytes &content)
{
    const size_t known = length > 0 ? static_cast<size_t>(length) : 0;
    content.resize(known);
    size_t got = 0;
    if (!ReadFully(fd, content.data(), known, got)) {
        return AppendResult::READ_ERROR;
    }
    // The first resize filled content with zeros up to known; cutting to got drops those that a
    // shrunken file never overwrote.
    content.resize(got);
    if (got < known) {
        return AppendResult::OK;
    }
    // A file of exactly kLoadLimit bytes leaves a limit of 0, so one more byte is asked for to see
    // whether it grew. length must not exceed kLoadLimit, or the subtraction wraps; OpenForLoad
    // refuses longer files.
    return AppendBytes(fd, content, static_cast<size_t>(kLoadLimit) - got);
}

} // namespace

ScopedFd::~ScopedFd()
{
    Close();
}

bool ScopedFd::Close()
{
    if (fd_ < 0) {
        return true;
    }
    // close is not repeated on EINTR: on Linux the descriptor is gone then.
    const bool ok = close(fd_) == 0;
    // Marks it closed, so that the destructor cannot close a number since given to another
    // descriptor.
    fd_ = -1;
    return ok;
}

int OpenFile(const std::string &path, int flags)
{
    int fd;
    do {
        fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int OpenForLoad(const std::string &path, off_t &length)
{
    const int fd = OpenFile(path, O_RDONLY);
    if (fd < 0) {
        return -1;
    }
    length = lseek(fd, 0, SEEK_END);
    if (length > kLoadLimit) {
        close(fd);
        return -1;
    }
    return fd;
}

bool ReadFully(int fd, char *dest, size_t count, size_t &got)
{
    got = 0;
    while (got < count) {
        const ssize_t n = read(fd, dest + got, count - got);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

bool WriteFully(int fd, const char *src, size_t count)
{
    size_t done = 0;
    while (done < count) {
        const ssize_t n = write(fd, src + done, count - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write of 0 counts as failure, since repeating it might never move done forward.
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

AppendResult AppendToEnd(int fd, std::string &content, size_t limit)
{
    return AppendBytes(fd, content, limit);
}

AppendResult AppendToEnd(int fd, std::vector<char> &content, size_t limit)
{
    return AppendBytes(fd, content, limit);
}

AppendResult ReadToEnd(int fd, off_t length, std::string &content)
{
    return ReadKnownThenRest(fd, length, content);
}

AppendResult ReadToEnd(int fd, off_t length, std::vector<char> &content)
{
    return ReadKnownThenRest(fd, length, content);
}

} // namespace ZETO
