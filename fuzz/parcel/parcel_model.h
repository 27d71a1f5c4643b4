// What a parcel must hold after each step of a script: its data size and
// write cursor, the object offsets in table order, and the values written
// that still lie whole in the data, each with the reader that must give it
// back.
#ifndef UVO_FUZZ_PARCEL_PARCEL_MODEL_H
#define UVO_FUZZ_PARCEL_PARCEL_MODEL_H

#include <uvofyrofw/parcel.h>

#include "fuzz/support/require.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace parcel_fuzz {

// A value written: where it lies and whether its own reader, run at its
// start, gives it back.
struct Item {
    size_t size;
    std::function<bool(ZETO::Parcel &)> readBack;
};

class ParcelModel {
public:
    size_t dataSize = 0;
    size_t writeCursor = 0;
    bool writable = true;
    std::vector<uint64_t> offsets;
    size_t tableCapacity = 0;
    // Values by their start.
    std::map<size_t, Item> items;
    // The furthest byte written since it was last reset, so that a roll-back
    // knows what was overwritten.
    size_t highWater = 0;

    // Bytes [from, to) were written at the write cursor.
    void Wrote(size_t from, size_t to)
    {
        Overwrite(from, to);
        writeCursor = to;
        dataSize = std::max(dataSize, to);
        highWater = std::max(highWater, to);
    }
    void Add(size_t at, Item item)
    {
        if (item.size > 0) {
            Overwrite(at, at + item.size);
            items.emplace(at, std::move(item));
        }
    }
    // Values that overlap [from, to) are gone.
    void Overwrite(size_t from, size_t to)
    {
        for (auto it = items.begin(); it != items.end();) {
            const bool overlaps = it->first < to && it->first + it->second.size > from;
            it = overlaps ? items.erase(it) : std::next(it);
        }
    }
    // SetDataSize and RewindWrite: the data now ends at end; what lay past
    // it, below its old end, is cut off.
    void SetEnd(size_t end)
    {
        if (end < dataSize) {
            DropOffsetsFrom(end);
            Overwrite(end, SIZE_MAX);
        }
        writeCursor = std::min(writeCursor, end);
        dataSize = end;
    }
    void DropOffsetsFrom(size_t position)
    {
        offsets.erase(std::remove_if(offsets.begin(), offsets.end(),
                                     [position](uint64_t offset) { return offset >= position; }),
                      offsets.end());
    }

    bool HasOffset(uint64_t offset) const
    {
        return std::find(offsets.begin(), offsets.end(), offset) != offsets.end();
    }
    // EnsureObjectsCapacity: the table grows only when full.
    void EnsureTable()
    {
        if (offsets.size() >= tableCapacity) {
            tableCapacity = (tableCapacity + 2) * 3 / 2;
        }
    }
    // The rules of WriteObjectOffset; whether the offset was taken.
    bool AddOffset(uint64_t offset)
    {
        if (offset > dataSize || offsets.size() >= tableCapacity || HasOffset(offset)) {
            return false;
        }
        offsets.push_back(offset);
        return true;
    }
    void ClearObjects()
    {
        offsets.clear();
        tableCapacity = 0;
    }
    // FlushBuffer of a buffer: no data, read-only if it was.
    void FlushData()
    {
        dataSize = 0;
        writeCursor = 0;
        items.clear();
    }

    // The parcel's state against the model's.
    void Check(ZETO::Parcel &parcel) const
    {
        FUZZ_REQUIRE(parcel.GetDataSize() == dataSize);
        FUZZ_REQUIRE(parcel.GetWritePosition() == writeCursor);
        FUZZ_REQUIRE(dataSize <= parcel.GetDataCapacity());
        FUZZ_REQUIRE(writeCursor <= dataSize);
        const size_t read = parcel.GetReadPosition();
        FUZZ_REQUIRE(parcel.GetReadableBytes() == (dataSize > read ? dataSize - read : 0));
        FUZZ_REQUIRE(parcel.GetOffsetsSize() == offsets.size());
        const auto *table = reinterpret_cast<const uint64_t *>(parcel.GetObjectOffsets());
        for (size_t i = 0; i < offsets.size(); ++i) {
            FUZZ_REQUIRE(table[i] == offsets[i]);
        }
        if (!items.empty()) {
            const auto &last = *items.rbegin();
            FUZZ_REQUIRE(last.first + last.second.size <= dataSize);
        }
    }
};

} // namespace parcel_fuzz

#endif
