// Loading whole files: the 32 MiB limit, descriptors that cannot seek, node
// files, and the path behind a descriptor.
#include "bounded_wait.h"
#include "scoped_working_directory.h"
#include "temp_dir.h"
#include "utils_log_env.h"

#include <algorithm>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <uvofyrofw/file_contents.h>
#include <uvofyrofw/paths.h>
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

// The name behind a pipe ("pipe:[N]") is no path: a file of that name in the
// working folder is never what the pipe holds.
TEST_F(FileLoadTest, PipesAreReadThemselvesNeverAFileOfTheirName)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "pipe data", 9), 9);
    close(fds[1]);
    const std::string name = ZETO::GetFileNameByFd(fds[0]);
    ASSERT_EQ(name.rfind("pipe:[", 0), 0u);
    ScopedWorkingDirectory inDir(dir_.Path());
    SparseFile(name, 9, "file data");

    std::string text = "old";
    EXPECT_TRUE(ZETO::LoadStringFromFd(fds[0], text));
    EXPECT_EQ(text, "pipe data");
    text = "old";
    EXPECT_FALSE(ZETO::LoadStringFromFdToFile(fds[0], text)) << "a pipe has no file to load again";
    EXPECT_EQ(text, "old");
    close(fds[0]);
}

// A descriptor that cannot seek (a socket here) is read up to the load
// limit, never further: the writer has one byte more to give.
TEST_F(FileLoadTest, DescriptorsThatCannotSeekAreReadUpToTheLimit)
{
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    std::future<bool> writer = std::async(std::launch::async, [&fds] {
        const std::string block(1 << 20, 'w');
        bool ok = true;
        for (off_t left = kLimit + 1; ok && left > 0;) {
            const size_t chunk = static_cast<size_t>(std::min<off_t>(left, static_cast<off_t>(block.size())));
            const ssize_t n = send(fds[1], block.data(), chunk, MSG_NOSIGNAL);
            ok = n > 0;
            left -= n > 0 ? n : 0;
        }
        shutdown(fds[1], SHUT_WR);
        return ok;
    });
    std::string text;
    EXPECT_FALSE(ZETO::LoadStringFromFd(fds[0], text));
    // A load that stopped early leaves the writer stuck: closing sets it free.
    close(fds[0]);
    EXPECT_TRUE(writer.get()) << "the load stopped before the limit";
    close(fds[1]);
    EXPECT_EQ(UtilsLogEnv::Logs().Count("invalid file length(33554433)!", UtilsLogEnv::ERROR), 1u);
}

// A FIFO is read through the stream opened for it: its writer has come and
// gone by the time the load reads, and nobody would meet a second open.
TEST_F(FileLoadTest, FifosAreReadFromTheStreamOpenedForThem)
{
    const std::string fifo = dir_.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::future<std::vector<char>> load = std::async(std::launch::async, [&fifo] {
        std::vector<char> bytes;
        EXPECT_TRUE(ZETO::LoadBufferFromFile(fifo, bytes));
        return bytes;
    });
    // A writer's open without waiting succeeds once the load waits in its
    // open; the writer then writes and leaves before the load runs on.
    int writer = -1;
    ASSERT_TRUE(Eventually([&] { return (writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }));
    EXPECT_EQ(write(writer, "fifo data", 9), 9);
    close(writer);
    if (load.wait_for(kWaitBound) != std::future_status::ready) {
        // Waiting in a second open: another writer sets it free, so that the
        // test fails instead of hanging.
        close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
        ADD_FAILURE() << "the load opened the FIFO again and waited for a writer";
    }
    const std::vector<char> bytes = load.get();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "fifo data");
}

// Kernel files that seek to 0 hold text all the same.
TEST_F(FileLoadTest, KernelFilesOfLengthZeroGiveTheirContent)
{
    std::string text;
    ASSERT_TRUE(ZETO::LoadStringFromFile("/proc/self/cmdline", text));
    ASSERT_FALSE(text.empty());
    std::vector<char> bytes = {'o', 'l', 'd'};
    ASSERT_TRUE(ZETO::LoadBufferFromFile("/proc/self/cmdline", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
    const int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string throughFd = "old";
    EXPECT_TRUE(ZETO::LoadStringFromFd(fd, throughFd));
    EXPECT_EQ(throughFd, text);
    close(fd);
}

// A kernel attribute claims a page and holds less: through a descriptor,
// which is read in one call of the claimed length, that is a failure.
TEST_F(FileLoadTest, DescriptorsHoldingLessThanTheirLengthFail)
{
    const std::string attribute = "/sys/devices/system/cpu/online";
    const int fd = open(attribute.c_str(), O_RDONLY);
    if (fd < 0) {
        GTEST_SKIP() << attribute << " is not readable here";
    }
    const off_t claimed = lseek(fd, 0, SEEK_END);
    std::vector<char> held;
    ASSERT_TRUE(ZETO::LoadBufferFromNodeFile(attribute, held));
    ASSERT_LT(static_cast<off_t>(held.size()), claimed);
    std::string text;
    EXPECT_FALSE(ZETO::LoadStringFromFd(fd, text));
    close(fd);
    EXPECT_EQ(UtilsLogEnv::Logs().Count(
                  "the length read from file is not equal to fileLength!len:" + std::to_string(held.size()) +
                      ",fileLen:" + std::to_string(claimed),
                  UtilsLogEnv::ERROR),
              1u);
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

// Loading again by the path behind a descriptor loads the descriptor's own
// file or nothing: a deleted or replaced file, or an unnamed one, shows a
// name ending in " (deleted)" (or none at all), and a file that has that
// name now is another file. A file that was renamed is found at its new name.
TEST_F(FileLoadTest, LoadsAgainByPathOnlyTheDescriptorsOwnFile)
{
    struct Case {
        const char *name;
        bool loads;
    };
    const Case cases[] = {{"deleted", false}, {"replaced", false}, {"unnamed", false}, {"renamed", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.File(c.name);
        int fd = -1;
        if (std::string(c.name) == "unnamed") {
            fd = open(dir_.Path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
            if (fd < 0) {
                continue; // no unnamed files on this file system
            }
            ASSERT_EQ(write(fd, "own", 3), 3);
        } else {
            fd = open(SparseFile(c.name, 3, "own").c_str(), O_RDONLY | O_CLOEXEC);
        }
        ASSERT_GE(fd, 0);
        if (std::string(c.name) == "deleted") {
            ASSERT_EQ(unlink(path.c_str()), 0);
        } else if (std::string(c.name) == "replaced") {
            ASSERT_EQ(rename(SparseFile("newcomer", 5, "other").c_str(), path.c_str()), 0);
        } else if (std::string(c.name) == "renamed") {
            ASSERT_EQ(rename(path.c_str(), (path + "-moved").c_str()), 0);
        }
        // What readlink shows for a file without its name, made a real file.
        const std::string shown = ZETO::GetFileNameByFd(fd);
        if (!c.loads && !ZETO::FileExists(shown)) {
            SparseFile(shown.substr(dir_.Path().size() + 1), 8, "impostor");
        }
        std::string text = "kept";
        EXPECT_EQ(ZETO::LoadStringFromFdToFile(fd, text), c.loads) << shown;
        EXPECT_EQ(text, c.loads ? "own" : "kept");
        close(fd);
    }
}

// A file deeper than 4096 bytes of path (reached by relative opens) has no
// name that fits: none is given (a name cut short would be another path),
// and nothing is loaded by one.
TEST_F(FileLoadTest, NamesTooLongForTheRoomAreNoNames)
{
    const std::string top = dir_.File("deep");
    ASSERT_EQ(mkdir(top.c_str(), 0755), 0);
    int folder = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::string level(200, 'd');
    size_t length = top.size();
    while (folder >= 0 && length <= 4096) {
        EXPECT_EQ(mkdirat(folder, level.c_str(), 0755), 0);
        const int next = openat(folder, level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(folder);
        folder = next;
        length += 1 + level.size();
    }
    ASSERT_GE(folder, 0);
    const int fd = openat(folder, "file", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    close(folder);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "deep", 4), 4);
    EXPECT_EQ(ZETO::GetFileNameByFd(fd), "");
    std::string text = "kept";
    EXPECT_FALSE(ZETO::LoadStringFromFdToFile(fd, text));
    EXPECT_EQ(text, "kept");
    close(fd);
    EXPECT_TRUE(ZETO::ForceRemoveDirectory(top));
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
