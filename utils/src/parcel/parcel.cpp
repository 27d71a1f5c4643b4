// Construction, capacity, cursors and the parcel's memory.
#include "parcel/parcel_access.h"

#include <uvofyrofw/bounded_memory.h>

#include <log_base_internal/utils_log.h>

namespace ZETO {
namespace {

// Starting value of maxDataCapacity_, which SetMaxCapacity can raise but not lower.
constexpr size_t DEFAULT_CAPACITY_LIMIT = 204800;
constexpr size_t PAGE_STEP = 4096;
constexpr size_t MIN_CAPACITY = 64;

} // namespace

Parcel::Parcel() : Parcel(nullptr) {}

// The parcel owns the allocator from here on and deletes it in the destructor, so it must come
// from new and must not be shared between parcels. Null selects a DefaultAllocator.
Parcel::Parcel(Allocator *allocator)
    : maxDataCapacity_(DEFAULT_CAPACITY_LIMIT),
      allocator_(allocator != nullptr ? allocator : new DefaultAllocator())
{
}

Parcel::~Parcel()
{
    // The buffer has to go back through the allocator before the allocator itself is deleted.
    if (allocator_ != nullptr) {
        FlushBuffer();
        delete allocator_;
        allocator_ = nullptr;
    }
    // May repeat the clearing done by FlushBuffer; ClearObjects leaves a null table and zero
    // counts, so nothing is freed twice.
    ClearObjects();
}

size_t Parcel::GetDataSize() const
{
    return dataSize_;
}

uintptr_t Parcel::GetData() const
{
    return reinterpret_cast<uintptr_t>(data_);
}

size_t Parcel::GetDataCapacity() const
{
    return dataCapacity_;
}

size_t Parcel::GetMaxCapacity() const
{
    return maxDataCapacity_;
}

size_t Parcel::GetWritableBytes() const
{
    return dataCapacity_ > writeCursor_ ? dataCapacity_ - writeCursor_ : 0;
}

size_t Parcel::GetReadableBytes() const
{
    // SkipBytes can put the read cursor at the capacity and RewindWrite can shrink the data below
    // it; the comparison keeps the unsigned difference from wrapping.
    return dataSize_ > readCursor_ ? dataSize_ - readCursor_ : 0;
}

size_t Parcel::GetReadPosition() const
{
    return readCursor_;
}

size_t Parcel::GetWritePosition() const
{
    return writeCursor_;
}

bool Parcel::SetMaxCapacity(size_t maxCapacity)
{
    if (maxCapacity <= maxDataCapacity_) {
        return false;
    }
    maxDataCapacity_ = maxCapacity;
    return true;
}

bool Parcel::SetDataCapacity(size_t newCapacity)
{
    // A capacity equal to the data size is refused as well, so a successful call leaves at least
    // one spare byte.
    if (allocator_ == nullptr || newCapacity <= dataSize_) {
        return false;
    }
    void *grown = allocator_->Realloc(data_, newCapacity);
    if (grown == nullptr) {
        return false;
    }
    data_ = static_cast<uint8_t *>(grown);
    dataCapacity_ = newCapacity;
    return true;
}

// A smaller size cuts the data as RewindWrite does: the write cursor and the
// objects recorded in the cut part do not stay behind the data's end.
bool Parcel::SetDataSize(size_t dataSize)
{
    if (dataSize > dataCapacity_) {
        return false;
    }
    if (dataSize < dataSize_) {
        ParcelAccess::DropOffsetsFrom(*this, dataSize);
    }
    if (writeCursor_ > dataSize) {
        writeCursor_ = dataSize;
    }
    dataSize_ = dataSize;
    return true;
}

// Small requests double from 64, so 100 gives 128. Above one page the result is the next page
// boundary past the request: 5000 gives 8192, and 8192 itself gives 12288. A limit of 0 means no
// limit.
size_t Parcel::CalcNewCapacity(size_t minNewCapacity)
{
    // Exactly one page stays one page.
    if (minNewCapacity == PAGE_STEP) {
        return PAGE_STEP;
    }
    if (minNewCapacity > PAGE_STEP) {
        const size_t floor = minNewCapacity / PAGE_STEP * PAGE_STEP;
        // Comparing with the limit less one page avoids overflow in floor + PAGE_STEP. The limit
        // returned here may be smaller than the request, so the caller has to compare.
        if (maxDataCapacity_ != 0 && floor > maxDataCapacity_ - PAGE_STEP) {
            return maxDataCapacity_;
        }
        return floor + PAGE_STEP;
    }
    size_t capacity = MIN_CAPACITY;
    while (capacity < minNewCapacity) {
        capacity *= 2;
    }
    return maxDataCapacity_ != 0 && capacity > maxDataCapacity_ ? maxDataCapacity_ : capacity;
}

bool Parcel::EnsureWritableCapacity(size_t desireCapacity)
{
    if (!writable_) {
        UTILS_LOGW("this parcel data is alloc by driver, which is can not be writen");
        return false;
    }
    if (GetWritableBytes() >= desireCapacity) {
        return true;
    }
    // A request that overflows the cursor can never fit.
    const size_t minNewCapacity =
        desireCapacity > SIZE_MAX - writeCursor_ ? SIZE_MAX : writeCursor_ + desireCapacity;
    const size_t newCapacity = CalcNewCapacity(minNewCapacity);
    // Catches a request above the limit, where CalcNewCapacity returned less than was asked for.
    if (newCapacity <= dataCapacity_ || newCapacity < minNewCapacity) {
        UTILS_LOGW(
            "Failed to ensure parcel capacity, newCapacity = %{public}zu, dataCapacity_ = %{public}zu, "
            "minNewCapacity = %{public}zu",
            newCapacity, dataCapacity_, minNewCapacity);
        return false;
    }
    if (allocator_ == nullptr) {
        return false;
    }
    // data_ is replaced after the null check, so a failed growth leaves the old buffer and its
    // contents in use. A successful one may move the buffer, and pointers into it become stale.
    void *grown = allocator_->Realloc(data_, newCapacity);
    if (grown == nullptr) {
        UTILS_LOGW(
            "Failed to realloc parcel capacity, newCapacity = %{public}zu, dataCapacity_ = %{public}zu",
            newCapacity, dataCapacity_);
        return false;
    }
    data_ = static_cast<uint8_t *>(grown);
    dataCapacity_ = newCapacity;
    return true;
}

bool Parcel::RewindRead(size_t newPosition)
{
    if (newPosition > dataSize_) {
        return false;
    }
    readCursor_ = newPosition;
    // Restarts the object index together with the byte cursor.
    objectReadIndex_ = 0;
    return true;
}

bool Parcel::RewindWrite(size_t newPosition)
{
    if (newPosition > dataSize_) {
        return false;
    }
    // Objects recorded in the cut part would otherwise lie over whatever is
    // written there next.
    if (newPosition < dataSize_) {
        ParcelAccess::DropOffsetsFrom(*this, newPosition);
    }
    writeCursor_ = newPosition;
    dataSize_ = newPosition;
    return true;
}

void Parcel::SkipBytes(size_t bytes)
{
    ParcelAccess::Skip(*this, bytes);
}

// A null address with a size would let the readers dereference null: refused.
bool Parcel::ParseFrom(uintptr_t data, size_t size)
{
    // A parcel that already holds a buffer refuses another, since overwriting data_ would lose it;
    // FlushBuffer has to come first.
    if (data_ != nullptr || (data == 0 && size != 0)) {
        return false;
    }
    data_ = reinterpret_cast<uint8_t *>(data);
    dataSize_ = size;
    dataCapacity_ = size;
    // Makes EnsureWritableCapacity and HasRoom refuse, so the adopted block is neither written nor
    // grown by the writers. FlushBuffer still passes it to Dealloc, so the allocator must be able
    // to release it.
    writable_ = false;
    return true;
}

void Parcel::FlushBuffer()
{
    if (allocator_ == nullptr) {
        return;
    }
    if (data_ != nullptr) {
        allocator_->Dealloc(data_);
        data_ = nullptr;
        readCursor_ = 0;
        writeCursor_ = 0;
        dataSize_ = 0;
        dataCapacity_ = 0;
    }
    if (objectOffsets_ != nullptr) {
        ClearObjects();
    }
}

bool Parcel::SetAllocator(Allocator *allocator)
{
    if (allocator == nullptr || allocator == allocator_ || (data_ != nullptr && allocator_ == nullptr)) {
        return false;
    }
    if (data_ != nullptr && dataSize_ == 0) {
        // A block that holds no data is not moved; it goes back to the
        // allocator that made it, which alone may free it.
        allocator_->Dealloc(data_);
        data_ = nullptr;
        readCursor_ = 0;
        writeCursor_ = 0;
        dataCapacity_ = 0;
    } else if (data_ != nullptr) {
        void *moved = allocator->Alloc(dataSize_);
        if (moved == nullptr) {
            UTILS_LOGE("Failed to alloc parcel size, dataSize_ = %{public}zu", dataSize_);
            return false;
        }
        if (memcpy_s(moved, dataSize_, data_, dataSize_) != 0) {
            allocator->Dealloc(moved);
            return false;
        }
        allocator_->Dealloc(data_);
        data_ = static_cast<uint8_t *>(moved);
        dataCapacity_ = dataSize_;
    }
    delete allocator_;
    allocator_ = allocator;
    return true;
}

bool Parcel::ValidateReadData(size_t)
{
    return true;
}

} // namespace ZETO
