// Searching and counting a text in a file, with and without case.
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <string>
#include <uvofyrofw/file_contents.h>

namespace {

// The search resumes behind each match: "aaaa" gives 2, not the 3 places where "aa" starts, and
// "aaa" gives 1 because one letter is left over. An empty sub counts as 0.
TEST(CountStrInStrTest, CountsOccurrencesThatDoNotOverlap)
{
    struct Case {
        const char *text;
        const char *sub;
        int count;
    };
    const Case cases[] = {
        {"aaaa", "aa", 2}, {"aaa", "aa", 1}, {"abcabc", "abc", 2},
        {"abc", "", 0},    {"", "a", 0},     {"ab", "abc", 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ZETO::CountStrInStr(c.text, c.sub), c.count) << c.text << " / " << c.sub;
    }
}

class FileSearchTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ZETO::SaveStringToFile(path_, "Foo foo FOO bar", true)); }

    TempDir dir_;
    // Built from dir_, so dir_ has to stay declared above it: members are initialized in
    // declaration order.
    std::string path_ = dir_.File("words");
};

TEST_F(FileSearchTest, CountsWithAndWithoutCase)
{
    EXPECT_EQ(ZETO::CountStrInFile(path_, "foo", false), 3);
    EXPECT_EQ(ZETO::CountStrInFile(path_, "foo", true), 1);
    EXPECT_EQ(ZETO::CountStrInFile(path_, "FOO", false), 3);
    EXPECT_EQ(ZETO::CountStrInFile(path_, "baz", true), 0);
    // Here -1 means the count could not be made, while 0 above means that the file was searched
    // without a match.
    EXPECT_EQ(ZETO::CountStrInFile(path_, "", true), -1);
    EXPECT_EQ(ZETO::CountStrInFile(dir_.File("missing"), "foo", true), -1);
}

TEST_F(FileSearchTest, FindsWithAndWithoutCase)
{
    EXPECT_TRUE(ZETO::StringExistsInFile(path_, "BAR", false));
    EXPECT_FALSE(ZETO::StringExistsInFile(path_, "BAR", true));
    // The match may span a space: it starts at offset 4.
    EXPECT_TRUE(ZETO::StringExistsInFile(path_, "foo FOO", true));
    // A bool has no error value, so an empty text and a missing file both read as not found.
    EXPECT_FALSE(ZETO::StringExistsInFile(path_, "", false));
    EXPECT_FALSE(ZETO::StringExistsInFile(dir_.File("missing"), "foo", true));
}

} // namespace
