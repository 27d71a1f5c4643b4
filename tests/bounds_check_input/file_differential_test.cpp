// fscanf_s reads byte files from the FILE's own buffer. On generated files
// (byte-order marks, fields across the read-ahead's block boundaries,
// partial matches, failed conversions, fields too long for their
// destination, the caller's own fgetc and ungetc between calls) each call
// must give the result, the stored bytes and the file position after it that
// the read-ahead engine gives on a copy of the file.
#include <uvofyrofw/bounded_scan.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "input/sec_input.h"

namespace {

// Destinations for one call. With 4-byte int and 8-byte double the members leave no padding (12 +
// 4 + 8 + 48 = 72 bytes), so memcmp sees only stored values and the initial zeros.
struct Slots {
    int i[3];
    unsigned x;
    double d;
    char s[3][16];
};

// Must match CallCase: the labels 0 to 13 and the default, which serves index 14.
constexpr int kCaseCount = 15;

// Passes one format with its arguments to whichever scanner is given, so both sides of the
// comparison get identical calls. Each string destination is followed by its element count of 16.
template <typename Scan> int CallCase(int index, Scan scan, Slots &v)
{
    switch (index) {
    case 0:
        return scan("%d", &v.i[0]);
    case 1:
        return scan("%d %d", &v.i[0], &v.i[1]);
    case 2:
        return scan("%s", v.s[0], 16u);
    case 3:
        return scan("%3c", v.s[0], 16u);
    case 4:
        return scan("%[a-z]", v.s[0], 16u);
    case 5:
        return scan("x%d", &v.i[0]);
    case 6:
        return scan("%lf", &v.d);
    case 7:
        return scan("%x", &v.x);
    case 8:
        return scan("%*s %d", &v.i[0]);
    case 9:
        return scan("%d%n", &v.i[0], &v.i[1]);
    // %n adds nothing to the result, but the count it stores in i[1] is compared along with the
    // other slots.
    case 10:
        return scan("%2d", &v.i[0]);
    case 11:
        return scan(" %c", v.s[0], 16u);
    case 12:
        return scan("%d %%", &v.i[0]);
    case 13:
        return scan("%s %s %s", v.s[0], 16u, v.s[1], 16u, v.s[2], 16u);
    default:
        return scan("%5[^\n]", v.s[0], 16u);
    }
}

// Runs the read-ahead engine directly and folds its result with CallerResult, which makes it
// comparable with what fscanf_s returns.
int ReadAheadScan(FILE *file, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    uvo::scan::InputStream stream = uvo::scan::MakeFileStream(file, uvo::scan::kFileStream);
    const int result = uvo::scan::CallerResult(uvo::scan::Scan(stream, format, args));
    va_end(args);
    return result;
}

std::string GeneratedFile(std::mt19937_64 &rng)
{
    const char *const separators[] = {" ", "\n", "\t", "  ", " \n "};
    const char *const tokens[] = {"42", "-7", "0x1f", "abc", "x12", "%", "3.25e2", "#", "zz9", "-", "+5"};
    // A third of the files start with a whole mark; a fifth of the others start with only its
    // first two bytes, which must be read as data.
    std::string text = rng() % 3 == 0 ? "\xEF\xBB\xBF" : rng() % 5 == 0 ? "\xEF\xBB" : "";
    const std::size_t length = 500 + rng() % 6000;
    while (text.size() < length) {
        const unsigned pick = static_cast<unsigned>(rng() % 100);
        if (pick < 60) {
            text += tokens[rng() % (sizeof tokens / sizeof tokens[0])];
        } else if (pick < 90) {
            text += std::to_string(static_cast<long long>(rng() % 2000000000) - 1000000000);
        } else { // a long run that crosses block boundaries
            // Runs are 10 to 1509 letters long. One of 16 or more leaves no room for the
            // terminating zero in a 16-byte slot, which provokes the failure path of %s.
            text += std::string(10 + rng() % 1500, static_cast<char>('a' + rng() % 26));
        }
        text += separators[rng() % (sizeof separators / sizeof separators[0])];
    }
    return text;
}

FILE *FileWith(const std::string &text)
{
    FILE *file = tmpfile();
    if (file != nullptr) {
        fwrite(text.data(), 1, text.size(), file);
        // A stream open for both writing and reading needs a repositioning call between the two,
        // and the scan has to start at offset 0.
        rewind(file);
    }
    return file;
}

TEST(FileDifferential, EachCallMatchesTheReadAheadEngine)
{
    std::mt19937_64 rng(20261224);
    for (int round = 0; round < 60; ++round) {
        const std::string text = GeneratedFile(rng);
        FILE *direct = FileWith(text);
        FILE *readAhead = FileWith(text);
        ASSERT_NE(direct, nullptr);
        ASSERT_NE(readAhead, nullptr);
        // Counts results of -1, which come from failed conversions as well as from the end of the
        // file, so the round goes on until the third. The limit on calls ends rounds in which
        // mismatches leave the position unchanged.
        int ends = 0;
        for (int call = 0; call < 3000 && ends < 3; ++call) {
            // Both files go through the same reads and pushbacks, decided by a single draw, so
            // they stay in step while the next scan starts at a shifted offset or with a
            // pushed-back character.
            if (rng() % 8 == 0) { // the caller reads a character, and may push it back
                const int c = fgetc(direct);
                ASSERT_EQ(c, fgetc(readAhead)) << "round " << round << " call " << call;
                if (c != EOF && rng() % 2 == 0) {
                    ungetc(c, direct);
                    ungetc(c, readAhead);
                }
            }
            const int index = static_cast<int>(rng() % kCaseCount);
            // Fresh zeroed slots for each call keep a value left by an earlier one from hiding a
            // missing store.
            Slots ours{};
            Slots theirs{};
            const int a = CallCase(
                index, [&](const char *format, auto... args) { return fscanf_s(direct, format, args...); },
                ours);
            const int b = CallCase(
                index,
                [&](const char *format, auto... args) { return ReadAheadScan(readAhead, format, args...); },
                theirs);
            ASSERT_EQ(a, b) << "round " << round << " call " << call << " case " << index;
            ASSERT_EQ(std::memcmp(&ours, &theirs, sizeof ours), 0) << "round " << round << " call " << call;
            // Comparing positions after every call catches a scanner that consumes too much or too
            // little before the error shows in later values.
            ASSERT_EQ(ftell(direct), ftell(readAhead)) << "round " << round << " call " << call;
            if (a == -1) {
                ++ends;
            }
        }
        fclose(direct);
        fclose(readAhead);
    }
}

} // namespace
