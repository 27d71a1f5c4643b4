// Scan sets of [ conversions: a bitmap of the characters between '[' and ']'.
#ifndef UVOFYROFW_BOUNDS_CHECK_INPUT_SCAN_SET_H
#define UVOFYROFW_BOUNDS_CHECK_INPUT_SCAN_SET_H

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "input/scan_directive.h"

namespace uvo::scan {

// A bitmap of kChars characters. A byte set lives inside the engine; a wide
// set (8 KB) is allocated on first use and kept for the rest of the scan.
template <uint32_t kChars> class ScanSet {
public:
    ScanSet() = default;
    ScanSet(const ScanSet &) = delete;
    ScanSet &operator=(const ScanSet &) = delete;
    ~ScanSet()
    {
        if (kOnHeap) {
            free(bits_);
        }
    }

    // Empties the set; false when its storage cannot be allocated.
    bool Prepare()
    {
        if (bits_ == nullptr) {
            bits_ = kOnHeap ? static_cast<uint8_t *>(malloc(kBytes)) : local_;
            if (bits_ == nullptr) {
                return false;
            }
        }
        memset(bits_, 0, kBytes);
        return true;
    }

    void Add(long ch)
    {
        if (ch >= 0 && ch < static_cast<long>(kChars)) {
            bits_[ch >> 3] |= static_cast<uint8_t>(1u << (ch & 7));
        }
    }

    void AddRange(long first, long last)
    {
        for (long ch = first; ch <= last && ch < static_cast<long>(kChars); ++ch) {
            Add(ch);
        }
    }

    // A character beyond the bitmap is never accepted, negated or not.
    bool Accepts(long ch, bool negated) const
    {
        if (ch < 0 || ch >= static_cast<long>(kChars)) {
            return false;
        }
        const bool member = (bits_[ch >> 3] >> (ch & 7)) & 1u;
        return member != negated;
    }

private:
    static constexpr size_t kBytes = kChars / 8;
    static constexpr bool kOnHeap = kBytes > 32;

    uint8_t *bits_ = nullptr;
    uint8_t local_[kOnHeap ? 1 : kBytes];
};

// Stands in for a set where only the extent of the scan set matters.
struct ScanSetExtent {
    void Add(long) {}
    void AddRange(long, long) {}
};

// Reads the set that starts at fmt (just after '[') into set and leaves fmt
// after the closing ']'. '^' first negates; a ']' first (after any '^') is a
// member; "a-z" is a range; a '-' first, last or after a range is a member; a
// reversed range "z-a" stands for 'z', '-' and 'a'. False when the format
// ends before the closing ']'.
template <typename CharT, typename Set> bool ParseScanSet(const CharT *&fmt, Set &set, bool &negated)
{
    const CharT *p = fmt;
    negated = *p == '^';
    if (negated) {
        ++p;
    }
    long previous = -1; // the last single member, which may start a range
    if (*p == ']') {
        set.Add(']');
        previous = ']';
        ++p;
    }
    for (; *p != ']'; ++p) {
        if (*p == 0) {
            return false;
        }
        const long ch = FormatCode(*p);
        if (ch == '-' && previous >= 0 && p[1] != ']' && p[1] != 0) {
            const long last = FormatCode(*++p);
            if (previous <= last) {
                set.AddRange(previous, last);
            } else {
                set.Add('-');
                set.Add(last);
            }
            previous = -1;
            continue;
        }
        set.Add(ch);
        previous = ch;
    }
    fmt = p + 1;
    return true;
}

} // namespace uvo::scan

#endif
