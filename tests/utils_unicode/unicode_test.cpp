// The lenient UTF-8 <-> UTF-16 conversions: every code-point class, the
// malformed inputs they accept or refuse, the room rules of the bounded
// copies (in buffers that end at an inaccessible page) and their messages.
#include <uvofyrofw/unicode_conversion.h>

#include "guarded_array.h"
#include "guarded_page.h"
#include "text_samples.h"
#include "unicode_model.h"
#include "utils_log_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

// Allocations through operator new above this many bytes fail while an
// AllocationCeiling stands: the string forms allocate that way. Atomic, as
// the log capture's reader thread allocates too (its blocks stay far
// below any ceiling the tests set).
std::atomic<size_t> g_allocationCeiling{SIZE_MAX};

class AllocationCeiling {
public:
    explicit AllocationCeiling(size_t bytes) { g_allocationCeiling.store(bytes); }
    ~AllocationCeiling() { g_allocationCeiling.store(SIZE_MAX); }
    AllocationCeiling(const AllocationCeiling &) = delete;
    AllocationCeiling &operator=(const AllocationCeiling &) = delete;
};

} // namespace

// The replacement allocation functions pair malloc and free, which the
// compiler's check of new against free does not know.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void *operator new(size_t size)
{
    void *block =
        size <= g_allocationCeiling.load(std::memory_order_relaxed) ? malloc(size == 0 ? 1 : size) : nullptr;
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void operator delete(void *block) noexcept
{
    free(block);
}

void operator delete(void *block, size_t) noexcept
{
    free(block);
}

namespace {

// One capture serves all the tests, so records stay until someone clears them. The fixture does
// that before each test, and counts would otherwise include earlier ones.
LogCapture &Logs()
{
    return UtilsLogEnv::Logs();
}

const char *kIllegalUnicode = "Get str16 length failed because str8 unicode is illegal!";
const char *kIllegalLength = "Get str16 length failed because str8length is illegal!";
const char *kLengthFailed = "Get str16 length failed,length is: -1";

class Unicode : public ::testing::Test {
protected:
    void SetUp() override { Logs().Clear(); }
    static size_t Logged(const char *text) { return Logs().Count(text, LogCapture::ERROR); }
};

// "a", U+00E9, U+20AC, U+1F600: one character of each encoded length.
const std::string kEachLength8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
// The same text is 1 + 2 + 3 + 4 = 10 bytes in UTF-8 and 1 + 1 + 1 + 2 = 5 units here. The room
// tables further down are derived from these steps.
const std::u16string kEachLength16 = u"a\u00E9\u20AC\U0001F600";

// Takes unsigned values so that bytes above 0x7F can be listed without a narrowing error, and zero
// bytes are kept.
std::string Bytes(std::initializer_list<unsigned> bytes)
{
    std::string out;
    for (unsigned byte : bytes) {
        out.push_back(static_cast<char>(byte));
    }
    return out;
}

TEST_F(Unicode, CodePointLengths)
{
    // The first and last code point of each length. A result of 0 means that there is no encoding:
    // surrogates and everything above 0x10FFFF.
    const struct {
        char32_t codePoint;
        size_t bytes;
    } cases[] = {
        {0, 1},       {0x7F, 1},     {0x80, 2},     {0x7FF, 2},      {0x800, 3},  {0xD7FF, 3},
        {0xD800, 0},  {0xDBFF, 0},   {0xDC00, 0},   {0xDFFF, 0},     {0xE000, 3}, {0xFFFF, 3},
        {0x10000, 4}, {0x10FFFF, 4}, {0x110000, 0}, {0xFFFFFFFF, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ZETO::Utf32CodePointUtf8Length(c.codePoint), c.bytes) << std::hex << c.codePoint;
    }
}

TEST_F(Unicode, EveryCodePointRoundTrips)
{
    std::string utf8;
    std::u16string utf16;
    for (char32_t cp = 1; cp <= 0x10FFFF; ++cp) {
        size_t bytes = ZETO::Utf32CodePointUtf8Length(cp);
        // Surrogates have no UTF-8 form and are left out of both texts.
        if (bytes == 0) {
            continue;
        }
        unsigned char encoded[4] = {};
        ZETO::Utf32CodePointToUtf8(encoded, cp, bytes);
        // Each code point is first checked alone. The collected texts are then converted whole,
        // which also tests the steps from one sequence to the next.
        ASSERT_EQ(ZETO::Utf8ToUtf32CodePoint(reinterpret_cast<const char *>(encoded), bytes), cp);
        utf8.append(reinterpret_cast<const char *>(encoded), bytes);
        if (cp <= 0xFFFF) {
            utf16.push_back(static_cast<char16_t>(cp));
        } else {
            utf16.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            utf16.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
    }
    EXPECT_EQ(ZETO::Utf8ToUtf16Length(utf8.data(), utf8.size()), static_cast<int>(utf16.size()));
    EXPECT_EQ(ZETO::Utf16ToUtf8Length(utf16.data(), utf16.size()), static_cast<int>(utf8.size()));
    EXPECT_TRUE(ZETO::Str8ToStr16(utf8) == utf16);
    EXPECT_EQ(ZETO::Str16ToStr8(utf16), utf8);
}

TEST_F(Unicode, SingleCodePointForms)
{
    // Filler that shows which bytes were written. Lengths outside 1 to 4 write nothing, and a
    // valid length writes exactly that many bytes with no terminator, so the fourth byte is still
    // 0xEE after the euro sign.
    unsigned char out[5] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    ZETO::Utf32CodePointToUtf8(out, 0x1F600, 0);
    ZETO::Utf32CodePointToUtf8(out, 0x1F600, 5);
    EXPECT_EQ(Bytes({out[0], out[1], out[2], out[3], out[4]}), Bytes({0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    ZETO::Utf32CodePointToUtf8(out, 0x20AC, 3);
    EXPECT_EQ(Bytes({out[0], out[1], out[2], out[3]}), Bytes({0xE2, 0x82, 0xAC, 0xEE}));

    // The length given decides how the bytes are read, not the lead byte. For C3 29 with length 2,
    // the lead gives 3 << 6 = 0xC0 and the second byte adds 0x29, which makes 0xE9 although 0x29
    // is no continuation byte.
    const struct {
        std::string bytes;
        char32_t codePoint;
    } decoded[] = {
        {Bytes({0x80}), 0x80},                     // a length-1 sequence keeps all eight bits
        {Bytes({0xFF}), 0xFF},                     //
        {Bytes({0xC3, 0x29}), 0xE9},               // continuation bytes give 6 bits, top bits ignored
        {Bytes({0xF8, 0x81, 0x80, 0x80}), 0x1000}, // 0xF8 leads four bytes, three payload bits
        {Bytes({0xC0, 0x80}), 0},                  // overlong forms decode as they stand
    };
    for (const auto &c : decoded) {
        EXPECT_EQ(ZETO::Utf8ToUtf32CodePoint(c.bytes.data(), c.bytes.size()), c.codePoint);
    }
    // An unusable length gives 0xFFFF, which is also a code point that can be encoded. The result
    // alone does not tell them apart, so the caller has to check the length.
    EXPECT_EQ(ZETO::Utf8ToUtf32CodePoint("abcde", 5), 0xFFFFu);
    EXPECT_EQ(ZETO::Utf8ToUtf32CodePoint("a", 0), 0xFFFFu);
}

TEST_F(Unicode, Utf16ToUtf8DropsLoneSurrogates)
{
    // In the last but one surrogate case the first half has no partner and is dropped, while the
    // second forms a pair with what follows: D800 DC00 is U+10000, or F0 90 80 80.
    const struct {
        std::u16string utf16;
        std::string utf8;
    } cases[] = {
        {u"\xD83D\xDE00", Bytes({0xF0, 0x9F, 0x98, 0x80})},
        {std::u16string{u'a', 0xD800, u'b'}, "ab"},
        {std::u16string{u'a', 0xD800}, "a"},
        {std::u16string{0xDC00, u'a'}, "a"},
        {std::u16string{0xDE00, 0xD83D}, ""}, // a pair in the wrong order is two lone halves
        {std::u16string{0xD800, 0xD800, 0xDC00}, Bytes({0xF0, 0x90, 0x80, 0x80})},
        {u"x\u07FF\u0800\uFFFF", Bytes({'x', 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF})},
    };
    for (const auto &c : cases) {
        // The length function has to drop the same halves as the conversion, since callers size
        // their buffers by it.
        EXPECT_EQ(ZETO::Utf16ToUtf8Length(c.utf16.data(), c.utf16.size()), static_cast<int>(c.utf8.size()));
        EXPECT_EQ(ZETO::Str16ToStr8(c.utf16), c.utf8);
        char *copy = ZETO::Char16ToChar8(c.utf16.data(), c.utf16.size());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(std::string(copy), c.utf8);
        // The copy comes from the C heap and belongs to the caller, so it is released with free
        // and not delete.
        free(copy);
    }
    const char16_t lone[] = {u'a', 0xD800, u'b'};
    EXPECT_EQ(ZETO::Utf16ToUtf8Length(lone, 3), 2);
    // An empty input counts as an error in this direction, and Char16ToChar8 gives null for it.
    // The other direction returns 0 and an allocated empty string.
    EXPECT_EQ(ZETO::Utf16ToUtf8Length(lone, 0), -1);
    EXPECT_EQ(ZETO::Utf16ToUtf8Length(nullptr, 3), -1);
    EXPECT_EQ(ZETO::Char16ToChar8(lone, 0), nullptr);
    EXPECT_EQ(Logs().Records().size(), 0u); // this direction never logs
}

TEST_F(Unicode, Utf8ToUtf16ChecksOnlySequenceLengths)
{
    // Lead bytes up to 0xBF stand alone, and from 0xF0 up they lead four bytes. F9 80 80 80
    // carries 1 << 18 = 0x40000; less 0x10000 that is 0x30000, so the pair is 0xD800 + 0xC0 =
    // 0xD8C0 and 0xDC00.
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {Bytes({0xF0, 0x9F, 0x98, 0x80}), u"\xD83D\xDE00"},
        {Bytes({0x80}), u"\u0080"},                          // a stray continuation byte stands for itself
        {Bytes({'a', 0xBF, 'b'}), u"a\u00BFb"},              //
        {Bytes({0xC3, 0x29}), u"\u00E9"},                    // continuation top bits ignored
        {Bytes({0xF8, 0x81, 0x80, 0x80}), u"\u1000"},        // 0xF8 is a four-byte lead
        {Bytes({0xF9, 0x80, 0x80, 0x80}), u"\xD8C0\xDC00"},  // above 0x10000: a pair
        {Bytes({0xED, 0xA0, 0x80}), std::u16string{0xD800}}, // an encoded surrogate passes
        {Bytes({0xE0, 0x80, 0x81}), u"\u0001"},              // overlong forms decode as they stand
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ZETO::Utf8ToUtf16Length(c.utf8.data(), c.utf8.size()), static_cast<int>(c.utf16.size()));
        EXPECT_TRUE(ZETO::Str8ToStr16(c.utf8) == c.utf16);
        char16_t *copy = ZETO::Char8ToChar16(c.utf8.data(), c.utf8.size());
        ASSERT_NE(copy, nullptr);
        // Built from the pointer alone, so this also needs the terminator after the last unit.
        EXPECT_TRUE(std::u16string(copy) == c.utf16);
        free(copy);
    }
    // Malformed input that is accepted leaves no message, so the log cannot be used to detect it.
    EXPECT_EQ(Logs().Records().size(), 0u);
}

TEST_F(Unicode, TruncatedSequencesAreRefusedWithMessages)
{
    // Each input ends before the length promised by a lead byte is reached. 0xFF counts as a
    // four-byte lead, and only three bytes are there.
    const std::string truncated[] = {
        Bytes({0xE2, 0x82}),
        Bytes({0xC3}),
        Bytes({'a', 0xF0, 0x9F, 0x98}),
        Bytes({0xFF, 'a', 'b'}),
    };
    for (const std::string &input : truncated) {
        Logs().Clear();
        EXPECT_EQ(ZETO::Utf8ToUtf16Length(input.data(), input.size()), -1);
        EXPECT_EQ(Logged(kIllegalUnicode), 1u);
        // The copy measures its input with the length function first. The same message is
        // therefore logged a second time, followed by its own message about the failed length.
        EXPECT_EQ(ZETO::Char8ToChar16(input.data(), input.size()), nullptr);
        EXPECT_EQ(Logged(kIllegalUnicode), 2u);
        EXPECT_EQ(Logged(kLengthFailed), 1u);
        std::u16string kept = u"kept";
        EXPECT_FALSE(ZETO::String8ToString16(input, kept));
        // The target is written only on success. Str8ToStr16 has no such result and returns an
        // empty string, which looks the same as for empty input.
        EXPECT_TRUE(kept == u"kept");
        EXPECT_TRUE(ZETO::Str8ToStr16(input).empty());
    }
    // The converter itself stops before a cut sequence instead of reading
    // past the input.
    GuardedArray<char> input(2);
    memcpy(input.data(), "\xE2\x82", 2);
    char16_t out[4] = {u'x', u'x', u'x', u'x'};
    // The return value points behind the last unit written, so getting the start back means that
    // nothing was converted.
    EXPECT_EQ(ZETO::Utf8ToUtf16(input.data(), 2, out, 4), out);
    EXPECT_EQ(out[0], u'x');
}

TEST_F(Unicode, LengthsAtTheLimits)
{
    const char text[] = "abc";
    EXPECT_EQ(ZETO::Utf8ToUtf16Length(text, 0), 0);
    // Lengths are judged as signed values, so the largest size_t is -1 and is refused before a
    // byte is read. It has a message of its own, unlike a truncated sequence.
    EXPECT_EQ(ZETO::Utf8ToUtf16Length(text, static_cast<size_t>(-1)), -1);
    EXPECT_EQ(Logged(kIllegalLength), 1u);
    char16_t out[4] = {u'x', u'x', u'x', u'x'};
    // A room or an input length of zero or below, taken as signed, leaves the output untouched,
    // the first unit included.
    EXPECT_EQ(ZETO::Utf8ToUtf16(text, 3, out, 0), out);
    EXPECT_EQ(ZETO::Utf8ToUtf16(text, 0, out, 4), out);
    EXPECT_EQ(ZETO::Utf8ToUtf16(text, static_cast<size_t>(-1), out, 4), out);
    EXPECT_EQ(ZETO::Utf8ToUtf16(text, 3, out, static_cast<size_t>(-1)), out);
    EXPECT_EQ(out[0], u'x');

    // The largest room the signed rule accepts stands for "whatever it
    // takes": the whole input is converted, pairs included.
    const std::string smileA = Bytes({0xF0, 0x9F, 0x98, 0x80, 'a'});
    const std::u16string smileA16 = u"\U0001F600a";
    const auto unlimited = static_cast<size_t>(PTRDIFF_MAX);
    // Exactly the two units of the pair and one for the letter. A huge room must not lead to
    // anything being written beyond the converted text, which would hit the guard page.
    GuardedArray<char16_t> wide(3);
    EXPECT_EQ(ZETO::Utf8ToUtf16(smileA.data(), smileA.size(), wide.data(), unlimited), wide.data() + 3);
    EXPECT_TRUE(std::u16string(wide.data(), 3) == smileA16);
    // One unit more than above, for the zero that this form appends.
    GuardedArray<char16_t> terminated(4);
    ZETO::StrncpyStr8ToStr16(smileA.data(), smileA.size(), terminated.data(), unlimited);
    EXPECT_TRUE(std::u16string(terminated.data(), 4) == smileA16 + u'\0');
}

TEST_F(Unicode, InputsThatEndAtAnInaccessiblePage)
{
    // Every length of input up to a few words, ending right before a guard
    // page: no function reads past its input.
    std::string text8;
    std::u16string text16;
    for (int i = 0; i < 3; ++i) {
        text8 += kEachLength8 + "xyz";
        text16 += kEachLength16 + u"xyz";
    }
    for (size_t size = 1; size <= text8.size(); ++size) {
        GuardedArray<char> input(size);
        // Takes the tail of the text, so many sizes start in the middle of a character and begin
        // with stray continuation bytes.
        memcpy(input.data(), text8.data() + text8.size() - size, size);
        const int units = ZETO::Utf8ToUtf16Length(input.data(), size);
        // As many units as input bytes are enough: a sequence of up to three bytes gives one unit,
        // and one of four bytes gives two.
        std::vector<char16_t> out(size);
        const char16_t *end = ZETO::Utf8ToUtf16(input.data(), size, out.data(), out.size());
        char16_t *copy = ZETO::Char8ToChar16(input.data(), size);
        // The copy fails exactly when the length does. There is no other reason for null here than
        // a refused input.
        EXPECT_EQ(copy == nullptr, units < 0) << size;
        if (units >= 0) {
            EXPECT_EQ(end - out.data(), units) << size;
            EXPECT_TRUE(std::u16string(copy) == std::u16string(out.data(), static_cast<size_t>(units)));
        }
        free(copy);
    }
    for (size_t size = 1; size <= text16.size(); ++size) {
        GuardedArray<char16_t> input(size);
        memcpy(input.data(), text16.data() + text16.size() - size, size * sizeof(char16_t));
        int bytes = ZETO::Utf16ToUtf8Length(input.data(), size);
        // A tail that starts with the low half of a pair is still accepted, and that half is
        // simply not counted.
        ASSERT_GE(bytes, 0);
        // The room given to StrncpyStr16ToStr8 does not include the terminator, so the buffer
        // needs one byte more. StrncpyStr8ToStr16 differs: its room does include the final zero
        // unit.
        std::vector<char> out(static_cast<size_t>(bytes) + 1);
        ZETO::StrncpyStr16ToStr8(input.data(), size, out.data(), static_cast<size_t>(bytes));
        char *copy = ZETO::Char16ToChar8(input.data(), size);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(std::string(copy), std::string(out.data()));
        free(copy);
    }
}

TEST_F(Unicode, EveryLengthBetweenInaccessiblePages)
{
    // Real prose cut at every length to past the block paths' reach (inside
    // sequences and between the halves of pairs too), ending right before an
    // inaccessible page or starting right after one, into buffers that end
    // right before one and hold the result and its terminator exactly, or
    // ample room: a read past the input or a store past the buffer faults.
    GuardedPage input;
    GuardedPage output;
    for (const std::string &prose : text_samples::Prose()) {
        const std::string text8 = prose.substr(0, 400);
        const std::u16string text16 = unicode_model::Utf16Of(prose).substr(0, 400);
        for (size_t length = 0; length <= 400; ++length) {
            for (bool atEnd : {false, true}) {
                SCOPED_TRACE(testing::Message() << length << " at the page's " << (atEnd ? "end" : "start"));
                const std::string bytes = text8.substr(0, length);
                const std::u16string units = unicode_model::Utf16Of(bytes);
                const char *in8 = input.Place(bytes.data(), length, atEnd);
                const int counted = ZETO::Utf8ToUtf16Length(in8, length);
                ASSERT_EQ(counted, unicode_model::Utf16Length(bytes));
                for (size_t room : {units.size(), 3 * length + 300}) {
                    char16_t *out16 = output.RoomAtEnd<char16_t>(room);
                    ASSERT_EQ(ZETO::Utf8ToUtf16(in8, length, out16, room), out16 + units.size());
                    ASSERT_TRUE(std::u16string(out16, units.size()) == units);
                }
                char16_t *terminated16 = output.RoomAtEnd<char16_t>(units.size() + 1);
                ZETO::StrncpyStr8ToStr16(in8, length, terminated16, units.size() + 1);
                ASSERT_TRUE(std::u16string(terminated16, units.size() + 1) == units + u'\0');
                char16_t *copy16 = ZETO::Char8ToChar16(in8, length);
                ASSERT_EQ(copy16 != nullptr, counted >= 0);
                free(copy16);

                const std::u16string units16 = text16.substr(0, length);
                const std::string bytes8 = unicode_model::ConvertUtf16(units16, SIZE_MAX, false).bytes;
                const char16_t *in16 = input.Place(units16.data(), length, atEnd);
                ASSERT_EQ(ZETO::Utf16ToUtf8Length(in16, length),
                          length == 0 ? -1 : static_cast<int>(bytes8.size()));
                for (size_t room : {bytes8.size(), 3 * length + 300}) {
                    char *out8 = output.RoomAtEnd<char>(room + 1);
                    ZETO::StrncpyStr16ToStr8(in16, length, out8, room);
                    ASSERT_EQ(std::string(out8, bytes8.size() + 1), bytes8 + '\0');
                }
                char *copy8 = ZETO::Char16ToChar8(in16, length);
                ASSERT_EQ(copy8 == nullptr ? std::string("(null)") : std::string(copy8),
                          length == 0 ? std::string("(null)") : bytes8);
                free(copy8);
            }
        }
    }
    Logs().Clear(); // the refused cut sequences' messages
}

TEST_F(Unicode, EmptyInputs)
{
    char16_t *empty = ZETO::Char8ToChar16("", 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], u'\0');
    free(empty);
    EXPECT_TRUE(ZETO::Str8ToStr16("").empty());
    EXPECT_TRUE(ZETO::Str16ToStr8(u"").empty());
    std::u16string kept16 = u"kept";
    std::string kept8 = "kept";
    // An empty input makes these forms return false and keep the old value, although the
    // conversion of an empty text by Str8ToStr16 is no failure.
    EXPECT_FALSE(ZETO::String8ToString16("", kept16));
    EXPECT_FALSE(ZETO::String16ToString8(u"", kept8));
    EXPECT_TRUE(kept16 == u"kept");
    EXPECT_EQ(kept8, "kept");
}

TEST_F(Unicode, StringFormsEndAtTheFirstZero)
{
    std::u16string str16 = u"old";
    // The explicit length keeps the zero inside the input. Without it the std::string itself would
    // already end after the first letter.
    EXPECT_TRUE(ZETO::String8ToString16(std::string("a\0b", 3), str16));
    EXPECT_TRUE(str16 == u"a");
    // C0 80 decodes to zero, so the text ends before its first character. The result is still true
    // with an empty target, so true does not promise any text.
    EXPECT_TRUE(ZETO::String8ToString16(Bytes({0xC0, 0x80, 'x'}), str16)); // an overlong zero too
    EXPECT_TRUE(str16.empty());
    std::string str8 = "old";
    EXPECT_TRUE(ZETO::String16ToString8(std::u16string(u"a\0b", 3), str8));
    EXPECT_EQ(str8, "a");
    char16_t *copy = ZETO::Char8ToChar16("a\0b", 3);
    ASSERT_NE(copy, nullptr);
    // The raw copy converts all three bytes and then appends its terminator. Reading it as a plain
    // zero-terminated string would hide the last letter.
    EXPECT_TRUE(std::u16string(copy, 4) == std::u16string(u"a\0b\0", 4));
    free(copy);
    // Long texts cross the string forms' internal pieces and word steps.
    std::string long8;
    std::u16string long16;
    for (int i = 0; i < 5000; ++i) {
        long8 += kEachLength8;
        long16 += kEachLength16;
    }
    // An odd number of ASCII characters, so that a loop taking several at a time has a remainder
    // left at the end.
    long8 += std::string(37, 'z');
    long16 += std::u16string(37, u'z');
    EXPECT_TRUE(ZETO::Str8ToStr16(long8) == long16);
    EXPECT_EQ(ZETO::Str16ToStr8(long16), long8);
}

TEST_F(Unicode, Utf16ToUtf8RoomHoldsWholeCharacters)
{
    // Room in bytes -> the characters of "a é € 😀" that fit whole.
    const size_t fitting[] = {0, 1, 1, 3, 3, 3, 6, 6, 6, 6, 10, 10};
    for (size_t room = 0; room < sizeof fitting / sizeof *fitting; ++room) {
        // The extra byte is for the terminator, which is written behind the room given.
        GuardedArray<char> out(room + 1);
        ZETO::StrncpyStr16ToStr8(kEachLength16.data(), kEachLength16.size(), out.data(), room);
        EXPECT_EQ(std::string(out.data(), fitting[room] + 1), kEachLength8.substr(0, fitting[room]) + '\0')
            << "room " << room;
    }
    GuardedArray<char> one(1);
    // Only the terminator is written, so a buffer of one byte is enough.
    ZETO::StrncpyStr16ToStr8(kEachLength16.data(), kEachLength16.size(), one.data(), static_cast<size_t>(-1));
    EXPECT_EQ(one.data()[0], '\0'); // a length below 1 taken as signed converts nothing
}

TEST_F(Unicode, Utf8ToUtf16RoomAndTheLastUnit)
{
    // Units of room -> the units of "a é € 😀" written; a pair that meets the
    // last unit of room leaves its high half there, not counted.
    const size_t written[] = {0, 1, 2, 3, 3, 5, 5};
    // With a room of 4, three units are complete and the pair needs two more. Its high half goes
    // into the fourth unit, while the returned pointer stays at 3.
    for (size_t room = 1; room < sizeof written / sizeof *written; ++room) {
        GuardedArray<char16_t> out(room);
        char16_t *end = ZETO::Utf8ToUtf16(kEachLength8.data(), kEachLength8.size(), out.data(), room);
        EXPECT_EQ(static_cast<size_t>(end - out.data()), written[room]) << "room " << room;
        EXPECT_TRUE(std::u16string(out.data(), written[room]) == kEachLength16.substr(0, written[room]));
        if (room == 4) {
            EXPECT_EQ(out.data()[3], 0xD83D);
        }
    }
    const std::string smile = Bytes({0xF0, 0x9F, 0x98, 0x80});
    char16_t unit = u'x';
    // The start is returned although the unit was changed. A caller has to go by the pointer, not
    // by the contents of the buffer.
    EXPECT_EQ(ZETO::Utf8ToUtf16(smile.data(), smile.size(), &unit, 1), &unit);
    EXPECT_EQ(unit, 0xD83D);

    // The terminating copy: room - 1 units, then a 0 unit where the output ends.
    for (size_t room = 1; room <= 7; ++room) {
        // The terminator is part of the room here. With a room of 5, four units are left for text,
        // of which three are complete. The zero then lands at index 3, where the unfinished pair
        // had put its high half, so no lone surrogate ends the string.
        GuardedArray<char16_t> out(room);
        ZETO::StrncpyStr8ToStr16(kEachLength8.data(), kEachLength8.size(), out.data(), room);
        const size_t units = written[room - 1];
        EXPECT_TRUE(std::u16string(out.data(), units + 1) == kEachLength16.substr(0, units) + u'\0')
            << "room " << room;
    }
    // The filler is a byte value, so a char16_t reads as 0x7777. With no room at all, not even the
    // terminator is written, and the caller gets an unterminated buffer back.
    GuardedArray<char16_t> none(1, 0x77);
    ZETO::StrncpyStr8ToStr16(kEachLength8.data(), kEachLength8.size(), none.data(), 0);
    EXPECT_EQ(none.data()[0], 0x7777);
}

TEST_F(Unicode, LengthsMatchWhatIsWritten)
{
    std::mt19937 random(20261224);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 2000; ++round) {
        // Between 0 and 39 bytes of any value.
        std::string input(static_cast<size_t>(byte(random) % 40), '\0');
        for (char &c : input) {
            c = static_cast<char>(byte(random));
        }
        int units = ZETO::Utf8ToUtf16Length(input.data(), input.size());
        // Random bytes often end in a cut sequence and are refused. Only accepted inputs have a
        // length to compare with.
        if (units >= 0) {
            // One unit to spare, so that the array is not empty when the length is 0.
            GuardedArray<char16_t> out(static_cast<size_t>(units) + 1);
            char16_t *end = ZETO::Utf8ToUtf16(input.data(), input.size(), out.data(), out.size());
            EXPECT_EQ(end - out.data(), units) << round;
        }
        std::u16string input16(input.size() / 2, u'\0');
        // Reads the same bytes as units, which brings in surrogates in any order. An odd last byte
        // is left out.
        memcpy(&input16[0], input.data(), input16.size() * 2);
        int bytes = ZETO::Utf16ToUtf8Length(input16.data(), input16.size());
        if (bytes >= 0) {
            GuardedArray<char> out(static_cast<size_t>(bytes) + 1);
            ZETO::StrncpyStr16ToStr8(input16.data(), input16.size(), out.data(), static_cast<size_t>(bytes));
            // The random units may include zeros, so measuring the output as a string could stop
            // early. The place where the terminator must be is checked directly instead.
            EXPECT_EQ(out.data()[bytes], '\0') << round;
        }
    }
}

TEST_F(Unicode, RealProseConvertsAsTheRulesSay)
{
    for (const std::string &prose : text_samples::Prose()) {
        ASSERT_GT(prose.size(), 1000u);
        const std::u16string units = unicode_model::Utf16Of(prose);
        EXPECT_EQ(ZETO::Utf8ToUtf16Length(prose.data(), prose.size()), static_cast<int>(units.size()));
        EXPECT_EQ(ZETO::Utf16ToUtf8Length(units.data(), units.size()), static_cast<int>(prose.size()));
        EXPECT_TRUE(ZETO::Str8ToStr16(prose) == units);
        EXPECT_EQ(ZETO::Str16ToStr8(units), prose);
        char16_t *copy16 = ZETO::Char8ToChar16(prose.data(), prose.size());
        ASSERT_NE(copy16, nullptr);
        EXPECT_TRUE(std::u16string(copy16) == units);
        free(copy16);
        char *copy8 = ZETO::Char16ToChar8(units.data(), units.size());
        ASSERT_NE(copy8, nullptr);
        EXPECT_EQ(std::string(copy8), prose);
        free(copy8);
    }
    EXPECT_EQ(Logs().Records().size(), 0u);
}

TEST_F(Unicode, BoundedCopiesWriteNothingPastTheirResult)
{
    // Long inputs, so that the block paths run, into buffers with room to
    // spare (and lone surrogates, which take none): past the terminator, or
    // past the returned end, the buffer stays as it was.
    std::mt19937 random(99);
    // Text the block path takes in a sparse window, then lone surrogates,
    // which give no byte to cover what the window stored past its end.
    const std::u16string sparseThenNothing = std::u16string(50, u'a') + u'\u00E9' + std::u16string(13, u'b') +
                                             std::u16string(100, char16_t(0xDC00));
    for (int round = 0; round < 30; ++round) {
        const std::u16string units =
            round == 0 ? sparseThenNothing
                       : text_samples::Mangled(random, text_samples::RunsOfText(random, 300));
        const std::string bytes = text_samples::Utf8Of(units);
        const size_t room = 3 * units.size() + 100;
        std::vector<char> out8(room + 1, 'X');
        ZETO::StrncpyStr16ToStr8(units.data(), units.size(), out8.data(), room);
        const std::string expected8 = unicode_model::ConvertUtf16(units, room, false).bytes;
        ASSERT_EQ(std::string(out8.data()), expected8.substr(0, strlen(expected8.c_str())));
        ASSERT_EQ(out8[expected8.size()], '\0');
        ASSERT_EQ(std::string(out8.data() + expected8.size() + 1, room - expected8.size()),
                  std::string(room - expected8.size(), 'X'));

        const std::string input8 = text_samples::Mangled(random, bytes);
        std::vector<char16_t> out16(input8.size() + 100, u'X');
        const char16_t *end = ZETO::Utf8ToUtf16(input8.data(), input8.size(), out16.data(), out16.size());
        const unicode_model::Utf8Conversion expected16 =
            unicode_model::ConvertUtf8(input8, out16.size(), false);
        ASSERT_TRUE(std::u16string(out16.data(), static_cast<size_t>(end - out16.data())) ==
                    expected16.units);
        for (const char16_t *p = end; p < out16.data() + out16.size(); ++p) {
            ASSERT_EQ(*p, u'X') << "unit " << (p - out16.data());
        }
    }
}

TEST_F(Unicode, StringFormsAcrossTheirChunks)
{
    // The string forms convert in chunks of a few thousand units: a pair,
    // a zero or a cut sequence at every place around a chunk's end.
    for (size_t at = 2040; at < 2056; ++at) {
        for (const char *insert : {"\xF0\x9F\x98\x80", "\xE2\x82\xAC"}) {
            std::string bytes = std::string(at, 'a') + insert + std::string(100, 'b');
            EXPECT_TRUE(ZETO::Str8ToStr16(bytes) == unicode_model::Utf16Of(bytes)) << at;
            std::u16string units = unicode_model::Utf16Of(bytes);
            EXPECT_EQ(ZETO::Str16ToStr8(units), bytes) << at;
            std::vector<char> out(4200, 'X');
            ZETO::StrncpyStr16ToStr8(units.data(), units.size(), out.data(), 4096 + at % 4);
            EXPECT_EQ(std::string(out.data()),
                      unicode_model::ConvertUtf16(units, 4096 + at % 4, false).bytes);
        }
        std::string zero = std::string(at, 'a') + '\0' + std::string(100, 'b');
        EXPECT_TRUE(ZETO::Str8ToStr16(zero) == std::u16string(at, u'a'));
        EXPECT_EQ(ZETO::Str16ToStr8(unicode_model::Utf16Of(zero)), std::string(at, 'a'));
        // A sequence cut by the end refuses the input even after a zero.
        Logs().Clear();
        std::u16string kept = u"kept";
        EXPECT_FALSE(ZETO::String8ToString16(zero + "\xE2\x82", kept));
        EXPECT_TRUE(kept == u"kept");
        EXPECT_EQ(Logged(kIllegalUnicode), 1u);
        EXPECT_EQ(Logged(kLengthFailed), 1u);
    }
}

TEST_F(Unicode, StringFormsTakeLessRoomWhenMoreCannotBeHad)
{
    // Text that takes far less room than the first guess of either string
    // form: 400 Ki CJK characters, 1.2 MB of UTF-8, take 800 KiB as UTF-16
    // where a unit for each byte is 2.4 MB; 400 Ki units of U+00E9 take
    // 800 KiB as UTF-8 where three bytes a unit are 1.2 MB.
    const std::string text8 = text_samples::Utf8Of(std::u16string(400u << 10, u'\u4E2D'));
    const std::u16string text16(400u << 10, u'\u00E9');
    std::u16string out16 = u"kept";
    std::string out8 = "kept";
    {
        const AllocationCeiling ceiling(1u << 20);
        EXPECT_TRUE(ZETO::String8ToString16(text8, out16));
        EXPECT_TRUE(ZETO::String16ToString8(text16, out8));
    }
    EXPECT_TRUE(out16 == unicode_model::Utf16Of(text8));
    EXPECT_EQ(out8, text_samples::Utf8Of(text16));
    EXPECT_EQ(Logs().Records().size(), 0u);

    // Where not even the exact room can be had, both fail and leave their
    // outputs alone; UTF-8 -> UTF-16 says why.
    out16 = u"kept";
    out8 = "kept";
    const std::string cut = text8 + "\xE2";
    {
        const AllocationCeiling ceiling(500u << 10);
        EXPECT_FALSE(ZETO::String8ToString16(text8, out16));
        EXPECT_FALSE(ZETO::String16ToString8(text16, out8));
        EXPECT_FALSE(ZETO::String8ToString16(cut, out16));
    }
    EXPECT_TRUE(out16 == u"kept");
    EXPECT_EQ(out8, "kept");
    EXPECT_EQ(Logged("Str16 malloc memory failed!"), 1u);
    EXPECT_EQ(Logged(kIllegalUnicode), 1u);
    EXPECT_EQ(Logged(kLengthFailed), 1u);
}

} // namespace
