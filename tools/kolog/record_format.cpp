#include "record_format.h"

#include <cstdio>
#include <ctime>

namespace kolog {

namespace {

void AppendHex2(std::string &out, const char *prefix, unsigned char c)
{
    char buf[8];
    snprintf(buf, sizeof buf, "%s%02x", prefix, c);
    out += buf;
}

bool NeedsEscape(unsigned char c)
{
    return c < 0x20 || c == 0x7F || c == '\\';
}

void AppendEscapedText(std::string &out, std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        // A run of characters that stand as they are goes in one piece.
        size_t plain = i;
        while (plain < text.size() && !NeedsEscape(static_cast<unsigned char>(text[plain])))
            ++plain;
        out.append(text, i, plain - i);
        if (plain == text.size())
            break;
        const unsigned char c = static_cast<unsigned char>(text[plain]);
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\\')
            out += "\\\\";
        else
            AppendHex2(out, "\\x", c);
        i = plain + 1;
    }
}

// Length of the valid UTF-8 sequence at text[i], or 0 when it is not one
// (overlong forms, surrogates and values above U+10FFFF are invalid).
size_t Utf8SequenceLength(std::string_view text, size_t i)
{
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    size_t length;
    // Allowed range of the second byte, narrowed below for four lead bytes. For example, ED A0 80
    // would encode the surrogate U+D800 and fails because A0 is above 9F.
    unsigned char min2 = 0x80, max2 = 0xBF;
    if (lead < 0x80)
        return 1;
    // 80 to BF are continuation bytes, and C0 and C1 could only begin overlong forms, so none of
    // them is a valid lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            min2 = 0xA0;
        if (lead == 0xED)
            max2 = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            min2 = 0x90;
        if (lead == 0xF4)
            max2 = 0x8F;
    } else {
        return 0;
    }
    // The size test comes first so that a sequence cut off at the end of the text is not read past
    // it.
    if (i + length > text.size() || byte(i + 1) < min2 || byte(i + 1) > max2)
        return 0;
    for (size_t k = 2; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

void AppendJsonString(std::string &out, std::string_view text)
{
    out += '"';
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = Utf8SequenceLength(text, i);
        // Only one byte is skipped, so valid text after a broken sequence survives: E2 82 41 gives
        // two replacement characters and then A.
        if (length == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            AppendHex2(out, "\\u00", c);
        } else {
            // Copies the whole sequence, since a multi-byte character passed the check as a unit.
            out.append(text.substr(i, length));
        }
        i += length;
    }
    out += '"';
}

// Local wall-clock time of the record with milliseconds.
std::string WallClock(const KologRecordHeader &h)
{
    time_t seconds = static_cast<time_t>(h.realtimeSec);
    struct tm local = {};
    localtime_r(&seconds, &local);
    char date[32];
    strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
    const unsigned ms = static_cast<unsigned>(h.realtimeNsec / 1000000u % 1000u);
    std::string out = date;
    out += '.';
    out += static_cast<char>('0' + ms / 100);
    out += static_cast<char>('0' + ms / 10 % 10);
    out += static_cast<char>('0' + ms % 10);
    return out;
}

} // namespace

char LevelLetter(uint32_t level)
{
    static const char letters[] = "DIWEF";
    if (level >= 3 && level <= 7)
        return letters[level - 3];
    // Levels outside 3 to 7 show their last decimal digit, so the column stays one character wide:
    // 12 prints as 2.
    return static_cast<char>('0' + level % 10);
}

std::string FormatText(const Record &record)
{
    char head[64];
    snprintf(head, sizeof head, " %u %c %06X ", static_cast<unsigned>(record.header.tid),
             LevelLetter(record.level), static_cast<unsigned>(record.header.domain));
    std::string out = WallClock(record.header) + head;
    AppendEscapedText(out, record.tag);
    out += ": ";
    AppendEscapedText(out, record.message);
    return out;
}

std::string FormatJson(const Record &record)
{
    const KologRecordHeader &h = record.header;
    char fields[256];
    // Only numbers, the time and the level letter go through the fixed buffer. It ends with the
    // "tag" key, so the tag's string must be appended next; tag and message vary in length and
    // grow the std::string instead.
    snprintf(fields, sizeof fields,
             "{\"time\":\"%s\",\"realtime_sec\":%u,\"realtime_nsec\":%u,\"monotonic_sec\":%u,\"pid\":%u,"
             "\"tid\":%u,\"type\":%u,\"level\":%u,\"level_letter\":\"%c\",\"domain\":\"0x%06X\",\"tag\":",
             WallClock(h).c_str(), static_cast<unsigned>(h.realtimeSec),
             static_cast<unsigned>(h.realtimeNsec), static_cast<unsigned>(h.monotonicSec),
             static_cast<unsigned>(h.pid), static_cast<unsigned>(h.tid), static_cast<unsigned>(record.type),
             static_cast<unsigned>(record.level), LevelLetter(record.level), static_cast<unsigned>(h.domain));
    std::string out = fields;
    AppendJsonString(out, record.tag);
    out += ",\"message\":";
    AppendJsonString(out, record.message);
    out += '}';
    return out;
}

} // namespace kolog
