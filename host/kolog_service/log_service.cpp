#include "log_service.h"

#include "service_exports.h"

#include <csignal>
#include <cstdlib>
#include <pthread.h>
#include <vector>

namespace uvo_kolog {

LogService &LogService::Get()
{
    // Never destroyed: records are logged while the program's statics are
    // destroyed at exit, and the sender thread runs until the process ends.
    static LogService *service = new LogService;
    return *service;
}

namespace {

// Made when the library is loaded, while the program has (as a rule) one
// thread: a fork while another thread was still making the service for its
// first record would give a child that waits for ever for it to be made.
[[maybe_unused]] const bool g_serviceMade = (LogService::Get(), true);

} // namespace

LogService::LogService()
{
    pthread_atfork(PrepareFork, ParentAfterFork, ChildAfterFork);
}

LogService::Mode LogService::Start()
{
    std::lock_guard<std::mutex> lock(startMutex_);
    Mode mode = mode_.load(std::memory_order_acquire);
    if (mode != Mode::Unstarted)
        return mode;
    // The sender takes no signal meant for the program's threads.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kSenderStack);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t sender;
    const bool started = pthread_create(&sender, &attributes, SenderMain, this) == 0;
    pthread_attr_destroy(&attributes);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (started) {
        pthread_setname_np(sender, "kolog-sender");
        static bool exitHandlers = false; // a forked child inherits them
        if (!exitHandlers) {
            exitHandlers = true;
            atexit(FlushAtExit);
            at_quick_exit(FlushAtExit);
        }
    }
    mode = started ? Mode::Queued : Mode::Direct;
    mode_.store(mode, std::memory_order_release);
    return mode;
}

void *LogService::SenderMain(void *self)
{
    LogService &service = *static_cast<LogService *>(self);
    std::vector<char> batch;
    for (;;) {
        size_t bytes = 0;
        const uint64_t last = service.queue_.Take(&batch, &bytes);
        const size_t dropped = service.connection_.Deliver(batch.data(), bytes);
        service.queue_.Done(last, dropped);
    }
    return nullptr;
}

int LogService::Submit(const RecordBytes &record, bool waitForDelivery)
{
    Mode mode = mode_.load(std::memory_order_acquire);
    if (mode == Mode::Unstarted)
        mode = Start();
    if (mode == Mode::Direct) {
        if (connection_.Deliver(record.data, record.size) != 0) {
            directDropped_.fetch_add(1, std::memory_order_relaxed);
            return -1;
        }
        return static_cast<int>(record.size);
    }
    const uint64_t seq = queue_.Push(record.data, record.size);
    if (waitForDelivery || exiting_.load(std::memory_order_acquire))
        queue_.WaitDone(seq);
    return static_cast<int>(record.size);
}

int LogService::Flush()
{
    queue_.WaitDone(queue_.LastPushed());
    const uint64_t dropped = Dropped();
    return droppedAtFlush_.exchange(dropped, std::memory_order_relaxed) != dropped ? -1 : 0;
}

void LogService::FlushAtExit()
{
    LogService &service = Get();
    if (service.mode_.load(std::memory_order_acquire) != Mode::Queued)
        return;
    service.exiting_.store(true, std::memory_order_release);
    service.queue_.WaitDone(service.queue_.LastPushed());
}

void LogService::PrepareFork()
{
    LogService &service = Get();
    service.startMutex_.lock();
    if (service.mode_.load(std::memory_order_relaxed) == Mode::Queued)
        service.queue_.LockForFork();
    service.connection_.LockForFork();
}

void LogService::ParentAfterFork()
{
    LogService &service = Get();
    service.connection_.UnlockAfterFork();
    if (service.mode_.load(std::memory_order_relaxed) == Mode::Queued)
        service.queue_.UnlockAfterFork();
    service.startMutex_.unlock();
}

void LogService::ChildAfterFork()
{
    LogService &service = Get();
    ForgetThreadId();
    service.connection_.ResetInChild();
    if (service.mode_.load(std::memory_order_relaxed) == Mode::Queued)
        service.queue_.ResetInChild();
    service.mode_.store(Mode::Direct, std::memory_order_relaxed);
    service.directDropped_.store(0, std::memory_order_relaxed);
    service.droppedAtFlush_.store(0, std::memory_order_relaxed);
    service.startMutex_.unlock();
}

} // namespace uvo_kolog

extern "C" {

int uvo_kolog_flush(void)
{
    return uvo_kolog::LogService::Get().Flush();
}

unsigned long long uvo_kolog_dropped(void)
{
    return uvo_kolog::LogService::Get().Dropped();
}

} // extern "C"
