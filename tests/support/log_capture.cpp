/*
 * Stands in for the log daemon: it owns the bound datagram socket and turns each well-formed
 * packet into a kept record. The reader thread drains the socket in the background, while the base
 * class calls Settle and then CollectLocked before it reads or clears. Both drains run under
 * mutex_, so a record is kept once, whichever side receives it.
 */
#include "log_capture.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <uvo_host/kolog_control.h>
#include <uvofyrofw/kolog_record.h>

namespace {

bool Decode(const char *data, size_t size, CapturedLog &out)
{
    if (size < KOLOG_RECORD_HEADER_SIZE) {
        return false;
    }
    KologRecordHeader header;
    memcpy(&header, data, sizeof(header));
    const size_t tagLength = KologRecordTagFieldLength(header.bits);
    if (header.length != size || tagLength == 0 || KOLOG_RECORD_HEADER_SIZE + tagLength >= size) {
        return false;
    }
    const char *tag = data + KOLOG_RECORD_HEADER_SIZE;
    const char *message = tag + tagLength;
    out.type = KologRecordType(header.bits);
    out.level = KologRecordLevel(header.bits);
    out.domain = header.domain;
    out.tag.assign(tag, strnlen(tag, tagLength));
    out.message.assign(message, strnlen(message, size - KOLOG_RECORD_HEADER_SIZE - tagLength));
    return true;
}

} // namespace

LogCapture::LogCapture(const std::string &hostRoot)
    : everyLevel_(UVO_KOLOG_LEVEL_DEBUG), path_(hostRoot + "/dev/unix/socket/kologInput")
{
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
    // A socket file left at this path would make bind fail.
    unlink(path_.c_str());
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (fd_ < 0 || path_.size() >= sizeof(addr.sun_path)) {
        throw std::runtime_error("log capture: no socket for " + path_);
    }
    memcpy(addr.sun_path, path_.c_str(), path_.size() + 1);
    if (bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
        close(fd_);
        throw std::runtime_error("log capture: cannot bind " + path_ + ": " + strerror(errno));
    }
    // Started last: the thread uses fd_, and a throw above must not meet a running thread.
    reader_ = std::thread(&LogCapture::ReadLoop, this);
}

LogCapture::~LogCapture()
{
    stop_.store(true);
    // The join comes before close, so the reader never polls a closed descriptor; its 20 ms poll
    // timeout bounds the wait.
    reader_.join();
    close(fd_);
    unlink(path_.c_str());
}

void LogCapture::ReadLoop()
{
    while (!stop_.load()) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            CollectLocked();
        }
    }
}

void LogCapture::Settle()
{
    uvo_kolog_flush();
}

void LogCapture::CollectLocked()
{
    char buf[KOLOG_RECORD_MAX + 1];
    for (;;) {
        ssize_t n = recv(fd_, buf, sizeof(buf), MSG_DONTWAIT);
        // An empty queue ends the drain here; a zero-length datagram does not, as Decode rejects
        // it.
        if (n < 0) {
            return;
        }
        CapturedLog record;
        if (Decode(buf, static_cast<size_t>(n), record)) {
            KeepLocked(std::move(record));
        }
    }
}
