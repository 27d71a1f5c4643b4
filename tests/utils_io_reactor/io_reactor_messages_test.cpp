// What the I/O event reactor logs, word for word, for refused operations and
// a backend that refuses a descriptor.
#include "event_fds.h"
#include "utils_log_test.h"

#include <uvofyrofw/io_reactor.h>

#include <fcntl.h>
#include <string>

namespace {

using namespace ZETO::Utils;

// Provokes refusals on a reactor and on a bare epoll backend, then counts the log records left
// behind with Logged(). Expected counts are exact, so a refused call has to leave one record for
// each layer that reports it, and one more provoking call inside a test would break the numbers.
// The fixture sets up its base and then a reactor before each test; two of the tests build a
// reactor or backend of their own.
class IOReactorMessages : public UtilsLogTest {
protected:
    void SetUp() override
    {
        UtilsLogTest::SetUp();
        ASSERT_EQ(reactor_.SetUp(), IO_OK);
    }
    IOEventReactor reactor_;
};

TEST_F(IOReactorMessages, RefusedOperationsSayWhy)
{
    IOEventHandler unset;
    EXPECT_EQ(reactor_.AddHandler(&unset), IO_ERR_BAD_FD);
    EXPECT_EQ(reactor_.RemoveHandler(&unset), IO_ERR_BAD_FD);
    EXPECT_EQ(reactor_.UpdateHandler(&unset), IO_ERR_BAD_FD);
    EventFd fd;
    IOEventHandler handler(fd.Fd(), IO_READ, [] {});
    // Not started yet, so RemoveHandler finds nothing and Stop adds a record of its own: two
    // messages from one call. The second Start and the Update on the other reactor pair up the
    // same way.
    EXPECT_FALSE(handler.Stop(&reactor_));
    ASSERT_TRUE(handler.Start(&reactor_));
    EXPECT_FALSE(handler.Start(&reactor_));
    EXPECT_TRUE(handler.Update(&reactor_));
    IOEventReactor other;
    EXPECT_FALSE(handler.Update(&other));

    EXPECT_EQ(Logged("AddHandler: Failed, Bad fd.", ERROR), 1u);
    EXPECT_EQ(Logged("RemoveHandler: Failed, Bad fd.", ERROR), 1u);
    EXPECT_EQ(Logged("UpdateHandler: Failed, Bad fd.", ERROR), 1u);
    EXPECT_EQ(Logged("RemoveHandler Failed. Handler not found.", ERROR), 1u);
    EXPECT_EQ(Logged("Stop: Try remove handler failed.", ERROR), 1u);
    EXPECT_EQ(Logged("AddHandler: Warning, already started.", WARN), 1u);
    EXPECT_EQ(Logged("Start: Try add handler failed.", ERROR), 1u);
    EXPECT_EQ(Logged("UpdateToDemultiplexer: Warning, Interested events not changed.", WARN), 1u);
    EXPECT_EQ(Logged("UpdateHandler: Failed, handler not found.", ERROR), 1u);
    EXPECT_EQ(Logged("Update: Try update handler failed.", ERROR), 1u);
    EXPECT_TRUE(handler.Stop(&reactor_));
}

// Cleaning slots that hold no handler, or whose handlers have gone, is no
// warning: a reactor used without a fault writes no record at all, however
// large its table has grown.
TEST_F(IOReactorMessages, AFaultlessLifeWritesNothing)
{
    EventFd source;
    // A duplicate numbered 300 or higher makes the first Start grow the table far past its initial
    // size, so CleanUp and the destructor have many empty slots to visit.
    const int fd = fcntl(source.Fd(), F_DUPFD_CLOEXEC, 300);
    ASSERT_GE(fd, 300);
    {
        IOEventReactor reactor;
        ASSERT_EQ(reactor.SetUp(), IO_OK);
        EXPECT_EQ(reactor.CleanUp(), IO_OK);
        IOEventHandler handler(fd, IO_READ | IO_WRITE, [] {});
        ASSERT_TRUE(handler.Start(&reactor));
        ASSERT_TRUE(handler.Stop(&reactor));
        ASSERT_TRUE(handler.Start(&reactor));
        EXPECT_EQ(reactor.Clean(fd), IO_OK);
        EXPECT_EQ(reactor.Clean(fd), IO_OK);
        EXPECT_EQ(reactor.CleanUp(), IO_OK);
        // Still started when the block ends. The handler is declared after the reactor, so it is
        // destroyed first and the reactor's destructor meets a slot whose handler has gone.
        ASSERT_TRUE(handler.Start(&reactor));
    } // the destructor cleans every slot once more
    close(fd);
    EXPECT_EQ(Logged("", 0), 0u);
}

TEST_F(IOReactorMessages, ABackendRefusalIsReportedAtEveryLevel)
{
    // epoll does not watch regular files.
    const std::string path = root_.Path() + "/plain";
    const int fd = open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    IOEventHandler handler(fd, IO_READ, [] {});
    // epoll_ctl() fails with EPERM, and on the way back up each layer logs once: OperateEpoll,
    // ModifyEvents, UpdateToDemultiplexer, AddHandler.
    EXPECT_EQ(reactor_.AddHandler(&handler), IO_ERR_FAILED);
    EXPECT_FALSE(handler.IsActive()) << "a failed add leaves nothing behind";
    EXPECT_EQ(reactor_.HandleEvents(fd, IO_READ), IO_ERR_NO_EVENT) << "registered bits unchanged";

    const std::string fdText = std::to_string(fd);
    EXPECT_EQ(Logged("OperateEpoll: Operate on epoll failed, Operation not permitted. epoll_fd: ", ERROR),
              1u);
    EXPECT_EQ(Logged(" , operation: 1,                    target fd: " + fdText, ERROR), 1u);
    EXPECT_EQ(Logged("ModifyEvents: Modify events failed.", ERROR), 1u);
    EXPECT_EQ(Logged("UpdateToDemultiplexer: Modify events on backend failed. fd: " + fdText +
                         ",                    new event: 1, error code: 196609",
                     ERROR),
              1u);
    EXPECT_EQ(Logged("AddHandler: Update fd: " + fdText + " to backend failed.", ERROR), 1u);
    close(fd);
}

TEST_F(IOReactorMessages, ABackendWithoutEpollFailsTheLoopPass)
{
    IOEventEpoll epoll;
    // Closes the epoll instance, so epoll_wait() fails with EBADF. ModifyEvents checks the
    // descriptor before it uses epoll: -1 gives IO_ERR_BAD_FD even here, not IO_ERR_FAILED.
    epoll.CleanUp();
    std::vector<std::pair<int, uint32_t>> events;
    EXPECT_EQ(epoll.Polling(0, events), IO_ERR_FAILED);
    EXPECT_EQ(epoll.ModifyEvents(-1, IO_READ), IO_ERR_BAD_FD);
    EXPECT_EQ(Logged("Polling: epoll_wait() failed, Bad file descriptor", ERROR), 1u);
    EXPECT_EQ(Logged("ModifyEvents: Failed, bad fd.", ERROR), 1u);
}

} // namespace
