// Descriptors passed to another process over a connected Unix socket.
#ifndef UVO_TESTS_UTILS_ASHMEM_DESCRIPTOR_PASSING_H
#define UVO_TESTS_UTILS_ASHMEM_DESCRIPTOR_PASSING_H

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

// A one-byte message with room for one descriptor.
struct DescriptorMessage {
    DescriptorMessage()
    {
        header.msg_iov = &data;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
    }
    DescriptorMessage(const DescriptorMessage &) = delete;
    DescriptorMessage &operator=(const DescriptorMessage &) = delete;

    char byte = 'd';
    iovec data = {&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr header = {};
};

// Sends fd over a connected socket.
inline bool SendDescriptor(int socket, int fd)
{
    DescriptorMessage message;
    cmsghdr *rights = CMSG_FIRSTHDR(&message.header);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    rights->cmsg_len = CMSG_LEN(sizeof(int));
    memcpy(CMSG_DATA(rights), &fd, sizeof fd);
    return sendmsg(socket, &message.header, 0) == 1;
}

// A descriptor received over a socket, waited for at most 10 s; -1 when none
// came.
inline int ReceiveDescriptor(int socket)
{
    pollfd ready = {socket, POLLIN, 0};
    DescriptorMessage message;
    if (poll(&ready, 1, 10000) != 1 || recvmsg(socket, &message.header, 0) != 1) {
        return -1;
    }
    const cmsghdr *rights = CMSG_FIRSTHDR(&message.header);
    int fd = -1;
    if (rights != nullptr && rights->cmsg_type == SCM_RIGHTS) {
        memcpy(&fd, CMSG_DATA(rights), sizeof fd);
    }
    return fd;
}

#endif
