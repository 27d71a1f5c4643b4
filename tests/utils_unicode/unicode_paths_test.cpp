// Every conversion path this processor has (the portable walks, and the
// block paths of SSSE3 or NEON) against the literal model of the rules: on
// text in runs of every kind of character, on real prose, on malformed input,
// at every alignment, with room to spare and with room that runs out.
#include "conversion_paths.h"
#include "guarded_page.h"
#include "text_samples.h"
#include "unicode_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using conversion_paths::Path;
using conversion_paths::Paths;
using conversion_paths::Utf16Convert;
using conversion_paths::Utf8Convert;
namespace unicode = ZETO::unicode;

// The input at shift bytes into a block of exactly that size, so that a read
// past its end leaves the block.
struct Placed8 {
    std::vector<uint8_t> block;
    const uint8_t *begin;
    const uint8_t *end;
    Placed8(const std::string &bytes, size_t shift) : block(shift + bytes.size())
    {
        if (!bytes.empty()) {
            memcpy(block.data() + shift, bytes.data(), bytes.size());
        }
        begin = block.data() + shift;
        end = begin + bytes.size();
    }
};

struct Placed16 {
    std::vector<char16_t> block;
    const char16_t *begin;
    const char16_t *end;
    Placed16(const std::u16string &units, size_t shift) : block(shift + units.size())
    {
        std::copy(units.begin(), units.end(), block.begin() + static_cast<ptrdiff_t>(shift));
        begin = block.data() + shift;
        end = begin + units.size();
    }
};

void CheckUtf8(Utf8Convert convert, bool stopAtZero, const Placed8 &input, size_t room)
{
    ASSERT_EQ(conversion_paths::Utf8Difference(convert, stopAtZero, input.begin, input.end, room), "");
}

void CheckUtf16(Utf16Convert convert, bool stopAtZero, bool exact, const Placed16 &input, size_t room)
{
    ASSERT_EQ(conversion_paths::Utf16Difference(convert, stopAtZero, exact, input.begin, input.end, room),
              "");
}

// Rooms to try for an output of size units: none, one, a cut in the middle,
// one short, exact, and more than enough.
std::vector<size_t> Rooms(std::mt19937 &random, size_t size)
{
    std::vector<size_t> rooms = {0, 1, size / 2, size, size + 40};
    if (size > 0) {
        rooms.push_back(size - 1);
        rooms.push_back(std::uniform_int_distribution<size_t>(0, size)(random));
    }
    return rooms;
}

void CheckAllUtf8(const Path &path, std::mt19937 &random, const std::string &bytes, size_t shift)
{
    SCOPED_TRACE(testing::Message() << path.name << ", shift " << shift << ", " << bytes.size() << " bytes");
    const Placed8 input(bytes, shift);
    const unicode_model::Utf8Reading reading = unicode_model::ReadUtf8(bytes);
    const unicode::Utf16Count count = path.countUnits(input.begin, input.end);
    const size_t units = unicode_model::Utf16Of(bytes).size();
    ASSERT_EQ(count.units, units);
    ASSERT_EQ(count.truncated, reading.truncated);
    for (size_t room : Rooms(random, units)) {
        CheckUtf8(path.convertUtf8, false, input, room);
        CheckUtf8(path.convertUtf8ToZero, true, input, room);
    }
}

void CheckAllUtf16(const Path &path, std::mt19937 &random, const std::u16string &units, size_t shift)
{
    SCOPED_TRACE(testing::Message() << path.name << ", shift " << shift << ", " << units.size() << " units");
    const Placed16 input(units, shift);
    const size_t bytes = unicode_model::Utf8Length(units);
    ASSERT_EQ(path.countBytes(input.begin, input.end), bytes);
    size_t wide = 0;
    for (char16_t unit : units) {
        wide += unit >= 0x80;
    }
    ASSERT_EQ(path.boundBytes(input.begin, input.end), units.size() + 2 * wide);
    for (size_t room : Rooms(random, bytes)) {
        CheckUtf16(path.convertUtf16, false, path.exactUtf16Output, input, room);
        CheckUtf16(path.convertUtf16ToZero, true, path.exactUtf16Output, input, room);
    }
}

TEST(UnicodePaths, BlockPathsRunWhereTheProcessorHasThem)
{
#if defined(__aarch64__)
    EXPECT_TRUE(unicode::SimdAvailable()); // NEON is part of the base architecture
#elif defined(__x86_64__)
    EXPECT_EQ(unicode::SimdAvailable(), __builtin_cpu_supports("ssse3") != 0);
    if (getenv("UVO_TEST_EXPECT_NO_SSSE3") != nullptr) {
        EXPECT_FALSE(unicode::SimdAvailable()); // run on an emulated processor without it
    }
#endif
    EXPECT_EQ(Paths().size(), unicode::SimdAvailable() ? 2u : 1u);
}

// Lengths that reach past the block paths' blocks and windows and that end
// inside them.
constexpr size_t kLengths[] = {1, 7, 30, 70, 150, 400};

TEST(UnicodePaths, TextInRunsOfEveryKind)
{
    std::mt19937 random(24);
    for (const Path &path : Paths()) {
        for (size_t length : kLengths) {
            for (int round = 0; round < 6; ++round) {
                const std::u16string text = text_samples::RunsOfText(random, length);
                const std::string bytes = text_samples::Utf8Of(text);
                for (size_t shift = 0; shift < 16; ++shift) {
                    CheckAllUtf8(path, random, bytes, shift);
                    ASSERT_FALSE(testing::Test::HasFatalFailure());
                }
                for (size_t shift = 0; shift < 8; ++shift) {
                    CheckAllUtf16(path, random, text, shift);
                    ASSERT_FALSE(testing::Test::HasFatalFailure());
                }
            }
        }
    }
}

TEST(UnicodePaths, MalformedInput)
{
    std::mt19937 random(2024);
    for (const Path &path : Paths()) {
        for (size_t length : kLengths) {
            for (int round = 0; round < 12; ++round) {
                const std::u16string text = text_samples::RunsOfText(random, length);
                const std::string bytes = text_samples::Mangled(random, text_samples::Utf8Of(text));
                const std::u16string units = text_samples::Mangled(random, text);
                const size_t shift = static_cast<size_t>(round);
                CheckAllUtf8(path, random, bytes, shift);
                ASSERT_FALSE(testing::Test::HasFatalFailure());
                CheckAllUtf16(path, random, units, shift % 8);
                ASSERT_FALSE(testing::Test::HasFatalFailure());
            }
        }
    }
}

TEST(UnicodePaths, RandomBytesAndUnits)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const Path &path : Paths()) {
        for (int round = 0; round < 40; ++round) {
            std::string bytes(static_cast<size_t>(byte(random)) * 2, '\0');
            for (char &b : bytes) {
                b = static_cast<char>(byte(random));
            }
            std::u16string units(bytes.size() / 2, u'\0');
            memcpy(&units[0], bytes.data(), 2 * units.size());
            CheckAllUtf8(path, random, bytes, static_cast<size_t>(round % 16));
            ASSERT_FALSE(testing::Test::HasFatalFailure());
            CheckAllUtf16(path, random, units, static_cast<size_t>(round % 8));
            ASSERT_FALSE(testing::Test::HasFatalFailure());
        }
    }
}

TEST(UnicodePaths, RealProseFromEveryOffset)
{
    // Starting inside a sequence puts continuation bytes first; ending inside
    // one cuts it.
    std::mt19937 random(11);
    for (const std::string &prose : text_samples::Prose()) {
        ASSERT_GT(prose.size(), 1000u);
        for (const Path &path : Paths()) {
            for (size_t from = 0; from < 8; ++from) {
                const std::string bytes = prose.substr(from, 600 + 3 * from);
                CheckAllUtf8(path, random, bytes, from);
                ASSERT_FALSE(testing::Test::HasFatalFailure());
            }
            const std::u16string units = unicode_model::Utf16Of(prose);
            ASSERT_FALSE(units.empty());
            for (size_t from = 0; from < 4; ++from) {
                CheckAllUtf16(path, random, units.substr(from, 500), from);
                ASSERT_FALSE(testing::Test::HasFatalFailure());
            }
        }
    }
}

TEST(UnicodePaths, ZerosAndPairsAtEveryPlace)
{
    // A U+0000 (plain or overlong) and a pair across every block and window
    // boundary the paths have, in ASCII and in dense text.
    const std::string fills8[] = {std::string(200, 'a'), text_samples::Utf8Of(std::u16string(70, u'\u0416'))};
    // The third fill's first window is dense, and its walk's last step takes
    // sixteen ASCII units that reach past the window.
    const std::u16string fills16[] = {std::u16string(200, u'a'), std::u16string(200, u'\u4E2D'),
                                      std::u16string(52, u'\u4E2D') + std::u16string(148, u'a')};
    std::mt19937 random(3);
    for (const Path &path : Paths()) {
        for (const std::string &fill : fills8) {
            for (const char *insert : {"\0", "\xC0\x80", "\xE0\x80\x80", "\xF0\x9F\x98\x80"}) {
                for (size_t at = 60; at < 140; ++at) {
                    std::string bytes = fill;
                    bytes.insert(at, insert, insert[0] == '\0' ? 1 : strlen(insert));
                    CheckAllUtf8(path, random, bytes, 0);
                    ASSERT_FALSE(testing::Test::HasFatalFailure());
                }
            }
        }
        for (const std::u16string &fill : fills16) {
            for (const std::u16string &insert : {std::u16string(1, u'\0'), std::u16string(u"\xD83D\xDE00"),
                                                 std::u16string(1, char16_t(0xD800))}) {
                for (size_t at = 50; at < 150; ++at) {
                    std::u16string units = fill;
                    units.insert(at, insert);
                    CheckAllUtf16(path, random, units, 0);
                    ASSERT_FALSE(testing::Test::HasFatalFailure());
                }
            }
        }
    }
}

// Converts the length elements at in, with and without the stop at U+0000,
// into room that ends at the output page's end: as large as the result,
// half as large, and ample. model(room, stopAtZero) gives the expected
// result, input consumed and stop.
template <typename Out, typename In, typename Convert, typename Model>
void CheckRooms(Convert plain, Convert toZero, const In *in, size_t length, GuardedPage &output, Model model)
{
    for (bool stopAtZero : {false, true}) {
        const size_t whole = std::get<0>(model(SIZE_MAX, stopAtZero)).size();
        for (size_t room : {whole, whole / 2, 3 * length + 300}) {
            SCOPED_TRACE(testing::Message() << "room " << room << (stopAtZero ? ", to a zero" : ""));
            const auto [result, consumed, stop] = model(room, stopAtZero);
            const In *from = in;
            Out *const out = output.RoomAtEnd<Out>(room);
            Out *to = out;
            const auto converted = (stopAtZero ? toZero : plain)(from, in + length, to, out + room);
            ASSERT_EQ(static_cast<int>(conversion_paths::ModelStop(converted)), static_cast<int>(stop));
            ASSERT_EQ(static_cast<size_t>(from - in), consumed);
            ASSERT_EQ(static_cast<size_t>(to - out), result.size());
            ASSERT_TRUE(
                std::equal(out, to, result.begin(), [](Out a, auto b) { return a == static_cast<Out>(b); }));
        }
    }
}

TEST(UnicodePaths, EveryLengthBetweenInaccessiblePages)
{
    // Input that ends right before an inaccessible page or starts right
    // after one, at every length to past the block paths' reach (so at every
    // alignment of its other end), converted into room that ends right
    // before one: exactly as large as the result, half as large, or so large
    // that the room never holds a block path back before the input's end. A
    // read past the input or a store past the room faults. Cut at every
    // length, the texts end inside sequences and between the halves of
    // pairs.
    std::mt19937 random(200);
    std::vector<std::string> texts8;
    std::vector<std::u16string> texts16;
    for (const std::string &prose : text_samples::Prose()) {
        texts8.push_back(prose.substr(0, 400));
        texts8.push_back(prose.substr(1, 400)); // from inside the first character
        texts16.push_back(unicode_model::Utf16Of(prose).substr(0, 400));
    }
    texts8.push_back(std::string(200, 'a') + '\0' + std::string(199, 'b'));
    texts16.push_back(std::u16string(200, u'a') + u'\0' + std::u16string(199, u'b'));
    texts8.push_back(
        text_samples::Mangled(random, text_samples::Utf8Of(text_samples::RunsOfText(random, 250))));
    texts16.push_back(text_samples::Mangled(random, text_samples::RunsOfText(random, 400)));

    GuardedPage input;
    GuardedPage output;
    for (const Path &path : Paths()) {
        SCOPED_TRACE(path.name);
        for (const std::string &text : texts8) {
            for (size_t length = 0; length <= std::min<size_t>(text.size(), 400); ++length) {
                const std::string bytes = text.substr(0, length);
                const unicode_model::Utf8Reading reading = unicode_model::ReadUtf8(bytes);
                for (bool atEnd : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << length << " bytes at the page's " << (atEnd ? "end" : "start"));
                    const auto *in =
                        input.Place(reinterpret_cast<const uint8_t *>(bytes.data()), length, atEnd);
                    const unicode::Utf16Count count = path.countUnits(in, in + length);
                    ASSERT_EQ(count.units, unicode_model::Utf16Of(bytes).size());
                    ASSERT_EQ(count.truncated, reading.truncated);
                    CheckRooms<char16_t>(path.convertUtf8, path.convertUtf8ToZero, in, length, output,
                                         [&bytes](size_t room, bool stopAtZero) {
                                             const unicode_model::Utf8Conversion c =
                                                 unicode_model::ConvertUtf8(bytes, room, stopAtZero);
                                             return std::make_tuple(c.units, c.consumed, c.stop);
                                         });
                    ASSERT_FALSE(testing::Test::HasFatalFailure());
                }
            }
        }
        for (const std::u16string &text : texts16) {
            for (size_t length = 0; length <= std::min<size_t>(text.size(), 400); ++length) {
                const std::u16string units = text.substr(0, length);
                for (bool atEnd : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << length << " units at the page's " << (atEnd ? "end" : "start"));
                    const char16_t *in = input.Place(units.data(), length, atEnd);
                    ASSERT_EQ(path.countBytes(in, in + length), unicode_model::Utf8Length(units));
                    size_t wide = 0;
                    for (char16_t unit : units) {
                        wide += unit >= 0x80;
                    }
                    ASSERT_EQ(path.boundBytes(in, in + length), length + 2 * wide);
                    CheckRooms<unsigned char>(path.convertUtf16, path.convertUtf16ToZero, in, length, output,
                                              [&units](size_t room, bool stopAtZero) {
                                                  const unicode_model::Utf16Conversion c =
                                                      unicode_model::ConvertUtf16(units, room, stopAtZero);
                                                  return std::make_tuple(c.bytes, c.consumed, c.stop);
                                              });
                    ASSERT_FALSE(testing::Test::HasFatalFailure());
                }
            }
        }
    }
}

} // namespace
