/*
 * Drives timers from a polling loop. ScheduleTimer and CancelTimer maintain the list of owned
 * timers under mutex_, while UpdateEventHandler forwards a handler's registration to the
 * demultiplexer after checking that it belongs to this reactor. RunLoop polls while SetUp's ready
 * flag and the switch are both set. It clears the ready flag on leaving, so another run needs
 * SetUp again.
 */
#include <uvofyrofw/timer_reactor.h>

#include <log_base_internal/utils_log.h>

namespace ZETO {
namespace Utils {

EventReactor::EventReactor() : demultiplexer_(std::make_unique<EventDemultiplexer>()) {}

EventReactor::~EventReactor()
{
    // A timer still registered is also owned by the demultiplexer's map, so it is destroyed only
    // by the reset that follows.
    timers_.clear();
    demultiplexer_.reset();
}

uint32_t EventReactor::SetUp()
{
    if (demultiplexer_ == nullptr) {
        return TIMER_ERR_INVALID;
    }
    const uint32_t result = demultiplexer_->StartUp();
    if (result == TIMER_OK) {
        loopReady_.store(true);
    } else {
        UTILS_LOGE("demultiplexer startUp failed.");
    }
    return result;
}

void EventReactor::CleanUp()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The timers leave the polling but stay in the list, with their descriptors open.
    for (const std::shared_ptr<TimerEventHandler> &timer : timers_) {
        timer->Uninitialize();
    }
}

void EventReactor::RunLoop(int timeout) const
{
    if (demultiplexer_ == nullptr) {
        UTILS_LOGE("demultiplexer_ is nullptr.");
        return;
    }
    // The flags are tested only between polls, so with a timeout of 1000 and no events SwitchOff
    // may take a second to show.
    while (loopReady_.load() && switch_.load()) {
        demultiplexer_->Polling(timeout);
    }
    loopReady_.store(false);
}

void EventReactor::SwitchOn()
{
    switch_.store(true);
}

void EventReactor::SwitchOff()
{
    switch_.store(false);
}

uint32_t EventReactor::ScheduleTimer(const std::function<void(int)> &callback, uint32_t interval,
                                     int &timerFd, bool once)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto timer = std::make_shared<TimerEventHandler>(this, interval, once);
    timer->SetExpiryAction(callback);
    const uint32_t result = timer->Initialize();
    // On failure timerFd stays untouched and the local pointer drops the timer.
    if (result == TIMER_OK) {
        timerFd = timer->GetFd();
        timers_.push_back(std::move(timer));
    }
    return result;
}

void EventReactor::CancelTimer(int timerFd)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if ((*it)->GetFd() == timerFd) {
            (*it)->Uninitialize();
            // A dispatch in progress may still hold its own copy, in which case the descriptor
            // closes only once that copy goes.
            timers_.erase(it);
            return;
        }
    }
}

uint32_t EventReactor::UpdateEventHandler(EventHandler *handler)
{
    if (handler == nullptr || handler->GetReactor() != this || demultiplexer_ == nullptr) {
        return TIMER_ERR_INVALID;
    }
    const uint32_t result = demultiplexer_->UpdateEventHandler(handler);
    if (result != TIMER_OK) {
        UTILS_LOGE("updateEventHandler failed.");
    }
    return result;
}

} // namespace Utils
} // namespace ZETO
