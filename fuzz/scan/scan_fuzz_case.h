// Builds a scan format from fuzz data so that every conversion gets a
// destination of its type (with the element count after c, s and [
// destinations), calls the scan function with them, and traps when a store
// lands beyond a destination.
#ifndef UVO_FUZZ_SCAN_SCAN_FUZZ_CASE_H
#define UVO_FUZZ_SCAN_SCAN_FUZZ_CASE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace scan_fuzz {

constexpr size_t kGuardBytes = 16;
constexpr uint8_t kGuard = 0xCD;
// Conversions that take destinations, at most; each adds a level of
// compile-time argument lists.
constexpr size_t kMaxDestinations = 6;
constexpr size_t kMaxPieces = 12;

// One destination: its bytes followed by guard bytes that must stay intact.
struct Destination {
    std::vector<uint8_t> bytes;
    size_t payload = 0;
    bool withCount = false;
    unsigned count = 0;
    bool null = false;

    Destination(size_t payloadBytes, bool counted, unsigned elements)
        : bytes(payloadBytes + kGuardBytes, kGuard), payload(payloadBytes), withCount(counted),
          count(elements)
    {
        std::fill(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(payload), 0x5A);
    }
    void *pointer() { return null ? nullptr : bytes.data(); }
    bool GuardIntact() const
    {
        for (size_t i = payload; i < bytes.size(); ++i) {
            if (bytes[i] != kGuard) {
                return false;
            }
        }
        return true;
    }
};

// Reads the fuzz data from the front.
class Reader {
public:
    Reader(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte()
    {
        if (size_ == 0) {
            return 0;
        }
        --size_;
        return *data_++;
    }
    const uint8_t *data() const { return data_; }
    size_t size() const { return size_; }

private:
    const uint8_t *data_;
    size_t size_;
};

template <typename CharT> struct FuzzCase {
    std::basic_string<CharT> format;
    std::vector<Destination> destinations;

    void Append(const char *text)
    {
        for (; *text != '\0'; ++text) {
            format += static_cast<CharT>(static_cast<unsigned char>(*text));
        }
    }
};

inline const char *Pick(const char *const *table, size_t n, uint8_t selector)
{
    return table[selector % n];
}

// A width of 1 to 20 digits' worth, or none.
inline std::string Width(uint8_t selector)
{
    return selector % 3 == 0 ? std::to_string(selector % 21) : "";
}

template <typename CharT> FuzzCase<CharT> BuildCase(Reader &reader)
{
    static const char *const kIntConv[] = {"d", "i", "o", "u", "x", "X", "p", "D", "U"};
    static const char *const kIntSize[] = {"", "hh", "h", "l", "ll", "I64", "j", "z", "I32", "L", "t", "q"};
    static const char *const kFloatConv[] = {"f", "e", "g", "E", "G"};
    static const char *const kFloatSize[] = {"", "l", "L", "ll"};
    static const char *const kStringConv[] = {"s", "c", "[", "S", "C"};
    static const char *const kStringSize[] = {"", "l", "w", "h"};
    static const char *const kSets[] = {"abc]", "^ ]",  "a-z0-9]",    "]a]",  "z-a]", "^]]",
                                        "-x-]", "^\n]", "\x80-\xff]", "^a-]", "0-9",  "^"};
    static const char *const kLiteralConv[] = {"%%", "%a", "%y", "%0d", "%!", "%9999999999d"};
    static const char *const kSuppressed[] = {"%*d", "%*5s", "%*[a-f]", "%*c", "%*lf", "%*n", "%*3lc", "%*S"};
    static const char *const kSpace[] = {" ", "\t", "  ", "\n"};

    FuzzCase<CharT> c;
    const size_t pieces = 1 + reader.Byte() % kMaxPieces;
    for (size_t i = 0; i < pieces && reader.size() > 0; ++i) {
        const uint8_t kind = reader.Byte();
        const uint8_t p = reader.Byte();
        const uint8_t q = reader.Byte();
        const bool roomForArgs = c.destinations.size() < kMaxDestinations;
        switch (roomForArgs ? kind % 8 : 4 + kind % 4) {
        case 0:
            c.Append(("%" + Width(q) + Pick(kIntSize, 12, p / 9) + Pick(kIntConv, 9, p)).c_str());
            c.destinations.emplace_back(8, false, 0);
            break;
        case 1:
            c.Append(("%" + Width(q) + Pick(kFloatSize, 4, p / 5) + Pick(kFloatConv, 5, p)).c_str());
            c.destinations.emplace_back(8, false, 0);
            break;
        case 2:
            c.Append((std::string("%") + Pick(kIntSize, 12, p) + "n").c_str());
            c.destinations.emplace_back(8, false, 0);
            break;
        case 3: {
            const std::string conv = Pick(kStringConv, 5, p);
            const std::string size = Pick(kStringSize, 4, p / 5);
            const bool wide = size == "l" || size == "w" || (size.empty() && (conv == "S" || conv == "C"));
            const unsigned elements = q % 17;
            std::string spec = "%" + Width(static_cast<uint8_t>(p / 20)) + size + conv;
            const char *set = Pick(kSets, 12, q / 17);
            if (conv == "[") {
                spec += set;
            }
            c.Append(spec.c_str());
            c.destinations.emplace_back(elements * (wide ? sizeof(wchar_t) : 1), true, elements);
            c.destinations.back().null = q == 0xFF;
            // The rest of the format would belong to an unclosed set.
            if (conv == "[" && std::string(set).back() != ']') {
                return c;
            }
            break;
        }
        case 4:
            c.Append(Pick(kLiteralConv, 6, p));
            break;
        case 5:
            c.Append(Pick(kSuppressed, 8, p));
            break;
        case 6:
            // Literal text: fuzz bytes without '%' and the terminator.
            for (uint8_t n = p % 5; n > 0; --n) {
                const uint8_t b = reader.Byte();
                if (b != '%' && b != 0) {
                    c.format += static_cast<CharT>(b);
                }
            }
            break;
        default:
            c.Append(Pick(kSpace, 4, p));
            break;
        }
    }
    return c;
}

// Calls scan(input, format, args...) with each destination's pointer, and
// its count where it takes one; the argument list is built at compile time
// for every mix, so that each va_arg reads the type that was passed.
template <size_t N, typename Scan, typename CharT, typename... Args>
int CallWith(Scan scan, const CharT *input, const CharT *format, Destination *d, Args... args)
{
    if constexpr (N == 0) {
        return scan(input, format, args...);
    } else {
        if (d->withCount) {
            return CallWith<N - 1>(scan, input, format, d + 1, args..., d->pointer(), d->count);
        }
        return CallWith<N - 1>(scan, input, format, d + 1, args..., d->pointer());
    }
}

template <size_t N, typename Scan, typename CharT> int Call(Scan scan, const CharT *input, FuzzCase<CharT> &c)
{
    if constexpr (N == 0) {
        return scan(input, c.format.c_str());
    } else {
        if (c.destinations.size() == N) {
            return CallWith<N>(scan, input, c.format.c_str(), c.destinations.data());
        }
        return Call<N - 1>(scan, input, c);
    }
}

// Runs one case and traps on a broken guard or an impossible result.
template <typename Scan, typename CharT> void RunCase(Scan scan, const CharT *input, FuzzCase<CharT> &c)
{
    const int result = Call<kMaxDestinations>(scan, input, c);
    if (result < -1 || result > static_cast<int>(c.destinations.size())) {
        __builtin_trap();
    }
    for (const Destination &d : c.destinations) {
        if (!d.GuardIntact()) {
            __builtin_trap();
        }
    }
}

} // namespace scan_fuzz

#endif
