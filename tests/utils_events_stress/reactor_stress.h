// The I/O reactor under random operations. Its loop runs on a thread of its
// own, restarted whenever it ends, with a random timeout each time. Drivers
// start, update, stop and clean watchers of a few pipes, write to them, hang
// them up, close and reopen them, stop the loop and switch dispatch off and
// on; callbacks drain their pipe, stop themselves at the end of input, and
// stop, start and update their sibling. (A pipe closed under its started
// watchers races with every thread that opens a descriptor: that slip is
// tested on one thread.)
// Promises checked: every call returns what the model expects, no callback
// runs after a Stop of its watcher returned on the loop thread, and at the
// end a watcher on every (reused) number hears of data and of the hang-up.
#ifndef UVO_TESTS_UTILS_EVENTS_STRESS_REACTOR_STRESS_H
#define UVO_TESTS_UTILS_EVENTS_STRESS_REACTOR_STRESS_H

#include "stress_support.h"

#include <uvofyrofw/io_reactor.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

namespace events_stress {

class ReactorStress {
public:
    explicit ReactorStress(Violations &violations, uint64_t seed);
    ~ReactorStress();

    void Step(Rng &rng, InFlight::Scope &op);
    size_t Callbacks() const { return callbacks_.load(); }
    // Checks that every channel, reopened, still works, then ends the loop.
    void Finish();

private:
    struct Channel;
    // A handler of a channel's read end, with what the model knows of it.
    struct Watcher {
        Watcher(Channel &channel, uint32_t events);
        Channel &channel;
        ZETO::Utils::IOEventHandler handler;
        bool started = false; // under the channel's lock
        std::atomic<bool> stoppedOnLoop{false};
        std::atomic<int> calls{0};
        std::atomic<bool> sawEnd{false};
    };
    struct Channel {
        std::mutex lock;
        int readFd = -1;
        int writeFd = -1;
        std::vector<std::unique_ptr<Watcher>> watchers; // of the current pipe
        std::vector<std::unique_ptr<Watcher>> retired;  // kept until the loop ends
    };

    void Loop(uint64_t seed);
    void OnEvent(Watcher &watcher);
    // With the channel's lock held.
    void Open(Channel &channel);
    void CloseAll(Channel &channel);
    void StartWatcher(Watcher &watcher, bool onLoop);
    void StopWatcher(Watcher &watcher, bool onLoop);
    void UpdateWatcher(Watcher &watcher, uint32_t events);
    void WakeLoop();

    Violations &violations_;
    ZETO::Utils::IOEventReactor reactor_;
    int wakeFd_;
    ZETO::Utils::IOEventHandler waker_;
    std::vector<std::unique_ptr<Channel>> channels_;
    std::atomic<bool> ending_{false};
    std::atomic<bool> quiet_{false}; // callbacks only drain and stop at the end
    std::atomic<size_t> callbacks_{0};
    std::future<void> loop_;
};

} // namespace events_stress

#endif
