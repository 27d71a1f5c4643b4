/*
 * Runs the kolog program as a child process for the lifetime of an object. The constructor makes
 * the socket folder, spawns the child with its stderr going to a file, and polls until a datagram
 * connect works, the spawn has failed or the time limit is over. Stop ends the child and returns
 * the last line of that file; the destructor calls it too, and a repeated call finds no child and
 * just reads the file again.
 */
#include "log_reader.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

constexpr auto START_LIMIT = std::chrono::seconds(10);

// True once a datagram socket can connect to path.
bool Listening(const std::string &path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // A path that fills sun_path would leave no room for the closing zero, which the zeroed struct
    // supplies.
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    path.copy(address.sun_path, path.size());
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0) {
        close(fd);
    }
    return ok;
}

} // namespace

LogReader::LogReader(const std::string &root) : m_errorFile(root + "/kolog.err")
{
    const std::string socketPath = root + "/dev/unix/socket/kologInput";
    std::error_code ignored; // a folder that cannot be made shows as a reader that does not start
    std::filesystem::create_directories(root + "/dev/unix/socket", ignored);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, m_errorFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string program = UVO_BENCH_KOLOG;
    std::string option = "--socket";
    char *argv[] = {program.data(), option.data(), const_cast<char *>(socketPath.c_str()), nullptr};
    if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, environ) != 0) {
        // A failed spawn leaves the pid unspecified, and later checks rely on m_pid > 0.
        m_pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    const auto deadline = std::chrono::steady_clock::now() + START_LIMIT;
    while (m_pid > 0 && !(m_ready = Listening(socketPath)) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

LogReader::~LogReader()
{
    Stop();
}

std::string LogReader::Stop()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        // Waits for the exit, so the child has written all its stderr before the file is read.
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    std::ifstream errors(m_errorFile);
    std::string line, last;
    while (std::getline(errors, line)) {
        last = line;
    }
    return last;
}
