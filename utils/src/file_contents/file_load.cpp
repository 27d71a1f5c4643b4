#include "file_contents/file_io.h"

#include <log_base_internal/utils_log.h>
#include <uvofyrofw/file_contents.h>
#include <uvofyrofw/paths.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ZETO {

bool LoadStringFromFile(const std::string &filePath, std::string &content)
{
    off_t length = -1;
    ScopedFd file(OpenForLoad(filePath, length));
    if (!file.Valid()) {
        return false;
    }
    // A file that cannot seek is read from where it was opened, its start.
    if (length >= 0 && lseek(file.Get(), 0, SEEK_SET) != 0) {
        return false;
    }
    // The known length is read straight into place; whatever follows it (a
    // file that grew, or one whose length seeking does not tell) is appended
    // up to the limit. A shorter file simply gives what it held.
    const size_t known = length > 0 ? static_cast<size_t>(length) : 0;
    content.resize(known);
    size_t got = 0;
    if (!ReadFully(file.Get(), known > 0 ? &content[0] : nullptr, known, got)) {
        content.clear();
        return false;
    }
    content.resize(got);
    if (got < known) {
        return true;
    }
    switch (AppendToEnd(file.Get(), content, static_cast<size_t>(kLoadLimit) - got)) {
    case AppendResult::OK:
        return true;
    case AppendResult::TOO_LONG:
    case AppendResult::READ_ERROR:
        break;
    }
    content.clear();
    return false;
}

bool LoadBufferFromFile(const std::string &filePath, std::vector<char> &content)
{
    off_t length = -1;
    ScopedFd file(OpenForLoad(filePath, length));
    if (!file.Valid()) {
        return false;
    }
    if (length < 0) {
        content.clear();
        return LoadBufferFromNodeFile(filePath, content);
    }
    if (length == 0) {
        content.clear();
        return true;
    }
    if (lseek(file.Get(), 0, SEEK_SET) != 0) {
        UTILS_LOGE("seekg file to begin failed!filePath:%{private}s", filePath.c_str());
        return false;
    }
    content.resize(static_cast<size_t>(length));
    size_t got = 0;
    if (!ReadFully(file.Get(), content.data(), content.size(), got)) {
        UTILS_LOGE("read file failed!filePath:%{private}s, err:%{public}s", filePath.c_str(),
                   strerror(errno));
        content.clear();
        return false;
    }
    // Never pad: a file holding less than its length claimed gives what it held.
    content.resize(got);
    return true;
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
