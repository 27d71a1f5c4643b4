// Anonymous shared memory: regions with a name and a size that several
// processes map through a descriptor (callers pass the descriptor on, for
// example in a Parcel). Regions come from the ashmem driver "/dev/ashmem";
// where that device does not exist they are memory files, with the same
// functions, messages and results:
// - the name labels the memory file (shown in /proc/<pid>/fd links and maps),
//   cut to its first 249 bytes; an unnamed region has an empty label;
// - the size is fixed at creation (the file is sealed against growing and
//   shrinking), and an Ashmem given a larger size than its region's pages
//   does not map, as with the driver;
// - the protection mask narrows through AshmemSetProt only: a wider mask is
//   refused. Taking PROT_WRITE away is final: it seals the file against
//   future writes (new writable mappings and write() fail, mappings made
//   before stay writable, as with the driver). PROT_READ and PROT_EXEC are
//   kept in the file's permission bits: taking them away is recorded
//   (GetProtection reports it, so Ashmem's reads are refused) but not
//   enforced on mmap, and any process of the file's owner (or a privileged
//   one) holding a descriptor can set those bits again with fchmod, which
//   widens the recorded mask. Only the file's owner (or a privileged
//   process) can narrow the mask.
#ifndef UVOFYROFW_ASHMEM_H
#define UVOFYROFW_ASHMEM_H

#include <uvofyrofw/export.h>
#include <uvofyrofw/ref_counting.h>

#include <cstddef>
#include <cstdint>

namespace ZETO {

// A new region of size bytes named name (which may be null): its descriptor,
// or a negative value. Opening the device is serialised process-wide.
UVO_EXPORT int AshmemCreate(const char *name, size_t size);
// Narrows the region's protection mask to prot (PROT_* bits); a negative
// result when the mask would widen or the descriptor is not a region.
UVO_EXPORT int AshmemSetProt(int fd, int prot);
// The region's size, or -1.
UVO_EXPORT int AshmemGetSize(int fd);

// Owns one region's descriptor and at most one mapping of it. No lock:
// callers order map, unmap and close calls on one object.
class UVO_EXPORT Ashmem : public virtual RefBase {
public:
    // A new region wrapped, or null (a null name or a size of 0 or below fails).
    static sptr<Ashmem> CreateAshmem(const char *name, int32_t size);

    // Takes ownership of an existing region's descriptor of the given size.
    Ashmem(int fd, int32_t size);
    // Unmaps, then closes.
    ~Ashmem() override;

    // Maps the whole region shared with mapType protection. A region already
    // mapped is mapped anew and its earlier mapping released once the new one
    // exists; a failure keeps the earlier mapping.
    bool MapAshmem(int mapType);
    // MapAshmem with PROT_READ | PROT_WRITE, and with PROT_READ.
    bool MapReadAndWriteAshmem();
    bool MapReadOnlyAshmem();
    // Releases the mapping, if any.
    void UnmapAshmem();
    // Closes the descriptor and resets the object (size 0). It does not
    // unmap: a mapping still in place stays valid for pointers taken from it,
    // but this object no longer knows it and never releases it, so callers
    // that are done with the memory call UnmapAshmem first (the destructor
    // does both, in that order).
    void CloseAshmem();

    // AshmemSetProt and the region's protection mask (PROT_* bits, or a
    // negative value when the descriptor is not a region).
    bool SetProtection(int protectionType) const;
    int GetProtection() const;
    // AshmemGetSize of the region.
    int32_t GetAshmemSize() const;

    // Copies size bytes to offset in the mapping; false when out of bounds,
    // not mapped, or neither the mapping nor the mask allows writing.
    bool WriteToAshmem(const void *data, int32_t size, int32_t offset);
    // The address of size bytes at offset in the mapping (no copy), or null.
    const void *ReadFromAshmem(int32_t size, int32_t offset);
    // Whether size bytes at offset lie in the mapping, and cmd (PROT_*)
    // is allowed by both the mapping and the region's mask.
    bool CheckValid(int32_t size, int32_t offset, int cmd) const;

    // The region's descriptor, still owned by this object.
    int GetAshmemFd() const { return memoryFd_; }

private:
    int memoryFd_;
    int32_t memorySize_;
    int flag_ = 0;              // protection of the current mapping
    void *startAddr_ = nullptr; // the current mapping
};

} // namespace ZETO

#endif
