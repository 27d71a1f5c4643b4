// Parcelables, remote objects and the table of object offsets.
#include "parcel/parcel_access.h"

#include <log_base_internal/utils_log.h>

#include <algorithm>
#include <cstdlib>

namespace ZETO {
namespace {

// The size of one flattened object record.
constexpr size_t FLAT_OBJECT_SIZE = 24;

} // namespace

bool Parcel::WriteParcelable(const Parcelable *object)
{
    if (object == nullptr) {
        return WriteInt32(0);
    }
    const size_t oldCursor = writeCursor_;
    const size_t oldSize = dataSize_;
    if (!EnsureWritableCapacity(sizeof(int32_t)) || !WriteInt32(1)) {
        return false;
    }
    if (object->isRemoteObject_) {
        if (!WriteRemoteObject(object)) {
            // The marker and everything after it disappear, objects that a
            // remote child recorded there included. An object that flushed
            // the parcel on its way leaves less than was there before: the
            // data never reaches past the block.
            dataSize_ = std::min(oldSize, dataCapacity_);
            writeCursor_ = std::min(oldCursor, dataSize_);
            ParcelAccess::DropOffsetsFrom(*this, oldCursor);
            return false;
        }
        return true;
    }
    return object->Marshal(*this);
}

bool Parcel::WriteStrongParcelable(const sptr<Parcelable> &object)
{
    if (object == nullptr) {
        WriteInt32(0);
        return true;
    }
    // The flag stays set on the object and makes WriteRemoteObject keep a reference, so the object
    // lives at least until the parcel clears its objects.
    object->behaviorFlags_ |= Parcelable::BEHAVIOR_HOLD_OBJECT;
    return WriteParcelable(object.GetRefPtr());
}

bool Parcel::WriteRemoteObject(const Parcelable *object)
{
    if (object == nullptr || !object->isRemoteObject_) {
        return false;
    }
    const size_t position = writeCursor_;
    if (!EnsureObjectsCapacity() || !object->Marshal(*this)) {
        return false;
    }
    // Remote objects that the object flattened within itself may have taken
    // the entry made room for above.
    if (!EnsureObjectsCapacity()) {
        return false;
    }
    WriteObjectOffset(position);
    if ((object->behaviorFlags_ & Parcelable::BEHAVIOR_HOLD_OBJECT) != 0) {
        objectHolder_.push_back(sptr<Parcelable>(const_cast<Parcelable *>(object)));
    }
    return true;
}

// A full table is refused: the entry past it does not exist.
bool Parcel::WriteObjectOffset(uint64_t offset)
{
    // The slots are not grown here; callers run EnsureObjectsCapacity beforehand.
    if (offset > dataSize_ || objectCursor_ >= objectsCapacity_) {
        return false;
    }
    // An offset is stored once; a repeat returns false and leaves the table unchanged.
    for (size_t i = 0; i < objectCursor_; ++i) {
        if (objectOffsets_[i] == offset) {
            return false;
        }
    }
    objectOffsets_[objectCursor_++] = offset;
    return true;
}

bool Parcel::EnsureObjectsCapacity()
{
    if (objectCursor_ < objectsCapacity_) {
        return true;
    }
    if (allocator_ == nullptr) {
        return false;
    }
    // Adding 2 lets the table grow from nothing: the capacities run 0, 3, 7, 13.
    const size_t newCapacity = (objectsCapacity_ + 2) * 3 / 2;
    if (newCapacity > SIZE_MAX / sizeof(uint64_t)) {
        return false;
    }
    // The table lives on the C heap, not in allocator_, and ClearObjects releases it with free;
    // the two must change together.
    void *grown = realloc(objectOffsets_, newCapacity * sizeof(uint64_t));
    if (grown == nullptr) {
        return false;
    }
    objectOffsets_ = static_cast<uint64_t *>(grown);
    objectsCapacity_ = newCapacity;
    return true;
}

// Copies the offsets from the array at this address through the usual checks. Duplicates and
// offsets beyond dataSize_ are dropped silently, so the data must be in place before this is
// called.
void Parcel::InjectOffsets(uint64_t offsets, size_t count)
{
    const uint64_t *source = reinterpret_cast<const uint64_t *>(static_cast<uintptr_t>(offsets));
    if (source == nullptr) {
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        if (EnsureObjectsCapacity()) {
            WriteObjectOffset(source[i]);
        }
    }
}

void ParcelAccess::DropOffsetsFrom(Parcel &parcel, size_t position)
{
    size_t kept = 0;
    for (size_t i = 0; i < parcel.objectCursor_; ++i) {
        if (parcel.objectOffsets_[i] < position) {
            parcel.objectOffsets_[kept++] = parcel.objectOffsets_[i];
        }
    }
    parcel.objectCursor_ = kept;
}

// True when a whole record fits at the read cursor and the cursor stands on a recorded offset. For
// an object written by WriteParcelable at 0 the offset is 4, so the marker word must have been
// read first.
bool Parcel::CheckOffsets()
{
    if (readCursor_ + FLAT_OBJECT_SIZE > dataSize_) {
        return false;
    }
    for (size_t i = 0; i < objectCursor_; ++i) {
        if (objectOffsets_[i] == readCursor_) {
            return true;
        }
    }
    UTILS_LOGW("CheckOffsets Invalid obj: obj not found.");
    return false;
}

uintptr_t Parcel::GetObjectOffsets()
{
    return reinterpret_cast<uintptr_t>(objectOffsets_);
}

// Counts entries, not bytes.
size_t Parcel::GetOffsetsSize()
{
    return objectCursor_;
}

void Parcel::ClearObjects()
{
    while (!objectHolder_.empty()) {
        objectHolder_.pop_back();
    }
    // Null is fine for free, and the resets below let the table be built anew or cleared again.
    free(objectOffsets_);
    objectOffsets_ = nullptr;
    objectReadIndex_ = 0;
    objectCursor_ = 0;
    objectsCapacity_ = 0;
}

} // namespace ZETO
