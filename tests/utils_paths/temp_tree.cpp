/*
 * Gives each test its own folder under /tmp, made in SetUp and removed in TearDown, and builds and
 * inspects entries in it by paths relative to root_. Queries use lstat, so a link is reported as
 * itself, not as its target. Checks that need fewer rights run in a forked child, whose exit
 * status carries the result back to the test.
 */
#include "temp_tree.h"

#include "tree_model.h"
#include "utils_log_env.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

LogCapture &Logs()
{
    LogCapture &capture = UtilsLogEnv::Logs();
    // The children that run as the unprivileged user log to the same socket.
    const std::string &root = UtilsLogEnv::Root().Path();
    // The static initialiser runs both chmod calls once per process. Another user needs search
    // permission on the folder and write permission on the socket to reach it.
    static const bool openToAll =
        chmod(root.c_str(), 0755) == 0 && chmod((root + "/dev/unix/socket/kologInput").c_str(), 0777) == 0;
    (void)openToAll;
    return capture;
}

void TempTree::SetUp()
{
    Logs().Clear();
    // mkdtemp overwrites the X's in place, so this must be a writable array.
    char pattern[] = "/tmp/uvo-paths-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
}

void TempTree::TearDown()
{
    RemoveTree(root_);
}

std::string TempTree::Path(const std::string &relative) const
{
    return root_ + "/" + relative;
}

void TempTree::MakeFile(const std::string &relative, size_t size)
{
    std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
    int fd = open(Path(relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << relative;
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
    close(fd);
}

void TempTree::MakeDir(const std::string &relative)
{
    std::filesystem::create_directories(Path(relative));
}

void TempTree::MakeLink(const std::string &target, const std::string &relative)
{
    std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
    ASSERT_EQ(symlink(target.c_str(), Path(relative).c_str()), 0) << relative;
}

void TempTree::MakeChain(const std::string &relative, int depth, const std::string &leaf)
{
    MakeDir(relative);
    int fd = open(Path(relative).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << relative;
    // Each level is created relative to its parent's descriptor, so depth is not bound by
    // PATH_MAX, and at most two folders of the chain are open at once.
    for (int level = 0; level < depth; ++level) {
        const int made = mkdirat(fd, "d", 0755);
        const int sub = made == 0 ? openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        close(fd);
        ASSERT_GE(sub, 0) << "level " << level;
        fd = sub;
    }
    if (!leaf.empty()) {
        const int file = openat(fd, leaf.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        EXPECT_GE(file, 0);
        EXPECT_EQ(write(file, "leaf", 4), 4);
        close(file);
    }
    close(fd);
}

std::string TempTree::ChainPath(const std::string &relative, int depth) const
{
    std::string path = Path(relative);
    for (int level = 0; level < depth; ++level) {
        path += "/d";
    }
    return path;
}

int TempTree::ModeOf(const std::string &relative) const
{
    struct stat st;
    return lstat(Path(relative).c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

bool TempTree::Exists(const std::string &relative) const
{
    struct stat st;
    return lstat(Path(relative).c_str(), &st) == 0;
}

std::vector<std::string> TempTree::StreamOrder(const std::string &dir, const std::string &prefix)
{
    std::vector<std::string> files;
    DIR *stream = opendir(dir.c_str());
    if (stream == nullptr) {
        return files;
    }
    while (const dirent *entry = readdir(stream)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        // With lstat a link to a folder counts as a leaf, so looping links cannot cause endless
        // recursion.
        struct stat st;
        if (lstat((dir + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            std::vector<std::string> below = StreamOrder(dir + "/" + name, prefix + "/" + name);
            files.insert(files.end(), below.begin(), below.end());
        } else {
            files.push_back(prefix + "/" + name);
        }
    }
    closedir(stream);
    return files;
}

void TempTree::GiveTreeToNobody() const
{
    if (geteuid() != 0) {
        return;
    }
    // The iterator does not follow folder links by default and lchown changes a link itself, so
    // targets keep their owner. It does not yield root_, hence the separate call below.
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root_)) {
        lchown(entry.path().c_str(), kNobody, kNobody);
    }
    lchown(root_.c_str(), kNobody, kNobody);
}

namespace {

// Runs check in a forked child after drop, and returns its result; -1 when
// drop failed or the child did not end within 30 s.
int RunInChild(const std::function<bool()> &drop, const std::function<int()> &check)
{
    pid_t child = fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        // _exit skips the exit handlers and stdio buffers inherited from the test process. 255
        // marks a failed drop, so check cannot use it as a result; only the low 8 bits survive, so
        // 256 would arrive as 0.
        _exit(drop() ? check() : 255);
    }
    int status = 0;
    // 3000 polls of 10 ms make up the 30 s limit.
    for (int waited = 0; waited < 3000; ++waited) {
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            return WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
        }
        poll(nullptr, 0, 10);
    }
    kill(child, SIGKILL);
    // Reaps the killed child, so that no zombie stays behind.
    waitpid(child, &status, 0);
    return -1;
}

} // namespace

int RunAsNobody(const std::function<int()> &check)
{
    return RunInChild(
        [] {
            // Groups go first: after setuid the process no longer has the right to change them.
            return geteuid() != 0 ||
                   (setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0);
        },
        check);
}

int RunWithRealUserNobody(const std::function<int()> &check)
{
    return RunInChild([] { return geteuid() == 0 && setresuid(kNobody, 0, 0) == 0; }, check);
}
