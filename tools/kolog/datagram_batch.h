// Receiving many datagrams in one system call (recvmmsg): a burst of
// records costs the reader one wake-up, not one a record.
#ifndef UVO_TOOLS_KOLOG_DATAGRAM_BATCH_H
#define UVO_TOOLS_KOLOG_DATAGRAM_BATCH_H

#include <uvofyrofw/kolog_record.h>

#include <cerrno>
#include <cstdint>
#include <sys/socket.h>
#include <vector>

namespace kolog {

class DatagramBatch {
public:
    static constexpr unsigned kCount = 64;
    // Larger than any record, so that a larger datagram shows as one whose
    // Size() exceeds the room.
    static constexpr size_t kRoom = KOLOG_RECORD_MAX + 1;

    DatagramBatch() : buffers_(kCount * kRoom)
    {
        for (unsigned i = 0; i < kCount; ++i) {
            pieces_[i] = {buffers_.data() + i * kRoom, kRoom};
            messages_[i].msg_hdr.msg_iov = &pieces_[i];
            messages_[i].msg_hdr.msg_iovlen = 1;
        }
    }
    DatagramBatch(const DatagramBatch &) = delete;
    DatagramBatch &operator=(const DatagramBatch &) = delete;

    // Takes the datagrams queued on fd now, at most kCount, without waiting:
    // returns their count, 0 when none waits, -1 on failure (errno set).
    int Receive(int fd)
    {
        // MSG_TRUNC: a datagram's size is its real one, also when larger.
        int n = recvmmsg(fd, messages_, kCount, MSG_DONTWAIT | MSG_TRUNC, nullptr);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return 0;
        return n;
    }
    // The i-th datagram received: its first min(Size, kRoom) bytes.
    const uint8_t *Data(unsigned i) const { return buffers_.data() + i * kRoom; }
    size_t Size(unsigned i) const { return messages_[i].msg_len; }

private:
    std::vector<uint8_t> buffers_;
    iovec pieces_[kCount];
    mmsghdr messages_[kCount] = {};
};

} // namespace kolog

#endif
