/*
 * Runs the kolog reader as a child process and tracks it through one pid and one stored status.
 * The constructor builds the argument words, spawns the child with its output sent to files, then
 * polls the socket until the child listens or ends. Stop, Wait, Signal and the polling loop
 * collect the child through Reap, which sets pid_ to -1, so later calls return the stored status
 * and signal nothing.
 */
#include "kolog_process.h"

#include "spawn_words.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

std::vector<std::string> KologCommand()
{
    std::vector<std::string> words;
    std::istringstream emulator(UVO_TEST_EMULATOR);
    // Empty pieces are dropped, so "a||b" gives the words a and b.
    for (std::string word; std::getline(emulator, word, '|');) {
        if (!word.empty())
            words.push_back(word);
    }
    words.push_back(UVO_TEST_KOLOG_PATH);
    return words;
}

KologProcess::KologProcess(const std::string &socketPath, const std::vector<std::string> &options,
                           const std::string &workDir)
    : out_(workDir + "/kolog.out"), err_(workDir + "/kolog.err")
{
    std::vector<std::string> words = KologCommand();
    words.push_back("--socket");
    words.push_back(socketPath);
    words.insert(words.end(), options.begin(), options.end());
    std::vector<char *> argv = SpawnWords(words);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error and may leave pid_ unspecified; -1 keeps later calls from
    // signalling or awaiting a stray pid.
    if (rc != 0) {
        pid_ = -1;
        return;
    }
    ready_ = WaitUntilListening(socketPath);
}

KologProcess::~KologProcess()
{
    Stop();
}

bool KologProcess::WaitUntilListening(const std::string &socketPath)
{
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    // A path that fills sun_path is refused too, which keeps a terminating zero from the cleared
    // struct.
    if (socketPath.size() >= sizeof addr.sun_path)
        return false;
    memcpy(addr.sun_path, socketPath.c_str(), socketPath.size());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        int probe = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // Connecting a datagram socket succeeds only once another is bound there, and sends the
        // reader nothing.
        bool listening = connect(probe, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
        close(probe);
        if (listening)
            return true;
        // Notices a child that has already ended, so the loop need not run its full 20 seconds.
        Reap(WNOHANG);
        if (pid_ < 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

int KologProcess::Reap(int options)
{
    if (pid_ < 0)
        return status_;
    int raw = 0;
    pid_t done;
    do {
        done = waitpid(pid_, &raw, options);
    } while (done < 0 && errno == EINTR);
    if (done == 0)
        return -1;
    // The pid may be reused once collected, so it is forgotten here. Exit code 2 is stored as 2,
    // death by SIGTERM (15) as 143.
    pid_ = -1;
    if (done > 0)
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return status_;
}

int KologProcess::Stop()
{
    // Reap gives -1 both for a running child and for a failed wait; only the second clears pid_,
    // hence the repeated check before kill.
    if (pid_ >= 0 && Reap(WNOHANG) == -1 && pid_ >= 0)
        kill(pid_, SIGTERM);
    return Reap(0);
}

int KologProcess::Wait()
{
    // Bounded: a reader that does not end by itself is stopped and fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (pid_ >= 0 && Reap(WNOHANG) == -1 && pid_ >= 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            Reap(0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
}

bool KologProcess::Signal(int sig)
{
    return pid_ >= 0 && Reap(WNOHANG) == -1 && pid_ >= 0 && kill(pid_, sig) == 0;
}

std::vector<std::string> KologProcess::OutputLines() const
{
    std::vector<std::string> lines;
    std::ifstream in(out_);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string KologProcess::ErrorText() const
{
    std::ifstream in(err_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
