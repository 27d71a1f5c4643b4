// Saving strings and bytes: truncating and appending, empty content, and
// writes that do not reach a full file system.
#include "child_process.h"
#include "temp_dir.h"
#include "utils_log_env.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <uvo_host/close_faults.h>
#include <uvofyrofw/file_contents.h>
#include <vector>

namespace {

class FileSaveTest : public ::testing::Test {
protected:
    void SetUp() override { UtilsLogEnv::Logs().Clear(); }

    // Reads back through the library's own loader, so a fault in loading would fail these tests
    // too.
    static std::string Read(const std::string &path)
    {
        std::string text;
        EXPECT_TRUE(ZETO::LoadStringFromFile(path, text));
        return text;
    }

    TempDir dir_;
};

TEST_F(FileSaveTest, EmptyContentSucceedsWithoutTouchingTheFile)
{
    const std::string path = dir_.File("never");
    EXPECT_TRUE(ZETO::SaveStringToFile(path, "", true));
    // The truncate flag differs between the two calls, since empty content must leave the path
    // uncreated either way.
    EXPECT_TRUE(ZETO::SaveBufferToFile(path, {}, false));
    EXPECT_FALSE(ZETO::FileExists(path));
    EXPECT_TRUE(ZETO::SaveStringToFd(STDOUT_FILENO, ""));
    EXPECT_EQ(UtilsLogEnv::Logs().Count("content is empty, no need to save!", UtilsLogEnv::INFO), 3u);
}

TEST_F(FileSaveTest, AppendsOrTruncates)
{
    const std::string text = dir_.File("text");
    // With false the file is created if it is missing, and the second save adds to its end.
    ASSERT_TRUE(ZETO::SaveStringToFile(text, "abc", false));
    ASSERT_TRUE(ZETO::SaveStringToFile(text, "abc", false));
    EXPECT_EQ(Read(text), "abcabc");
    ASSERT_TRUE(ZETO::SaveStringToFile(text, "abc", true));
    EXPECT_EQ(Read(text), "abc");

    const std::string bytes = dir_.File("bytes");
    const std::vector<char> data = {'a', '\0', 'c'};
    ASSERT_TRUE(ZETO::SaveBufferToFile(bytes, data, false));
    ASSERT_TRUE(ZETO::SaveBufferToFile(bytes, data, false));
    // The length is given because a string built from the bare literal would stop at the first
    // NUL. Six bytes are two saves of three.
    EXPECT_EQ(Read(bytes), std::string("a\0ca\0c", 6));
    ASSERT_TRUE(ZETO::SaveBufferToFile(bytes, data, true));
    EXPECT_EQ(Read(bytes), std::string("a\0c", 3));
}

TEST_F(FileSaveTest, FilesThatDoNotOpenFailSilently)
{
    // The parent directories do not exist, so the open fails before there is anything to write,
    // and not a single message is logged.
    EXPECT_FALSE(ZETO::SaveStringToFile(dir_.File("no/such/dir"), "abc", true));
    EXPECT_FALSE(ZETO::SaveBufferToFile(dir_.File("no/such/dir"), {'a'}, true));
    EXPECT_EQ(UtilsLogEnv::Logs().Records().size(), 0u);
}

TEST_F(FileSaveTest, WritesThroughADescriptor)
{
    const std::string path = dir_.File("fd");
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(ZETO::SaveStringToFd(fd, "abc"));
    // Saving through a descriptor carries on at its current position, so the second text follows
    // the first.
    EXPECT_TRUE(ZETO::SaveStringToFd(fd, "def"));
    close(fd);
    EXPECT_EQ(Read(path), "abcdef");
    EXPECT_FALSE(ZETO::SaveStringToFd(0, "abc"));
    EXPECT_FALSE(ZETO::SaveStringToFd(-1, "abc"));

    const int readOnly = open(path.c_str(), O_RDONLY);
    ASSERT_GE(readOnly, 0);
    EXPECT_FALSE(ZETO::SaveStringToFd(readOnly, "abc"));
    close(readOnly);
    // Errno 9 is EBADF, from writing to the read-only descriptor. A write to -1 would give the
    // same error, so a count of one also shows that -1 was refused before any write.
    EXPECT_EQ(
        UtilsLogEnv::Logs().Count("write file failed!errno:9, err:Bad file descriptor", UtilsLogEnv::ERROR),
        1u);
}

// A file system may report a lost write only when the file is closed.
TEST_F(FileSaveTest, AFailingCloseFailsTheSave)
{
    const std::string text = dir_.File("text");
    const std::string bytes = dir_.File("bytes");
    uvo_host_fail_closes(text.c_str(), EIO, 1);
    EXPECT_FALSE(ZETO::SaveStringToFile(text, "abc", true));
    uvo_host_fail_closes(bytes.c_str(), EIO, 1);
    EXPECT_FALSE(ZETO::SaveBufferToFile(bytes, {'a', 'b'}, false));
    uvo_host_fail_closes(nullptr, 0, 0);
    EXPECT_EQ(UtilsLogEnv::Logs().Count("write content to file failed!", UtilsLogEnv::ERROR), 2u);
    // The same saves with closes that succeed.
    EXPECT_TRUE(ZETO::SaveStringToFile(text, "abc", true));
    EXPECT_TRUE(ZETO::SaveBufferToFile(bytes, {'a', 'b'}, false));
}

// In a child with a private mount namespace: a 64 KiB tmpfs, filled, then
// every save reports that its data did not reach the file. Exit status 0
// when all of them do; each failing check has its own bit.
int SavesOnAFullFileSystem(const std::string &mountPoint)
{
    // Making the tree private after unshare keeps the new mount from spreading to the parent's
    // namespace. The mount goes away with the child, so nothing has to be unmounted.
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("uvo-full", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
        return 1;
    }
    // Each save that wrongly reports success sets its own bit: a status of 10, for instance, is 2
    // + 8, the small string and the byte buffer.
    int failures = 0;
    const std::string filler = mountPoint + "/filler";
    const int fill = open(filler.c_str(), O_WRONLY | O_CREAT, 0644);
    const std::string block(4096, 'f');
    // Writes one page after another until the file system takes no more, 16 blocks of 4096 bytes
    // for 64 KiB.
    while (write(fill, block.data(), block.size()) > 0) {
    }
    close(fill);
    const std::string small(100, 's');
    const std::string large(256 * 1024, 'l');
    // The files themselves can still be created, as names take none of the 64 KiB, so these saves
    // get past the open and fail on the data.
    failures |= ZETO::SaveStringToFile(mountPoint + "/small", small, true) ? 2 : 0;
    failures |= ZETO::SaveStringToFile(mountPoint + "/large", large, false) ? 4 : 0;
    failures |=
        ZETO::SaveBufferToFile(mountPoint + "/bytes", std::vector<char>(small.begin(), small.end()), true)
            ? 8
            : 0;
    // Room for exactly one page: a larger write through a descriptor is short.
    unlink(filler.c_str());
    const int fd = open((mountPoint + "/fd").c_str(), O_WRONLY | O_CREAT, 0644);
    // Removing the filler frees its pages, so 65536 of the 262144 bytes fit and the write returns
    // a short count. These are the two figures in the message that the parent looks for.
    failures |= ZETO::SaveStringToFd(fd, large) ? 16 : 0;
    close(fd);
    return failures;
}

// The exit status of body run in a forked child (-1 when it did not end).
int RunInChild(int (*body)(const std::string &), const std::string &arg)
{
    const pid_t pid = fork();
    if (pid == 0) {
        // _exit skips destructors and exit handlers, so the child does not remove the temporary
        // directory or finish the test run in the parent's place.
        _exit(body(arg));
    }
    return pid < 0 ? -1 : WaitForChild(pid);
}

TEST_F(FileSaveTest, FullFileSystemsFailTheSave)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a small tmpfs in a private mount namespace needs root";
    }
    EXPECT_EQ(RunInChild(SavesOnAFullFileSystem, dir_.Path()), 0);
    // The child's messages reach the parent's capture, so they are counted here: three from the
    // saves by path, and the one below from the save through a descriptor.
    EXPECT_EQ(UtilsLogEnv::Logs().Count("write content to file failed!", UtilsLogEnv::ERROR), 3u);
    EXPECT_EQ(UtilsLogEnv::Logs().Count(
                  "the length write to file is not equal to fileLength!len:65536, fileLen:262144",
                  UtilsLogEnv::ERROR),
              1u);
}

} // namespace
