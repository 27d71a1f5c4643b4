// Texts for the conversion tests: valid text in runs of one kind of
// character after another (as real text comes), malformed variants of it,
// and the benchmark's real prose.
#ifndef UVO_TESTS_UTILS_UNICODE_TEXT_SAMPLES_H
#define UVO_TESTS_UTILS_UNICODE_TEXT_SAMPLES_H

#include "unicode_model.h"

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace text_samples {

inline char32_t PickCodePoint(std::mt19937 &random, int kind)
{
    // The edges of each encoded length and of the surrogate range, besides
    // the ranges themselves.
    static const char32_t kEdges[] = {0x7F,   0x80,   0x7FF,  0x800,   0xD7FF,
                                      0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x10FFFF};
    auto within = [&random](char32_t low, char32_t high) {
        return std::uniform_int_distribution<char32_t>(low, high)(random);
    };
    switch (kind) {
    case 0:
        return within(0x20, 0x7E);
    case 1:
        return within(0x80, 0x7FF);
    case 2: {
        const char32_t codePoint = within(0x800, 0xFFFF - 0x800);
        return codePoint >= 0xD800 ? codePoint + 0x800 : codePoint;
    }
    case 3:
        return within(0x10000, 0x10FFFF);
    default:
        return kEdges[within(0, sizeof kEdges / sizeof *kEdges - 1)];
    }
}

// About codePoints valid code points (never U+0000) in runs of 1 to
// longestRun of one kind: ASCII, two-, three- or four-byte characters, or
// edges. Runs of ASCII come three times as often as any other kind.
inline std::u16string RunsOfText(std::mt19937 &random, size_t codePoints, size_t longestRun = 24)
{
    std::uniform_int_distribution<int> kind(0, 7);
    std::uniform_int_distribution<size_t> runLength(1, longestRun);
    std::u16string text;
    for (size_t count = 0; count < codePoints;) {
        const int k = kind(random);
        const int runKind = k <= 2 ? 0 : k - 3;
        for (size_t run = runLength(random); run > 0 && count < codePoints; --run, ++count) {
            text += unicode_model::UnitsOf(PickCodePoint(random, runKind));
        }
    }
    return text;
}

inline std::string Utf8Of(const std::u16string &text)
{
    std::string bytes;
    for (const unicode_model::Character &character : unicode_model::ReadUtf16(text)) {
        bytes += character.bytes;
    }
    return bytes;
}

// The bytes with 1 to 4 faults put in where the lenient reading must take
// care: a byte changed, a lead byte, continuation byte or 0 put in, a byte
// taken out, an overlong zero, a lead byte 0xF8-0xFF, or the end cut off.
inline std::string Mangled(std::mt19937 &random, std::string bytes)
{
    static const char *const kInserts[] = {
        "\xC0\x80", "\xE0\x80\x80", "\xF0\x80\x80\x80", "\xF8", "\xFF", "\x80", "\xBF", "\xC3",
        "\xE2",     "\xF0"};
    const int faults = std::uniform_int_distribution<int>(1, 4)(random);
    for (int fault = 0; fault < faults; ++fault) {
        const size_t at = std::uniform_int_distribution<size_t>(0, bytes.size())(random);
        switch (std::uniform_int_distribution<int>(0, 4)(random)) {
        case 0:
            if (at < bytes.size()) {
                bytes[at] = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
            }
            break;
        case 1:
            bytes.insert(at, kInserts[std::uniform_int_distribution<size_t>(0, 9)(random)]);
            break;
        case 2:
            bytes.insert(at, 1, '\0');
            break;
        case 3:
            if (at < bytes.size()) {
                bytes.erase(at, 1);
            }
            break;
        default:
            bytes.resize(at);
        }
    }
    return bytes;
}

// The units with 1 to 4 faults: a lone or swapped surrogate, a 0, a unit
// taken out or changed.
inline std::u16string Mangled(std::mt19937 &random, std::u16string units)
{
    const int faults = std::uniform_int_distribution<int>(1, 4)(random);
    for (int fault = 0; fault < faults; ++fault) {
        const size_t at = std::uniform_int_distribution<size_t>(0, units.size())(random);
        switch (std::uniform_int_distribution<int>(0, 4)(random)) {
        case 0:
            units.insert(at, 1,
                         static_cast<char16_t>(std::uniform_int_distribution<int>(0xD800, 0xDFFF)(random)));
            break;
        case 1:
            units.insert(at, 1, u'\0');
            break;
        case 2:
            if (at + 1 < units.size()) {
                std::swap(units[at], units[at + 1]);
            }
            break;
        case 3:
            if (at < units.size()) {
                units.erase(at, 1);
            }
            break;
        default:
            if (at < units.size()) {
                units[at] = static_cast<char16_t>(std::uniform_int_distribution<int>(0, 0xFFFF)(random));
            }
        }
    }
    return units;
}

// The benchmark's sample texts of real prose, as they stand in their files.
inline std::vector<std::string> Prose()
{
    std::vector<std::string> texts;
    for (const char *name : {"chinese.txt", "cyrillic.txt", "latin.txt", "chat.txt"}) {
        std::ifstream file(std::string(UVO_SAMPLE_TEXTS) + "/" + name, std::ios::binary);
        std::ostringstream contents;
        contents << file.rdbuf();
        texts.push_back(contents.str());
    }
    return texts;
}

} // namespace text_samples

#endif
