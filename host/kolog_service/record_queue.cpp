#include "record_queue.h"

#include <cstring>
#include <new>

namespace uvo_kolog {

RecordQueue::RecordQueue(size_t capacity) : capacity_(capacity), highWater_(capacity / 2) {}

uint64_t RecordQueue::Push(const char *record, size_t size)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Made with the first record: a process that never logs holds no buffer.
    if (filling_.empty())
        filling_.resize(capacity_);
    if (used_ + size > capacity_) {
        ++roomWaiters_;
        work_.notify_one();
        room_.wait(lock, [&] { return used_ + size <= capacity_; });
        --roomWaiters_;
    }
    memcpy(filling_.data() + used_, record, size);
    used_ += size;
    const uint64_t seq = ++pushed_;
    if (!senderWoken_ && (senderAsleep_ || used_ >= highWater_)) {
        senderWoken_ = true;
        work_.notify_one();
    }
    return seq;
}

void RecordQueue::WaitDoneLocked(std::unique_lock<std::mutex> &lock, uint64_t seq)
{
    if (done_ >= seq)
        return;
    ++doneWaiters_;
    work_.notify_one();
    delivered_.wait(lock, [&] { return done_ >= seq; });
    --doneWaiters_;
}

void RecordQueue::WaitDone(uint64_t seq)
{
    std::unique_lock<std::mutex> lock(mutex_);
    WaitDoneLocked(lock, seq);
}

uint64_t RecordQueue::LastPushed()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return pushed_;
}

uint64_t RecordQueue::Dropped()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
}

uint64_t RecordQueue::Take(std::vector<char> *batch, size_t *bytes)
{
    std::unique_lock<std::mutex> lock(mutex_);
    auto urgent = [&] { return UrgentLocked(); };
    // Linger first: what arrives meanwhile leaves in the same batch.
    work_.wait_for(lock, kLinger, urgent);
    while (used_ == 0) {
        senderAsleep_ = true;
        work_.wait(lock, [&] { return used_ > 0; });
        senderAsleep_ = false;
        work_.wait_for(lock, kLinger, urgent);
    }
    batch->resize(capacity_);
    batch->swap(filling_);
    *bytes = used_;
    used_ = 0;
    senderWoken_ = false;
    if (roomWaiters_ > 0)
        room_.notify_all();
    return pushed_;
}

void RecordQueue::Done(uint64_t seq, uint64_t dropped)
{
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = seq;
    dropped_ += dropped;
    if (doneWaiters_ > 0)
        delivered_.notify_all();
}

void RecordQueue::LockForFork()
{
    std::unique_lock<std::mutex> lock(mutex_);
    WaitDoneLocked(lock, pushed_);
    lock.release();
}

void RecordQueue::ResetInChild()
{
    used_ = 0;
    pushed_ = 0;
    done_ = 0;
    dropped_ = 0;
    roomWaiters_ = 0;
    doneWaiters_ = 0;
    senderAsleep_ = false;
    senderWoken_ = false;
    // Threads of the parent may have been waiting on them; none exists here.
    new (&work_) std::condition_variable;
    new (&room_) std::condition_variable;
    new (&delivered_) std::condition_variable;
    mutex_.unlock();
}

} // namespace uvo_kolog
