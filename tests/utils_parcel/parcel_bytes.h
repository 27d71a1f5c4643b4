// Helpers of the parcel tests: a parcel's bytes, and an allocator for
// memory the parcel must not free.
#ifndef UVO_TESTS_UTILS_PARCEL_PARCEL_BYTES_H
#define UVO_TESTS_UTILS_PARCEL_PARCEL_BYTES_H

#include <uvofyrofw/parcel.h>

#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline Bytes DataOf(const ZETO::Parcel &parcel)
{
    const auto *data = reinterpret_cast<const uint8_t *>(parcel.GetData());
    return data == nullptr ? Bytes() : Bytes(data, data + parcel.GetDataSize());
}

// Wraps memory owned by someone else: never frees it, counts the attempts.
class ForeignAllocator : public ZETO::Allocator {
public:
    explicit ForeignAllocator(int *deallocs = nullptr) : deallocs_(deallocs) {}
    void *Realloc(void *, size_t) override { return nullptr; }
    void *Alloc(size_t) override { return nullptr; }
    void Dealloc(void *) override
    {
        if (deallocs_ != nullptr) {
            ++*deallocs_;
        }
    }

private:
    int *deallocs_;
};

// A parcel reading the given bytes in place.
class ForeignParcel {
public:
    explicit ForeignParcel(const Bytes &bytes) : bytes_(bytes), parcel_(new ForeignAllocator())
    {
        parcel_.ParseFrom(reinterpret_cast<uintptr_t>(bytes_.data()), bytes_.size());
    }
    ZETO::Parcel &operator*() { return parcel_; }
    ZETO::Parcel *operator->() { return &parcel_; }

private:
    Bytes bytes_;
    ZETO::Parcel parcel_;
};

#endif
