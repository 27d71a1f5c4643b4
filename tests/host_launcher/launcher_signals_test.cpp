// The launcher stopped while its command runs: a Ctrl-C (SIGINT to the
// whole process group, as a terminal sends it) or a SIGTERM or SIGHUP to the
// launcher alone (kill, a job runner). Either way the command is stopped, what it logs
// while it stops reaches the log, its exit status comes back, and the root
// the launcher made is gone.
#include "bounded_wait.h"
#include "spawn_words.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

std::string Contents(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The launcher running the demo in mode wait, in a process group of its own
// with the default dispositions, as a shell starts a foreground command.
class LaunchedDemo {
public:
    explicit LaunchedDemo(const TempDir &dir) : ready_(dir.File("ready")), err_(dir.File("launcher.err"))
    {
        std::vector<std::string> words = {UVO_TEST_LAUNCHER,      "--log-level", "info", "--",
                                          UVO_TEST_LAUNCHER_DEMO, "wait",        ready_};
        std::vector<char *> argv = SpawnWords(words);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, stops;
        sigemptyset(&none);
        sigemptyset(&stops);
        for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP})
            sigaddset(&stops, sig);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &stops);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes,
                                 POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ) != 0)
            pid_ = -1;
        group_ = pid_;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~LaunchedDemo()
    {
        // Whatever of the group is left (the launcher, its reader, the demo).
        if (group_ > 0)
            kill(-group_, SIGKILL);
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
        if (!root_.empty())
            std::filesystem::remove_all(root_);
    }
    LaunchedDemo(const LaunchedDemo &) = delete;
    LaunchedDemo &operator=(const LaunchedDemo &) = delete;

    // Waits until the demo runs; its host root (empty when it did not start).
    const std::string &Root()
    {
        if (pid_ > 0 && Eventually([&] { return !Contents(ready_).empty(); }))
            root_ = Contents(ready_);
        return root_;
    }
    pid_t Pid() const { return pid_; }
    // The launcher's exit status (128 + signal when killed by one), or -1
    // when it did not end within the bound (it is then killed).
    int Wait()
    {
        int status = 0;
        if (!Eventually([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }))
            return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string Errors() const { return Contents(err_); }

private:
    std::string ready_;
    std::string err_;
    pid_t pid_ = -1;
    pid_t group_ = -1;
    std::string root_;
};

TEST(LauncherSignals, TheCommandStopsAndItsLastRecordsAreKept)
{
    struct Case {
        const char *name;
        int sig;
        bool toTheGroup; // as a terminal sends it; else to the launcher alone
    };
    const Case cases[] = {
        {"Ctrl-C", SIGINT, true},
        {"SIGTERM to the launcher", SIGTERM, false},
        {"SIGHUP to the launcher", SIGHUP, false},
    };
    for (const Case &c : cases) {
        TempDir dir;
        LaunchedDemo run(dir);
        const std::string root = run.Root();
        ASSERT_FALSE(root.empty()) << c.name << ": the demo did not start\n" << run.Errors();
        ASSERT_EQ(kill(c.toTheGroup ? -run.Pid() : run.Pid(), c.sig), 0) << c.name;
        EXPECT_EQ(run.Wait(), 128 + c.sig) << c.name << ": the command's status\n" << run.Errors();
        // A root the launcher made has its log beside it.
        const std::string logFile = root + ".log";
        const std::string log = Contents(logFile);
        std::filesystem::remove(logFile);
        EXPECT_NE(run.Errors().find("log in " + logFile + " ("), std::string::npos)
            << c.name << ": the launcher did not name the log\n"
            << run.Errors();
        EXPECT_NE(log.find("launcher demo stopping on signal " + std::to_string(c.sig)), std::string::npos)
            << c.name << "\n"
            << log;
        EXPECT_NE(log.find("launcher demo stopped"), std::string::npos) << c.name << "\n" << log;
        EXPECT_FALSE(std::filesystem::exists(root)) << c.name << ": the root stayed";
    }
}

} // namespace
