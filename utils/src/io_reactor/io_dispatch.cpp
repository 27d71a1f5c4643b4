#include <uvofyrofw/io_reactor.h>

#include <log_base_internal/utils_log.h>

#include <fcntl.h>
#include <poll.h>

namespace ZETO {
namespace Utils {
namespace {

constexpr size_t kInitialSlots = 8;

// IO_OK for a handler with a descriptor; the refusal otherwise.
ErrCode Admit(const IOEventHandler *handler, const char *operation)
{
    if (handler == nullptr) {
        return IO_ERR_NOT_FOUND;
    }
    if (handler->GetFd() < 0) {
        UTILS_LOGE("%{public}s: Failed, Bad fd.", operation);
        return IO_ERR_BAD_FD;
    }
    return IO_OK;
}

bool Matches(const IOEventHandler &handler, uint32_t events)
{
    return handler.IsEnabled() && (handler.GetEvents() & events) != 0 && handler.GetCallback();
}

// epoll cannot be asked to leave these out: a report of them that nobody
// takes comes back at every wait until the descriptor leaves epoll.
constexpr uint32_t kUnmaskable = IO_CLOSE | IO_ERROR;

// Whether fd, as it is now, has hung up or failed (or is not open at all).
bool HungUpOrFailed(int fd)
{
    pollfd now = {fd, 0, 0};
    return poll(&now, 1, 0) != 0 && (now.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

} // namespace

IOEventReactor::IOEventReactor() : backend_(std::make_unique<IOEventEpoll>())
{
    // Descriptors 0 to 7 get their slots here, so AddHandler needs no growth for them.
    GrowSlots(kInitialSlots);
}

IOEventReactor::~IOEventReactor()
{
    // This must precede the reset: emptying a slot still has to tell the backend to drop the
    // descriptor.
    CleanUp();
    backend_.reset();
}

ErrCode IOEventReactor::SetUp()
{
    if (backend_ == nullptr) {
        backend_ = std::make_unique<IOEventEpoll>();
    }
    const ErrCode result = backend_->SetUp();
    if (result == IO_OK) {
        loopReady_.store(true);
    } else {
        UTILS_LOGE("%{public}s: Backend start failed.", "SetUp");
    }
    return result;
}

ErrCode IOEventReactor::CleanUp()
{
    std::lock_guard<std::mutex> lock(mutex_);
    bool ok = true;
    for (size_t fd = 0; fd < slots_.size(); ++fd) {
        // DoClean stands left of the && so that one failed slot does not keep the later ones from
        // being emptied.
        ok = DoClean(static_cast<int>(fd)) && ok;
    }
    return ok ? IO_OK : IO_ERR_FAILED;
}

void IOEventReactor::Run(int timeout)
{
    std::vector<std::pair<int, uint32_t>> events;
    while (AwaitWork(timeout)) {
        const ErrCode result = backend_->Polling(timeout, events);
        if (result == IO_ERR_FAILED) {
            UTILS_LOGE("%{public}s: Backends failed.", "Run");
            continue;
        }
        if (result != IO_OK) {
            continue;
        }
        HandleReported(events);
        events.clear();
    }
}

bool IOEventReactor::AwaitWork(int timeout)
{
    // AddHandler counts under the lock and the switches change under it, so
    // no wake-up is lost between the test and the sleep.
    std::unique_lock<std::mutex> lock(mutex_);
    loopWake_.wait(lock, [this, timeout] {
        return !loopReady_.load() || (dispatchEnabled_.load() && (timeout != -1 || handlerCount_.load() > 0));
    });
    return loopReady_.load();
}

void IOEventReactor::HandleReported(const std::vector<std::pair<int, uint32_t>> &events)
{
    for (const auto &[fd, bits] : events) {
        std::vector<IOEventHandler *> takers;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (static_cast<size_t>(fd) >= slots_.size()) {
                continue;
            }
            takers = Takers(fd, bits);
            if (takers.empty()) {
                // Decided under the lock: a handler started meanwhile has
                // already registered what it wants.
                Quieten(fd, bits);
                continue;
            }
        }
        Dispatch(fd, bits, takers);
    }
}

ErrCode IOEventReactor::AddHandler(IOEventHandler *handler)
{
    const ErrCode admitted = Admit(handler, "AddHandler");
    if (admitted != IO_OK) {
        return admitted;
    }
    const int fd = handler->GetFd();
    // The links are read under the lock: the loop thread may be stopping
    // this very handler.
    std::lock_guard<std::mutex> lock(mutex_);
    if (handler->IsActive()) {
        UTILS_LOGW("%{public}s: Warning, already started.", "AddHandler");
        return IO_ERR_STARTED;
    }
    if (static_cast<size_t>(fd) >= slots_.size()) {
        // The table grows to twice the descriptor: only for one that is open.
        if (fcntl(fd, F_GETFD) == -1) {
            UTILS_LOGE("%{public}s: Failed, Bad fd.", "AddHandler");
            return IO_ERR_BAD_FD;
        }
        GrowSlots(static_cast<size_t>(fd) * 2);
    }
    InsertNodeFront(fd, handler);
    // Bits that look registered already are registered again: the number
    // may belong to a new descriptor since the last registration, the old
    // one having left epoll when it was closed.
    const bool covered = (handler->GetEvents() & ~slots_[fd].events) == 0;
    if (!PushToBackend(fd, "AddHandler", covered ? Push::kAgain : Push::kInterests)) {
        // Nothing of the failed attempt stays: a later AddHandler may retry.
        RemoveNode(handler);
        return IO_ERR_FAILED;
    }
    handler->SetEnabled(true);
    ++handlerCount_;
    loopWake_.notify_all();
    return IO_OK;
}

ErrCode IOEventReactor::RemoveHandler(IOEventHandler *handler)
{
    const ErrCode admitted = Admit(handler, "RemoveHandler");
    if (admitted != IO_OK) {
        return admitted;
    }
    const int fd = handler->GetFd();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!InList(fd, handler)) {
        UTILS_LOGE("%{public}s Failed. Handler not found.", "RemoveHandler");
        return IO_ERR_NOT_FOUND;
    }
    RemoveNode(handler);
    // Counted only while linked, so that an endless wait never starts on an
    // empty table.
    --handlerCount_;
    if (!PushToBackend(fd, "RemoveHandler", Push::kShrink)) {
        handler->SetEnabled(true);
        return IO_ERR_FAILED;
    }
    return IO_OK;
}

ErrCode IOEventReactor::UpdateHandler(IOEventHandler *handler)
{
    const ErrCode admitted = Admit(handler, "UpdateHandler");
    if (admitted != IO_OK) {
        return admitted;
    }
    const int fd = handler->GetFd();
    std::unique_lock<std::mutex> lock(mutex_);
    if (!handler->IsActive()) {
        lock.unlock();
        return AddHandler(handler);
    }
    if (!InList(fd, handler)) {
        UTILS_LOGE("%{public}s: Failed, handler not found.", "UpdateHandler");
        return IO_ERR_NOT_FOUND;
    }
    return PushToBackend(fd, "UpdateHandler", Push::kInterests) ? IO_OK : IO_ERR_FAILED;
}

// Refuses the same handlers as Admit but logs nothing, so that HasHandler can serve as a plain
// query.
ErrCode IOEventReactor::FindHandler(IOEventHandler *handler)
{
    if (handler == nullptr) {
        return IO_ERR_NOT_FOUND;
    }
    if (handler->GetFd() < 0) {
        return IO_ERR_BAD_FD;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return InList(handler->GetFd(), handler) ? IO_OK : IO_ERR_NOT_FOUND;
}

bool IOEventReactor::HasHandler(IOEventHandler *handler)
{
    return FindHandler(handler) == IO_OK;
}

ErrCode IOEventReactor::HandleEvents(int fd, uint32_t events)
{
    std::vector<IOEventHandler *> matching;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (fd < 0 || static_cast<size_t>(fd) >= slots_.size() || (events & slots_[fd].events) == 0) {
            return IO_ERR_NO_EVENT;
        }
        matching = Takers(fd, events);
    }
    Dispatch(fd, events, matching);
    return IO_OK;
}

std::vector<IOEventHandler *> IOEventReactor::Takers(int fd, uint32_t events) const
{
    std::vector<IOEventHandler *> takers;
    for (IOEventHandler *node = slots_[fd].head->Next(); node != nullptr; node = node->Next()) {
        if (Matches(*node, events)) {
            takers.push_back(node);
        }
    }
    return takers;
}

void IOEventReactor::Quieten(int fd, uint32_t events)
{
    // Narrowed to what the handlers can take, which leaves out what was
    // reported; a hang-up or error can only be left out by leaving epoll.
    // Never widened: a late report may be of a descriptor since withdrawn.
    // A hang-up or error may also be of a descriptor that an earlier
    // callback of this dispatch closed, its number now another's: only one
    // that the descriptor still has withdraws it.
    if ((events & kUnmaskable) != 0 && !HungUpOrFailed(fd)) {
        return;
    }
    const uint32_t takeable = (events & kUnmaskable) == 0 ? Interests(fd, true) & slots_[fd].events : IO_NONE;
    if (takeable != slots_[fd].events) {
        (void)Register(fd, takeable, false);
    }
}

void IOEventReactor::Dispatch(int fd, uint32_t events, const std::vector<IOEventHandler *> &handlers)
{
    for (IOEventHandler *handler : handlers) {
        std::function<void()> callback;
        {
            // An earlier callback may have stopped (and its owner destroyed)
            // this handler: only one still listed is touched.
            std::lock_guard<std::mutex> lock(mutex_);
            // The order matters: InList compares addresses without reading the handler, and
            // Matches, which does read it, runs only for one still in the list.
            if (!InList(fd, handler) || !Matches(*handler, events)) {
                continue;
            }
            // The callback is copied so that it survives even if the handler is destroyed while it
            // runs. It is called after the lock is released, so it may add or remove handlers
            // itself.
            callback = handler->GetCallback();
        }
        callback();
    }
}

void IOEventReactor::HandleAll(const std::vector<std::pair<int, uint32_t>> &events)
{
    for (const auto &[fd, bits] : events) {
        HandleEvents(fd, bits);
    }
}

void IOEventReactor::Execute(const std::vector<std::function<void()>> &tasks)
{
    for (const std::function<void()> &task : tasks) {
        task();
    }
}

ErrCode IOEventReactor::Clean(int fd)
{
    if (fd < 0) {
        return IO_ERR_BAD_FD;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return DoClean(fd) ? IO_OK : IO_ERR_FAILED;
}

bool IOEventReactor::DoClean(int fd)
{
    if (static_cast<size_t>(fd) >= slots_.size()) {
        return true; // no handler can be registered there
    }
    IOEventHandler &head = *slots_[fd].head;
    while (IOEventHandler *node = head.Next()) {
        head.SetNext(node->Next());
        node->SetPrev(nullptr);
        node->SetNext(nullptr);
        node->SetEnabled(false);
        --handlerCount_;
    }
    // Nothing registered: nothing to withdraw, and nothing to warn about.
    return slots_[fd].events == IO_NONE || (backend_ != nullptr && UpdateToDemultiplexer(fd));
}

bool IOEventReactor::PushToBackend(int fd, const char *operation, Push how)
{
    bool pushed = false;
    if (backend_ != nullptr) {
        switch (how) {
        case Push::kInterests:
            pushed = UpdateToDemultiplexer(fd);
            break;
        case Push::kShrink:
            // A removal never adds bits: a descriptor narrowed or withdrawn
            // for reports nobody took stays so, and one closed under its
            // handlers is not registered again.
            pushed = Reregister(fd, Interests(fd, false) & slots_[fd].events);
            break;
        case Push::kAgain:
            pushed = slots_[fd].events == IO_NONE || Register(fd, slots_[fd].events, true);
            break;
        }
    }
    if (!pushed) {
        UTILS_LOGE("%{public}s: Update fd: %{public}d to backend failed.", operation, fd);
        return false;
    }
    return true;
}

bool IOEventReactor::UpdateToDemultiplexer(int fd)
{
    return Reregister(fd, Interests(fd, false));
}

bool IOEventReactor::Reregister(int fd, uint32_t events)
{
    if (events == slots_[fd].events) {
        UTILS_LOGW("%{public}s: Warning, Interested events not changed.", "UpdateToDemultiplexer");
        return true;
    }
    return Register(fd, events, (events & ~slots_[fd].events) != 0);
}

bool IOEventReactor::Register(int fd, uint32_t events, bool addAnew)
{
    ErrCode result = backend_->ModifyEvents(fd, events);
    if (result == IO_ERR_NOT_FOUND) {
        // The descriptor registered under fd was closed and left epoll.
        // Handlers still linked to it want nothing from a new descriptor of
        // that number; one that asks for more (a new handler, say) gets it.
        if (!addAnew) {
            slots_[fd].events = IO_NONE;
            return true;
        }
        result = backend_->ModifyEvents(fd, events);
    }
    if (result != IO_OK) {
        UTILS_LOGE(
            "%{public}s: Modify events on backend failed. fd: %{public}d,                    new event: "
            "%{public}d, error code: %{public}d",
            "UpdateToDemultiplexer", fd, events, result);
        return false;
    }
    slots_[fd].events = events;
    return true;
}

uint32_t IOEventReactor::Interests(int fd, bool callableOnly) const
{
    uint32_t events = IO_NONE;
    for (IOEventHandler *node = slots_[fd].head->Next(); node != nullptr; node = node->Next()) {
        events |= !callableOnly || node->GetCallback() ? node->GetEvents() : IO_NONE;
    }
    return events;
}

// The newest handler goes first, so callbacks run in reverse order of registration: after adding A
// and then B, B is called before A.
void IOEventReactor::InsertNodeFront(int fd, IOEventHandler *target)
{
    IOEventHandler *head = slots_[fd].head.get();
    IOEventHandler *first = head->Next();
    target->SetPrev(head);
    target->SetNext(first);
    if (first != nullptr) {
        first->SetPrev(target);
    }
    head->SetNext(target);
}

void IOEventReactor::RemoveNode(IOEventHandler *target)
{
    // For the first handler the previous node is the slot's head, so the front of the list needs
    // no special case.
    if (target->Prev() != nullptr) {
        target->Prev()->SetNext(target->Next());
    }
    if (target->Next() != nullptr) {
        target->Next()->SetPrev(target->Prev());
    }
    target->SetPrev(nullptr);
    target->SetNext(nullptr);
    target->SetEnabled(false);
}

// The target is never dereferenced, so the address of a destroyed handler may be passed. A
// negative descriptor turns into a huge index and gives false. The caller holds mutex_.
bool IOEventReactor::InList(int fd, const IOEventHandler *target) const
{
    if (static_cast<size_t>(fd) >= slots_.size()) {
        return false;
    }
    for (const IOEventHandler *node = slots_[fd].head->Next(); node != nullptr; node = node->Next()) {
        if (node == target) {
            return true;
        }
    }
    return false;
}

// Each slot gets its head node at once, so code that has checked the index need not test the head
// for null. The heads live on the heap and stay put when the vector reallocates, which keeps the
// handlers' back links valid.
void IOEventReactor::GrowSlots(size_t size)
{
    while (slots_.size() < size) {
        slots_.push_back(Slot{std::make_shared<IOEventHandler>(), IO_NONE});
    }
}

} // namespace Utils
} // namespace ZETO
