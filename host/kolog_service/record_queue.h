// The bounded queue between the threads that log and the service's sender
// thread. Records are appended whole to one buffer while the sender delivers
// the other, so a batch leaves in one piece and a caller only copies its
// record under the lock. A caller finding the buffer full waits for room:
// nothing is dropped here.
//
// The sender is woken only when it sleeps for want of records, when the
// buffer is half full, or when someone waits (for room or for a flush);
// otherwise it lingers a little after each batch, so that a steady trickle
// of records costs the callers no wake-ups.
#ifndef UVO_HOST_KOLOG_SERVICE_RECORD_QUEUE_H
#define UVO_HOST_KOLOG_SERVICE_RECORD_QUEUE_H

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace uvo_kolog {

class RecordQueue {
public:
    // capacity: bytes of records the queue holds besides the batch in delivery.
    explicit RecordQueue(size_t capacity);
    RecordQueue(const RecordQueue &) = delete;
    RecordQueue &operator=(const RecordQueue &) = delete;

    // Appends one record (at most capacity bytes), waiting while there is
    // no room. Returns its sequence number: 1, 2, ... in queue order.
    uint64_t Push(const char *record, size_t size);
    // Waits until every record up to seq has been delivered or dropped.
    void WaitDone(uint64_t seq);
    // The sequence number of the last record pushed.
    uint64_t LastPushed();
    // Records dropped since the queue (or the forked child) began.
    uint64_t Dropped();

    // Sender: waits for records and takes all of them into *batch (whose
    // first *bytes bytes they fill); returns the last one's sequence number.
    uint64_t Take(std::vector<char> *batch, size_t *bytes);
    // Sender: the records up to seq are dealt with, dropped of them.
    void Done(uint64_t seq, uint64_t dropped);

    // Around fork: WaitDone for what is queued, and the lock held across the
    // fork; the child starts with an empty queue and no sender.
    void LockForFork();
    void UnlockAfterFork() { mutex_.unlock(); }
    void ResetInChild();

private:
    static constexpr std::chrono::milliseconds kLinger{2};

    bool UrgentLocked() const { return roomWaiters_ > 0 || doneWaiters_ > 0 || used_ >= highWater_; }
    void WaitDoneLocked(std::unique_lock<std::mutex> &lock, uint64_t seq);

    const size_t capacity_;
    const size_t highWater_;
    std::mutex mutex_;
    std::condition_variable work_;      // the sender waits for records
    std::condition_variable room_;      // callers wait for room
    std::condition_variable delivered_; // callers wait for WaitDone
    std::vector<char> filling_;
    size_t used_ = 0;
    uint64_t pushed_ = 0;
    uint64_t done_ = 0;
    uint64_t dropped_ = 0;
    unsigned roomWaiters_ = 0;
    unsigned doneWaiters_ = 0;
    bool senderAsleep_ = false; // waiting for records without a time limit
    bool senderWoken_ = false;  // a caller woke it since its last Take
};

} // namespace uvo_kolog

#endif
