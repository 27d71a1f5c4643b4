#include "host/emulator/ashmem_device.h"

#include "host/interposer/device_hooks.h"
#include "host/interposer/stat_hook.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <uvo_contracts/ashmem_ioctl.h>
#include <uvo_host/ashmem_control.h>

namespace uvo_host {
namespace {

constexpr int kAllProt = PROT_READ | PROT_WRITE | PROT_EXEC;
// The longest name a memory file takes.
constexpr size_t kMemoryFileNameMax = 249;
// The misc device number fstat shows for a region.
constexpr unsigned kMiscMajor = 10;
constexpr unsigned kAshmemMinor = 58;

// A region's memory file holds its contents from offset 0 and its record in
// the page at kRecordOffset, beyond the largest region; the file is always
// exactly kRegionFileLength bytes long (sparse), which tells region files
// from others with one fstat.
constexpr off_t kRecordOffset = off_t{1} << 40;
constexpr uint64_t kLargestRegion = static_cast<uint64_t>(kRecordOffset);
constexpr uint64_t kRegionMagic = 0x31304D4853414F56; // "VOASHM01"

// The region's state, shared by every process that holds the file: whoever
// narrows the mask, maps or sizes the region, every holder sees it, also
// across fork, descriptor passing and exec. One word, changed by
// compare-and-swap: mask in bits 0-2, "mapped" in bit 3, size from bit 8.
struct RegionRecord {
    uint64_t magic;
    uint64_t state;
};
static_assert(offsetof(RegionRecord, magic) == 0, "record layout");
static_assert(offsetof(RegionRecord, state) == 8, "record layout");
static_assert(sizeof(RegionRecord) == 16, "record layout");

constexpr uint64_t kMaskBits = kAllProt;
constexpr uint64_t kMappedBit = 1u << 3;
constexpr int kSizeShift = 8;
static_assert(kLargestRegion <= (UINT64_MAX >> kSizeShift), "every region size fits the state word");

int MaskOf(uint64_t state)
{
    return static_cast<int>(state & kMaskBits);
}

bool MappedIn(uint64_t state)
{
    return (state & kMappedBit) != 0;
}

uint64_t SizeOf(uint64_t state)
{
    return state >> kSizeShift;
}

uint64_t WithSize(uint64_t state, uint64_t size)
{
    return (state & ((uint64_t{1} << kSizeShift) - 1)) | (size << kSizeShift);
}

std::atomic<bool> present{true};

size_t PageSize()
{
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

off_t RegionFileLength()
{
    return kRecordOffset + static_cast<off_t>(PageSize());
}

uint64_t PageAlign(uint64_t size)
{
    const uint64_t page = PageSize();
    return (size + page - 1) / page * page;
}

// Whether st is a region's memory file: one fstat, no lock, no table, so
// that it is safe inside sanitizer reports, whose symbolizer maps files.
bool LooksLikeRegion(const struct stat &st)
{
    return S_ISREG(st.st_mode) && st.st_size == RegionFileLength();
}

// The record of fd's region, mapped while the object lives.
class Record {
public:
    explicit Record(int fd)
    {
        struct stat st;
        if (fstat(fd, &st) != 0 || !LooksLikeRegion(st)) {
            return;
        }
        uint64_t magic = 0;
        if (pread(fd, &magic, sizeof magic, kRecordOffset) != sizeof magic || magic != kRegionMagic) {
            return;
        }
        void *page =
            uvo_real_mmap(nullptr, PageSize(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, kRecordOffset);
        if (page != MAP_FAILED) {
            record_ = static_cast<RegionRecord *>(page);
        }
    }
    ~Record()
    {
        if (record_ != nullptr) {
            munmap(record_, PageSize());
        }
    }
    Record(const Record &) = delete;
    Record &operator=(const Record &) = delete;

    bool Found() const { return record_ != nullptr; }
    uint64_t Load() const { return __atomic_load_n(&record_->state, __ATOMIC_ACQUIRE); }

    // Replaces the state with change(state) unless change refuses (returns
    // an errno value); returns that value, or 0 once the state is replaced.
    template <typename Change> int Update(Change change)
    {
        uint64_t state = Load();
        for (;;) {
            uint64_t next = state;
            if (int err = change(state, next)) {
                return err;
            }
            if (__atomic_compare_exchange_n(&record_->state, &state, next, false, __ATOMIC_ACQ_REL,
                                            __ATOMIC_ACQUIRE)) {
                return 0;
            }
        }
    }

private:
    RegionRecord *record_ = nullptr;
};

// Sizes a new memory file as a region's and writes its record.
bool SetUpRegionFile(int fd, uint64_t state)
{
    if (ftruncate(fd, RegionFileLength()) != 0) {
        return false;
    }
    const RegionRecord record = {kRegionMagic, state};
    return pwrite(fd, &record, sizeof record, kRecordOffset) == sizeof record;
}

// A refused command: handled, with -1 and errno.
bool Refuse(int err, int *result)
{
    *result = -1;
    errno = err;
    return true;
}

bool Answer(int err, int value, int *result)
{
    if (err != 0) {
        return Refuse(err, result);
    }
    *result = value;
    return true;
}

// A memory file cannot be renamed: the region moves to a new one with the
// name and the same state, put in place of the old one at the same
// descriptor number.
int Rename(int fd, Record &record, const char *name)
{
    char label[UVO_ASHMEM_NAME_LEN];
    memcpy(label, name, sizeof label);
    label[sizeof label - 1] = '\0';
    label[kMemoryFileNameMax] = '\0';
    const uint64_t state = record.Load();
    if (MappedIn(state)) {
        return EINVAL;
    }
    const int renamed = memfd_create(label, MFD_CLOEXEC);
    if (renamed < 0) {
        return errno;
    }
    const int fdFlags = fcntl(fd, F_GETFD);
    int err = 0;
    if (!SetUpRegionFile(renamed, state) ||
        dup3(renamed, fd, (fdFlags & FD_CLOEXEC) != 0 ? O_CLOEXEC : 0) < 0) {
        err = errno;
    }
    uvo_real_close(renamed);
    return err;
}

bool Command(int fd, unsigned long request, void *arg, int *result)
{
    Record record(fd);
    if (!record.Found()) {
        return false;
    }
    const uintptr_t value = reinterpret_cast<uintptr_t>(arg);
    switch (request) {
    case UVO_ASHMEM_SET_NAME:
        return arg == nullptr ? Refuse(EFAULT, result)
                              : Answer(Rename(fd, record, static_cast<const char *>(arg)), 0, result);
    case UVO_ASHMEM_SET_SIZE:
        return Answer(record.Update([value](uint64_t state, uint64_t &next) {
            if (MappedIn(state) || value > kLargestRegion) {
                return EINVAL;
            }
            next = WithSize(state, value);
            return 0;
        }),
                      0, result);
    case UVO_ASHMEM_GET_SIZE:
        return Answer(0, static_cast<int>(SizeOf(record.Load())), result);
    case UVO_ASHMEM_SET_PROT_MASK:
        return Answer(record.Update([value](uint64_t state, uint64_t &next) {
            if ((value & ~static_cast<uintptr_t>(MaskOf(state))) != 0) {
                return EINVAL;
            }
            next = (state & ~kMaskBits) | value;
            return 0;
        }),
                      0, result);
    case UVO_ASHMEM_GET_PROT_MASK:
        return Answer(0, MaskOf(record.Load()), result);
    default:
        return Refuse(ENOTTY, result);
    }
}

} // namespace

bool AshmemOpen(const char *platformPath, int flags, int *fd)
{
    if (!present.load() || strcmp(platformPath, "/dev/ashmem") != 0) {
        return false;
    }
    *fd = memfd_create("dev/ashmem", (flags & O_CLOEXEC) != 0 ? MFD_CLOEXEC : 0);
    if (*fd >= 0 && !SetUpRegionFile(*fd, static_cast<uint64_t>(kAllProt))) {
        const int err = errno;
        uvo_real_close(*fd);
        *fd = -1;
        errno = err;
    }
    return true;
}

bool AshmemIoctl(int fd, unsigned long request, void *arg, int *result)
{
    // Only the driver's commands are looked at: other ioctls cost nothing.
    return _IOC_TYPE(request) == UVO_ASHMEM_IOC_TYPE && Command(fd, request, arg, result);
}

bool AshmemMmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset, void **result)
{
    Record record(fd);
    if (!record.Found()) {
        return false;
    }
    // The mapping counts as made once it passes the checks: the size is
    // fixed from then on, and a narrowing that comes later applies to the
    // mappings made after it.
    const int err = record.Update([&](uint64_t state, uint64_t &next) {
        const uint64_t pages = PageAlign(SizeOf(state));
        if (pages == 0 || length == 0 || offset < 0 || static_cast<uint64_t>(offset) % PageSize() != 0 ||
            static_cast<uint64_t>(offset) > pages || length > pages - static_cast<uint64_t>(offset)) {
            return EINVAL;
        }
        if ((prot & ~MaskOf(state) & kAllProt) != 0) {
            return EPERM;
        }
        next = state | kMappedBit;
        return 0;
    });
    if (err != 0) {
        errno = err;
        *result = MAP_FAILED;
        return true;
    }
    *result = uvo_real_mmap(addr, length, prot, flags, fd, offset);
    return true;
}

} // namespace uvo_host

using namespace uvo_host;

#define UVO_EMU_API extern "C" __attribute__((visibility("default")))

extern "C" void uvo_device_fstat(int fd, struct stat *st)
{
    if (!LooksLikeRegion(*st) || !Record(fd).Found()) {
        return;
    }
    st->st_mode = S_IFCHR | 0666;
    st->st_rdev = makedev(kMiscMajor, kAshmemMinor);
    st->st_size = 0;
}

UVO_EMU_API void uvo_emu_ashmem_set_present(int present_)
{
    present.store(present_ != 0);
}
