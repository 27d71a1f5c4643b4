// A kolog reader run as a child process for tests: started on a socket path
// with extra options, ready once its socket accepts connections, stopped
// with SIGTERM (or awaited when it exits by itself).
#ifndef UVO_TESTS_KOLOG_PROCESS_H
#define UVO_TESTS_KOLOG_PROCESS_H

#include <string>
#include <sys/types.h>
#include <vector>

class KologProcess {
public:
    // Output goes to files in workDir. Check Ready() before relying on it.
    KologProcess(const std::string &socketPath, const std::vector<std::string> &options,
                 const std::string &workDir);
    ~KologProcess();
    KologProcess(const KologProcess &) = delete;
    KologProcess &operator=(const KologProcess &) = delete;

    bool Ready() const { return ready_; }
    // Sends SIGTERM unless it has exited, and waits. Returns the exit status
    // (128 + signal when killed by one), or -1 when it could not be awaited.
    int Stop();
    // Waits for the reader to exit by itself, at most 30 seconds; as Stop
    // otherwise (-1 when it had to be killed).
    int Wait();
    // Sends sig to the reader while it runs; false when it has ended.
    bool Signal(int sig);

    std::vector<std::string> OutputLines() const;
    std::string ErrorText() const;

private:
    bool WaitUntilListening(const std::string &socketPath);
    int Reap(int options);

    std::string out_;
    std::string err_;
    pid_t pid_ = -1;
    bool ready_ = false;
    int status_ = -1;
};

// The command that runs kolog on this machine (through the emulator when
// cross-built), as argv words.
std::vector<std::string> KologCommand();

#endif
