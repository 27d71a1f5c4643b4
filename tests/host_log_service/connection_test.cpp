// The service keeps one socket connected to the daemon: it is opened once,
// replaced when the reader goes away or is replaced, and never written when
// the program closed it and reused its number.
#include "open_fds.h"
#include "service_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using ZETO::Kodiag::Kolog;

// The descriptors of this process that are sockets to a log daemon.
std::vector<int> LogServiceSockets()
{
    std::vector<int> sockets;
    for (int fd : EveryOpenFd()) {
        if (IsLogServiceSocket(fd))
            sockets.push_back(fd);
    }
    return sockets;
}

TEST(ServiceConnection, RecordsShareOneSocket)
{
    DaemonSocket daemon;
    for (int i = 0; i < 20; ++i) {
        ASSERT_GT(Kolog::Info(kServiceLabel, "record %d", i), 0);
        ASSERT_EQ(uvo_kolog_flush(), 0);
        EXPECT_EQ(DecodeReceived(daemon.Take()).message, "record " + std::to_string(i));
    }
    EXPECT_EQ(LogServiceSockets().size(), 1u);
}

// A socket bound at path, standing in for a reader started afresh there.
class BoundSocket {
public:
    explicit BoundSocket(const std::string &path) : path_(path)
    {
        fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        bound_ = bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    }
    ~BoundSocket()
    {
        close(fd_);
        unlink(path_.c_str());
    }
    bool Bound() const { return bound_; }
    std::string TakeMessage()
    {
        std::vector<uint8_t> datagram(8192);
        ssize_t n = recv(fd_, datagram.data(), datagram.size(), 0);
        datagram.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return DecodeReceived(datagram).message;
    }

private:
    std::string path_;
    int fd_;
    bool bound_;
};

TEST(ServiceConnection, AReaderStartedAgainGetsTheNextRecord)
{
    DaemonSocket daemon;
    ASSERT_GT(Kolog::Error(kServiceLabel, "to the first"), 0);
    ASSERT_EQ(uvo_kolog_flush(), 0);
    EXPECT_EQ(DecodeReceived(daemon.Take()).message, "to the first");
    daemon.Shut(false);
    // Nobody listens: the record is dropped and no socket stays behind.
    Kolog::Error(kServiceLabel, "to nobody");
    EXPECT_EQ(uvo_kolog_flush(), -1);
    EXPECT_EQ(LogServiceSockets().size(), 0u);
    {
        BoundSocket second(daemon.Root().Place("/dev/unix/socket/kologInput"));
        ASSERT_TRUE(second.Bound());
        Kolog::Error(kServiceLabel, "to the second");
        ASSERT_EQ(uvo_kolog_flush(), 0);
        EXPECT_EQ(second.TakeMessage(), "to the second");
    }
    // The second goes and a third takes its place before the next record.
    BoundSocket third(daemon.Root().Place("/dev/unix/socket/kologInput"));
    ASSERT_TRUE(third.Bound());
    Kolog::Error(kServiceLabel, "to the third");
    ASSERT_EQ(uvo_kolog_flush(), 0);
    EXPECT_EQ(third.TakeMessage(), "to the third");
}

// A program that closed the service's socket and got its number back for a
// file of its own: the record goes to a fresh socket, never into the file.
TEST(ServiceConnection, ADescriptorClosedUnderTheServiceIsNotWritten)
{
    DaemonSocket daemon;
    Kolog::Info(kServiceLabel, "first");
    ASSERT_EQ(uvo_kolog_flush(), 0);
    ASSERT_EQ(DecodeReceived(daemon.Take()).message, "first");
    std::vector<int> sockets = LogServiceSockets();
    ASSERT_EQ(sockets.size(), 1u);
    close(sockets[0]);
    char name[] = "/tmp/uvo-log-reuse.XXXXXX";
    int file = mkstemp(name);
    ASSERT_EQ(file, sockets[0]) << "the lowest free number comes back";
    unlink(name);

    Kolog::Info(kServiceLabel, "second");
    ASSERT_EQ(uvo_kolog_flush(), 0);
    EXPECT_EQ(DecodeReceived(daemon.Take()).message, "second");
    struct stat st;
    ASSERT_EQ(fstat(file, &st), 0);
    EXPECT_EQ(st.st_size, 0) << "a log record went into the program's file";
    close(file);
}

} // namespace
