#include "file_contents/file_io.h"

#include <log_base_internal/utils_log.h>
#include <uvofyrofw/file_contents.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace ZETO {
namespace {

constexpr size_t kPathCapacity = 4096;

bool SameFile(int a, int b)
{
    struct stat first = {};
    struct stat second = {};
    return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// Loads the file behind fd again by its path. Only an absolute path names a
// file: pipes, sockets and anonymous files show names like "pipe:[N]", which
// opened as paths would lead into the working folder. And the path names fd's
// file only while the file is linked there: a deleted, replaced or unnamed
// file shows its old name with " (deleted)", and whatever file has that name
// now is another file, never loaded in its place.
bool LoadByPathBehind(int fd, std::string &content)
{
    const std::string path = GetFileNameByFd(fd);
    if (path.empty() || path[0] != '/') {
        return false;
    }
    off_t length = -1;
    ScopedFd file(OpenForLoad(path, length));
    if (!file.Valid() || !SameFile(fd, file.Get()) || !LoadOpenedString(file.Get(), length, content)) {
        UTILS_LOGE("LoadStringFromFd get string from file failed!");
        return false;
    }
    return true;
}

// Reads fd from where it stands to its end, up to the load limit: a
// descriptor that cannot seek (a pipe, a FIFO, a socket), or a kernel file
// that seeks to 0 and holds text all the same (/proc/self/cmdline). content
// changes only when there was something to read.
bool LoadFromStream(int fd, std::string &content)
{
    std::string loaded;
    switch (AppendToEnd(fd, loaded, static_cast<size_t>(kLoadLimit))) {
    case AppendResult::OK:
        if (!loaded.empty()) {
            content = std::move(loaded);
        }
        return true;
    case AppendResult::TOO_LONG:
        UTILS_LOGE("invalid file length(%{public}jd)!", static_cast<intmax_t>(kLoadLimit + 1));
        break;
    case AppendResult::READ_ERROR:
        UTILS_LOGE("read file failed!errno:%{public}d, err:%{public}s", errno, strerror(errno));
        break;
    }
    return false;
}

} // namespace

bool LoadStringFromFd(int fd, std::string &content)
{
    if (fd <= 0) {
        return false;
    }
    const off_t length = lseek(fd, 0, SEEK_END);
    if (length > kLoadLimit) {
        UTILS_LOGE("invalid file length(%{public}jd)!", static_cast<intmax_t>(length));
        return false;
    }
    if (length < 0) {
        // Kernel files that cannot seek are loaded again from their start.
        return errno == ESPIPE ? LoadFromStream(fd, content) : LoadByPathBehind(fd, content);
    }
    if (lseek(fd, 0, SEEK_SET) != 0) {
        UTILS_LOGE("lseek file to begin failed!");
        return false;
    }
    if (length == 0) {
        // Empty, or a kernel file whose length seeking does not tell.
        return LoadFromStream(fd, content);
    }
    content.resize(static_cast<size_t>(length));
    ssize_t len;
    do {
        len = read(fd, &content[0], content.size());
    } while (len < 0 && errno == EINTR);
    if (len != static_cast<ssize_t>(length)) {
        UTILS_LOGE("the length read from file is not equal to fileLength!len:%{public}zd,fileLen:%{public}jd",
                   len, static_cast<intmax_t>(length));
        return false;
    }
    return true;
}

bool LoadStringFromFdToFile(int fd, std::string &content)
{
    return LoadByPathBehind(fd, content);
}

// Writes at the descriptor's current offset. A short write is reported as failure, but the bytes
// already written stay in the file.
bool SaveStringToFd(int fd, const std::string &content)
{
    if (fd <= 0) {
        return false;
    }
    if (content.empty()) {
        UTILS_LOGI("content is empty, no need to save!");
        return true;
    }
    ssize_t len;
    do {
        len = write(fd, content.data(), content.size());
    } while (len < 0 && errno == EINTR);
    if (len < 0) {
        UTILS_LOGE("write file failed!errno:%{public}d, err:%{public}s", errno, strerror(errno));
        return false;
    }
    if (static_cast<size_t>(len) != content.size()) {
        UTILS_LOGE("the length write to file is not equal to fileLength!len:%{public}zd, fileLen:%{public}zu",
                   len, content.size());
        return false;
    }
    return true;
}

std::string GetFileNameByFd(const int fd)
{
    if (fd <= 0) {
        return std::string();
    }
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    // readlink adds no terminator. The zeroed extra byte supplies it even when the target fills
    // all 4096 bytes; a longer target is cut there.
    char path[kPathCapacity + 1] = {};
    if (readlink(link.c_str(), path, kPathCapacity) < 0) {
        return std::string();
    }
    return std::string(path);
}

} // namespace ZETO
