#include <uvofyrofw/timer_reactor.h>

#include <log_base_internal/utils_log.h>

#include <cerrno>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace ZETO {
namespace Utils {
namespace {

constexpr uint32_t kMillisPerSecond = 1000;
constexpr long kNanosPerMilli = 1000000;
constexpr long kNanosPerSecond = 1000000000;

} // namespace

TimerEventHandler::TimerEventHandler(EventReactor *reactor, uint32_t interval, bool once)
    : EventHandler(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC), reactor), once_(once),
      interval_(interval)
{
}

TimerEventHandler::~TimerEventHandler()
{
    if (GetFd() != -1) {
        close(GetFd());
        SetFd(-1);
    }
}

uint32_t TimerEventHandler::Initialize()
{
    if (GetFd() == -1) {
        UTILS_LOGE("TimerEventHandler::initialize failed.");
        return TIMER_ERR_INVALID;
    }
    timespec now = {};
    if (clock_gettime(CLOCK_MONOTONIC, &now) == -1) {
        UTILS_LOGE("Failed clock_gettime.");
        return TIMER_ERR_FAILED;
    }
    const timespec span = {static_cast<time_t>(interval_ / kMillisPerSecond),
                           static_cast<long>(interval_ % kMillisPerSecond) * kNanosPerMilli};
    itimerspec setting = {};
    setting.it_value.tv_sec = now.tv_sec + span.tv_sec;
    setting.it_value.tv_nsec = now.tv_nsec + span.tv_nsec;
    if (setting.it_value.tv_nsec >= kNanosPerSecond) {
        setting.it_value.tv_sec += 1;
        setting.it_value.tv_nsec -= kNanosPerSecond;
    }
    if (!once_) {
        setting.it_interval = span;
    }
    if (timerfd_settime(GetFd(), TFD_TIMER_ABSTIME, &setting, nullptr) == -1) {
        UTILS_LOGE("Failed in timerFd_settime");
        return TIMER_ERR_FAILED;
    }
    SetReadAction([this] { TimeOut(); });
    if (EnableRead() != TIMER_OK) {
        // Not registered: withdraw, so that dropping the handler closes it.
        Uninitialize();
        return TIMER_ERR_FAILED;
    }
    return TIMER_OK;
}

void TimerEventHandler::Uninitialize()
{
    // Only a registered timer is withdrawn: disabling one that is not would
    // register it anew without interest, and the demultiplexer's map would
    // keep it (and its descriptor) after its owner dropped it.
    if (GetInterest() != INTEREST_NONE) {
        DisableAll();
    }
}

void TimerEventHandler::TimeOut()
{
    if (GetFd() == -1) {
        UTILS_LOGE("timerFd_ is invalid.");
        return;
    }
    uint64_t expirations = 0;
    const ssize_t length = read(GetFd(), &expirations, sizeof(expirations));
    if (length == -1 && errno == EAGAIN) {
        // Not expired: the wake-up was for an earlier owner of this
        // descriptor number, cancelled while the wait returned. Nothing to
        // run and nothing wrong, in a run without any fault.
        return;
    }
    if (length != static_cast<ssize_t>(sizeof(expirations))) {
        UTILS_LOGE("epoll_loop::on_timer() reads %{public}d bytes instead of 8.", static_cast<int>(length));
    }
    if (expiryAction_) {
        expiryAction_(GetFd());
    }
}

} // namespace Utils
} // namespace ZETO
