// Threads, the task pool, the semaphore and the read-write lock through the
// utility library's umbrella header.
#include <uvofyrofw/zeto.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class Counter : public ZETO::Thread {
public:
    ~Counter() override { NotifyExitSync(); }
    std::atomic<int> steps{0};

protected:
    bool Run() override { return ++steps < 3; }
};

} // namespace

int main()
{
    Counter counter;
    if (counter.Start("zeto-client") != ZETO::THREAD_OK) {
        return 1;
    }
    // The worker ends itself after its third step.
    for (int i = 0; i < 10000 && counter.IsRunning(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (counter.NotifyExitSync() != ZETO::THREAD_OK || counter.steps.load() != 3) {
        return 1;
    }

    ZETO::Semaphore done(0);
    ZETO::Utils::RWLock lock;
    int shared = 0;
    ZETO::ThreadPool pool("client");
    if (pool.Start(2) != 0) {
        return 1;
    }
    for (int i = 0; i < 4; ++i) {
        pool.AddTask([&] {
            lock.LockWrite();
            ++shared;
            lock.UnLockWrite();
            done.Post();
        });
    }
    for (int i = 0; i < 4; ++i) {
        done.Wait();
    }
    pool.Stop();
    lock.LockRead();
    const bool ok = shared == 4;
    lock.UnLockRead();
    return ok ? 0 : 1;
}
