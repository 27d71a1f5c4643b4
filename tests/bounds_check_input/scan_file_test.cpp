// fscanf_s and fwscanf_s on files: read-ahead across block boundaries,
// byte-order marks, and the file position after each call.
#include <uvofyrofw/bounded_scan.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// An anonymous temporary file holding the given bytes, positioned at 0.
class TempFile {
public:
    // If tmpfile fails the object holds null, so tests check get() before using it. The rewind is
    // needed between writing and reading the same stream.
    explicit TempFile(const std::string &bytes) : file_(tmpfile())
    {
        if (file_ != nullptr) {
            fwrite(bytes.data(), 1, bytes.size(), file_);
            rewind(file_);
        }
    }
    // Two owners would close the same stream twice.
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    ~TempFile()
    {
        if (file_ != nullptr) {
            fclose(file_);
        }
    }
    FILE *get() const { return file_; }

private:
    FILE *file_;
};

// Gives the characters' bytes as they lie in memory, so the file holds wchar_t units in the
// platform's own byte order.
std::string WideBytes(const std::wstring &text)
{
    return std::string(reinterpret_cast<const char *>(text.data()), text.size() * sizeof(wchar_t));
}

// The numbers fill about 16 KB, so many reads begin or end at a block boundary. The last call
// finds only the trailing space and returns -1.
TEST(FileScan, ReadsEveryFieldAcrossBlockBoundaries)
{
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        text += std::to_string(i * 7) + (i % 5 == 0 ? "\n" : " ");
    }
    TempFile file(text);
    ASSERT_NE(file.get(), nullptr);
    int value = -1;
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(fscanf_s(file.get(), "%d", &value), 1) << i;
        ASSERT_EQ(value, i * 7);
    }
    EXPECT_EQ(fscanf_s(file.get(), "%d", &value), -1);
}

TEST(FileScan, AFieldMaySpanTwoBlocks)
{
    // The leads put the ten letters across a multiple of 1024 or right after it. With 1020, four
    // letters lie before offset 1024 and six after it.
    for (size_t lead : {1015u, 1020u, 1023u, 1024u, 2045u}) {
        TempFile file(std::string(lead, ' ') + "abcdefghij 42 rest");
        char word[16];
        int value = 0;
        ASSERT_EQ(fscanf_s(file.get(), "%s %d", word, 16u, &value), 2) << lead;
        EXPECT_STREQ(word, "abcdefghij");
        EXPECT_EQ(value, 42);
        EXPECT_EQ(fgetc(file.get()), ' ');
        // Ten letters, a space and two digits make 13 characters after the lead, and the fgetc
        // above took one more.
        EXPECT_EQ(ftell(file.get()), static_cast<long>(lead + 14));
    }
}

TEST(FileScan, LeavesTheFileAtTheFirstUnconsumedCharacter)
{
    TempFile file("12 34x 7");
    int value = 0;
    ASSERT_EQ(fscanf_s(file.get(), "%d", &value), 1);
    EXPECT_EQ(ftell(file.get()), 2);
    ASSERT_EQ(fscanf_s(file.get(), "%d", &value), 1);
    EXPECT_EQ(value, 34);
    // The character that ended the number must still be in the file, where the caller's own read
    // finds it.
    EXPECT_EQ(fgetc(file.get()), 'x');
    ASSERT_EQ(fscanf_s(file.get(), "%d", &value), 1);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(fgetc(file.get()), EOF);
    EXPECT_NE(feof(file.get()), 0);
}

TEST(FileScan, DropsAUtf8ByteOrderMarkAtTheStartOnly)
{
    TempFile marked("\xEF\xBB\xBF"
                    "7 8");
    int value = 0;
    ASSERT_EQ(fscanf_s(marked.get(), "%d", &value), 1);
    EXPECT_EQ(value, 7);
    // Three bytes of mark and one digit: the position counts the dropped mark.
    EXPECT_EQ(ftell(marked.get()), 4);
    EXPECT_EQ(fgetc(marked.get()), ' ');

    // Two of the mark's three bytes are no mark, so they must come back as data.
    TempFile partial("\xEF\xBB"
                     "A");
    char bytes[3];
    ASSERT_EQ(fscanf_s(partial.get(), "%3c", bytes, 3u), 1);
    EXPECT_EQ(memcmp(bytes,
                     "\xEF\xBB"
                     "A",
                     3),
              0);

    // The same three bytes after the start of the file are ordinary data, even though they are the
    // first thing this call reads.
    TempFile later("x\xEF\xBB\xBF");
    ASSERT_EQ(fgetc(later.get()), 'x');
    ASSERT_EQ(fscanf_s(later.get(), "%3c", bytes, 3u), 1);
    EXPECT_EQ(memcmp(bytes, "\xEF\xBB\xBF", 3), 0);

    // A file shorter than a mark must not upset the check for one.
    TempFile shortFile("5");
    ASSERT_EQ(fscanf_s(shortFile.get(), "%d", &value), 1);
    EXPECT_EQ(value, 5);
}

TEST(FileScan, AMarkIsDroppedOnlyByACallThatReads)
{
    TempFile marked("\xEF\xBB\xBF"
                    "7");
    int count = -1;
    // Neither format needs any input, so the position must stay at 0, before the mark. The empty
    // format ignores the extra argument.
    for (const char *format : {"", "%n"}) {
        ASSERT_EQ(fscanf_s(marked.get(), format, &count), 0) << format;
        EXPECT_EQ(ftell(marked.get()), 0) << format;
    }
    EXPECT_EQ(count, 0);
    // Reads the mark's first byte to show that it was not skipped; the rewind then makes the next
    // scan start at the mark again.
    EXPECT_EQ(fgetc(marked.get()), 0xEF);
    rewind(marked.get());
    int value = 0;
    ASSERT_EQ(fscanf_s(marked.get(), "%d", &value), 1);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(ftell(marked.get()), 4);
}

TEST(FileScan, UnseekableStreamsAreReadCharacterByCharacter)
{
    int fds[2];
    // A pipe cannot seek, so characters read too far ahead could not be given back by moving the
    // position.
    ASSERT_EQ(pipe(fds), 0);
    const char text[] = "15 abc tail";
    ASSERT_EQ(write(fds[1], text, sizeof text - 1), static_cast<ssize_t>(sizeof text - 1));
    // With the write end closed, a reader that reaches the end of the text gets end of file
    // instead of waiting.
    close(fds[1]);
    FILE *in = fdopen(fds[0], "r");
    ASSERT_NE(in, nullptr);
    int value = 0;
    char word[8];
    EXPECT_EQ(fscanf_s(in, "%d %s", &value, word, 8u), 2);
    EXPECT_EQ(value, 15);
    EXPECT_STREQ(word, "abc");
    // The space that ended the word is the next character, so nothing beyond it was taken.
    EXPECT_EQ(fgetc(in), ' ');
    fclose(in);
}

TEST(FileScan, WideFilesHoldFourByteUnits)
{
    TempFile file(WideBytes(L"12 \u4E2Dx 9"));
    int value = 0;
    wchar_t word[4];
    ASSERT_EQ(fwscanf_s(file.get(), L"%d %ls", &value, word, 4u), 2);
    EXPECT_EQ(value, 12);
    EXPECT_STREQ(word, L"\u4E2Dx");
    // Five units were consumed: two digits, the space and the two characters of the word.
    EXPECT_EQ(ftell(file.get()), static_cast<long>(5 * sizeof(wchar_t)));
    ASSERT_EQ(fwscanf_s(file.get(), L"%d", &value), 1);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(fwscanf_s(file.get(), L"%d", &value), -1);
}

TEST(FileScan, WideByteOrderMarksAreDropped)
{
    int value = 0;
    // U+FEFF as one unit.
    TempFile unit(WideBytes(L"\uFEFF"
                            L"42 7"));
    ASSERT_EQ(fwscanf_s(unit.get(), L"%d", &value), 1);
    EXPECT_EQ(value, 42);
    // The mark counts as one unit, followed by the two digits.
    EXPECT_EQ(ftell(unit.get()), static_cast<long>(3 * sizeof(wchar_t)));

    // A 2-byte mark, after which the units are no longer aligned to the
    // file's blocks: fields cross every block boundary.
    for (const char *mark : {"\xFE\xFF", "\xFF\xFE"}) {
        std::wstring numbers;
        for (int i = 0; i < 600; ++i) {
            numbers += std::to_wstring(i) + L" ";
        }
        TempFile file(mark + WideBytes(numbers));
        for (int i = 0; i < 600; ++i) {
            ASSERT_EQ(fwscanf_s(file.get(), L"%d", &value), 1) << i;
            ASSERT_EQ(value, i);
        }
        EXPECT_EQ(fwscanf_s(file.get(), L"%d", &value), -1);
    }
}

} // namespace
