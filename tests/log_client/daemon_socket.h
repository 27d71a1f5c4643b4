// The receiving end of the daemon socket for log client tests: bound at the
// platform path's place in a fresh host root, so that the client, through
// the interposer, sends its records here.
#ifndef UVO_TESTS_DAEMON_SOCKET_H
#define UVO_TESTS_DAEMON_SOCKET_H

#include "host_root.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class DaemonSocket {
public:
    DaemonSocket();
    ~DaemonSocket();
    DaemonSocket(const DaemonSocket &) = delete;
    DaemonSocket &operator=(const DaemonSocket &) = delete;

    // The next queued datagram, or an empty vector when none waits.
    std::vector<uint8_t> Take();
    // Waits up to timeoutMs for a datagram; empty on time-out.
    std::vector<uint8_t> Await(int timeoutMs);
    // Hands every datagram to take until writers has dropped to 0 and no
    // datagram came for 200 ms after that.
    void DrainWhileWriting(const std::atomic<int> &writers,
                           const std::function<void(const std::vector<uint8_t> &)> &take);
    // Closes and removes the socket: nobody listens any more. With
    // leaveStaleFile the socket file stays behind.
    void Shut(bool leaveStaleFile);
    const HostRoot &Root() const { return root_; }

private:
    HostRoot root_;
    std::string path_;
    int fd_ = -1;
};

#endif
