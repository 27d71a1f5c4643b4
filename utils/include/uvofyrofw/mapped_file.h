// A window of a file mapped into memory, walked through the file window by
// window. The caller gives path, mode, a page-aligned offset, a size (-1: up
// to the end of the file) and an optional address hint; Map normalises them
// against the page size and the file's real size (creating and sizing the
// file when asked), opens the file and maps it. The object owns its
// descriptor and its mapping, is movable, not copyable, and has no lock: one
// thread uses one object at a time.
#ifndef UVOFYROFW_MAPPED_FILE_H
#define UVOFYROFW_MAPPED_FILE_H

#include <uvofyrofw/export.h>

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace ZETO {

// MappedFile's results. Named qualified below: ZETO::Utils has an ErrCode of
// its own (the I/O reactor's, unsigned) that would otherwise be found first
// by clients that include both.
using ErrCode = int32_t;

namespace Utils {

// Bit set of mapping modes; bit 0 has no meaning and is dropped.
enum class MapMode : uint8_t {
    MODE_DEFAULT = 0,   // shared, read-write, the file must exist
    MODE_PRIVATE = 2,   // private (copy-on-write) mapping instead of shared
    MODE_READ_ONLY = 4, // read-only mapping and descriptor
    // Create the file if it is missing, exclusively: a file another party
    // creates meanwhile is mapped as found, never sized or removed.
    MODE_CREATE = 8,
};

// The union of two modes' bits.
inline MapMode operator|(MapMode a, MapMode b)
{
    return static_cast<MapMode>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}

// The bits two modes share.
inline MapMode operator&(MapMode a, MapMode b)
{
    return static_cast<MapMode>(static_cast<uint8_t>(a) & static_cast<uint8_t>(b));
}

constexpr ZETO::ErrCode MAPPING_OK = 0x20000;        // done
constexpr ZETO::ErrCode MAPPING_FAILED = 0x20001;    // a system call failed
constexpr ZETO::ErrCode MAPPING_INVALID = 22;        // a parameter is invalid
constexpr ZETO::ErrCode MAPPING_NOT_APPLICABLE = 38; // nothing to do in this state

// A window of one file mapped into memory, as described above.
class UVO_EXPORT MappedFile {
public:
    // Stores the parameters; nothing is opened or mapped yet.
    explicit MappedFile(std::string &path, MapMode mode = MapMode::MODE_DEFAULT, off_t offset = 0,
                        off_t size = -1, const char *hint = nullptr);
    // Unmaps and closes; failures are only logged.
    virtual ~MappedFile();

    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;
    // Takes every field of other and leaves it reset.
    MappedFile(MappedFile &&other) noexcept;
    // Clears this object (forced), then takes other's fields.
    MappedFile &operator=(MappedFile &&other) noexcept;

    // Normalises if needed, opens the file if needed and maps the window. A
    // window normalised before the call is normalised again when it no
    // longer fits the file (another party cut it). Sizes are always measured
    // on the file the object holds open, whatever the path names since.
    ZETO::ErrCode Map();
    // Releases the mapping (MAPPING_NOT_APPLICABLE when none); the file stays
    // open.
    ZETO::ErrCode Unmap();
    // Maps again when unmapped.
    ZETO::ErrCode Resize();
    // Remaps with newSize bytes (-1: the file's size); sync grows the file to
    // hold a larger window, otherwise the window stays inside the file.
    ZETO::ErrCode Resize(off_t newSize, bool sync = false);
    // Moves to the next window of the same size: inside the mapping when it
    // holds one, else by remapping; MAPPING_NOT_APPLICABLE at the end.
    ZETO::ErrCode TurnNext();
    // Unmaps (a failure stops it unless force), closes and resets.
    ZETO::ErrCode Clear(bool force = false);
    // Checks the offset and fits size and mode to the file, opening nothing;
    // MAPPING_NOT_APPLICABLE when done already.
    ZETO::ErrCode Normalize();

    // Each unmaps first and leaves the object unnormalised; false when the
    // value is the current one or unmapping fails.
    bool ChangeOffset(off_t offset);
    bool ChangeSize(off_t size);
    bool ChangePath(const std::string &path);
    bool ChangeHint(const char *hint);
    // The descriptor stays open: the new mode's open flags apply when the
    // file is next opened (after ChangePath or Clear).
    bool ChangeMode(MapMode mode);

    // Steps of the operations above.
    bool NormalizePath();
    bool NormalizeSize();
    void NormalizeMode();
    bool OpenFile();
    bool SyncFileSize(off_t newSize);
    void Reset();
    bool ValidMappedSize(off_t &targetSize, const struct stat &st);

    // The window (Begin to End, its last byte), the whole mapped region
    // around it, its size and place in the file, and the parameters.
    char *Begin() const { return data_; }
    char *End() const { return data_ == nullptr ? nullptr : data_ + size_ - 1; }
    char *RegionStart() const { return regionStart_; }
    char *RegionEnd() const { return regionEnd_; }
    off_t Size() const { return size_; }
    off_t StartOffset() const { return offset_; }
    off_t EndOffset() const { return size_ == -1 ? -1 : offset_ + size_; }
    MapMode GetMode() const { return mode_; }
    const char *GetHint() const { return hint_; }
    const std::string &GetPath() const { return path_; }
    bool IsMapped() const { return isMapped_; }
    bool IsNormed() const { return isNormed_; }

    // The page size that offsets and sizes are aligned to.
    static long PageSize() { return pageSize_; }

private:
    // Rounds up to a multiple of the page size.
    UVO_LOCAL static off_t RoundUp(off_t value);
    // stat of the file this object maps: the one its descriptor holds while
    // it is open (another party may have replaced or removed the file at the
    // path since), else the one at the path.
    UVO_LOCAL bool StatFile(struct stat &st) const;
    // Whether the window ends within the file's last page (true when the
    // file cannot be measured: mmap then has the last word).
    UVO_LOCAL bool FitsFile() const;
    // Unmaps the whole region; the fields are cleared only when munmap succeeds.
    UVO_LOCAL bool UnmapRegion();
    UVO_LOCAL bool UnmapForChange(const char *operation);
    // Closes fd, a file this object has just created, and removes it.
    UVO_LOCAL void RemoveNewFile(int fd);
    UVO_LOCAL void TakeFrom(MappedFile &other);

    static long pageSize_;

    char *data_ = nullptr;
    char *regionStart_ = nullptr;
    char *regionEnd_ = nullptr;
    bool isMapped_ = false;
    bool isNormed_ = false;
    bool isNewFile_ = false;
    std::string path_;
    off_t size_ = -1;
    off_t offset_ = 0;
    MapMode mode_ = MapMode::MODE_DEFAULT;
    int fd_ = -1;
    int mapProt_ = 0;
    int mapFlags_ = 0;
    int openFlags_ = 0;
    const char *hint_ = nullptr;
};

} // namespace Utils
} // namespace ZETO

#endif
