// Loading whole files: the 32 MiB limit, descriptors that cannot seek, node
// files, and the path behind a descriptor.
#include "temp_dir.h"
#include "utils_log_env.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <uvofyrofw/file_contents.h>
#include <vector>

namespace {

// 32 * 1024 * 1024 bytes. A file of exactly this length still loads, one byte more is refused.
constexpr off_t kLimit = 33554432;

// The captured logs are shared with other tests, so SetUp empties them and each count covers the
// running test only.
class FileLoadTest : public ::testing::Test {
protected:
    void SetUp() override { UtilsLogEnv::Logs().Clear(); }

    // A sparse file of the given length whose first bytes are head.
    std::string SparseFile(const std::string &name, off_t length, const std::string &head = "")
    {
        const std::string path = dir_.File(name);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(fd, 0);
        // The checks in this helper are EXPECT_ because ASSERT_ returns without a value and so
        // does not compile in a function that returns a string.
        EXPECT_EQ(write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
        // Extending the file after the head leaves a hole that reads as zeros, so 32 MiB files
        // need hardly any disk space. A length below the head's size would cut the head off.
        EXPECT_EQ(ftruncate(fd, length), 0);
        close(fd);
        return path;
    }

    TempDir dir_;
};

TEST_F(FileLoadTest, LoadsUpToTheLimitAndNoMore)
{
    const std::string atLimit = SparseFile("limit", kLimit, "head");
    const std::string beyond = SparseFile("beyond", kLimit + 1);

    std::string text;
    ASSERT_TRUE(ZETO::LoadStringFromFile(atLimit, text));
    EXPECT_EQ(text.size(), static_cast<size_t>(kLimit));
    EXPECT_EQ(text.compare(0, 4, "head"), 0);
    // A known value, to show that a refused load leaves the caller's string alone.
    text = "kept";
    EXPECT_FALSE(ZETO::LoadStringFromFile(beyond, text));
    EXPECT_EQ(text, "kept");

    std::vector<char> bytes;
    ASSERT_TRUE(ZETO::LoadBufferFromFile(atLimit, bytes));
    EXPECT_EQ(bytes.size(), static_cast<size_t>(kLimit));
    EXPECT_FALSE(ZETO::LoadBufferFromFile(beyond, bytes));

    // Node files are read to their end, counting.
    std::vector<char> node;
    ASSERT_TRUE(ZETO::LoadBufferFromNodeFile(atLimit, node));
    EXPECT_EQ(node.size(), static_cast<size_t>(kLimit));
    EXPECT_FALSE(ZETO::LoadBufferFromNodeFile(beyond, node));
    // The buffer still held the 32 MiB of the load before, so a refused node load empties it,
    // whereas the string above kept its value.
    EXPECT_TRUE(node.empty());
    // The logged length is the limit plus one, 33554432 + 1.
    EXPECT_EQ(UtilsLogEnv::Logs().Count("LoadBufferFromNodeFile invalid file length(33554433)!",
                                        UtilsLogEnv::ERROR),
              1u);

    const int fd = open(beyond.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(ZETO::LoadStringFromFd(fd, text));
    close(fd);
    EXPECT_EQ(UtilsLogEnv::Logs().Count("invalid file length(33554433)!", UtilsLogEnv::ERROR), 2u);
}

TEST_F(FileLoadTest, MissingFilesFailSilently)
{
    std::string text = "kept";
    std::vector<char> bytes;
    EXPECT_FALSE(ZETO::LoadStringFromFile(dir_.File("none"), text));
    EXPECT_FALSE(ZETO::LoadBufferFromFile(dir_.File("none"), bytes));
    EXPECT_FALSE(ZETO::LoadBufferFromNodeFile(dir_.File("none"), bytes));
    EXPECT_EQ(text, "kept");
    EXPECT_FALSE(ZETO::FileExists(dir_.File("none")));
    // A directory counts as existing too.
    EXPECT_TRUE(ZETO::FileExists(dir_.Path()));
}

TEST_F(FileLoadTest, BuffersReplaceAndNodeFilesAppend)
{
    const std::string path = SparseFile("abc", 3, "abc");
    // The old content tells the two loaders apart: "xy" must vanish with the first, while the
    // second has to keep the "abc" it finds and end at "abcabc".
    std::vector<char> bytes = {'x', 'y'};
    ASSERT_TRUE(ZETO::LoadBufferFromFile(path, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc");
    ASSERT_TRUE(ZETO::LoadBufferFromNodeFile(path, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abcabc");

    const std::string empty = SparseFile("empty", 0);
    ASSERT_TRUE(ZETO::LoadBufferFromFile(empty, bytes));
    // Success with nothing to read still replaces, so the six bytes from before are gone.
    EXPECT_TRUE(bytes.empty());
}

// Kernel attribute files claim a page and hold a few bytes: what they hold
// comes back, never padding.
TEST_F(FileLoadTest, FilesHoldingLessThanTheirLengthGiveWhatTheyHold)
{
    const std::string attribute = "/sys/devices/system/cpu/online";
    if (access(attribute.c_str(), R_OK) != 0) {
        GTEST_SKIP() << attribute << " is not readable here";
    }
    std::vector<char> direct;
    std::vector<char> node;
    ASSERT_TRUE(ZETO::LoadBufferFromFile(attribute, direct));
    ASSERT_TRUE(ZETO::LoadBufferFromNodeFile(attribute, node));
    // The node loader reads until the end of the file, which makes its result the reference for
    // the loader that starts from the claimed length.
    EXPECT_EQ(direct, node);
    EXPECT_LT(direct.size(), 4096u);
    // Padding up to the claimed length would show as NUL bytes.
    EXPECT_EQ(std::string(direct.begin(), direct.end()).find('\0'), std::string::npos);
}

TEST_F(FileLoadTest, KernelFilesThatCannotSeekAreReadToTheirEnd)
{
    std::string text;
    // Files under /proc report a length of zero, so a loader that trusted the length would return
    // nothing here.
    ASSERT_TRUE(ZETO::LoadStringFromFile("/proc/self/status", text));
    EXPECT_NE(text.find("Name:"), std::string::npos);

    std::vector<char> bytes;
    ASSERT_TRUE(ZETO::LoadBufferFromFile("/proc/self/status", bytes));
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("Name:"), std::string::npos);

    // Through a descriptor: loaded again by the path behind it.
    const int fd = open("/proc/self/status", O_RDONLY);
    ASSERT_GE(fd, 0);
    // Cleared before each load, so that "Name:" cannot be left over from the one before.
    text.clear();
    EXPECT_TRUE(ZETO::LoadStringFromFd(fd, text));
    EXPECT_NE(text.find("Name:"), std::string::npos);
    text.clear();
    EXPECT_TRUE(ZETO::LoadStringFromFdToFile(fd, text));
    EXPECT_NE(text.find("Name:"), std::string::npos);
    close(fd);
}

TEST_F(FileLoadTest, PipesHaveNoPathToLoadAgain)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Data is waiting in the pipe, so the load below does not fail for lack of it.
    ASSERT_EQ(write(fds[1], "data", 4), 4);
    // rfind with position 0 tests for a prefix. The link of a pipe reads like "pipe:[123]", which
    // names no file that could be opened.
    EXPECT_EQ(ZETO::GetFileNameByFd(fds[0]).rfind("pipe:[", 0), 0u);
    std::string text;
    EXPECT_FALSE(ZETO::LoadStringFromFd(fds[0], text));
    EXPECT_EQ(UtilsLogEnv::Logs().Count("LoadStringFromFd get string from file failed!", UtilsLogEnv::ERROR),
              1u);
    close(fds[0]);
    close(fds[1]);
}

TEST_F(FileLoadTest, LoadsThroughADescriptorFromItsStart)
{
    const std::string path = SparseFile("text", 5, "hello");
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Loading from the current position would give "llo", so the full "hello" shows that the load
    // goes back to the start.
    ASSERT_EQ(lseek(fd, 2, SEEK_SET), 2);
    std::string text;
    ASSERT_TRUE(ZETO::LoadStringFromFd(fd, text));
    EXPECT_EQ(text, "hello");
    // The load leaves the descriptor at the end of the five bytes and does not restore the earlier
    // position 2.
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 5);
    text.clear();
    // With the descriptor at the end of the file, the full text shows that this load does not
    // depend on the position either.
    ASSERT_TRUE(ZETO::LoadStringFromFdToFile(fd, text));
    EXPECT_EQ(text, "hello");
    close(fd);

    // An empty file leaves the text as it was.
    const int emptyFd = open(SparseFile("empty", 0).c_str(), O_RDONLY);
    ASSERT_GE(emptyFd, 0);
    text = "kept";
    EXPECT_TRUE(ZETO::LoadStringFromFd(emptyFd, text));
    EXPECT_EQ(text, "kept");
    close(emptyFd);

    // Descriptor 0 is refused just like a negative one, so standard input cannot be loaded this
    // way.
    EXPECT_FALSE(ZETO::LoadStringFromFd(0, text));
    EXPECT_FALSE(ZETO::LoadStringFromFd(-1, text));
    EXPECT_FALSE(ZETO::LoadStringFromFdToFile(-1, text));
}

TEST_F(FileLoadTest, NamesTheFileBehindADescriptor)
{
    const std::string path = SparseFile("named", 1, "x");
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ZETO::GetFileNameByFd(fd), path);
    // F_DUPFD picks the lowest free number from 900 up, far from the numbers ordinary opens
    // receive. Once closed, it is unlikely to be in use again when the name is asked for.
    const int closed = fcntl(fd, F_DUPFD, 900);
    ASSERT_GE(closed, 900);
    close(closed);
    close(fd);
    EXPECT_EQ(ZETO::GetFileNameByFd(closed), "");
    EXPECT_EQ(ZETO::GetFileNameByFd(0), "");
    EXPECT_EQ(ZETO::GetFileNameByFd(-1), "");
}

} // namespace
