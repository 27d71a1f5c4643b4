// An allocator that knows its blocks: asked to resize or free a block it did
// not make, or deleted while one of its blocks is still out, it ends the run
// as a finding. Its allocations fail while a failure budget, shared by every
// allocator of a run, lasts.
#ifndef UVO_FUZZ_PARCEL_TRACKING_ALLOCATOR_H
#define UVO_FUZZ_PARCEL_TRACKING_ALLOCATOR_H

#include <uvofyrofw/parcel.h>

#include "fuzz/support/require.h"

#include <cstddef>
#include <cstdlib>
#include <map>

namespace parcel_fuzz {

class TrackingAllocator : public ZETO::Allocator {
public:
    explicit TrackingAllocator(int &failures) : failures_(failures) {}
    ~TrackingAllocator() override { FUZZ_REQUIRE(blocks_.empty()); }

    void *Realloc(void *data, size_t newSize) override
    {
        FUZZ_REQUIRE(data == nullptr || Made(data));
        if (Fails()) {
            return nullptr;
        }
        void *grown = realloc(data, newSize == 0 ? 1 : newSize);
        if (grown != nullptr) {
            blocks_.erase(data);
            blocks_[grown] = newSize;
        }
        return grown;
    }
    void *Alloc(size_t size) override
    {
        if (Fails()) {
            return nullptr;
        }
        void *block = malloc(size == 0 ? 1 : size);
        if (block != nullptr) {
            blocks_[block] = size;
        }
        return block;
    }
    void Dealloc(void *data) override
    {
        if (data == nullptr) {
            return;
        }
        FUZZ_REQUIRE(Made(data));
        blocks_.erase(data);
        free(data);
    }

    bool Made(const void *block) const { return blocks_.count(block) != 0; }
    // The size asked for a block it made.
    size_t SizeOf(const void *block) const { return blocks_.at(block); }

private:
    bool Fails()
    {
        if (failures_ <= 0) {
            return false;
        }
        --failures_;
        return true;
    }

    int &failures_;
    std::map<const void *, size_t> blocks_;
};

} // namespace parcel_fuzz

#endif
