/*
 * Runs a forked child that works on a region through its own copy of the descriptor. The
 * constructor starts the child, which stays in Serve; the public methods send one Command over a
 * socket pair and wait for one Reply, so the two processes move in step. The descriptor is state
 * of the child alone, kept from one command to the next, so Take has to come before requests that
 * use the region.
 */
#include "region_peer.h"

#include "child_process.h"
#include "descriptor_passing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>
#include <uvofyrofw/ashmem.h>

namespace {

enum Verb : int32_t { TAKE, DROP, WRITE, READ, NARROW, PROBE, END };

constexpr size_t kMaxBytes = 512;
constexpr int kWaitMs = 10000;

} // namespace

// Crosses the socket as raw bytes, which works because both ends are forks of one program and
// share its layout. A default Command is an END.
struct RegionPeer::Command {
    int32_t verb = END;
    int32_t offset = 0;
    int32_t length = 0;
    int32_t prot = 0;
    char bytes[kMaxBytes] = {};
};

struct RegionPeer::Reply {
    int32_t result = -1;
    int32_t size = 0;
    int32_t mask = 0;
    char bytes[kMaxBytes] = {};
};

namespace {

// A mapping of the whole region, or MAP_FAILED with errno.
void *MapRegion(int fd, int prot, size_t &length)
{
    const int size = ZETO::AshmemGetSize(fd);
    // A negative size would turn into a huge size_t, so it is refused before the conversion.
    if (size <= 0) {
        errno = EBADF;
        return MAP_FAILED;
    }
    length = static_cast<size_t>(size);
    return mmap(nullptr, length, prot, MAP_SHARED, fd, 0);
}

// A template because Command and Reply are private to RegionPeer and cannot be named here; the
// constructor supplies them. It leaves only through _exit, so the child never returns into the
// caller's code.
template <typename Command, typename Reply> void Serve(int socket)
{
    int fd = -1;
    for (;;) {
        pollfd ready = {socket, POLLIN, 0};
        Command command;
        // Ten seconds without a command also end the child, as does the owner closing its socket,
        // when recv gives 0.
        if (poll(&ready, 1, kWaitMs) != 1 || recv(socket, &command, sizeof command, 0) != sizeof command ||
            command.verb == END) {
            _exit(0);
        }
        Reply reply;
        reply.result = 0;
        switch (command.verb) {
        case TAKE:
            if (fd >= 0) {
                close(fd);
            }
            // Take sends the descriptor as a second message, which must be consumed here before
            // the next Command is read.
            fd = ReceiveDescriptor(socket);
            reply.result = fd >= 0 ? 0 : -1;
            break;
        case DROP:
            if (fd >= 0) {
                close(fd);
            }
            fd = -1;
            break;
        case WRITE:
        case READ: {
            size_t length = 0;
            // Mapped anew for each request, so the mask in force now decides whether it succeeds.
            void *data = MapRegion(fd, command.verb == WRITE ? PROT_READ | PROT_WRITE : PROT_READ, length);
            if (data == MAP_FAILED) {
                reply.result = errno;
                break;
            }
            const size_t count = std::min<size_t>(static_cast<size_t>(command.length), kMaxBytes);
            char *at = static_cast<char *>(data) + command.offset;
            if (command.verb == WRITE) {
                memcpy(at, command.bytes, count);
            } else {
                memcpy(reply.bytes, at, count);
            }
            munmap(data, length);
            break;
        }
        case NARROW:
            reply.result = ZETO::AshmemSetProt(fd, command.prot);
            break;
        case PROBE:
            reply.size = ZETO::AshmemGetSize(fd);
            // The temporary gets a duplicate, so fd stays open for later commands whatever becomes
            // of the copy.
            reply.mask = ZETO::Ashmem(dup(fd), reply.size).GetProtection();
            break;
        }
        if (send(socket, &reply, sizeof reply, 0) != sizeof reply) {
            _exit(1);
        }
    }
}

} // namespace

RegionPeer::RegionPeer()
{
    int sockets[2];
    // SOCK_SEQPACKET keeps message boundaries: one recv yields one whole Command, never joined
    // with the descriptor's one-byte message.
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0) {
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        // With its copy of the owner's end closed, the child can notice the owner going away.
        close(sockets[0]);
        Serve<Command, Reply>(sockets[1]);
    }
    close(sockets[1]);
    if (pid_ < 0) {
        close(sockets[0]);
        return;
    }
    socket_ = sockets[0];
}

RegionPeer::~RegionPeer()
{
    if (pid_ <= 0) {
        return;
    }
    // END gets no reply, so none is awaited.
    Send(Command());
    close(socket_);
    WaitForChild(pid_);
}

bool RegionPeer::Send(const Command &command)
{
    return send(socket_, &command, sizeof command, 0) == sizeof command;
}

bool RegionPeer::AwaitReply(Reply &reply)
{
    pollfd ready = {socket_, POLLIN, 0};
    return poll(&ready, 1, kWaitMs) == 1 && recv(socket_, &reply, sizeof reply, 0) == sizeof reply;
}

bool RegionPeer::Exchange(const Command &command, Reply &reply)
{
    return Send(command) && AwaitReply(reply);
}

bool RegionPeer::Take(int fd)
{
    Command command;
    command.verb = TAKE;
    Reply reply;
    // Exchange does not fit here: the descriptor must go between the command and the reply.
    return Send(command) && SendDescriptor(socket_, fd) && AwaitReply(reply) && reply.result == 0;
}

bool RegionPeer::Drop()
{
    Command command;
    command.verb = DROP;
    Reply reply;
    return Exchange(command, reply);
}

int RegionPeer::Write(int32_t offset, const std::string &bytes)
{
    Command command;
    command.verb = WRITE;
    command.offset = offset;
    // Longer input is cut without an error: of 600 bytes, 512 are written.
    command.length = static_cast<int32_t>(std::min(bytes.size(), kMaxBytes));
    memcpy(command.bytes, bytes.data(), static_cast<size_t>(command.length));
    Reply reply;
    return Exchange(command, reply) ? reply.result : -1;
}

int RegionPeer::Read(int32_t offset, int32_t length, std::string &bytes)
{
    Command command;
    command.verb = READ;
    command.offset = offset;
    command.length = std::min<int32_t>(length, kMaxBytes);
    Reply reply;
    if (!Exchange(command, reply)) {
        return -1;
    }
    // Filled even when the mapping was refused: a length of 4 then gives four zero bytes, so check
    // the result first.
    bytes.assign(reply.bytes, static_cast<size_t>(command.length));
    return reply.result;
}

int RegionPeer::Narrow(int prot)
{
    Command command;
    command.verb = NARROW;
    command.prot = prot;
    Reply reply;
    return Exchange(command, reply) ? reply.result : -1;
}

bool RegionPeer::Probe(int &size, int &mask)
{
    Command command;
    command.verb = PROBE;
    Reply reply;
    if (!Exchange(command, reply)) {
        return false;
    }
    size = reply.size;
    mask = reply.mask;
    return true;
}
