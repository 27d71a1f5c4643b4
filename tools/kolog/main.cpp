// kolog: a log daemon stand-in for the host. It binds the daemon's input
// socket, receives records and prints them; see options.cpp for its usage.
#include "datagram_batch.h"
#include "log_output.h"
#include "options.h"
#include "reader_socket.h"
#include "record_decoder.h"
#include "record_format.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sys/socket.h>

namespace {

volatile sig_atomic_t g_stop = 0;

void RequestStop(int)
{
    g_stop = 1;
}

struct Counts {
    unsigned long long received = 0;
    unsigned long long shown = 0;
    unsigned long long malformed = 0;
};

// SIGINT and SIGTERM are blocked except while waiting, so a stop request is
// never missed between checking the flag and waiting.
//
// A SIGINT ignored at the start stays ignored, as a shell starts programs in
// the background: the launcher's reader must outlive the Ctrl-C that stops
// the command, to take what the command logs while it stops; the launcher
// then stops it with SIGTERM. A file past the file-size limit fails its
// write (EFBIG) like a full disk, instead of killing the reader (SIGXFSZ).
void InstallSignals(sigset_t *waitMask)
{
    struct sigaction action = {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    struct sigaction inherited = {};
    sigaction(SIGINT, nullptr, &inherited);
    if (inherited.sa_handler != SIG_IGN)
        sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGTERM);
    sigprocmask(SIG_BLOCK, &block, waitMask);
    sigdelset(waitMask, SIGINT);
    sigdelset(waitMask, SIGTERM);
}

// Shows one datagram of size bytes (received whole when it fits the room).
// Returns false when output fails.
bool Handle(const kolog::Options &options, const uint8_t *data, size_t size, kolog::LogOutput &output,
            Counts *counts, std::string *error)
{
    ++counts->received;
    kolog::Record record;
    if (size > kolog::DatagramBatch::kRoom ||
        kolog::Decode(data, size, &record) != kolog::DecodeError::None) {
        ++counts->malformed;
        return true;
    }
    if (!options.filter.Matches(record))
        return true;
    ++counts->shown;
    std::string line = options.json ? kolog::FormatJson(record) : kolog::FormatText(record);
    line += '\n';
    return output.Write(line, error);
}

// Receives until stopped, out of time or at the count. Returns the exit status.
int Run(const kolog::Options &options, int fd, kolog::LogOutput &output, const sigset_t &waitMask)
{
    Counts counts;
    kolog::DatagramBatch receiver;
    timespec timeout = {};
    if (options.timeout > 0) {
        timeout.tv_sec = static_cast<time_t>(options.timeout);
        timeout.tv_nsec = static_cast<long>((options.timeout - std::floor(options.timeout)) * 1e9);
    }
    int status = 0;
    bool done = false;
    std::string error;
    // A stop request ends the run once the records already queued are shown.
    while (!done && status == 0) {
        int n = receiver.Receive(fd);
        if (n > 0) {
            for (int i = 0; i < n && !done; ++i) {
                if (!Handle(options, receiver.Data(i), receiver.Size(i), output, &counts, &error)) {
                    status = 1;
                    break;
                }
                done = options.count != 0 && counts.shown >= options.count;
            }
            continue;
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            perror("kolog: recv");
            status = 1;
            break;
        }
        if (g_stop)
            break;
        if (!output.Flush(&error)) {
            status = 1;
            break;
        }
        pollfd pfd = {fd, POLLIN, 0};
        int ready = ppoll(&pfd, 1, options.timeout > 0 ? &timeout : nullptr, &waitMask);
        if (ready == 0)
            break;
        if (ready < 0 && errno != EINTR) {
            perror("kolog: poll");
            status = 1;
            break;
        }
    }
    if (status == 0 && !output.Flush(&error))
        status = 1;
    if (!error.empty())
        fprintf(stderr, "kolog: %s\n", error.c_str());
    fprintf(stderr, "kolog: %llu records received, %llu shown, %llu malformed\n", counts.received,
            counts.shown, counts.malformed);
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    kolog::Options options;
    int parsed = kolog::ParseOptions(argc, argv, &options);
    if (parsed != 0)
        return parsed == 1 ? 0 : 2;
    // Before the socket exists, so that a stop request always removes it.
    sigset_t waitMask;
    InstallSignals(&waitMask);
    kolog::LogOutput output;
    std::string error;
    if (!options.file.empty() && !output.OpenFile(options.file, options.maxSize, options.maxFiles, &error)) {
        fprintf(stderr, "kolog: %s\n", error.c_str());
        return 1;
    }
    kolog::ReaderSocket socket(options.socketPath);
    if (socket.Fd() < 0) {
        fprintf(stderr, "kolog: %s\n", socket.Error().c_str());
        return 1;
    }
    fprintf(stderr, "kolog: listening on %s\n", options.socketPath.c_str());
    return Run(options, socket.Fd(), output, waitMask);
}
