// Normalisation of a mapped file's parameters against the page size and the
// file, and opening (and creating) the file.
#include <log_base_internal/utils_log.h>
#include <uvofyrofw/file_contents.h>
#include <uvofyrofw/mapped_file.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace ZETO {
namespace Utils {
namespace {

constexpr size_t kRealPathCapacity = 4096;
constexpr mode_t kNewFileMode = 0744;

// Requires each bit of the second argument, so a value of several bits matches only when all are
// set.
bool HasMode(MapMode mode, MapMode bit)
{
    return (mode & bit) == bit;
}

// The file length that holds size bytes at offset; false when off_t cannot
// hold it (no file can be that long).
bool LengthFor(off_t size, off_t offset, off_t &length)
{
    return !__builtin_add_overflow(size, offset, &length);
}

} // namespace

// Read once at load, before any mapped file can exist.
long MappedFile::pageSize_ = sysconf(_SC_PAGESIZE);

// Gives the next multiple of the page size, or the value itself if it is one: with 4096-byte pages
// 5000 becomes 8192, 4096 stays and 0 stays 0.
off_t MappedFile::RoundUp(off_t value)
{
    const off_t page = static_cast<off_t>(pageSize_);
    return (value + page - 1) / page * page;
}

bool MappedFile::StatFile(struct stat &st) const
{
    return (fd_ != -1 ? fstat(fd_, &st) : stat(path_.c_str(), &st)) == 0;
}

bool MappedFile::FitsFile() const
{
    struct stat st = {};
    off_t end = 0;
    return !StatFile(st) || (LengthFor(offset_, size_, end) && end <= RoundUp(st.st_size));
}

// Cuts targetSize to the bytes between the offset and the end of the file's last page. With
// 4096-byte pages, a file of 5000 bytes and offset 4096 leave 4096 bytes; at offset 8192 nothing
// is left and the result is false, as it is for an empty file.
bool MappedFile::ValidMappedSize(off_t &targetSize, const struct stat &st)
{
    const off_t room = RoundUp(st.st_size) - offset_;
    if (room <= 0) {
        return false;
    }
    targetSize = std::min(targetSize, room);
    return true;
}

bool MappedFile::NormalizePath()
{
    char canonical[kRealPathCapacity] = {};
    static_assert(kRealPathCapacity >= PATH_MAX, "realpath writes up to PATH_MAX bytes");
    if (realpath(path_.c_str(), canonical) == nullptr) {
        // The file may not exist yet: the path stays as given, and OpenFile resolves it after
        // creating the file.
        if (errno == ENOENT) {
            return true;
        }
        UTILS_LOGE("%{public}s get realpath failed.", "NormalizePath");
        return false;
    }
    path_ = canonical;
    return true;
}

bool MappedFile::NormalizeSize()
{
    // Only a file found missing now is created (and sized) by this object.
    isNewFile_ = false;
    if (size_ == 0 || size_ < -1) {
        UTILS_LOGE("%{public}s: Failed. Invalid mapping size: %{public}lld", "NormalizeSize",
                   static_cast<long long>(size_));
        return false;
    }
    if (!NormalizePath()) {
        UTILS_LOGE("%{public}s normalize path failed. %{public}s", "NormalizeSize", strerror(errno));
        return false;
    }
    // A file held open is measured as it is, found at the path or not.
    if (fd_ != -1 || FileExists(path_)) {
        struct stat st = {};
        if (!StatFile(st)) {
            UTILS_LOGW("%{public}s: Failed. Get file size failed! Mapped size will be that of a page.",
                       "NormalizeSize");
            size_ = pageSize_;
            st.st_size = 0;
        }
        if (size_ == -1) {
            size_ = st.st_size;
        }
        if (!ValidMappedSize(size_, st)) {
            UTILS_LOGE(
                "%{public}s: Failed. Invalid params. Specified size: %{public}lld, File size: %{public}lld",
                "NormalizeSize", static_cast<long long>(size_), static_cast<long long>(st.st_size));
            return false;
        }
        return true;
    }
    if (HasMode(mode_, MapMode::MODE_CREATE)) {
        if (size_ == -1) {
            size_ = pageSize_;
        }
        isNewFile_ = true;
        return true;
    }
    UTILS_LOGE("%{public}s: Failed. %{public}s", "NormalizeSize", strerror(errno));
    return false;
}

void MappedFile::NormalizeMode()
{
    // Clears the lowest bit of the mode, so that 5 becomes 4; the flags below are derived from the
    // bits that remain.
    mode_ = static_cast<MapMode>(static_cast<uint8_t>(mode_) & ~1u);
    mapFlags_ = HasMode(mode_, MapMode::MODE_PRIVATE) ? MAP_PRIVATE : MAP_SHARED;
    const int create = HasMode(mode_, MapMode::MODE_CREATE) ? O_CREAT : 0;
    if (HasMode(mode_, MapMode::MODE_READ_ONLY)) {
        mapProt_ = PROT_READ;
        openFlags_ = O_RDONLY | O_CLOEXEC | create;
    } else {
        // Protection and open flags must agree: a shared writable mapping needs a descriptor
        // opened for reading and writing.
        mapProt_ = PROT_READ | PROT_WRITE;
        openFlags_ = O_RDWR | O_CLOEXEC | create;
    }
}

ZETO::ErrCode MappedFile::Normalize()
{
    if (isNormed_) {
        return MAPPING_NOT_APPLICABLE;
    }
    // mmap accepts only offsets that are multiples of the page size.
    if (offset_ < 0 || offset_ % pageSize_ != 0) {
        UTILS_LOGE("%{public}s: Failed. Invalid offset: %{public}lld", "Normalize",
                   static_cast<long long>(offset_));
        return MAPPING_INVALID;
    }
    if (!NormalizeSize()) {
        UTILS_LOGE("%{public}s: Failed. Cannot normalize size.", "Normalize");
        return MAPPING_INVALID;
    }
    NormalizeMode();
    // Set only after every step succeeded, so a failed attempt is checked afresh by the next Map.
    isNormed_ = true;
    return MAPPING_OK;
}

bool MappedFile::OpenFile()
{
    // A new file is created exclusively: one that appeared since it was found
    // missing is another party's, never to be sized or removed here.
    const int flags = isNewFile_ ? openFlags_ | O_CREAT | O_EXCL : openFlags_;
    int fd;
    do {
        fd = open(path_.c_str(), flags, kNewFileMode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        UTILS_LOGE("%{public}s: Failed. Cannot open file - %{public}s.", "OpenFile", strerror(errno));
        if (isNewFile_) {
            // The file may exist by the next Map: normalise against it then.
            isNewFile_ = false;
            isNormed_ = false;
        }
        return false;
    }
    if (isNewFile_) {
        if (!NormalizePath()) {
            UTILS_LOGE("%{public}s normalize path failed. %{public}s", "OpenFile", strerror(errno));
            RemoveNewFile(fd);
            return false;
        }
        off_t length = 0;
        if ((size_ != -1 && !LengthFor(size_, offset_, length)) || ftruncate(fd, length) != 0) {
            RemoveNewFile(fd);
            return false;
        }
        isNewFile_ = false;
    }
    fd_ = fd;
    return true;
}

void MappedFile::RemoveNewFile(int fd)
{
    // Unlinked only while the path still leads to the file created here.
    struct stat created = {};
    struct stat atPath = {};
    const bool ours = fstat(fd, &created) == 0 && lstat(path_.c_str(), &atPath) == 0 &&
                      created.st_dev == atPath.st_dev && created.st_ino == atPath.st_ino;
    if (close(fd) != 0) {
        UTILS_LOGW("%{public}s: Failed. Cannot close the file: %{public}s.", "OpenFile", strerror(errno));
    }
    if (ours && unlink(path_.c_str()) != 0) {
        UTILS_LOGW("%{public}s: Failed. Cannot unlink the file: %{public}s.", "OpenFile", strerror(errno));
    }
    isNewFile_ = false;
    isNormed_ = false;
}

bool MappedFile::SyncFileSize(off_t newSize)
{
    if (size_ >= newSize) {
        return true;
    }
    struct stat st = {};
    off_t length = 0;
    if (!LengthFor(newSize, offset_, length) || !StatFile(st)) {
        return false;
    }
    if (st.st_size >= length) {
        UTILS_LOGW("%{public}s: Failed. Unextend file size, no need to sync.", "SyncFileSize");
        return true;
    }
    return ftruncate(fd_, length) == 0;
}

} // namespace Utils
} // namespace ZETO
