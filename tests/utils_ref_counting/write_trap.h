// Stops the calling thread right after its next write to one 32-bit word,
// so that a test can let another thread act at exactly that point: a
// hardware watchpoint of the kernel's perf events, whose SIGTRAP runs the
// handler on this thread before its next instruction.
#ifndef UVO_TESTS_UTILS_REF_COUNTING_WRITE_TRAP_H
#define UVO_TESTS_UTILS_REF_COUNTING_WRITE_TRAP_H

#include <csignal>
#include <string>

class WriteTrap {
public:
    // Runs in the signal handler: async-signal-safe code only.
    using Handler = void (*)(void *context);

    WriteTrap() = default;
    ~WriteTrap();
    WriteTrap(const WriteTrap &) = delete;
    WriteTrap &operator=(const WriteTrap &) = delete;

    // Watches the 4-aligned word for writes by the calling thread; onWrite
    // runs after the first one only. False where the machine offers no such
    // watchpoint (an emulator, perf events refused): Error() says why.
    bool Arm(const volatile void *word, Handler onWrite, void *context);
    // Stops watching; also done by the destructor.
    void Disarm();
    // Whether onWrite ran.
    bool Fired() const { return fired_ != 0; }
    const std::string &Error() const { return error_; }

private:
    static void OnSignal(int signal, siginfo_t *info, void *ucontext);

    int fd_ = -1;
    Handler onWrite_ = nullptr;
    void *context_ = nullptr;
    volatile sig_atomic_t fired_ = 0;
    struct sigaction previous_ {};
    std::string error_;
};

#endif
