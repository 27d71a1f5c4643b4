// kolog: a log daemon stand-in for the host. It binds the daemon's input
// socket, receives records and prints them; see options.cpp for its usage.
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
void InstallSignals(sigset_t *waitMask)
{
    struct sigaction action = {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGTERM);
    sigprocmask(SIG_BLOCK, &block, waitMask);
    sigdelset(waitMask, SIGINT);
    sigdelset(waitMask, SIGTERM);
}

// Shows one datagram. Returns false when output fails.
bool Handle(const kolog::Options &options, const uint8_t *data, size_t size, Counts *counts)
{
    ++counts->received;
    kolog::Record record;
    if (kolog::Decode(data, size, &record) != kolog::DecodeError::None) {
        ++counts->malformed;
        return true;
    }
    if (!options.filter.Matches(record))
        return true;
    ++counts->shown;
    std::string line = options.json ? kolog::FormatJson(record) : kolog::FormatText(record);
    line += '\n';
    return fwrite(line.data(), 1, line.size(), stdout) == line.size();
}

// Receives until stopped, out of time or at the count. Returns the exit status.
int Run(const kolog::Options &options, int fd, const sigset_t &waitMask)
{
    Counts counts;
    // Larger than any datagram a record can be, so that oversized ones are
    // seen whole (MSG_TRUNC gives their real size) and counted as malformed.
    static uint8_t buffer[1 << 16];
    timespec timeout = {};
    if (options.timeout > 0) {
        timeout.tv_sec = static_cast<time_t>(options.timeout);
        timeout.tv_nsec = static_cast<long>((options.timeout - std::floor(options.timeout)) * 1e9);
    }
    int status = 0;
    bool done = false;
    // A stop request ends the run once the records already queued are shown.
    while (!done) {
        ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC);
        if (n >= 0) {
            if (!Handle(options, buffer, static_cast<size_t>(n), &counts)) {
                status = 1;
                break;
            }
            done = options.count != 0 && counts.shown >= options.count;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            perror("kolog: recv");
            status = 1;
            break;
        }
        if (g_stop)
            break;
        fflush(stdout);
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
    if (fflush(stdout) != 0)
        status = 1;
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
    kolog::ReaderSocket socket(options.socketPath);
    if (socket.Fd() < 0) {
        fprintf(stderr, "kolog: %s\n", socket.Error().c_str());
        return 1;
    }
    fprintf(stderr, "kolog: listening on %s\n", options.socketPath.c_str());
    return Run(options, socket.Fd(), waitMask);
}
