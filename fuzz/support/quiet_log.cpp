/*
 * Binds a datagram socket under a fresh temporary directory, publishes that directory in
 * UVO_HOST_ROOT and leaves a detached thread draining the socket; if the socket cannot be set up,
 * the variable stays untouched.
 */
#include "fuzz/support/quiet_log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace fuzz_support {

void QuietLog()
{
    char pattern[] = "/tmp/uvo-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        return;
    }
    // The daemon's socket path under a host root of our own, which the
    // linked interposer maps the client's path to.
    std::string path = pattern;
    // mkdir makes one level at a time, so path grows through /dev, /dev/unix and /dev/unix/socket.
    for (const char *level : {"/dev", "/unix", "/socket"}) {
        path += level;
        mkdir(path.c_str(), 0700);
    }
    path += "/kologInput";
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || path.size() >= sizeof addr.sun_path) {
        return;
    }
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        close(fd);
        return;
    }
    setenv("UVO_HOST_ROOT", pattern, 1);
    std::thread([fd] {
        char record[4096];
        // An empty datagram returns 0 and a longer one is cut to 4096 bytes, so neither ends the
        // loop.
        while (recv(fd, record, sizeof record, 0) >= 0 || errno == EINTR) {
        }
    }).detach();
}

} // namespace fuzz_support
