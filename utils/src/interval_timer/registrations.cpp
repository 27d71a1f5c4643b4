/*
 * Keeps the tables of registered timers and runs their callbacks when a descriptor expires.
 * Periodic timers of one nonzero interval share a descriptor while it is still armed; one-shots
 * get their own. fdIntervals_ leads from an expired descriptor to its interval and byInterval_
 * from there to the entries, while byId_ serves removal. mutex_ guards these maps: helpers that
 * schedule or release descriptors expect it held, but callbacks run without it, so they may
 * register and unregister timers themselves.
 */
#include <uvofyrofw/interval_timer.h>

#include <log_base_internal/utils_log.h>

#include <algorithm>

namespace ZETO {
namespace Utils {

uint32_t Timer::Register(const std::function<void()> &callback, uint32_t interval, bool once)
{
    // Held until the entry is listed, so that an expiry arriving at once waits in OnTimer and then
    // finds its entry.
    std::lock_guard<std::mutex> lock(mutex_);
    int timerFd = once ? -1 : GetTimerFd(interval);
    if (once || timerFd == -1) {
        const uint32_t result = DoRegister([this](int fd) { OnTimer(fd); }, interval, once, timerFd);
        if (result != TIMER_OK) {
            UTILS_LOGE("do register interval timer %{public}d failed, return %{public}u", interval, result);
            return TIMER_ERR_FAILED;
        }
    }
    const uint32_t id = TakeId();
    auto entry = std::make_shared<TimerEntry>(TimerEntry{id, interval, callback, once, timerFd});
    byInterval_[interval].push_back(entry);
    byId_.emplace(id, std::move(entry));
    return id;
}

void Timer::Unregister(uint32_t timerId)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto registered = byId_.find(timerId);
    if (registered == byId_.end()) {
        return;
    }
    const uint32_t interval = registered->second->interval;
    EntryList &entries = byInterval_[interval];
    auto entry = std::find_if(entries.begin(), entries.end(),
                              [timerId](const auto &candidate) { return candidate->timerId == timerId; });
    if (entry != entries.end()) {
        const int timerFd = (*entry)->timerFd;
        entries.erase(entry);
        ReleaseIfUnused(entries, timerFd);
    }
    if (entries.empty()) {
        byInterval_.erase(interval);
        DoUnregister(interval);
    }
    byId_.erase(registered);
}

uint32_t Timer::DoRegister(const std::function<void(int)> &callback, uint32_t interval, bool once,
                           int &timerFd)
{
    auto wrapped = [this, callback](int fd) { DoTimerListCallback(callback, fd); };
    const uint32_t result = reactor_->ScheduleTimer(wrapped, interval, timerFd, once);
    if (result != TIMER_OK || timerFd < 0) {
        UTILS_LOGE("ScheduleTimer failed!ret:%{public}d, timerFd:%{public}d", result, timerFd);
        return result;
    }
    fdIntervals_[timerFd] = interval;
    return TIMER_OK;
}

void Timer::DoUnregister(uint32_t interval)
{
    for (auto it = fdIntervals_.begin(); it != fdIntervals_.end();) {
        if (it->second == interval) {
            reactor_->CancelTimer(it->first);
            // Forgotten with its timer: the number may come back as another
            // timer's descriptor.
            withdrawnFds_.erase(it->first);
            it = fdIntervals_.erase(it);
        } else {
            ++it;
        }
    }
}

// The entry being removed must already be out of entries, or it would keep its own descriptor
// alive. With two periodic timers on descriptor 7 and a one-shot on 9, removing the first periodic
// one leaves 7 in place and removing the second cancels it, though the one-shot remains.
void Timer::ReleaseIfUnused(const EntryList &entries, int fd)
{
    // A periodic descriptor is shared by the periodic entries of its
    // interval, so it goes with the last of them, even while one-shots of
    // the interval (with descriptors of their own) stay.
    for (const auto &entry : entries) {
        if (entry->timerFd == fd) {
            return;
        }
    }
    reactor_->CancelTimer(fd);
    fdIntervals_.erase(fd);
    // Forgotten with its timer: the number may come back as another timer's.
    withdrawnFds_.erase(fd);
}

void Timer::DoTimerListCallback(const std::function<void(int)> &callback, int timerFd)
{
    callback(timerFd);
}

int Timer::GetTimerFd(uint32_t interval)
{
    if (interval == 0) {
        return -1; // a zero period fires once: its descriptor is spent at once
    }
    auto entries = byInterval_.find(interval);
    if (entries == byInterval_.end()) {
        return -1;
    }
    for (const auto &entry : entries->second) {
        // A descriptor withdrawn when a loop ended is out of epoll, so a new timer must not join
        // it; Register schedules a fresh one instead.
        if (!entry->once && withdrawnFds_.count(entry->timerFd) == 0) {
            return entry->timerFd;
        }
    }
    return -1;
}

void Timer::OnTimer(int timerFd)
{
    uint32_t interval = 0;
    EntryList due;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto recorded = fdIntervals_.find(timerFd);
        if (recorded != fdIntervals_.end()) {
            interval = recorded->second;
            auto entries = byInterval_.find(interval);
            if (entries != byInterval_.end()) {
                // A copy, since callbacks may change the list while the loop below walks it; the
                // shared pointers keep entries alive even once unregistered.
                due = entries->second;
            }
        }
    }
    std::vector<uint32_t> expired;
    for (const auto &entry : due) {
        // One interval can have several descriptors: when a one-shot's expires, the periodic
        // entries beside it are passed over.
        if (entry->timerFd != timerFd) {
            continue;
        }
        // An earlier callback of this expiry may have unregistered it.
        if (reactor_->IsLoopReady() && reactor_->IsSwitchedOn() && IsRegistered(entry)) {
            entry->callback();
        }
        // Collected even when the callback was skipped, as its one expiry has passed.
        if (entry->once) {
            expired.push_back(entry->timerId);
        }
    }
    if (!expired.empty()) {
        EraseUnusedTimerId(interval, expired);
    }
}

bool Timer::IsRegistered(const std::shared_ptr<TimerEntry> &entry)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto registered = byId_.find(entry->timerId);
    // Ids can come back into use after the counter wraps, so a matching id is not enough: the
    // entry must be the same object.
    return registered != byId_.end() && registered->second == entry;
}

void Timer::EraseUnusedTimerId(uint32_t interval, const std::vector<uint32_t> &unusedIds)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = byInterval_.find(interval);
    // The callbacks ran unlocked and may have unregistered the interval's last timer.
    if (found == byInterval_.end()) {
        return;
    }
    EntryList &entries = found->second;
    for (auto it = entries.begin(); it != entries.end();) {
        const std::shared_ptr<TimerEntry> &entry = *it;
        if (std::find(unusedIds.begin(), unusedIds.end(), entry->timerId) == unusedIds.end()) {
            ++it;
            continue;
        }
        // Read before the erase, which leaves the reference entry dangling.
        const int timerFd = entry->timerFd;
        byId_.erase(entry->timerId);
        it = entries.erase(it);
        ReleaseIfUnused(entries, timerFd);
        if (entries.empty()) {
            byInterval_.erase(found);
            DoUnregister(interval);
            // The list behind entries is gone, so the loop condition must not be tested again.
            return;
        }
    }
}

} // namespace Utils
} // namespace ZETO
