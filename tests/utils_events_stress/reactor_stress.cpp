/*
 * Runs one reactor loop on its own thread while drivers call Step, and compares each answer with a
 * small model: the started flag of every watcher. A channel's lock covers its pipe, its watchers
 * and the reactor calls made on them, so model and reactor change together; callbacks take the
 * same lock on the loop thread. Reopening a channel retires its watchers instead of destroying
 * them. Finish needs the drivers to be done: it reopens every channel, waits for data and hang-up
 * to be heard, then ends the loop before it removes what the loop uses.
 */
#include "reactor_stress.h"

#include "bounded_wait.h"

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <sys/eventfd.h>
#include <unistd.h>

namespace events_stress {
namespace {

using namespace ZETO::Utils;

constexpr size_t kChannels = 5;
constexpr size_t kWatchersEach = 2;
constexpr uint32_t kInterests[] = {
    IO_READ, IO_CLOSE, IO_READ | IO_CLOSE, IO_ERROR, IO_WRITE, IO_READ | IO_ERROR, IO_NONE};
constexpr int kTimeouts[] = {-1, 5, 20};

uint32_t AnyInterest(Rng &rng)
{
    return kInterests[Pick(rng, sizeof kInterests / sizeof kInterests[0])];
}

void CloseFd(int &fd)
{
    if (fd != -1) {
        close(fd);
        fd = -1;
    }
}

} // namespace

ReactorStress::Watcher::Watcher(Channel &owner, uint32_t events) : channel(owner)
{
    handler.SetFd(owner.readFd);
    handler.SetEvents(events);
}

ReactorStress::ReactorStress(Violations &violations, uint64_t seed)
    : violations_(violations), wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      waker_(wakeFd_, IO_READ, [this] {
          // A read resets the eventfd's counter to zero, so several wake-ups written before it are
          // taken as one.
          uint64_t count = 0;
          (void)read(wakeFd_, &count, sizeof count);
      })
{
    if (reactor_.AddHandler(&waker_) != IO_OK) {
        violations_.Add("reactor: the wake-up handler was refused");
    }
    for (size_t i = 0; i < kChannels; ++i) {
        channels_.push_back(std::make_unique<Channel>());
        std::lock_guard<std::mutex> lock(channels_.back()->lock);
        Open(*channels_.back());
    }
    // Started last, when the waker and all channels are in place, since callbacks may come from
    // here on.
    loop_ = std::async(std::launch::async, [this, seed] { Loop(seed); });
}

ReactorStress::~ReactorStress()
{
    // Finish takes the future's result, which leaves loop_ invalid, so a run already finished is
    // not finished again here.
    if (loop_.valid()) {
        Finish();
    }
}

void ReactorStress::Loop(uint64_t seed)
{
    Rng rng(seed);
    while (!ending_.load()) {
        if (reactor_.SetUp() != IO_OK) {
            violations_.Add("reactor: SetUp failed");
            return;
        }
        // Run ends on StopLoop, which drivers and callbacks also call at random; only ending_ ends
        // the thread, so the reactor is set up and run again until then.
        reactor_.Run(kTimeouts[Pick(rng, 3)]);
    }
}

void ReactorStress::WakeLoop()
{
    const uint64_t one = 1;
    (void)write(wakeFd_, &one, sizeof one);
}

void ReactorStress::Open(Channel &channel)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        violations_.Add("reactor: no pipe");
        // After CloseAll the channel keeps readFd at -1 here, and the next Step that picks it
        // tries to open it again.
        return;
    }
    channel.readFd = fds[0];
    channel.writeFd = fds[1];
    for (auto &watcher : channel.watchers) {
        // The loop thread may be in OnEvent with a reference to this watcher, waiting for the lock
        // held here, so the object has to live on.
        channel.retired.push_back(std::move(watcher));
    }
    channel.watchers.clear();
    for (size_t i = 0; i < kWatchersEach; ++i) {
        auto watcher = std::make_unique<Watcher>(channel, IO_READ);
        Watcher *raw = watcher.get();
        watcher->handler.SetCallback([this, raw] { OnEvent(*raw); });
        channel.watchers.push_back(std::move(watcher));
    }
}

void ReactorStress::CloseAll(Channel &channel)
{
    // Watchers are stopped before the descriptor closes: its number may come back at once for
    // another pipe, which a leftover registration would then concern.
    for (auto &watcher : channel.watchers) {
        if (watcher->started) {
            StopWatcher(*watcher, false);
        }
    }
    CloseFd(channel.readFd);
    CloseFd(channel.writeFd);
}

void ReactorStress::StartWatcher(Watcher &watcher, bool onLoop)
{
    const bool expected = !watcher.started;
    if (expected) {
        // Cleared before Start, because the loop thread can call back before Start returns and
        // would otherwise report a false violation.
        watcher.stoppedOnLoop = false;
    }
    if (watcher.handler.Start(&reactor_) != expected) {
        violations_.Add(std::string("reactor: Start of a ") + (expected ? "stopped" : "started") +
                        " watcher gave the wrong answer" + (onLoop ? " on the loop thread" : ""));
    }
    watcher.started = true;
}

void ReactorStress::StopWatcher(Watcher &watcher, bool onLoop)
{
    const bool expected = watcher.started;
    if (watcher.handler.Stop(&reactor_) != expected) {
        violations_.Add(std::string("reactor: Stop of a ") + (expected ? "started" : "stopped") +
                        " watcher gave the wrong answer");
    }
    watcher.started = false;
    // Only a Stop on the loop thread rules out later callbacks: a driver's Stop can cross one that
    // has already begun and is waiting for the channel's lock.
    if (expected && onLoop) {
        watcher.stoppedOnLoop = true;
    }
}

void ReactorStress::UpdateWatcher(Watcher &watcher, uint32_t events)
{
    if (!watcher.started) {
        watcher.stoppedOnLoop = false;
    }
    watcher.handler.SetEvents(events);
    if (!watcher.handler.Update(&reactor_)) {
        violations_.Add("reactor: Update of a watcher of an open pipe failed");
    }
    // Update is expected to succeed on a stopped watcher too and to start it, so the model counts
    // it as started either way.
    watcher.started = true;
}

void ReactorStress::Step(Rng &rng, InFlight::Scope &op)
{
    Channel &channel = *channels_[Pick(rng, kChannels)];
    const uint32_t operation = Pick(rng, 20);
    if (operation == 0) {
        reactor_.StopLoop();
        WakeLoop();
        return;
    }
    if (operation == 1) {
        if (Chance(rng, 20)) {
            reactor_.DisableDispatch();
        } else {
            reactor_.EnableDispatch();
        }
        return;
    }
    op.Name("I/O reactor operation on a channel");
    std::lock_guard<std::mutex> lock(channel.lock);
    if (channel.readFd == -1) {
        Open(channel);
        return;
    }
    Watcher &watcher = *channel.watchers[Pick(rng, kWatchersEach)];
    switch (operation) {
    case 2:
    case 3:
    case 4:
        watcher.handler.SetEvents(AnyInterest(rng));
        StartWatcher(watcher, false);
        return;
    case 5:
    case 6:
    case 7:
        StopWatcher(watcher, false);
        return;
    case 8:
    case 9:
        UpdateWatcher(watcher, AnyInterest(rng));
        return;
    case 10:
    case 11:
    case 12:
    case 13:
        // The pipe does not block, so a full one refuses the byte instead of holding up this
        // thread with the lock that the draining callback needs. The read end is open here, so the
        // write cannot raise SIGPIPE.
        if (channel.writeFd != -1) {
            (void)write(channel.writeFd, "x", 1);
        }
        return;
    case 14:
    case 15:
        CloseFd(channel.writeFd); // a hang-up
        return;
    case 16:
        CloseAll(channel);
        Open(channel);
        return;
    case 17:
        if (reactor_.Clean(channel.readFd) != IO_OK) {
            violations_.Add("reactor: Clean of an open pipe failed");
        }
        // Clean is expected to drop every handler of the descriptor, so both watchers count as
        // stopped and a later Stop of either must fail.
        for (auto &each : channel.watchers) {
            each->started = false;
        }
        return;
    default:
        (void)reactor_.HasHandler(&watcher.handler);
        return;
    }
}

void ReactorStress::OnEvent(Watcher &watcher)
{
    if (watcher.stoppedOnLoop.load()) {
        violations_.Add("reactor: a callback ran after its Stop returned on the loop thread");
    }
    const int calls = ++watcher.calls;
    ++callbacks_;
    Channel &channel = watcher.channel;
    // Drivers hold this lock across reactor calls, so a reactor that kept a lock those calls need
    // while running callbacks would deadlock here.
    std::lock_guard<std::mutex> lock(channel.lock);
    // Both tests are needed: a retired watcher may carry the same number as the reopened pipe, but
    // CloseAll has left it stopped.
    if (!watcher.started || watcher.handler.GetFd() != channel.readFd) {
        return; // stopped by another thread, or of a closed pipe
    }
    char buffer[64];
    ssize_t got;
    while ((got = read(channel.readFd, buffer, sizeof buffer)) > 0) {
    }
    // Read gives 0 only once the write end is closed and the pipe is empty; an open, empty pipe
    // gives -1. After "xx" and a hang-up the loop reads 2, then 0.
    if (got == 0) {
        watcher.sawEnd = true;
        StopWatcher(watcher, true); // nothing more to hear
        return;
    }
    if (quiet_.load()) {
        return;
    }
    Rng rng(static_cast<uint64_t>(calls) * 7919 + static_cast<uint64_t>(channel.readFd));
    // The check above leaves only watchers of the current pipe, so this one is at index 0 or 1 and
    // the sibling is the other.
    Watcher &sibling = *channel.watchers[&watcher == channel.watchers[0].get() ? 1 : 0];
    switch (Pick(rng, 10)) {
    case 0:
        StopWatcher(watcher, true);
        return;
    case 1:
        StopWatcher(sibling, true);
        return;
    case 2:
        sibling.handler.SetEvents(AnyInterest(rng));
        StartWatcher(sibling, true);
        return;
    case 3:
        UpdateWatcher(watcher, AnyInterest(rng));
        return;
    case 4:
        reactor_.StopLoop();
        return;
    default:
        return;
    }
}

void ReactorStress::Finish()
{
    // Callbacks read this under their channel's lock, so once the loop below has held that lock,
    // none can stop a fresh watcher at random. Dispatch is switched on as a driver may have left
    // it off.
    quiet_ = true;
    reactor_.EnableDispatch();
    std::vector<Watcher *> fresh;
    for (auto &channel : channels_) {
        std::lock_guard<std::mutex> lock(channel->lock);
        CloseAll(*channel);
        Open(*channel);
        Watcher &watcher = *channel->watchers[0];
        StartWatcher(watcher, false);
        (void)write(channel->writeFd, "x", 1);
        // The pointer stays good: the watcher is owned through a unique_ptr, and no channel is
        // reopened after this loop.
        fresh.push_back(&watcher);
    }
    const auto all = [&fresh](auto done) { return std::all_of(fresh.begin(), fresh.end(), done); };
    if (!Eventually([&] { return all([](Watcher *each) { return each->calls.load() > 0; }); })) {
        violations_.Add("reactor: a reader of a reopened pipe was not called");
    }
    for (Watcher *watcher : fresh) {
        std::lock_guard<std::mutex> lock(watcher->channel.lock);
        CloseFd(watcher->channel.writeFd);
    }
    if (!Eventually([&] { return all([](Watcher *each) { return each->sawEnd.load(); }); })) {
        violations_.Add("reactor: a reader did not hear of the hang-up");
    }
    // Set before StopLoop, or Loop would simply start another Run.
    ending_ = true;
    const bool ended = Eventually([this] {
        // Repeated on each try, as the loop may be between two Runs when a request arrives, and a
        // Run with timeout -1 might then wait on.
        reactor_.StopLoop();
        WakeLoop();
        return loop_.wait_for(std::chrono::milliseconds(5)) == std::future_status::ready;
    });
    if (!ended) {
        violations_.Add("reactor: the loop did not end");
        std::abort(); // its callbacks would outlive what they use
    }
    loop_.get();
    for (auto &channel : channels_) {
        std::lock_guard<std::mutex> lock(channel->lock);
        CloseAll(*channel);
    }
    if (reactor_.RemoveHandler(&waker_) != IO_OK || reactor_.CleanUp() != IO_OK) {
        violations_.Add("reactor: the clean-up failed");
    }
    // Closed last, after the loop has ended and its handler was removed.
    close(wakeFd_);
}

} // namespace events_stress
