// The reader's end of the daemon socket: a bound datagram socket whose file
// is removed again when the reader stops.
#ifndef UVO_TOOLS_KOLOG_READER_SOCKET_H
#define UVO_TOOLS_KOLOG_READER_SOCKET_H

#include <string>
#include <sys/types.h>

namespace kolog {

class ReaderSocket {
public:
    // Binds at path. A stale socket file that nobody listens on is replaced;
    // a path where a reader is listening, or that is not a socket, is
    // refused. On failure Fd() is -1 and Error() says why.
    explicit ReaderSocket(const std::string &path);
    ~ReaderSocket();
    ReaderSocket(const ReaderSocket &) = delete;
    ReaderSocket &operator=(const ReaderSocket &) = delete;

    int Fd() const { return fd_; }
    const std::string &Error() const { return error_; }

private:
    bool Claim();
    void Fail(const std::string &what, int err);

    std::string path_;
    std::string error_;
    int fd_ = -1;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
};

} // namespace kolog

#endif
