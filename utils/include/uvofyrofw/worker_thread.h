// Named POSIX threads: CreatePThread starts a detached thread with a name, a
// nice value and an optional stack size; Thread is the base of a long-lived
// worker that repeats one work step until the step or its owner ends it, with
// a blocking exit handshake. Nothing here logs.
#ifndef UVOFYROFW_WORKER_THREAD_H
#define UVOFYROFW_WORKER_THREAD_H

#include <uvofyrofw/export.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <pthread.h>
#include <string>

namespace ZETO {

// The code a thread made by CreatePThread runs.
using ThreadEntry = int (*)(void *);

// What a new thread runs and how it starts.
struct ThreadParam {
    ThreadEntry entryRoutine = nullptr; // the code the new thread runs
    void *argument = nullptr;           // passed to entryRoutine
    int priority = 0;                   // nice value (-20 to 19), applied as given
    std::string name;                   // first 15 bytes become the thread's name; empty keeps it
};

// Starts a detached thread that sets its nice value and name, then runs
// param.entryRoutine(param.argument). stackSize 0 keeps the platform's default;
// a size the platform refuses is ignored. On success stores the new handle
// through threadId (when not null) and returns true; on failure leaves
// *threadId untouched and returns false. Failures to set the priority or the
// name are ignored. On return param holds the internal start routine and a
// null argument: the record is spent and not meant to be reused.
UVO_EXPORT bool CreatePThread(ThreadParam &param, size_t stackSize, pthread_t *threadId);

// Results of Thread's Start and NotifyExitSync.
enum ThreadResult : int32_t {
    THREAD_OK = 0,
    THREAD_CALLED_FROM_SELF = 1, // NotifyExitSync on the worker itself: nothing done
    THREAD_ALREADY_RUNNING = 2,  // Start while a worker runs: nothing done
    THREAD_CREATE_FAILED = 3,    // the POSIX thread could not be created
};

// A worker thread. The derived class supplies Run, one work step; the worker
// calls ReadyToWork once, then Run again and again until Run returns false
// or an exit is requested (checked between steps only, so a step that blocks
// delays the exit). A finished Thread can be started again.
//
// The destructor neither asks the worker to exit nor waits for it: the owner
// must end the worker with NotifyExitSync before the object goes away, and a
// derived class's destructor is the natural place for that.
class UVO_EXPORT Thread {
public:
    Thread();
    virtual ~Thread();
    Thread(const Thread &) = delete;
    Thread &operator=(const Thread &) = delete;

    // Starts the worker with the given name, nice value and stack size (0:
    // the platform default). THREAD_ALREADY_RUNNING while a worker runs,
    // THREAD_CREATE_FAILED when no thread could be made.
    ThreadResult Start(const std::string &name, int priority = 0, size_t stackSize = 0);

    // Requests an exit and waits until the worker has finished; then clears
    // the request and returns the result of the last Start.
    // THREAD_CALLED_FROM_SELF, with nothing done, on the worker itself.
    ThreadResult NotifyExitSync();

    // Requests an exit and returns at once.
    virtual void NotifyExitAsync();

    // Called once on the worker before the first step; false ends the worker
    // without any step.
    virtual bool ReadyToWork();

    // Whether an exit was requested, and whether a worker runs.
    bool IsExitPending() const;
    bool IsRunning() const;

protected:
    // One work step, called without the object's lock held (it may call
    // IsExitPending); false ends the worker.
    virtual bool Run() = 0;

private:
    // The worker's entry routine; self is the Thread. Returns 0.
    static int ThreadStart(void *self);

    pthread_t handle_;
    mutable std::mutex lock_;
    std::condition_variable exitSignal_;
    ThreadResult status_;
    bool exitPending_;
    bool running_;
};

} // namespace ZETO

#endif
