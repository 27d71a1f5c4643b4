// Validation and rendering of received records.
#include "record_bytes.h"
#include "record_decoder.h"
#include "record_format.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using kolog::DecodeError;

TEST(RecordDecoder, DecodesAWellFormedRecord)
{
    RecordFields f;
    f.level = 6;
    f.tag = std::string(31, 't');
    f.message = std::string(4095, 'm');
    std::vector<uint8_t> bytes = RecordBytes(f);
    // The largest record: 28 header bytes, 31 + 1 for the tag and 4095 + 1 for the message, 4156
    // in all.
    ASSERT_EQ(bytes.size(), size_t{KOLOG_RECORD_MAX});
    kolog::Record r;
    ASSERT_EQ(kolog::Decode(bytes.data(), bytes.size(), &r), DecodeError::None);
    EXPECT_EQ(r.type, 3u);
    EXPECT_EQ(r.level, 6u);
    EXPECT_EQ(r.header.tid, 1234u);
    EXPECT_EQ(r.header.domain, 0x3D00u);
    EXPECT_EQ(r.tag, f.tag);
    EXPECT_EQ(r.message, f.message);
}

TEST(RecordDecoder, EmptyTagAndMessageAreValid)
{
    RecordFields f;
    f.tag = "";
    f.message = "";
    std::vector<uint8_t> bytes = RecordBytes(f);
    // 28 header bytes and two zeros: an empty text still has its own ending byte.
    ASSERT_EQ(bytes.size(), 30u);
    kolog::Record r;
    ASSERT_EQ(kolog::Decode(bytes.data(), bytes.size(), &r), DecodeError::None);
    EXPECT_EQ(r.tag, "");
    EXPECT_EQ(r.message, "");
}

struct Malformation {
    const char *what;
    // Damages one good record in place, just before it is decoded.
    std::function<void(std::vector<uint8_t> &)> spoil;
    DecodeError expected;
};

void SetU16(std::vector<uint8_t> &b, size_t at, uint16_t v)
{
    memcpy(b.data() + at, &v, sizeof v);
}

uint16_t U16(const std::vector<uint8_t> &b, size_t at)
{
    uint16_t v;
    memcpy(&v, b.data() + at, sizeof v);
    return v;
}

// Sets the tag field length bits of the record's bit field.
void SetTagFieldLength(std::vector<uint8_t> &b, unsigned length)
{
    // The length sits in the upper six bits. The mask keeps the lower ten, so version, type and
    // level stay as they were: for 33 the upper part becomes 33 << 10 = 0x8400.
    SetU16(b, 2, static_cast<uint16_t>((U16(b, 2) & 0x3FF) | (length << 10)));
}

TEST(RecordDecoder, RejectsEveryMalformation)
{
    // The default record has 45 bytes, with its length at offset 0 and its bit field at offset 2.
    // After the 28-byte header, the tag's ending zero is at 28 + 10 and the message starts at 28 +
    // 11. A tag field of 17 bytes would take all that follows the header and leave none for the
    // message; 33 is one above the longest tag field.
    const Malformation cases[] = {
        {"empty", [](auto &b) { b.clear(); }, DecodeError::TooShort},
        {"header only", [](auto &b) { b.resize(28); }, DecodeError::TooShort},
        {"length too large", [](auto &b) { SetU16(b, 0, static_cast<uint16_t>(b.size() + 1)); },
         DecodeError::LengthMismatch},
        {"length too small", [](auto &b) { SetU16(b, 0, static_cast<uint16_t>(b.size() - 1)); },
         DecodeError::LengthMismatch},
        {"datagram cut", [](auto &b) { b.pop_back(); }, DecodeError::LengthMismatch},
        {"version 1", [](auto &b) { SetU16(b, 2, static_cast<uint16_t>(U16(b, 2) | 1)); },
         DecodeError::BadVersion},
        {"tag field length 0", [](auto &b) { SetTagFieldLength(b, 0); }, DecodeError::BadTagField},
        {"tag field length 33", [](auto &b) { SetTagFieldLength(b, 33); }, DecodeError::BadTagField},
        {"tag field beyond the record", [](auto &b) { SetTagFieldLength(b, 17); }, DecodeError::BadTagField},
        {"tag without its zero", [](auto &b) { b[28 + 10] = 'x'; }, DecodeError::MissingTerminator},
        {"zero inside the tag", [](auto &b) { b[28 + 3] = 0; }, DecodeError::MissingTerminator},
        {"message without its zero", [](auto &b) { b.back() = 'x'; }, DecodeError::MissingTerminator},
        {"zero inside the message", [](auto &b) { b[28 + 11 + 1] = 0; }, DecodeError::MissingTerminator},
        {"message field over 4096",
         [](auto &b) {
             // The message field grows from 6 to 4102 bytes. The new text goes before the final
             // zero and the length field is updated, so that only the field's size is wrong.
             b.insert(b.end() - 1, 4096, 'm');
             SetU16(b, 0, static_cast<uint16_t>(b.size()));
         },
         DecodeError::BadMessageField},
    };
    for (const Malformation &c : cases) {
        std::vector<uint8_t> bytes = RecordBytes(RecordFields{}); // tag 11 bytes, message 6
        c.spoil(bytes);
        kolog::Record r;
        EXPECT_EQ(kolog::Decode(bytes.data(), bytes.size(), &r), c.expected) << c.what;
    }
}

kolog::Record Decoded(const std::vector<uint8_t> &bytes)
{
    kolog::Record r;
    EXPECT_EQ(kolog::Decode(bytes.data(), bytes.size(), &r), DecodeError::None);
    return r;
}

TEST(RecordFormat, TextLineHasTimeThreadLevelDomainTagAndMessage)
{
    // The record's time is shown in local time, so the zone must be fixed for the expected text.
    setenv("TZ", "UTC", 1);
    RecordFields f;
    f.level = 6;
    f.domain = 0xD003D00 & 0xFFFFFF;
    f.message = "line1\nline2\t\x1b[2J";
    std::vector<uint8_t> bytes = RecordBytes(f);
    // The milliseconds are cut, not rounded: .987654321 gives .987. The newline, tab and escape
    // character come out as visible escapes, so the record stays on one line.
    EXPECT_EQ(kolog::FormatText(Decoded(bytes)),
              "2025-12-22 10:40:00.987 1234 E 003D00 utils_base: line1\\nline2\\t\\x1b[2J");
}

TEST(RecordFormat, LevelLetters)
{
    EXPECT_EQ(std::string({kolog::LevelLetter(3), kolog::LevelLetter(4), kolog::LevelLetter(5),
                           kolog::LevelLetter(6), kolog::LevelLetter(7)}),
              "DIWEF");
    // Levels without a letter show their digit.
    EXPECT_EQ(kolog::LevelLetter(1), '1');
    EXPECT_EQ(kolog::LevelLetter(0), '0');
}

TEST(RecordFormat, JsonEscapesStringsAndReplacesInvalidUtf8)
{
    setenv("TZ", "UTC", 1);
    RecordFields f;
    f.tag = "t\"q";
    // Each invalid byte is replaced on its own: one replacement for FF, two for C0 AF, an overlong
    // form, and three for ED A0 80, a surrogate. The valid characters before them pass unchanged.
    f.message = "a\\b\n\x01 \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xFF \xC0\xAF \xED\xA0\x80";
    std::string json = kolog::FormatJson(Decoded(RecordBytes(f)));
    EXPECT_EQ(
        json,
        "{\"time\":\"2025-12-22 10:40:00.987\",\"realtime_sec\":1766400000,\"realtime_nsec\":987654321,"
        "\"monotonic_sec\":77,\"pid\":0,\"tid\":1234,\"type\":3,\"level\":4,\"level_letter\":\"I\","
        "\"domain\":\"0x003D00\",\"tag\":\"t\\\"q\",\"message\":\"a\\\\b\\n\\u0001 \xC3\xA9 \xE2\x82\xAC "
        "\xF0\x9F\x98\x80 \\ufffd \\ufffd\\ufffd \\ufffd\\ufffd\\ufffd\"}");
}

} // namespace
