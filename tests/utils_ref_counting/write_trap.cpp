#include "write_trap.h"

#include <linux/hw_breakpoint.h>
#include <linux/perf_event.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef TRAP_PERF
#define TRAP_PERF 6
#endif

#if defined(__SANITIZE_THREAD__)
#define UVO_WRITE_TRAP_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define UVO_WRITE_TRAP_TSAN 1
#endif
#endif

namespace {

// The trap armed on this thread; the watchpoint signals the thread that
// wrote.
thread_local WriteTrap *t_armed = nullptr;

} // namespace

WriteTrap::~WriteTrap()
{
    Disarm();
}

bool WriteTrap::Arm(const volatile void *word, Handler onWrite, void *context)
{
    Disarm();
#ifdef UVO_WRITE_TRAP_TSAN
    // ThreadSanitizer makes atomic writes under locks of its own, which the
    // handler's atomic reads would wait for.
    (void)word;
    (void)onWrite;
    (void)context;
    error_ = "ThreadSanitizer writes atomics under its own locks";
    return false;
#endif
    const auto address = reinterpret_cast<std::uintptr_t>(word);
    if (address % 4 != 0) {
        error_ = "the watched word is not 4-aligned";
        return false;
    }
    onWrite_ = onWrite;
    context_ = context;
    fired_ = 0;
    struct sigaction action {};
    action.sa_sigaction = &WriteTrap::OnSignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTRAP, &action, &previous_);
    t_armed = this;

    perf_event_attr attr{};
    attr.type = PERF_TYPE_BREAKPOINT;
    attr.size = sizeof attr;
    attr.bp_type = HW_BREAKPOINT_W;
    attr.bp_addr = address;
    attr.bp_len = HW_BREAKPOINT_LEN_4;
    attr.sample_period = 1;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    attr.sigtrap = 1;
    attr.remove_on_exec = 1;
    // pid 0, cpu -1: this thread, wherever it runs.
    fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, PERF_FLAG_FD_CLOEXEC));
    if (fd_ < 0) {
        error_ = std::string("no hardware watchpoint: perf_event_open: ") + strerror(errno);
        Disarm();
        return false;
    }
    return true;
}

void WriteTrap::Disarm()
{
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (t_armed == this) {
        t_armed = nullptr;
        sigaction(SIGTRAP, &previous_, nullptr);
    }
}

void WriteTrap::OnSignal(int, siginfo_t *info, void *)
{
    WriteTrap *trap = t_armed;
    // Later writes to the word (the allocator reusing it, say) trap too.
    if (info->si_code != TRAP_PERF || trap == nullptr || trap->fired_ != 0) {
        return;
    }
    trap->fired_ = 1;
    trap->onWrite_(trap->context_);
}
