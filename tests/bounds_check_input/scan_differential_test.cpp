// sscanf_s against the C library's sscanf on generated formats and inputs
// where the two must agree: integers within range in every base, strings
// and scan sets with ample room, and plain decimal floating-point text.
#include <uvofyrofw/bounded_scan.h>

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Make draws a number below 10 and casts it to this type, so the number of kinds and that limit
// must change together.
enum class Kind { Int, Short, LongLong, Unsigned, Hex, Octal, AnyBase, String, ScanSet, Double };

struct Field {
    Kind kind;
    std::string directive; // the conversion directive, "%..."
    std::string text; // its input
};

// Produces matching pairs of directive and input text from one seeded random source, so a given
// seed replays the same cases.
class Generator {
public:
    explicit Generator(uint32_t seed) : random_(seed) {}

    // n must not be zero, as it is the divisor.
    uint64_t Below(uint64_t n) { return random_() % n; }

    Field Make()
    {
        const auto kind = static_cast<Kind>(Below(10));
        switch (kind) {
        case Kind::Int:
            return {kind, "%d", Signed(INT32_MIN, INT32_MAX)};
        case Kind::Short:
            return {kind, "%hd", Signed(INT16_MIN, INT16_MAX)};
        case Kind::LongLong:
            return {kind, "%lld", Signed(INT64_MIN, INT64_MAX)};
        case Kind::Unsigned:
            return {kind, "%u", std::to_string(Magnitude(UINT32_MAX))};
        case Kind::Hex:
            return {kind, Below(2) ? "%x" : "%X",
                    (Below(2) ? "0x" : "") + Format("%" PRIx64, Magnitude(UINT32_MAX))};
        case Kind::Octal:
            return {kind, "%o", Format("%" PRIo64, Magnitude(UINT32_MAX))};
        case Kind::AnyBase: {
            // The limit is INT32_MAX because the sign is added separately: either sign then stays
            // within int. The prefix written before the digits tells %i which base to use.
            const uint64_t v = Magnitude(INT32_MAX);
            const char *sign = Below(2) ? "-" : "";
            switch (Below(3)) {
            case 0:
                return {kind, "%i", sign + Format("0x%" PRIx64, v)};
            case 1:
                return {kind, "%i", sign + Format("0%" PRIo64, v)};
            default:
                // A leading 0 would select octal, so the decimal branch writes 1 in place of zero.
                return {kind, "%i", sign + std::to_string(v == 0 ? 1 : v)};
            }
        }
        case Kind::String:
            return {kind, "%s", Word("abcdefghijklmnopqrstuvwxyz0123456789_.:!?-+")};
        case Kind::ScanSet: {
            // Each row pairs a scan set with characters it accepts, so the first character of a
            // word always matches. A ']' right after the '[' and a '-' in first place are members
            // of the set, not syntax.
            static const char *const kSets[][2] = {
                {"%[a-m]", "abcdefghijklm"},
                {"%[^,; ]", "xyz123-+.AB"},
                {"%[0-9a-f]", "0123456789abcdef"},
                {"%[]x]", "]x"},
                {"%[-a-c]", "-abc"},
            };
            const auto &set = kSets[Below(5)];
            return {kind, set[0], Word(set[1])};
        }
        case Kind::Double:
        default:
            return {Kind::Double, "%lf", Decimal()};
        }
    }

private:
    // Works in unsigned arithmetic because hi - lo overflows int64_t for the full 64-bit range.
    // For short, lo is -32768 and the span 65535; an offset of 32770 gives 2. One draw in four
    // takes one of the two limits themselves.
    std::string Signed(int64_t lo, int64_t hi)
    {
        const uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo);
        const uint64_t offset = Below(4) == 0 ? (Below(2) ? 0 : span) : Magnitude(span);
        return std::to_string(static_cast<int64_t>(static_cast<uint64_t>(lo) + offset));
    }

    // Mostly short numbers, sometimes up to the limit.
    uint64_t Magnitude(uint64_t limit)
    {
        const uint64_t cap = Below(3) == 0 ? limit : (limit < 100000 ? limit : 100000);
        // For the full 64-bit range cap + 1 would wrap to 0 and Below would divide by it, so the
        // raw draw is used.
        return cap == UINT64_MAX ? random_() : Below(cap + 1);
    }

    std::string Word(const char *alphabet)
    {
        const size_t n = strlen(alphabet);
        // One to 20 characters: never empty, since %s and scan sets need at least one character to
        // succeed.
        std::string word(1 + Below(20), ' ');
        for (char &c : word) {
            c = alphabet[Below(n)];
        }
        return word;
    }

    // At most five integer digits, three fraction digits and an exponent from -29 to 29, which
    // stays well inside the range of double.
    std::string Decimal()
    {
        std::string text = Below(3) == 0 ? "-" : "";
        text += std::to_string(Below(100000));
        if (Below(2)) {
            text += "." + std::to_string(Below(1000));
        }
        if (Below(4) == 0) {
            text += "e" + std::string(Below(2) ? "-" : "") + std::to_string(Below(30));
        }
        return text;
    }

    template <typename... Args> static std::string Format(const char *format, Args... args)
    {
        // The longest text made here is a 32-bit value in octal, 11 digits, with at most a short
        // prefix.
        char text[64];
        snprintf(text, sizeof text, format, args...);
        return text;
    }

    std::mt19937 random_;
};

// Room for any field the generator makes.
constexpr unsigned kRoom = 64;
// CallLibc spells out its calls up to this number, so raising it means adding cases there.
constexpr size_t kMaxFields = 4;

// Tells which fields take an element count after their pointer in sscanf_s.
bool IsString(Kind k)
{
    return k == Kind::String || k == Kind::ScanSet;
}

// Calls sscanf_s with each field's destination, and after a string's its
// element count, chosen at compile time for every mix of field kinds.
template <size_t N, typename... Args>
int CallBounded(const char *input, const char *format, const Field *fields, void *const *dests, Args... args)
{
    if constexpr (N == 0) {
        return sscanf_s(input, format, args...);
    } else {
        // The kind is known only at run time, so both branches are compiled and each adds its own
        // arguments to the pack. For %d followed by %s the final call receives dests[0], dests[1]
        // and kRoom.
        if (IsString(fields[0].kind)) {
            return CallBounded<N - 1>(input, format, fields + 1, dests + 1, args..., dests[0], kRoom);
        }
        return CallBounded<N - 1>(input, format, fields + 1, dests + 1, args..., dests[0]);
    }
}

template <size_t N>
int CallBoundedN(size_t n, const char *input, const char *format, const Field *fields, void *const *dests)
{
    if constexpr (N == 0) {
        return sscanf_s(input, format);
    } else {
        // Starts at kMaxFields and steps N down until it equals n, turning the run-time field
        // count into a template argument.
        return n == N ? CallBounded<N>(input, format, fields, dests)
                      : CallBoundedN<N - 1>(n, input, format, fields, dests);
    }
}

// The C library's sscanf takes pointers alone, so the number of fields is all that distinguishes
// the calls.
int CallLibc(size_t n, const char *input, const char *format, void *const *d)
{
    switch (n) {
    case 1:
        return sscanf(input, format, d[0]);
    case 2:
        return sscanf(input, format, d[0], d[1]);
    case 3:
        return sscanf(input, format, d[0], d[1], d[2]);
    default:
        return sscanf(input, format, d[0], d[1], d[2], d[3]);
    }
}

struct Destinations {
    unsigned char bytes[kMaxFields][kRoom];

    // The fill makes bytes that were not written comparable: a store by just one of the scanners,
    // even past the end of its field, shows up as a difference.
    Destinations() { memset(bytes, 0xA5, sizeof bytes); }
};

struct Case {
    std::vector<Field> fields;
    std::string format;
    std::string input;
};

Case MakeCase(Generator &g)
{
    Case c;
    const size_t n = 1 + g.Below(kMaxFields);
    for (size_t i = 0; i < n; ++i) {
        Field f = g.Make();
        if (IsString(f.kind) && g.Below(4) == 0) {
            // Inserts a width after the '%', turning %s into %12s for example. A width shorter
            // than the word leaves its tail for the next directive, so scans that stop early are
            // compared too.
            f.directive.insert(1, std::to_string(1 + g.Below(25)));
        }
        if (i > 0) {
            // A word takes any non-space, so only whitespace may follow one.
            const bool afterWord = c.fields.back().kind == Kind::String;
            switch (afterWord ? 0 : g.Below(3)) {
            case 0: {
                static const char *const kSpace[] = {" ", "\t", "\n ", "  \t"};
                // One space in the format matches any run of whitespace, so each of the input
                // variants fits it.
                c.format += " ";
                c.input += kSpace[g.Below(4)];
                break;
            }
            case 1:
                c.format += ",";
                c.input += ",";
                break;
            default:
                // The spaces around the semicolon also match no whitespace at all, which is why a
                // bare ";" in the input is enough.
                c.format += " ; ";
                c.input += g.Below(2) ? ";" : " \t; ";
                break;
            }
        }
        c.format += f.directive;
        c.input += f.text;
        c.fields.push_back(f);
    }
    if (g.Below(4) == 0) {
        // Input left over after the last directive must not change the result.
        c.input += " tail";
    }
    return c;
}

TEST(DifferentialAgainstLibc, GeneratedCasesAgreeOnResultAndDestinations)
{
    Generator g(20261222);
    constexpr int kCases = 20000;
    for (int i = 0; i < kCases; ++i) {
        const Case c = MakeCase(g);
        Destinations ours;
        Destinations theirs;
        void *oursPtrs[kMaxFields];
        void *theirsPtrs[kMaxFields];
        for (size_t k = 0; k < kMaxFields; ++k) {
            oursPtrs[k] = ours.bytes[k];
            theirsPtrs[k] = theirs.bytes[k];
        }
        const size_t n = c.fields.size();
        const int expected = CallLibc(n, c.input.c_str(), c.format.c_str(), theirsPtrs);
        const int actual =
            CallBoundedN<kMaxFields>(n, c.input.c_str(), c.format.c_str(), c.fields.data(), oursPtrs);
        ASSERT_EQ(actual, expected) << "input \"" << c.input << "\" format \"" << c.format << "\"";
        // Compares every byte of all four destinations, so those that were not assigned must still
        // hold the fill on both sides.
        ASSERT_EQ(memcmp(ours.bytes, theirs.bytes, sizeof ours.bytes), 0)
            << "input \"" << c.input << "\" format \"" << c.format << "\"";
    }
}

} // namespace
