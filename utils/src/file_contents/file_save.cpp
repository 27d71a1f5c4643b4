/*
 * Saves a string or a byte vector to a path, replacing the file or appending to it. Both public
 * functions hand their bytes to one helper, which opens, writes and closes, and they turn its
 * three-way result into a bool.
 */
#include "file_contents/file_io.h"

#include <log_base_internal/utils_log.h>
#include <uvofyrofw/file_contents.h>

#include <fcntl.h>

namespace ZETO {
namespace {

// Kept apart so that the callers log a failed write but stay silent when the file did not open.
enum class SaveResult { SAVED, NOT_OPENED, NOT_WRITTEN };

// Writes the bytes and closes the file, both checked: a full disk shows at
// the write or, on file systems that defer it, at the close.
SaveResult WriteWholeFile(const std::string &filePath, const char *data, size_t size, bool truncated)
{
    ScopedFd file(OpenFile(filePath, O_WRONLY | O_CREAT | (truncated ? O_TRUNC : O_APPEND)));
    if (!file.Valid()) {
        return SaveResult::NOT_OPENED;
    }
    const bool written = WriteFully(file.Get(), data, size);
    // Close comes first so that it runs even after a failed write; the destructor then finds
    // nothing left to close.
    return file.Close() && written ? SaveResult::SAVED : SaveResult::NOT_WRITTEN;
}

} // namespace

bool SaveStringToFile(const std::string &filePath, const std::string &content, bool truncated)
{
    // Returns before the file is opened, so empty content neither creates a file nor empties an
    // existing one, even with truncated set.
    if (content.empty()) {
        UTILS_LOGI("content is empty, no need to save!");
        return true;
    }
    const SaveResult result = WriteWholeFile(filePath, content.data(), content.size(), truncated);
    if (result == SaveResult::NOT_WRITTEN) {
        UTILS_LOGE("write content to file failed!file:%{private}s, content:%{private}s", filePath.c_str(),
                   content.c_str());
    }
    return result == SaveResult::SAVED;
}

bool SaveBufferToFile(const std::string &filePath, const std::vector<char> &content, bool truncated)
{
    if (content.empty()) {
        UTILS_LOGI("content is empty, no need to save!");
        return true;
    }
    const SaveResult result = WriteWholeFile(filePath, content.data(), content.size(), truncated);
    if (result == SaveResult::NOT_WRITTEN) {
        UTILS_LOGE("write content to file failed!file:%{private}s", filePath.c_str());
    }
    return result == SaveResult::SAVED;
}

} // namespace ZETO
