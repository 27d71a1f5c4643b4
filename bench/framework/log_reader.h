// The kolog reader bound at a host root's log socket for the length of a
// benchmark run, as on the device, where the log daemon always listens: the
// framework's records are then written, not refused at connect.
#ifndef UVO_BENCH_FRAMEWORK_LOG_READER_H
#define UVO_BENCH_FRAMEWORK_LOG_READER_H

#include <string>
#include <sys/types.h>

class LogReader {
public:
    // Starts kolog (its lines go to /dev/null) and waits until it listens.
    explicit LogReader(const std::string &root);
    // Stops it; its summary line stays in Summary().
    ~LogReader();
    LogReader(const LogReader &) = delete;
    LogReader &operator=(const LogReader &) = delete;

    bool Ready() const { return m_ready; }
    // Stops the reader and returns its summary ("kolog: R records received, ...").
    std::string Stop();

private:
    std::string m_errorFile;
    pid_t m_pid = -1;
    bool m_ready = false;
};

#endif
