/*
 * Wraps a shared memory descriptor in an object that maps the region, checks access to it and
 * releases it. A region must be mapped before it can be read or written, and both kinds of access
 * pass through CheckValid, which relies on the address, size and flags that mapping and closing
 * maintain.
 */
#include "ashmem/ashmem_region.h"

#include <log_base_internal/utils_log.h>
#include <uvofyrofw/ashmem.h>
#include <uvofyrofw/bounded_memory.h>

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace ZETO {

sptr<Ashmem> Ashmem::CreateAshmem(const char *name, int32_t size)
{
    // A negative size must stop here, because the cast to size_t below would turn it into a huge
    // length.
    if (name == nullptr || size <= 0) {
        UTILS_LOGE("%{public}s: Parameter is invalid, size= %{public}d", "CreateAshmem", size);
        return nullptr;
    }
    const int fd = AshmemCreate(name, static_cast<size_t>(size));
    if (fd < 0) {
        UTILS_LOGE("%{public}s: Failed to exec AshmemCreate, fd= %{public}d", "CreateAshmem", fd);
        return nullptr;
    }
    return sptr<Ashmem>(new Ashmem(fd, size));
}

Ashmem::Ashmem(int fd, int32_t size) : memoryFd_(fd), memorySize_(size) {}

Ashmem::~Ashmem()
{
    // Unmapping comes first because it needs startAddr_ and memorySize_, which CloseAshmem resets.
    UnmapAshmem();
    CloseAshmem();
}

// Maps the new view before dropping the old one, so a failure leaves the earlier mapping and its
// flags usable. After CloseAshmem the length is 0, which mmap refuses.
bool Ashmem::MapAshmem(int mapType)
{
    const size_t length = static_cast<size_t>(memorySize_);
    void *start = AshmemMapFits(memoryFd_, length) ? mmap(nullptr, length, mapType, MAP_SHARED, memoryFd_, 0)
                                                   : MAP_FAILED;
    if (start == MAP_FAILED) {
        UTILS_LOGE("Failed to exec mmap");
        return false;
    }
    // Only one mapping is recorded: an earlier one would be lost.
    UnmapAshmem();
    startAddr_ = start;
    // Must follow UnmapAshmem, which clears flag_.
    flag_ = mapType;
    return true;
}

bool Ashmem::MapReadAndWriteAshmem()
{
    return MapAshmem(PROT_READ | PROT_WRITE);
}

bool Ashmem::MapReadOnlyAshmem()
{
    return MapAshmem(PROT_READ);
}

void Ashmem::UnmapAshmem()
{
    if (startAddr_ != nullptr) {
        munmap(startAddr_, static_cast<size_t>(memorySize_));
        startAddr_ = nullptr;
    }
    flag_ = 0;
}

void Ashmem::CloseAshmem()
{
    // Descriptor 0 is a region's descriptor like any other.
    if (memoryFd_ >= 0) {
        close(memoryFd_);
        memoryFd_ = -1;
    }
    memorySize_ = 0;
    flag_ = 0;
    startAddr_ = nullptr;
}

bool Ashmem::SetProtection(int protectionType) const
{
    return AshmemSetProt(memoryFd_, protectionType) >= 0;
}

int Ashmem::GetProtection() const
{
    return AshmemGetProt(memoryFd_);
}

int32_t Ashmem::GetAshmemSize() const
{
    return AshmemGetSize(memoryFd_);
}

bool Ashmem::CheckValid(int32_t size, int32_t offset, int cmd) const
{
    if (startAddr_ == nullptr) {
        return false;
    }
    // The sum is taken in 64 bits so that it cannot overflow. With memorySize_ 4096 and offset
    // 4000, size 96 passes and size 97 is refused.
    if (size < 0 || offset < 0 || size > memorySize_ || offset > memorySize_ ||
        static_cast<int64_t>(offset) + size > memorySize_) {
        UTILS_LOGE("%{public}s: , invalid parameter, size = %{public}d, memorySize_ = %{public}d, offset = "
                   "%{public}d",
                   "CheckValid", size, memorySize_, offset);
        return false;
    }
    // The mask is read from the region on each access, so a later SetProtection also affects an
    // existing mapping. A negative result is ruled out first, since -1 has every bit set.
    const int mask = GetProtection();
    return mask >= 0 && (cmd & mask) != 0 && (cmd & flag_) != 0;
}

bool Ashmem::WriteToAshmem(const void *data, int32_t size, int32_t offset)
{
    if (data == nullptr) {
        return false;
    }
    if (!CheckValid(size, offset, PROT_WRITE)) {
        UTILS_LOGE("%{public}s: invalid input or not map", "WriteToAshmem");
        return false;
    }
    const errno_t ret = memcpy_s(static_cast<char *>(startAddr_) + offset,
                                 static_cast<size_t>(memorySize_ - offset), data, static_cast<size_t>(size));
    if (ret != ENOERR) {
        UTILS_LOGE("%{public}s: Failed to memcpy, ret = %{public}d", "WriteToAshmem", ret);
        return false;
    }
    return true;
}

const void *Ashmem::ReadFromAshmem(int32_t size, int32_t offset)
{
    if (!CheckValid(size, offset, PROT_READ)) {
        UTILS_LOGE("%{public}s: invalid input or not map", "ReadFromAshmem");
        return nullptr;
    }
    // Points into the mapping, not to a copy, so it dangles once the region is unmapped or mapped
    // again.
    return static_cast<const char *>(startAddr_) + offset;
}

} // namespace ZETO
