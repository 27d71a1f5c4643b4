/*
 * Holds a descriptor, its event bits and a callback, together with the links that place the
 * handler in a reactor's list. Start, Stop and Update leave the work to the reactor, which edits
 * the links under its own lock, and turn its error codes into a bool. The enable and disable
 * methods change only the local bits; for a started handler the backend learns of them through
 * Update.
 */
#include <uvofyrofw/io_reactor.h>

#include <log_base_internal/utils_log.h>

namespace ZETO {
namespace Utils {

IOEventHandler::IOEventHandler() = default;

IOEventHandler::IOEventHandler(int fd, uint32_t events, const std::function<void()> &cb)
    : fd_(fd), events_(events), cb_(cb)
{
}

// Joins the neighbours so that the list holds no dangling node. The reactor's handler count and
// the backend's events are not adjusted here; Stop does that.
IOEventHandler::~IOEventHandler()
{
    if (prev_ != nullptr) {
        prev_->next_ = next_;
    }
    if (next_ != nullptr) {
        next_->prev_ = prev_;
    }
    prev_ = nullptr;
    next_ = nullptr;
}

bool IOEventHandler::Start(IOEventReactor *reactor)
{
    if (reactor == nullptr || reactor->AddHandler(this) != IO_OK) {
        UTILS_LOGE("%{public}s: Try add handler failed.", "Start");
        return false;
    }
    return true;
}

bool IOEventHandler::Stop(IOEventReactor *reactor)
{
    if (reactor == nullptr || reactor->RemoveHandler(this) != IO_OK) {
        UTILS_LOGE("%{public}s: Try remove handler failed.", "Stop");
        return false;
    }
    return true;
}

bool IOEventHandler::Update(IOEventReactor *reactor)
{
    if (reactor == nullptr || reactor->UpdateHandler(this) != IO_OK) {
        UTILS_LOGE("%{public}s: Try update handler failed.", "Update");
        return false;
    }
    return true;
}

void IOEventHandler::EnableRead()
{
    events_.fetch_or(IO_READ, std::memory_order_relaxed);
}

void IOEventHandler::EnableWrite()
{
    events_.fetch_or(IO_WRITE, std::memory_order_relaxed);
}

void IOEventHandler::DisableWrite()
{
    events_.fetch_and(~IO_WRITE, std::memory_order_relaxed);
}

void IOEventHandler::DisableAll()
{
    events_.store(IO_NONE, std::memory_order_relaxed);
}

} // namespace Utils
} // namespace ZETO
