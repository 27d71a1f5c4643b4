// gets_s reading standard input redirected to a temporary file.
#include <uvofyrofw/bounded_string.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Feeds known bytes to gets_s by pointing standard input at a temporary file, then checks the
// sequence of lines it returns. Each test calls SetInput first, and successive reads continue from
// where the last one stopped.
class GetsS : public ::testing::Test {
protected:
    // Makes the file's contents the rest of standard input.
    void SetInput(const std::string &contents)
    {
        // Must be a writable array, since mkstemp replaces the X characters with the name it
        // chose.
        char path[] = "/tmp/gets_s_test_XXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
        close(fd);
        ASSERT_NE(std::freopen(path, "r", stdin), nullptr);
        // Safe to remove only after freopen has opened the path; the open stream keeps the
        // contents readable.
        unlink(path);
    }
};

TEST_F(GetsS, StripsAllTrailingLineEnds)
{
    SetInput("text\r\n\nsecond\r\r\n\nlast");
    char buffer[16];
    EXPECT_STREQ(gets_s(buffer, sizeof buffer), "text");
    EXPECT_STREQ(gets_s(buffer, sizeof buffer), "");
    EXPECT_STREQ(gets_s(buffer, sizeof buffer), "second");
    EXPECT_STREQ(gets_s(buffer, sizeof buffer), "");
    EXPECT_STREQ(gets_s(buffer, sizeof buffer), "last");
    EXPECT_EQ(gets_s(buffer, sizeof buffer), nullptr);
}

// Capacity 3 leaves room for two characters per call, so "text\r\n" comes back as "te", "xt" and
// then an empty string for the line end alone.
TEST_F(GetsS, ReturnsALongLineInPieces)
{
    SetInput("text\r\nnext\n");
    char buffer[3];
    EXPECT_STREQ(gets_s(buffer, sizeof buffer), "te");
    EXPECT_STREQ(gets_s(buffer, sizeof buffer), "xt");
    EXPECT_STREQ(gets_s(buffer, sizeof buffer), "");
    EXPECT_STREQ(gets_s(buffer, sizeof buffer), "ne");
}

// The final read still gets "line", which shows that the refused calls consumed no input.
TEST_F(GetsS, RefusesBadArgumentsWithoutReading)
{
    SetInput("line\n");
    char buffer[8] = "keep";
    EXPECT_EQ(gets_s(nullptr, sizeof buffer), nullptr);
    EXPECT_EQ(gets_s(buffer, 0), nullptr);
    EXPECT_EQ(gets_s(buffer, 0x80000000), nullptr);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_STREQ(gets_s(buffer, sizeof buffer), "line");
}

TEST_F(GetsS, ReturnsNullAtEndOfInput)
{
    SetInput("");
    char buffer[8];
    EXPECT_EQ(gets_s(buffer, sizeof buffer), nullptr);
}

} // namespace
