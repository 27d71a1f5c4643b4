// The I/O event reactor on one thread: registration with epoll (checked in
// the kernel's own listing), the per-descriptor lists and their dispatch.
#include "bounded_wait.h"
#include "event_fds.h"

#include <uvofyrofw/io_reactor.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <vector>

namespace {

using namespace ZETO::Utils;

// Checks how handlers, the reactor's per-descriptor lists and epoll stay in step. Most reactor
// tests attach handlers by raw pointer, make a descriptor ready and run one pass of the loop; the
// tags collected in calls_ then show who ran and in which order, and EpollEventsOf() shows what
// the kernel has registered, -1 meaning nothing. The test keeps ownership, so a handler normally
// leaves the reactor before its descriptor closes, and the tests about reused numbers break that
// order. The last two tests drive the epoll backend alone.
constexpr int kPassTimeoutMs = 5000;

class IOReactorTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(reactor_.SetUp(), IO_OK); }

    // Runs one pass of the loop: a handler of an always-writable eventfd
    // ends the loop in the pass that also dispatches whatever else is ready.
    void RunOnePass()
    {
        // The reactor is given only the address of this local, so it has to be removed again
        // before the function returns.
        IOEventHandler stopper(stopFd_.Fd(), IO_WRITE, [this] { reactor_.StopLoop(); });
        ASSERT_EQ(reactor_.AddHandler(&stopper), IO_OK);
        reactor_.Run(kPassTimeoutMs);
        ASSERT_EQ(reactor_.RemoveHandler(&stopper), IO_OK);
        ASSERT_EQ(reactor_.SetUp(), IO_OK); // loop ready again
    }

    // A handler that appends its tag to calls_ when run.
    std::unique_ptr<IOEventHandler> Recording(int fd, uint32_t events, int tag)
    {
        // The callback keeps the fixture's address; the handlers are locals of the test body and
        // so are gone before the fixture is. The caller owns the handler, whose destructor takes
        // it off a list it is still on.
        return std::make_unique<IOEventHandler>(fd, events, [this, tag] { calls_.push_back(tag); });
    }

    IOEventReactor reactor_;
    EventFd stopFd_;
    std::vector<int> calls_;
};

struct BitsCase {
    uint32_t events;
    uint32_t epollEvents;
};

class ReactorToEpoll : public testing::TestWithParam<BitsCase> {};

TEST_P(ReactorToEpoll, MapsEachInterestToItsEpollBits)
{
    EXPECT_EQ(IOEventEpoll::Reactor2Epoll(GetParam().events), GetParam().epollEvents);
}

// IO_CLOSE maps to no bit because epoll reports EPOLLHUP without being asked.
INSTANTIATE_TEST_SUITE_P(Bits, ReactorToEpoll,
                         testing::Values(BitsCase{IO_NONE, 0}, BitsCase{IO_READ, EPOLLIN | EPOLLPRI},
                                         BitsCase{IO_WRITE, EPOLLOUT}, BitsCase{IO_CLOSE, 0},
                                         BitsCase{IO_ERROR, EPOLLERR},
                                         BitsCase{IO_READ | IO_WRITE | IO_CLOSE | IO_ERROR,
                                                  EPOLLIN | EPOLLPRI | EPOLLOUT | EPOLLERR}));

class EpollToReactor : public testing::TestWithParam<BitsCase> {};

TEST_P(EpollToReactor, MapsReportedBitsToEvents)
{
    EXPECT_EQ(IOEventEpoll::Epoll2Reactor(GetParam().epollEvents), GetParam().events);
}

// EPOLLIN decides the hang-up cases. With it, EPOLLHUP yields IO_READ alone, because data is still
// waiting, and IO_CLOSE is held back. EPOLLHUP | EPOLLERR | EPOLLOUT has no EPOLLIN, so all four
// events come out.
INSTANTIATE_TEST_SUITE_P(
    Bits, EpollToReactor,
    testing::Values(BitsCase{IO_READ, EPOLLIN}, BitsCase{IO_READ, EPOLLPRI}, BitsCase{IO_READ, EPOLLRDHUP},
                    BitsCase{IO_WRITE, EPOLLOUT},
                    // A hang-up is also the readers' end of input; an error
                    // is also what readers and writers are told next.
                    BitsCase{IO_CLOSE | IO_READ, EPOLLHUP}, BitsCase{IO_READ, EPOLLHUP | EPOLLIN},
                    BitsCase{IO_ERROR | IO_READ | IO_WRITE, EPOLLERR},
                    BitsCase{IO_CLOSE | IO_ERROR | IO_READ | IO_WRITE, EPOLLHUP | EPOLLERR | EPOLLOUT},
                    BitsCase{IO_NONE, 0}));

TEST_F(IOReactorTest, RegistersTheUnionOfInterestsAndCallsOnlyMatchingHandlers)
{
    EventFd fd;
    auto reader = Recording(fd.Fd(), IO_READ, 1);
    auto writer = Recording(fd.Fd(), IO_WRITE, 2);
    ASSERT_EQ(reactor_.AddHandler(reader.get()), IO_OK);
    EXPECT_EQ(EpollEventsOf(fd.Fd()), EPOLLIN | EPOLLPRI);
    ASSERT_EQ(reactor_.AddHandler(writer.get()), IO_OK);
    EXPECT_EQ(EpollEventsOf(fd.Fd()), EPOLLIN | EPOLLPRI | EPOLLOUT);

    EXPECT_EQ(reactor_.HandleEvents(fd.Fd(), IO_READ), IO_OK);
    EXPECT_EQ(calls_, std::vector<int>{1});

    // Not readable yet: the real wait reports only the write side.
    calls_.clear();
    RunOnePass();
    EXPECT_EQ(calls_, std::vector<int>{2});

    calls_.clear();
    // Now both sides are ready in one report. The writer was added last and runs first, hence 2
    // before 1.
    ASSERT_TRUE(fd.Signal());
    RunOnePass();
    EXPECT_EQ(calls_, (std::vector<int>{2, 1}));

    ASSERT_EQ(reactor_.RemoveHandler(writer.get()), IO_OK);
    EXPECT_EQ(EpollEventsOf(fd.Fd()), EPOLLIN | EPOLLPRI);
    ASSERT_EQ(reactor_.RemoveHandler(reader.get()), IO_OK);
    EXPECT_EQ(EpollEventsOf(fd.Fd()), -1) << "the last removal takes the descriptor out of epoll";
}

TEST_F(IOReactorTest, RemovingAHandlerWhoseBitsAreCoveredKeepsTheRegistration)
{
    Pipe pipe;
    auto first = Recording(pipe.ReadFd(), IO_READ, 1);
    // IO_CLOSE adds no epoll bit, so both handlers ask for EPOLLIN | EPOLLPRI and the union stays
    // the same without the first.
    auto second = Recording(pipe.ReadFd(), IO_READ | IO_CLOSE, 2);
    ASSERT_EQ(reactor_.AddHandler(first.get()), IO_OK);
    ASSERT_EQ(reactor_.AddHandler(second.get()), IO_OK);
    ASSERT_EQ(reactor_.RemoveHandler(first.get()), IO_OK);
    EXPECT_EQ(EpollEventsOf(pipe.ReadFd()), EPOLLIN | EPOLLPRI);
    EXPECT_FALSE(reactor_.HasHandler(first.get()));
    EXPECT_TRUE(reactor_.HasHandler(second.get()));

    ASSERT_TRUE(pipe.Write());
    RunOnePass();
    EXPECT_EQ(calls_, std::vector<int>{2});
}

TEST_F(IOReactorTest, RejectsBadArgumentsAndRepeatedOperations)
{
    EventFd fd;
    IOEventHandler unset; // descriptor -1
    auto handler = Recording(fd.Fd(), IO_READ, 1);
    auto stranger = Recording(fd.Fd(), IO_READ, 2);

    EXPECT_EQ(reactor_.AddHandler(nullptr), IO_ERR_NOT_FOUND);
    EXPECT_EQ(reactor_.RemoveHandler(nullptr), IO_ERR_NOT_FOUND);
    EXPECT_EQ(reactor_.UpdateHandler(nullptr), IO_ERR_NOT_FOUND);
    EXPECT_EQ(reactor_.FindHandler(nullptr), IO_ERR_NOT_FOUND);
    EXPECT_EQ(reactor_.AddHandler(&unset), IO_ERR_BAD_FD);
    EXPECT_EQ(reactor_.RemoveHandler(&unset), IO_ERR_BAD_FD);
    EXPECT_EQ(reactor_.UpdateHandler(&unset), IO_ERR_BAD_FD);
    EXPECT_EQ(reactor_.FindHandler(&unset), IO_ERR_BAD_FD);
    EXPECT_EQ(reactor_.Clean(-1), IO_ERR_BAD_FD);
    EXPECT_FALSE(unset.Start(&reactor_));

    EXPECT_EQ(reactor_.RemoveHandler(handler.get()), IO_ERR_NOT_FOUND);
    EXPECT_EQ(reactor_.FindHandler(handler.get()), IO_ERR_NOT_FOUND);
    EXPECT_FALSE(handler->Stop(&reactor_));
    EXPECT_TRUE(handler->Start(&reactor_));
    EXPECT_EQ(reactor_.AddHandler(handler.get()), IO_ERR_STARTED);
    EXPECT_FALSE(handler->Start(&reactor_));
    EXPECT_EQ(reactor_.FindHandler(handler.get()), IO_OK);
    EXPECT_TRUE(handler->IsEnabled());
    EXPECT_TRUE(handler->Stop(&reactor_));
    EXPECT_FALSE(handler->IsEnabled());
    EXPECT_FALSE(handler->IsActive());
    EXPECT_EQ(reactor_.RemoveHandler(handler.get()), IO_ERR_NOT_FOUND);

    // A handler not started is added by UpdateHandler; one unknown to this
    // reactor is refused even though it looks started.
    EXPECT_TRUE(handler->Update(&reactor_));
    EXPECT_TRUE(reactor_.HasHandler(handler.get()));
    IOEventReactor other;
    ASSERT_EQ(other.SetUp(), IO_OK);
    EXPECT_EQ(other.UpdateHandler(handler.get()), IO_ERR_NOT_FOUND);
    EXPECT_EQ(other.RemoveHandler(handler.get()), IO_ERR_NOT_FOUND);
    EXPECT_FALSE(other.HasHandler(stranger.get()));
}

TEST_F(IOReactorTest, UpdateRegistersChangedInterest)
{
    EventFd fd;
    auto handler = Recording(fd.Fd(), IO_READ, 1);
    ASSERT_TRUE(handler->Start(&reactor_));
    handler->EnableWrite();
    EXPECT_EQ(EpollEventsOf(fd.Fd()), EPOLLIN | EPOLLPRI) << "bits reach epoll only with Update";
    ASSERT_TRUE(handler->Update(&reactor_));
    EXPECT_EQ(EpollEventsOf(fd.Fd()), EPOLLIN | EPOLLPRI | EPOLLOUT);
    handler->DisableWrite();
    ASSERT_TRUE(handler->Update(&reactor_));
    EXPECT_EQ(EpollEventsOf(fd.Fd()), EPOLLIN | EPOLLPRI);
    // Unchanged interest: a warning, and success.
    EXPECT_TRUE(handler->Update(&reactor_));
    // With no interest left, the reactor deletes the descriptor from epoll rather than keeping an
    // empty registration, which could still report EPOLLHUP or EPOLLERR. Enabling a bit again
    // therefore needs an add, not a modify.
    handler->DisableAll();
    ASSERT_TRUE(handler->Update(&reactor_));
    EXPECT_EQ(EpollEventsOf(fd.Fd()), -1);
    EXPECT_EQ(reactor_.HandleEvents(fd.Fd(), IO_READ), IO_ERR_NO_EVENT);
    handler->EnableRead();
    ASSERT_TRUE(handler->Update(&reactor_));
    EXPECT_EQ(EpollEventsOf(fd.Fd()), EPOLLIN | EPOLLPRI) << "added back after the deletion";
    EXPECT_TRUE(handler->Stop(&reactor_));
}

struct GrowthCase {
    int fd;
    size_t slots;
};

class SlotGrowth : public testing::TestWithParam<GrowthCase> {};

TEST_P(SlotGrowth, GrowsToTwiceTheDescriptor)
{
    EventFd source;
    const int fd = GetParam().fd;
    // dup3() silently closes whatever holds the target number, so it has to be free. The number is
    // taken before the reactor exists, because the reactor's own epoll descriptor could otherwise
    // land on a low one such as 8.
    ASSERT_EQ(fcntl(fd, F_GETFD), -1) << "descriptor " << fd << " is taken in this process";
    ASSERT_EQ(dup3(source.Fd(), fd, O_CLOEXEC), fd);
    IOEventReactor reactor;
    ASSERT_EQ(reactor.SetUp(), IO_OK);
    EXPECT_EQ(reactor.GetSlotCount(), 8u);
    IOEventHandler handler(fd, IO_READ, [] {});
    EXPECT_EQ(reactor.AddHandler(&handler), IO_OK);
    EXPECT_EQ(reactor.GetSlotCount(), GetParam().slots);
    EXPECT_TRUE(reactor.HasHandler(&handler));
    // Removal comes before the close: source still refers to the same open file, so closing the
    // duplicate alone would leave its epoll registration in place.
    EXPECT_EQ(reactor.RemoveHandler(&handler), IO_OK);
    close(fd);
}

// The table starts with 8 slots, for descriptors 0 to 7, so 8 is the first that does not fit and
// gives 2 * 8 = 16. Growth goes straight to twice the descriptor, 20 to 40 and 100 to 200, not
// through repeated doubling of 8.
INSTANTIATE_TEST_SUITE_P(Descriptors, SlotGrowth,
                         testing::Values(GrowthCase{8, 16}, GrowthCase{20, 40}, GrowthCase{100, 200}));

TEST_F(IOReactorTest, DescriptorsBeyondTheTableAreRefusedWhenNotOpen)
{
    // Duplicating to 500 or higher and closing at once gives a number that is not open and lies
    // well past the 8 slots. The add is refused without growing the table, and the calls below
    // have to cope with a number that has no slot: dispatch finds no event, Clean has nothing to
    // do.
    int closed = fcntl(stopFd_.Fd(), F_DUPFD_CLOEXEC, 500);
    ASSERT_GE(closed, 500);
    close(closed);
    IOEventHandler handler(closed, IO_READ, [] {});
    EXPECT_EQ(reactor_.AddHandler(&handler), IO_ERR_BAD_FD);
    EXPECT_EQ(reactor_.GetSlotCount(), 8u);
    EXPECT_FALSE(handler.IsActive());
    EXPECT_EQ(reactor_.HandleEvents(closed, IO_READ), IO_ERR_NO_EVENT);
    EXPECT_EQ(reactor_.Clean(closed), IO_OK);
}

TEST_F(IOReactorTest, EventsNoHandlerRegisteredCallNothing)
{
    Pipe pipe;
    auto reader = Recording(pipe.ReadFd(), IO_READ, 1);
    ASSERT_EQ(reactor_.AddHandler(reader.get()), IO_OK);
    EXPECT_EQ(reactor_.HandleEvents(pipe.ReadFd(), IO_WRITE | IO_ERROR), IO_ERR_NO_EVENT);
    EXPECT_EQ(reactor_.HandleEvents(pipe.WriteFd(), IO_READ), IO_ERR_NO_EVENT);
    EXPECT_TRUE(calls_.empty());
}

TEST_F(IOReactorTest, HandlersOfOneDescriptorRunNewestFirstWhenEnabledWithACallback)
{
    Pipe pipe;
    auto first = Recording(pipe.ReadFd(), IO_READ, 1);
    auto second = Recording(pipe.ReadFd(), IO_READ, 2);
    auto uninterested = Recording(pipe.ReadFd(), IO_NONE, 3);
    IOEventHandler silent(pipe.ReadFd(), IO_READ, nullptr);
    auto third = Recording(pipe.ReadFd(), IO_READ | IO_WRITE, 4);
    // Added in tag order, with the silent one between 3 and 4. Dispatch walks backwards: 4 runs,
    // the silent one has no callback, 3 has no interest, then 2 and 1 run.
    for (IOEventHandler *handler : {first.get(), second.get(), uninterested.get(), &silent, third.get()}) {
        ASSERT_EQ(reactor_.AddHandler(handler), IO_OK);
    }
    ASSERT_TRUE(pipe.Write());
    RunOnePass();
    EXPECT_EQ(calls_, (std::vector<int>{4, 2, 1}));
    EXPECT_EQ(reactor_.CleanUp(), IO_OK);
}

// A hang-up without pending data reaches close handlers and, as the end of
// input, readers: their read returns 0. With data left it is a read event.
TEST_F(IOReactorTest, PeerHangUpReachesReadersAndCloseHandlers)
{
    for (bool pending : {false, true}) {
        Pipe pipe;
        // A value read() cannot return, so a callback that never ran is told apart from end of
        // input (0) and from an error (-1).
        ssize_t readResult = -2;
        auto closer = Recording(pipe.ReadFd(), IO_CLOSE, 1);
        IOEventHandler reader(pipe.ReadFd(), IO_READ, [&] {
            calls_.push_back(2);
            char byte;
            readResult = read(pipe.ReadFd(), &byte, 1);
        });
        ASSERT_EQ(reactor_.AddHandler(closer.get()), IO_OK);
        ASSERT_EQ(reactor_.AddHandler(&reader), IO_OK);
        // The byte makes epoll report EPOLLIN along with EPOLLHUP, which becomes IO_READ only, so
        // the closer is not called and read() returns 1. Without it both run, the reader first
        // because it was added last.
        if (pending) {
            ASSERT_TRUE(pipe.Write());
        }
        pipe.CloseWrite();
        calls_.clear();
        RunOnePass();
        EXPECT_EQ(calls_, (pending ? std::vector<int>{2} : std::vector<int>{2, 1})) << "pending: " << pending;
        EXPECT_EQ(readResult, pending ? 1 : 0) << "pending: " << pending;
        EXPECT_EQ(reactor_.Clean(pipe.ReadFd()), IO_OK);
    }
}

// A connected datagram socket whose peer port is closed: the error epoll
// reports reaches the reader, whose receive returns it.
TEST_F(IOReactorTest, ASocketErrorReachesTheReader)
{
    // The port is expected in network byte order and stored without htons(); 0 lets bind() choose
    // one, which getsockname() then writes back.
    const auto loopback = [](int fd, in_port_t port) {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = port;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return std::make_pair(fd, address);
    };
    // A port that nobody listens on: bound once, then closed.
    const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(probe, 0);
    auto [probeFd, closedPort] = loopback(probe, 0);
    ASSERT_EQ(bind(probeFd, reinterpret_cast<sockaddr *>(&closedPort), sizeof closedPort), 0);
    socklen_t length = sizeof closedPort;
    ASSERT_EQ(getsockname(probeFd, reinterpret_cast<sockaddr *>(&closedPort), &length), 0);
    close(probeFd);

    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ASSERT_GE(fd, 0);
    // Connecting a datagram socket sends nothing, so it succeeds with nobody there. Being
    // connected is what lets the kernel hand the later refusal back to this socket.
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&closedPort), sizeof closedPort), 0);
    int receiveErrno = 0;
    IOEventHandler reader(fd, IO_READ, [&] {
        char byte;
        if (recv(fd, &byte, 1, 0) == -1) {
            receiveErrno = errno;
        }
    });
    ASSERT_EQ(reactor_.AddHandler(&reader), IO_OK);
    ASSERT_EQ(send(fd, "x", 1, 0), 1);
    // No events are requested, since poll() reports POLLERR regardless. Looking this way does not
    // consume the pending error, which recv() in the callback still has to find. The refusal may
    // arrive only after send() has returned, hence the wait.
    pollfd pending = {fd, 0, 0};
    ASSERT_TRUE(Eventually([&] { return poll(&pending, 1, 0) == 1 && (pending.revents & POLLERR) != 0; }));
    // EPOLLERR is translated to IO_ERROR | IO_READ | IO_WRITE, which is how a handler for IO_READ
    // alone gets called.
    RunOnePass();
    EXPECT_EQ(receiveErrno, ECONNREFUSED);
    EXPECT_EQ(reactor_.RemoveHandler(&reader), IO_OK);
    close(fd);
}

// Makes fd the number of a descriptor of its own (a duplicate of source)
// unless it is that already; the descriptor to close afterwards, or -1.
int Occupy(int fd, int source)
{
    // dup3() fails with EINVAL when both numbers are equal, and the source's owner closes it, so
    // -1 means nothing more to close. A failed duplication gives -2 instead.
    if (source == fd) {
        return -1;
    }
    return dup3(source, fd, O_CLOEXEC) == fd ? fd : -2;
}

// Closing a descriptor takes it out of epoll; handlers stopped (or
// destroyed) only afterwards must not leave the reactor believing the number
// is registered, nor register what has the number now, or the next handler
// on the reused number is never called.
TEST_F(IOReactorTest, ADescriptorClosedUnderItsHandlersLeavesItsNumberUsable)
{
    const struct {
        const char *name;
        bool destroyed; // instead of stopped
        bool reused;    // the number goes to another descriptor before the stops
        bool withdrawn; // after a hang-up nobody took
    } cases[] = {{"stopped after the close", false, false, false},
                 {"stopped once the number went to another descriptor", false, true, false},
                 {"withdrawn for a hang-up, closed, then stopped", false, false, true},
                 {"destroyed, then closed", true, false, false}};
    for (const auto &c : cases) {
        auto pipe = std::make_unique<Pipe>();
        const int number = pipe->ReadFd();
        // The withdrawn case needs interests that a hang-up does not match: EPOLLHUP becomes
        // IO_CLOSE | IO_READ, so IO_ERROR and IO_WRITE leave it untaken.
        auto first = Recording(number, c.withdrawn ? IO_ERROR : IO_READ, 1);
        auto second = Recording(number, c.withdrawn ? IO_WRITE : IO_CLOSE, 2);
        ASSERT_EQ(reactor_.AddHandler(first.get()), IO_OK);
        ASSERT_EQ(reactor_.AddHandler(second.get()), IO_OK);
        if (c.withdrawn) {
            // A hang-up stays pending and epoll would report it on each wait. Since nobody took
            // it, the reactor drops the descriptor from epoll, while both handlers stay on its
            // list.
            pipe->CloseWrite();
            RunOnePass();
            EXPECT_EQ(EpollEventsOf(number), -1) << c.name;
        }
        if (c.destroyed) {
            first.reset(); // each unlinks itself, leaving the registration
            second.reset();
        }
        // Closes both ends. The kernel drops the registration along with the last reference to the
        // file, and the reactor is not told.
        pipe.reset();
        std::unique_ptr<EventFd> other;
        int occupied = -1;
        if (c.reused) {
            other = std::make_unique<EventFd>();
            occupied = Occupy(number, other->Fd());
            ASSERT_NE(occupied, -2);
        }
        if (!c.destroyed) {
            // The second handler is still on the list here, so simply recomputing the union would
            // register its bits for whatever has the number now. The removal has to succeed
            // without doing that, and also when the number is closed.
            EXPECT_EQ(reactor_.RemoveHandler(first.get()), IO_OK) << c.name;
            EXPECT_EQ(EpollEventsOf(number), -1) << c.name << ": what has the number now is not registered";
            EXPECT_EQ(reactor_.RemoveHandler(second.get()), IO_OK) << c.name;
        }
        if (occupied >= 0) {
            close(occupied);
        }
        other.reset();
        EXPECT_EQ(reactor_.Clean(number), IO_OK) << c.name;
        EXPECT_EQ(reactor_.CleanUp(), IO_OK) << c.name;

        Pipe reused; // the kernel hands the lowest free number out again
        const int duplicate = Occupy(number, reused.ReadFd());
        ASSERT_NE(duplicate, -2);
        // IO_READ again, as the first handler had in the cases without a withdrawal: if the
        // reactor still took those bits for registered, it would see no change, skip epoll, and
        // the write would go unheard.
        auto fresh = Recording(number, IO_READ, 3);
        ASSERT_EQ(reactor_.AddHandler(fresh.get()), IO_OK);
        ASSERT_TRUE(reused.Write());
        calls_.clear();
        RunOnePass();
        EXPECT_EQ(calls_, std::vector<int>{3}) << c.name;
        // Has to come before the duplicate is closed: the pipe keeps the same file open, so the
        // registration would survive the close.
        EXPECT_EQ(reactor_.RemoveHandler(fresh.get()), IO_OK);
        EXPECT_EQ(EpollEventsOf(number), -1);
        if (duplicate >= 0) {
            close(duplicate);
        }
    }
}

// A callback early in a dispatch stops the reader of a hung-up pipe, closes
// it and opens a descriptor that gets the same number, watched for writing.
// The hang-up epoll reported for the pipe in that same wait is not the new
// descriptor's: it must not withdraw the new registration, or the writer
// never hears of anything.
TEST_F(IOReactorTest, AHangUpOfAClosedDescriptorLeavesTheNextOnItsNumberRegistered)
{
    auto pipe = std::make_unique<Pipe>();
    const int number = pipe->ReadFd();
    auto reader = Recording(number, IO_READ, 1);
    ASSERT_EQ(reactor_.AddHandler(reader.get()), IO_OK);
    // Opened while the pipe still holds its number, so it cannot have that number itself and
    // Occupy has to duplicate it there.
    EventFd replacement; // always writable
    int occupied = -1;
    auto writer = Recording(number, IO_WRITE, 2);
    EventFd first;
    IOEventHandler swapper(first.Fd(), IO_READ, [&] {
        // The swap works only once: in a second run RemoveHandler would no longer find the reader.
        // The event must therefore not be left signalled for the second pass.
        first.Reset();
        ASSERT_EQ(reactor_.RemoveHandler(reader.get()), IO_OK);
        pipe.reset();
        occupied = Occupy(number, replacement.Fd());
        ASSERT_EQ(occupied, number);
        ASSERT_EQ(reactor_.AddHandler(writer.get()), IO_OK);
    });
    ASSERT_EQ(reactor_.AddHandler(&swapper), IO_OK);
    // Ready in this order, so epoll reports the swapper first.
    ASSERT_TRUE(first.Signal());
    pipe->CloseWrite();
    RunOnePass();
    ASSERT_GE(occupied, 0) << "the swapper did not run";
    ASSERT_TRUE(calls_.empty()) << "the reader ran first: epoll reported the pipe first";
    // The stale EPOLLHUP means IO_CLOSE | IO_READ, which the writer does not want. An untaken
    // hang-up normally withdraws the registration; here EPOLLOUT has to be there still.
    EXPECT_EQ(EpollEventsOf(number), static_cast<long>(EPOLLOUT));
    calls_.clear();
    RunOnePass();
    EXPECT_EQ(calls_, std::vector<int>{2});
    EXPECT_EQ(reactor_.RemoveHandler(writer.get()), IO_OK);
    EXPECT_EQ(reactor_.RemoveHandler(&swapper), IO_OK);
    close(occupied);
}

TEST_F(IOReactorTest, CallbacksAddAndRemoveHandlers)
{
    Pipe pipe;
    std::unique_ptr<IOEventHandler> later = Recording(pipe.ReadFd(), IO_READ, 1);
    std::unique_ptr<IOEventHandler> added = Recording(pipe.ReadFd(), IO_READ, 3);
    // Newest first: this one runs before `later`, stops and destroys it, and
    // starts `added`, which waits for the next dispatch.
    IOEventHandler remover(pipe.ReadFd(), IO_READ, [&] {
        calls_.push_back(2);
        if (later != nullptr) {
            EXPECT_TRUE(later->Stop(&reactor_));
            // Destroyed while the reactor is dispatching this very list: a next handler remembered
            // from before the callback would be a dangling pointer.
            later.reset();
            EXPECT_TRUE(added->Start(&reactor_));
        }
    });
    ASSERT_EQ(reactor_.AddHandler(later.get()), IO_OK);
    ASSERT_EQ(reactor_.AddHandler(&remover), IO_OK);
    ASSERT_TRUE(pipe.Write());
    RunOnePass();
    EXPECT_EQ(calls_, std::vector<int>{2});
    calls_.clear();
    // The byte was never read, so the pipe is still ready. The handler started in the first pass
    // is now the newest: 3, then 2.
    RunOnePass();
    EXPECT_EQ(calls_, (std::vector<int>{3, 2}));
    EXPECT_EQ(reactor_.CleanUp(), IO_OK);
}

TEST_F(IOReactorTest, CallbackStoppingItselfRunsOnce)
{
    Pipe pipe;
    int runs = 0;
    IOEventHandler self(pipe.ReadFd(), IO_READ, nullptr);
    self.SetCallback([&] {
        ++runs;
        EXPECT_TRUE(self.Stop(&reactor_));
    });
    ASSERT_TRUE(self.Start(&reactor_));
    ASSERT_TRUE(pipe.Write());
    // The byte stays unread, so the second pass would call the handler again if Stop had not taken
    // the descriptor out of epoll.
    RunOnePass();
    RunOnePass();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(EpollEventsOf(pipe.ReadFd()), -1);
}

TEST_F(IOReactorTest, CleanDetachesEveryHandlerOfTheDescriptor)
{
    Pipe first;
    Pipe second;
    auto a = Recording(first.ReadFd(), IO_READ, 1);
    auto b = Recording(first.ReadFd(), IO_READ, 2);
    auto c = Recording(second.ReadFd(), IO_READ, 3);
    for (IOEventHandler *handler : {a.get(), b.get(), c.get()}) {
        ASSERT_EQ(reactor_.AddHandler(handler), IO_OK);
    }
    EXPECT_EQ(reactor_.Clean(first.ReadFd()), IO_OK);
    EXPECT_FALSE(a->IsActive() || a->IsEnabled() || b->IsActive() || b->IsEnabled());
    EXPECT_EQ(EpollEventsOf(first.ReadFd()), -1);
    EXPECT_TRUE(reactor_.HasHandler(c.get()));
    // Detached handlers can start again.
    EXPECT_EQ(reactor_.AddHandler(a.get()), IO_OK);
    EXPECT_EQ(reactor_.CleanUp(), IO_OK);
    EXPECT_FALSE(reactor_.HasHandler(a.get()) || reactor_.HasHandler(c.get()));
    EXPECT_EQ(EpollEventsOf(first.ReadFd()), -1);
    EXPECT_EQ(EpollEventsOf(second.ReadFd()), -1);
}

TEST_F(IOReactorTest, ADestroyedHandlerLeavesItsList)
{
    Pipe pipe;
    auto older = Recording(pipe.ReadFd(), IO_READ, 1);
    auto middle = Recording(pipe.ReadFd(), IO_READ, 2);
    auto newer = Recording(pipe.ReadFd(), IO_READ, 3);
    for (IOEventHandler *handler : {older.get(), middle.get(), newer.get()}) {
        ASSERT_EQ(reactor_.AddHandler(handler), IO_OK);
    }
    // Taken from between two neighbours without RemoveHandler. The destructor has to join the
    // newer one to the older, or the walk would touch freed memory or end before reaching 1.
    middle.reset();
    ASSERT_TRUE(pipe.Write());
    RunOnePass();
    EXPECT_EQ(calls_, (std::vector<int>{3, 1}));
    EXPECT_EQ(reactor_.CleanUp(), IO_OK);
}

TEST_F(IOReactorTest, DestroyingTheReactorDetachesItsHandlersAndClosesEpoll)
{
    Pipe pipe;
    auto handler = Recording(pipe.ReadFd(), IO_READ, 1);
    // Taken after the pipe is open and before the reactor exists, so a difference at the end would
    // be something the reactor left open.
    const std::set<int> before = OpenFds();
    {
        IOEventReactor reactor;
        ASSERT_EQ(reactor.SetUp(), IO_OK);
        ASSERT_EQ(reactor.AddHandler(handler.get()), IO_OK);
    }
    // The handler outlives its reactor. It has to be detached by now, or its own destructor would
    // later unlink it from a list that is gone.
    EXPECT_FALSE(handler->IsActive());
    EXPECT_FALSE(handler->IsEnabled());
    EXPECT_EQ(OpenFds(), before);
}

TEST(IOEventEpollTest, BackendCyclesAndRefusesBadDescriptors)
{
    const std::set<int> before = OpenFds();
    IOEventEpoll epoll;
    EXPECT_EQ(epoll.SetUp(), IO_OK);
    EXPECT_EQ(epoll.ModifyEvents(-1, IO_READ), IO_ERR_BAD_FD);
    EventFd fd;
    EXPECT_EQ(epoll.ModifyEvents(fd.Fd(), IO_WRITE), IO_OK);
    EXPECT_EQ(epoll.ModifyEvents(fd.Fd(), IO_WRITE), IO_OK) << "modified in place";
    // IO_NONE deletes a registered descriptor but adds an unregistered one with an empty mask, so
    // these three calls delete, add and delete again. The explicit EPOLL_CTL_DEL after them then
    // has nothing to remove.
    EXPECT_EQ(epoll.ModifyEvents(fd.Fd(), IO_NONE), IO_OK);
    EXPECT_EQ(epoll.ModifyEvents(fd.Fd(), IO_NONE), IO_OK) << "added again, without interest";
    EXPECT_EQ(epoll.ModifyEvents(fd.Fd(), IO_NONE), IO_OK);
    EXPECT_FALSE(epoll.OperateEpoll(EPOLL_CTL_DEL, fd.Fd(), 0)) << "already deleted";
    std::vector<std::pair<int, uint32_t>> events;
    EXPECT_EQ(epoll.Polling(0, events), IO_ERR_TIMEOUT);
    EXPECT_TRUE(events.empty());
    epoll.CleanUp();
    EXPECT_EQ(epoll.Polling(0, events), IO_ERR_FAILED);
    EXPECT_EQ(epoll.ModifyEvents(fd.Fd(), IO_READ), IO_ERR_FAILED);
    EXPECT_EQ(epoll.SetUp(), IO_OK) << "a new epoll instance";
    EXPECT_EQ(epoll.ModifyEvents(fd.Fd(), IO_WRITE), IO_OK);
    EXPECT_EQ(epoll.Polling(0, events), IO_OK);
    EXPECT_EQ(events, (std::vector<std::pair<int, uint32_t>>{{fd.Fd(), IO_WRITE}}));
}

TEST(IOEventEpollTest, AFullBufferDoublesTheNextWait)
{
    IOEventEpoll epoll;
    std::vector<std::unique_ptr<EventFd>> fds;
    for (int i = 0; i < 20; ++i) {
        fds.push_back(std::make_unique<EventFd>());
        ASSERT_EQ(epoll.ModifyEvents(fds.back()->Fd(), IO_WRITE), IO_OK);
    }
    std::vector<std::pair<int, uint32_t>> events;
    // The wait buffer starts with 8 entries and doubles after a wait that filled it: 8, then 16,
    // then room for 32, which takes all 20. That wait does not fill it, so the size stays. The
    // eventfds remain writable, so each wait can report them again.
    for (size_t expected : {8u, 16u, 20u, 20u}) {
        events.clear();
        ASSERT_EQ(epoll.Polling(0, events), IO_OK);
        EXPECT_EQ(events.size(), expected);
    }
}

} // namespace
