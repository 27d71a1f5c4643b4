/*
 * Loads or generates the benchmark's input strings and keeps them for the life of the process.
 * SampleUtf8 asks Build for an index on first request, and Build either assembles file lines
 * through Lines and Repeated or calls one of the two generators. Each builder seeds its own engine
 * with a constant, so a text does not depend on which others were built before it. Build's cases
 * and SampleName's labels share one index order and must change together.
 */
#include "sample_texts.h"

#include <uvofyrofw/unicode_conversion.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

namespace text_bench {
namespace {

constexpr size_t kTextBytes = 1 << 20;

std::vector<std::string> Lines(const char *file)
{
    const std::string path = std::string(UVO_BENCH_TEXTS) + "/" + file;
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line + '\n');
    }
    // A file that cannot be opened lands here too, as the first getline fails. Exiting matters
    // because Repeated would loop forever over an empty vector.
    if (lines.empty()) {
        std::fprintf(stderr, "no text in %s\n", path.c_str());
        std::exit(1);
    }
    return lines;
}

// The file's lines, shuffled again each time round, until the next would
// pass 1 MiB.
std::string Repeated(const char *file, unsigned seed)
{
    std::vector<std::string> lines = Lines(file);
    std::mt19937 random(seed);
    std::string text;
    for (;;) {
        std::shuffle(lines.begin(), lines.end(), random);
        for (const std::string &line : lines) {
            if (text.size() + line.size() > kTextBytes) {
                return text;
            }
            text += line;
        }
    }
}

// A device's log: time, process and thread, level, tag and message.
std::string LogLines()
{
    static const char *const kTags[] = {"CameraService", "FyroCore",    "AudioFlinger", "PowerManager",
                                        "WifiHal",       "InputReader", "Storage",      "ActivityManager"};
    // Each format must take exactly two int-sized arguments, since one call passes the same pair
    // to whichever is picked.
    static const char *const kMessages[] = {
        "opened device %d in %d ms",
        "frame %d dropped, queue depth %d",
        "buffer 0x%x mapped, %d bytes",
        "request %d done with status %d",
        "retrying connect (attempt %d, errno %d)",
        "temperature %d C, throttling level %d",
        "wrote %d records to /data/log/session_%d.log",
        "user switched to profile %d after %d ms idle",
    };
    std::mt19937 random(7);
    auto below = [&random](unsigned limit) { return static_cast<int>(random() % limit); };
    std::string text;
    char line[256];
    // Stopping 256 bytes short keeps the result under 1 MiB: the longest line, prefix plus
    // message, is about 100 bytes. That also means neither snprintf is cut off, so its return
    // value is the real length.
    while (text.size() < kTextBytes - sizeof line) {
        int length = std::snprintf(line, sizeof line, "12-24 %02d:%02d:%02d.%03d %5d %5d %c %s: ", below(24),
                                   below(60), below(60), below(1000), below(30000), below(30000),
                                   "DIWE"[below(4)], kTags[below(8)]);
        text.append(line, static_cast<size_t>(length));
        length = std::snprintf(line, sizeof line, kMessages[below(8)], below(100000), below(4096));
        text.append(line, static_cast<size_t>(length));
        text += '\n';
    }
    return text;
}

void AppendUtf8(std::string &out, char32_t cp)
{
    unsigned char bytes[4];
    const size_t length = ZETO::Utf32CodePointUtf8Length(cp);
    ZETO::Utf32CodePointToUtf8(bytes, cp, length);
    out.append(reinterpret_cast<const char *>(bytes), length);
}

// A third of the characters take two or three bytes, one in twenty-five
// takes four, in no order at all.
std::string RandomText()
{
    std::mt19937 random(2);
    std::uniform_int_distribution<int> kind(0, 99);
    std::string text;
    // The last character may overshoot: from 1048575 bytes, a four-byte one ends at 1048579.
    while (text.size() < kTextBytes) {
        const int k = kind(random);
        if (k < 63) {
            AppendUtf8(text, std::uniform_int_distribution<char32_t>(0x20, 0x7E)(random));
        } else if (k < 80) {
            AppendUtf8(text, std::uniform_int_distribution<char32_t>(0x80, 0x7FF)(random));
        } else if (k < 96) {
            // Ends at 0xD7FF because the surrogates start at 0xD800 and have no valid UTF-8 form.
            AppendUtf8(text, std::uniform_int_distribution<char32_t>(0x800, 0xD7FF)(random));
        } else {
            AppendUtf8(text, std::uniform_int_distribution<char32_t>(0x10000, 0x10FFFF)(random));
        }
    }
    return text;
}

std::string Build(int which)
{
    switch (which) {
    case 0:
        return LogLines();
    case 1:
        return Repeated("chinese.txt", 1);
    case 2:
        return Repeated("cyrillic.txt", 2);
    case 3:
        return Repeated("latin.txt", 3);
    case 4:
        return Repeated("chat.txt", 4);
    default:
        return RandomText();
    }
}

} // namespace

const char *SampleName(int which)
{
    static const char *const kNames[kSampleTexts] = {"ascii log", "chinese", "cyrillic",
                                                     "latin",     "chat",    "mixed"};
    return kNames[which];
}

const std::string &SampleUtf8(int which)
{
    // An empty slot means not built yet. The vector never grows, so references handed out earlier
    // stay valid while other texts are built.
    static std::vector<std::string> texts(kSampleTexts);
    if (texts[which].empty()) {
        texts[which] = Build(which);
    }
    return texts[which];
}

} // namespace text_bench
