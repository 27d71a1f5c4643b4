/*
 * Keeps the events wanted for one file descriptor, hands each change to the reactor, and runs the
 * stored read action when a read event comes back.
 */
#include <uvofyrofw/timer_reactor.h>

namespace ZETO {
namespace Utils {

EventHandler::EventHandler(int fd, EventReactor *reactor) : fd_(fd), reactor_(reactor) {}

EventHandler::~EventHandler() = default;

uint32_t EventHandler::EnableRead()
{
    events_.fetch_or(INTEREST_READ, std::memory_order_relaxed);
    return Update();
}

uint32_t EventHandler::DisableAll()
{
    events_.store(INTEREST_NONE, std::memory_order_relaxed);
    return Update();
}

uint32_t EventHandler::Update()
{
    // Without a reactor the new interest stays in events_ and counts as success.
    return reactor_ == nullptr ? TIMER_OK : reactor_->UpdateEventHandler(this);
}

void EventHandler::HandleEvents(uint32_t events)
{
    if ((events & INTEREST_READ) != 0 && readAction_) {
        readAction_();
    }
}

} // namespace Utils
} // namespace ZETO
