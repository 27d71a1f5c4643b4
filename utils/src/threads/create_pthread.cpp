#include <uvofyrofw/worker_thread.h>

#include <cerrno>
#include <cstdint>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <utility>

namespace ZETO {
namespace {

// Linux keeps 15 bytes of a thread name plus the terminating zero.
constexpr size_t kMaxThreadNameBytes = 15;

// Runs on the new thread with the heap copy of the caller's record: applies
// the nice value and the name, then runs the caller's routine.
int StartTrampoline(void *copy)
{
    if (copy == nullptr) {
        return -1;
    }
    ThreadParam *param = static_cast<ThreadParam *>(copy);
    ThreadEntry routine = param->entryRoutine;
    void *argument = param->argument;
    const int priority = param->priority;
    const std::string name = std::move(param->name);
    delete param;

    // On Linux, PRIO_PROCESS with who 0 sets the nice value of the calling
    // thread only.
    (void)setpriority(PRIO_PROCESS, 0, priority);
    if (!name.empty()) {
        const std::string cut = name.substr(0, kMaxThreadNameBytes);
        (void)prctl(PR_SET_NAME, cut.c_str());
    }
    return routine(argument);
}

// pthread_create wants a routine returning void*; the trampoline's int result
// becomes the thread's result.
void *PThreadEntry(void *copy)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(StartTrampoline(copy)));
}

} // namespace

bool CreatePThread(ThreadParam &param, size_t stackSize, pthread_t *threadId)
{
    // A thread without code would crash at its first instruction.
    if (param.entryRoutine == nullptr) {
        return false;
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);

    ThreadParam *copy = new ThreadParam(param);
    param.entryRoutine = StartTrampoline;
    param.argument = copy;

    if (stackSize != 0) {
        (void)pthread_attr_setstacksize(&attr, stackSize);
    }
    errno = 0;
    pthread_t handle;
    const int rc = pthread_create(&handle, &attr, PThreadEntry, copy);
    pthread_attr_destroy(&attr);
    param.argument = nullptr;

    if (rc != 0) {
        delete copy;
        return false;
    }
    if (threadId != nullptr) {
        *threadId = handle;
    }
    return true;
}

} // namespace ZETO
