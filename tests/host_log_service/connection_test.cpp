// The host's platform log service keeps one socket connected to the daemon:
// it is opened once, replaced when the reader goes away or is replaced, never
// written when the program closed it and reused its number, and it stays
// sound across threads and fork.
#include "daemon_socket.h"
#include "open_fds.h"
#include "record_decoder.h"

#include <uvo_contracts/kolog.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const ZETO::Kodiag::KologLabel LABEL = {3, 0xD002BA1, "UVO_FYRO"};
constexpr int AWAIT_MS = 2000;

// The descriptors of this process that are sockets to a log daemon.
std::vector<int> LogServiceSockets()
{
    std::vector<int> sockets;
    for (int fd = 0; fd < 1024; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 && IsLogServiceSocket(fd)) {
            sockets.push_back(fd);
        }
    }
    return sockets;
}

// The message of the next record the daemon receives, or "" on time-out.
std::string NextMessage(DaemonSocket &daemon)
{
    std::vector<uint8_t> datagram = daemon.Await(AWAIT_MS);
    kolog::Record record;
    if (datagram.empty() ||
        kolog::Decode(datagram.data(), datagram.size(), &record) != kolog::DecodeError::None) {
        return "";
    }
    return std::string(record.message);
}

// Waits for a child, at most timeoutMs; kills it on time-out. Its exit status, or -1.
int WaitChild(pid_t child, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PlatformServiceConnection, RecordsShareOneSocket)
{
    DaemonSocket daemon;
    for (int i = 0; i < 20; ++i) {
        ASSERT_GT(ZETO::Kodiag::Kolog::Info(LABEL, "record %d", i), 0);
        EXPECT_EQ(NextMessage(daemon), "record " + std::to_string(i));
    }
    EXPECT_EQ(LogServiceSockets().size(), 1u);
}

// A socket bound at path, standing in for a reader started afresh there.
class BoundSocket {
public:
    explicit BoundSocket(const std::string &path) : m_path(path)
    {
        m_fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        m_bound = bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    }
    ~BoundSocket()
    {
        close(m_fd);
        unlink(m_path.c_str());
    }
    bool Bound() const { return m_bound; }
    std::string NextMessage()
    {
        std::vector<uint8_t> datagram(8192);
        pollfd pfd = {m_fd, POLLIN, 0};
        ssize_t n = poll(&pfd, 1, AWAIT_MS) == 1 ? recv(m_fd, datagram.data(), datagram.size(), 0) : -1;
        kolog::Record record;
        if (n <= 0 ||
            kolog::Decode(datagram.data(), static_cast<size_t>(n), &record) != kolog::DecodeError::None) {
            return "";
        }
        return std::string(record.message);
    }

private:
    std::string m_path;
    int m_fd;
    bool m_bound;
};

TEST(PlatformServiceConnection, AReaderStartedAgainGetsTheNextRecord)
{
    DaemonSocket daemon;
    ASSERT_GT(ZETO::Kodiag::Kolog::Error(LABEL, "to the first"), 0);
    EXPECT_EQ(NextMessage(daemon), "to the first");
    daemon.Shut(false);
    // Nobody listens: the record is dropped and no socket stays behind.
    EXPECT_EQ(ZETO::Kodiag::Kolog::Error(LABEL, "to nobody"), -1);
    EXPECT_EQ(LogServiceSockets().size(), 0u);
    {
        BoundSocket second(daemon.Root().Place("/dev/unix/socket/kologInput"));
        ASSERT_TRUE(second.Bound());
        ASSERT_GT(ZETO::Kodiag::Kolog::Error(LABEL, "to the second"), 0);
        EXPECT_EQ(second.NextMessage(), "to the second");
    }
    // The second goes and a third takes its place before the next record.
    BoundSocket third(daemon.Root().Place("/dev/unix/socket/kologInput"));
    ASSERT_TRUE(third.Bound());
    ASSERT_GT(ZETO::Kodiag::Kolog::Error(LABEL, "to the third"), 0);
    EXPECT_EQ(third.NextMessage(), "to the third");
}

// A program that closed the service's socket and got its number back for a
// file of its own: the record goes to a fresh socket, never into the file.
TEST(PlatformServiceConnection, ADescriptorClosedUnderTheServiceIsNotWritten)
{
    DaemonSocket daemon;
    ASSERT_GT(ZETO::Kodiag::Kolog::Info(LABEL, "first"), 0);
    ASSERT_EQ(NextMessage(daemon), "first");
    std::vector<int> sockets = LogServiceSockets();
    ASSERT_EQ(sockets.size(), 1u);
    close(sockets[0]);
    char name[] = "/tmp/uvo-log-reuse.XXXXXX";
    int file = mkstemp(name);
    ASSERT_EQ(file, sockets[0]) << "the lowest free number comes back";
    unlink(name);

    EXPECT_GT(ZETO::Kodiag::Kolog::Info(LABEL, "second"), 0);
    EXPECT_EQ(NextMessage(daemon), "second");
    struct stat st;
    ASSERT_EQ(fstat(file, &st), 0);
    EXPECT_EQ(st.st_size, 0) << "a log record went into the program's file";
    close(file);
}

// Children forked while another thread logs without pause: each child logs
// through a socket of its own (the parent's lock is free in it) and exits.
TEST(PlatformServiceConnection, ForkWhileAnotherThreadLogs)
{
    constexpr int CHILDREN = 20;
    DaemonSocket daemon;
    std::atomic<bool> done{false};
    std::thread logger([&] {
        while (!done) {
            ZETO::Kodiag::Kolog::Debug(LABEL, "parent");
        }
    });
    std::thread drain([&] {
        while (!done) {
            daemon.Await(10);
        }
    });
    int failures = 0;
    for (int i = 0; i < CHILDREN; ++i) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            _exit(ZETO::Kodiag::Kolog::Info(LABEL, "child %d", i) > 0 ? 0 : 1);
        }
        failures += WaitChild(child, 5000) != 0;
    }
    done = true;
    logger.join();
    drain.join();
    EXPECT_EQ(failures, 0) << "a child could not log (or hung on the service's lock)";
    EXPECT_LE(LogServiceSockets().size(), 1u);
}

TEST(PlatformServiceConnection, ThreadsLoggingAtOnceDeliverEveryRecordWhole)
{
    constexpr int THREADS = 8;
    constexpr int RECORDS = 200;
    DaemonSocket daemon;
    std::atomic<int> running{THREADS};
    std::set<std::string> received;
    int malformed = 0;
    std::thread reader([&] {
        daemon.DrainWhileWriting(running, [&](const std::vector<uint8_t> &d) {
            kolog::Record r;
            if (kolog::Decode(d.data(), d.size(), &r) != kolog::DecodeError::None) {
                ++malformed;
            } else {
                received.emplace(r.message);
            }
        });
    });
    std::vector<std::thread> writers;
    std::atomic<int> refused{0};
    for (int t = 0; t < THREADS; ++t) {
        writers.emplace_back([&, t] {
            const std::string pad(500 + t * 100, static_cast<char>('a' + t));
            for (int i = 0; i < RECORDS; ++i) {
                refused += ZETO::Kodiag::Kolog::Info(LABEL, "%d-%d-%s", t, i, pad.c_str()) <= 0;
            }
            --running;
        });
    }
    for (std::thread &w : writers) {
        w.join();
    }
    reader.join();
    EXPECT_EQ(refused.load(), 0);
    EXPECT_EQ(malformed, 0);
    EXPECT_EQ(received.size(), static_cast<size_t>(THREADS * RECORDS));
}

} // namespace
