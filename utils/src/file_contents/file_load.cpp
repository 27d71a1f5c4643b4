/*
 * Loads whole files into strings or byte vectors, with ScopedFd closing what the path-based
 * loaders open. The two measured loaders open with OpenForLoad, rewind if the file could seek,
 * then let ReadToEnd replace content; the node loader skips measuring and appends until the end. A
 * failed or oversized read clears content, while a failure to open or rewind leaves it untouched.
 */
#include "file_contents/file_io.h"

#include <log_base_internal/utils_log.h>
#include <uvofyrofw/file_contents.h>
#include <uvofyrofw/paths.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ZETO {

bool LoadOpenedString(int fd, off_t length, std::string &content)
{
    // A file that cannot seek is read from where it was opened, its start.
    if (length >= 0 && lseek(fd, 0, SEEK_SET) != 0) {
        return false;
    }
    if (ReadToEnd(fd, length, content) == AppendResult::OK) {
        return true;
    }
    content.clear();
    return false;
}

bool LoadStringFromFile(const std::string &filePath, std::string &content)
{
    off_t length = -1;
    ScopedFd file(OpenForLoad(filePath, length));
    // The && keeps an invalid descriptor away from the read; file outlives the call and closes on
    // return.
    return file.Valid() && LoadOpenedString(file.Get(), length, content);
}

bool LoadBufferFromFile(const std::string &filePath, std::vector<char> &content)
{
    off_t length = -1;
    ScopedFd file(OpenForLoad(filePath, length));
    if (!file.Valid()) {
        return false;
    }
    if (length >= 0 && lseek(file.Get(), 0, SEEK_SET) != 0) {
        UTILS_LOGE("seekg file to begin failed!filePath:%{private}s", filePath.c_str());
        return false;
    }
    // A file that cannot seek (a FIFO, a device) is read from the stream
    // opened here: opening it again could wait for a writer that has gone.
    switch (ReadToEnd(file.Get(), length, content)) {
    case AppendResult::OK:
        return true;
    case AppendResult::TOO_LONG:
        // With a known length, TOO_LONG means the file grew past the limit after it was measured,
        // and the load fails without this message.
        if (length < 0) {
            UTILS_LOGE("LoadBufferFromNodeFile invalid file length(%{public}d)!",
                       static_cast<int>(kLoadLimit + 1));
        }
        break;
    case AppendResult::READ_ERROR:
        UTILS_LOGE("read file failed!filePath:%{private}s, err:%{public}s", filePath.c_str(),
                   strerror(errno));
        break;
    }
    content.clear();
    return false;
}

bool LoadBufferFromNodeFile(const std::string &filePath, std::vector<char> &content)
{
    std::string realPath;
    if (!PathToRealPath(filePath, realPath)) {
        return false;
    }
    ScopedFd file(OpenFile(realPath, O_RDONLY));
    if (!file.Valid()) {
        return false;
    }
    // content is not emptied first: with 3 bytes in it and a 5-byte file it ends with 8, and the
    // limit counts the new 5 alone.
    switch (AppendToEnd(file.Get(), content, static_cast<size_t>(kLoadLimit))) {
    case AppendResult::OK:
        return true;
    case AppendResult::TOO_LONG:
        UTILS_LOGE("LoadBufferFromNodeFile invalid file length(%{public}d)!",
                   static_cast<int>(kLoadLimit + 1));
        break;
    case AppendResult::READ_ERROR:
        UTILS_LOGE("LoadBufferFromNodeFile read failed!filePath:%{private}s, err:%{public}s",
                   realPath.c_str(), strerror(errno));
        break;
    }
    content.clear();
    return false;
}

} // namespace ZETO
