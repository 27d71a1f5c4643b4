// The service behind the entry points: records go into a bounded queue and
// a sender thread of the service delivers them to the daemon in batches.
//
// Nothing queued is lost at a normal exit or an exit() from any thread (an
// exit handler waits for the queue, and records logged after it are
// delivered before their call returns), nor at a crash right after an error
// record (the entry point has it delivered before it returns), nor at fork (the parent delivers
// what is queued first; the child starts empty). A forked child starts no
// thread of its own (a child of a threaded process should not): it delivers
// each record on the calling thread, as does a process that could not start
// the sender.
#ifndef UVO_HOST_KOLOG_SERVICE_LOG_SERVICE_H
#define UVO_HOST_KOLOG_SERVICE_LOG_SERVICE_H

#include "daemon_connection.h"
#include "record_builder.h"
#include "record_queue.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace uvo_kolog {

class LogService {
public:
    static LogService &Get();

    // Queues the record (or delivers it, see above); with waitForDelivery
    // it returns only once the record (and every one before it) is handed
    // to the daemon. Returns its size, or -1 when it was delivered at once
    // and dropped.
    int Submit(const RecordBytes &record, bool waitForDelivery);
    // uvo_kolog_flush.
    int Flush();
    uint64_t Dropped() { return queue_.Dropped() + directDropped_.load(std::memory_order_relaxed); }

private:
    enum class Mode { Unstarted, Queued, Direct };
    static constexpr size_t kQueueBytes = 128 * 1024;
    static constexpr size_t kSenderStack = 256 * 1024;

    LogService();
    Mode Start();
    static void *SenderMain(void *self);
    static void FlushAtExit();
    static void PrepareFork();
    static void ParentAfterFork();
    static void ChildAfterFork();

    std::atomic<Mode> mode_{Mode::Unstarted};
    std::atomic<bool> exiting_{false};
    std::mutex startMutex_; // held while the sender starts, and across fork
    RecordQueue queue_{kQueueBytes};
    DaemonConnection connection_;
    std::atomic<uint64_t> directDropped_{0};
    std::atomic<uint64_t> droppedAtFlush_{0};
};

} // namespace uvo_kolog

#endif
