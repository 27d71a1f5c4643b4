// Mapping, unmapping, resizing and walking a mapped file, and its lifecycle.
#include <log_base_internal/utils_log.h>
#include <uvofyrofw/mapped_file.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace ZETO {
namespace Utils {

// Only stores the parameters: they are checked, and the file opened, when Map runs. A size of -1
// stands for the whole file, and the hint is a wished-for address, not text.
MappedFile::MappedFile(std::string &path, MapMode mode, off_t offset, off_t size, const char *hint)
    : path_(path), size_(size), offset_(offset), mode_(mode), hint_(hint)
{
}

MappedFile::~MappedFile()
{
    if (isMapped_ && Unmap() != MAPPING_OK) {
        UTILS_LOGW("%{public}s: File unmapping failed, it will be automatically                         "
                   "unmapped when the process is terminated.",
                   "~MappedFile");
    }
    if (fd_ != -1 && close(fd_) != 0) {
        UTILS_LOGE("%{public}s: Failed. Cannot close the file: %{public}s.", "~MappedFile", strerror(errno));
    }
}

MappedFile::MappedFile(MappedFile &&other) noexcept
{
    TakeFrom(other);
}

MappedFile &MappedFile::operator=(MappedFile &&other) noexcept
{
    if (this != &other) {
        // The old mapping and descriptor must be given up before TakeFrom overwrites the fields
        // that refer to them.
        Clear(true);
        TakeFrom(other);
    }
    return *this;
}

void MappedFile::TakeFrom(MappedFile &other)
{
    data_ = other.data_;
    regionStart_ = other.regionStart_;
    regionEnd_ = other.regionEnd_;
    isMapped_ = other.isMapped_;
    isNormed_ = other.isNormed_;
    isNewFile_ = other.isNewFile_;
    path_ = std::move(other.path_);
    size_ = other.size_;
    offset_ = other.offset_;
    mode_ = other.mode_;
    fd_ = other.fd_;
    mapProt_ = other.mapProt_;
    mapFlags_ = other.mapFlags_;
    openFlags_ = other.openFlags_;
    hint_ = other.hint_;
    // Ownership has passed on: with isMapped_ false and fd_ at -1, the source's destructor neither
    // unmaps nor closes what this object now holds.
    other.Reset();
}

// Only forgets the state and releases nothing, so the mapping and descriptor must already be
// released or handed over.
void MappedFile::Reset()
{
    data_ = nullptr;
    regionStart_ = nullptr;
    regionEnd_ = nullptr;
    isMapped_ = false;
    isNormed_ = false;
    isNewFile_ = false;
    path_.clear();
    size_ = -1;
    offset_ = 0;
    mode_ = MapMode::MODE_DEFAULT;
    fd_ = -1;
    mapProt_ = 0;
    mapFlags_ = 0;
    openFlags_ = 0;
    hint_ = nullptr;
}

ZETO::ErrCode MappedFile::Map()
{
    if (isMapped_) {
        return MAPPING_NOT_APPLICABLE;
    }
    const ZETO::ErrCode normalized = Normalize();
    if (normalized != MAPPING_OK && normalized != MAPPING_NOT_APPLICABLE) {
        return normalized;
    }
    if (fd_ == -1 && !OpenFile()) {
        return MAPPING_FAILED;
    }
    // A window normalised before this call was measured against the file as
    // it was then; another party may have cut the file since, and pages past
    // its end raise SIGBUS when touched. Such a window is normalised again.
    if (normalized == MAPPING_NOT_APPLICABLE && !FitsFile()) {
        isNormed_ = false;
        const ZETO::ErrCode again = Normalize();
        if (again != MAPPING_OK) {
            return again;
        }
    }
    // Normalised offsets are whole pages, but a window moved inside its
    // mapping (TurnNext) and then unmapped starts `lead` bytes into a page:
    // the mapping starts at that page.
    const off_t lead = offset_ % pageSize_;
    const size_t length = static_cast<size_t>(lead + size_);
    void *start = mmap(const_cast<char *>(hint_), length, mapProt_, mapFlags_, fd_, offset_ - lead);
    if (start == MAP_FAILED && hint_ != nullptr) {
        UTILS_LOGW("%{public}s: Mapping Failed. %{public}s, retry with a null hint.", "Map", strerror(errno));
        hint_ = nullptr;
        start = mmap(nullptr, length, mapProt_, mapFlags_, fd_, offset_ - lead);
    }
    if (start == MAP_FAILED) {
        UTILS_LOGE("%{public}s: Mapping Failed. %{public}s", "Map", strerror(errno));
        return MAPPING_FAILED;
    }
    regionStart_ = static_cast<char *>(start);
    data_ = regionStart_ + lead;
    regionEnd_ = regionStart_ + RoundUp(lead + size_) - 1;
    isMapped_ = true;
    return MAPPING_OK;
}

bool MappedFile::UnmapRegion()
{
    // The whole region: after a move inside the mapping the window is only
    // its tail, and every page of the region must go.
    if (munmap(regionStart_, static_cast<size_t>(regionEnd_ - regionStart_ + 1)) != 0) {
        return false;
    }
    data_ = nullptr;
    regionStart_ = nullptr;
    regionEnd_ = nullptr;
    isMapped_ = false;
    return true;
}

// Keeps the descriptor and the parameters, so that Map can follow directly. Parameters awaiting
// normalisation cause a warning but do not prevent unmapping.
ZETO::ErrCode MappedFile::Unmap()
{
    if (!isMapped_) {
        return MAPPING_NOT_APPLICABLE;
    }
    if (!isNormed_) {
        UTILS_LOGW("%{public}s. Try unmapping with params changed.", "Unmap");
    }
    return UnmapRegion() ? MAPPING_OK : MAPPING_FAILED;
}

ZETO::ErrCode MappedFile::Resize()
{
    return isMapped_ ? MAPPING_NOT_APPLICABLE : Map();
}

ZETO::ErrCode MappedFile::Resize(off_t newSize, bool sync)
{
    struct stat st = {};
    if (newSize == -1) {
        if (!StatFile(st)) {
            UTILS_LOGW("%{public}s: Failed. Get file size failed! Mapped size will be that of a page.",
                       "Resize");
            newSize = pageSize_;
        } else {
            newSize = st.st_size;
        }
    }
    if (newSize == 0 || newSize < -1 || newSize == size_ || !isMapped_) {
        return MAPPING_NOT_APPLICABLE;
    }
    if (!sync) {
        if (!StatFile(st)) {
            UTILS_LOGW("%{public}s: Failed. Cannot get file size: %{public}s.", "Resize", strerror(errno));
            return MAPPING_NOT_APPLICABLE;
        }
        if (!ValidMappedSize(newSize, st)) {
            return MAPPING_INVALID;
        }
    } else if (newSize > size_ && !SyncFileSize(newSize)) {
        return MAPPING_FAILED;
    }
    // The window keeps its place in the region: a window moved inside the
    // mapping starts `lead` bytes after the region start.
    const off_t lead = data_ - regionStart_;
    void *start = mremap(regionStart_, static_cast<size_t>(regionEnd_ - regionStart_ + 1),
                         static_cast<size_t>(lead + newSize), MREMAP_MAYMOVE);
    if (start == MAP_FAILED) {
        return MAPPING_FAILED;
    }
    regionStart_ = static_cast<char *>(start);
    data_ = regionStart_ + lead;
    size_ = newSize;
    regionEnd_ = regionStart_ + RoundUp(lead + newSize) - 1;
    return MAPPING_OK;
}

ZETO::ErrCode MappedFile::TurnNext()
{
    if (!isNormed_) {
        return MAPPING_NOT_APPLICABLE;
    }
    struct stat st = {};
    if (!StatFile(st)) {
        return MAPPING_FAILED;
    }
    const off_t windowEnd = size_ == -1 ? 0 : offset_ + size_;
    if (windowEnd >= st.st_size) {
        return MAPPING_NOT_APPLICABLE;
    }
    if (!isMapped_) {
        isNormed_ = false;
        offset_ += pageSize_;
        return MAPPING_OK;
    }
    const off_t oldSize = size_;
    if (data_ + size_ - 1 != regionEnd_) {
        data_ += size_;
        size_ = std::min<off_t>(size_, regionEnd_ - data_ + 1);
        offset_ += oldSize;
        return MAPPING_OK;
    }
    const off_t oldOffset = offset_;
    const char *oldHint = hint_;
    if (windowEnd + size_ > st.st_size) {
        size_ = st.st_size - windowEnd;
    }
    isNormed_ = false;
    hint_ = regionStart_;
    offset_ += oldSize;
    ZETO::ErrCode result = Unmap();
    if (result == MAPPING_OK) {
        result = Map();
        if (result == MAPPING_OK) {
            return MAPPING_OK;
        }
    }
    UTILS_LOGE("%{public}s Failed. Fail to UnMap/Resize.", "TurnNext");
    size_ = oldSize;
    offset_ = oldOffset;
    hint_ = oldHint;
    isNormed_ = true;
    return result;
}

// Without force, a failed unmapping stops here and leaves everything as it was; with force, the
// mapping is forgotten and the descriptor still closed.
ZETO::ErrCode MappedFile::Clear(bool force)
{
    if (isMapped_ && Unmap() != MAPPING_OK && !force) {
        return MAPPING_FAILED;
    }
    if (fd_ != -1) {
        const int fd = fd_;
        // The descriptor is released even when close reports an error, so it
        // is never closed a second time.
        fd_ = -1;
        if (close(fd) != 0) {
            return MAPPING_FAILED;
        }
    }
    Reset();
    return MAPPING_OK;
}

} // namespace Utils
} // namespace ZETO
