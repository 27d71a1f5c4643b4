// Changing a mapped file's parameters: each change unmaps first and leaves
// the object to be normalised again by the next Map.
#include <log_base_internal/utils_log.h>
#include <uvofyrofw/mapped_file.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace ZETO {
namespace Utils {

// An object that is not mapped passes at once. The callers assign the new value only after this
// returns true, so a failed unmapping leaves the old parameter in force.
bool MappedFile::UnmapForChange(const char *operation)
{
    if (isMapped_ && Unmap() != MAPPING_OK) {
        UTILS_LOGW("%{public}s: Change params failed. Unmapping failed.", operation);
        return false;
    }
    return true;
}

bool MappedFile::ChangeOffset(off_t offset)
{
    // Equality is tested first, so setting the same value does not cost the mapping. The result is
    // false then too, and alignment is checked later by Normalize.
    if (offset == offset_ || !UnmapForChange("ChangeOffset")) {
        return false;
    }
    offset_ = offset;
    isNormed_ = false;
    return true;
}

bool MappedFile::ChangeSize(off_t size)
{
    // Impossible sizes are refused before anything is unmapped; -1 is allowed and means the whole
    // file.
    if (size == size_ || size == 0 || size < -1 || !UnmapForChange("ChangeSize")) {
        return false;
    }
    size_ = size;
    isNormed_ = false;
    return true;
}

bool MappedFile::ChangePath(const std::string &path)
{
    if (path == path_ || !UnmapForChange("ChangePath")) {
        return false;
    }
    // The descriptor belongs to the old file. Map opens a file only when fd_ is -1, so keeping it
    // would map the old file under the new path.
    if (fd_ != -1) {
        const int fd = fd_;
        fd_ = -1; // gone even when close reports an error
        if (close(fd) != 0) {
            UTILS_LOGW("%{public}s: Failed. Cannot close the file: %{public}s.", "ChangePath",
                       strerror(errno));
            return false;
        }
    }
    path_ = path;
    isNormed_ = false;
    return true;
}

bool MappedFile::ChangeHint(const char *hint)
{
    // Compares addresses, not the bytes they point to.
    if (hint == hint_ || !UnmapForChange("ChangeHint")) {
        return false;
    }
    hint_ = hint;
    isNormed_ = false;
    return true;
}

bool MappedFile::ChangeMode(MapMode mode)
{
    if (mode == mode_ || !UnmapForChange("ChangeMode")) {
        return false;
    }
    mode_ = mode;
    isNormed_ = false;
    return true;
}

} // namespace Utils
} // namespace ZETO
