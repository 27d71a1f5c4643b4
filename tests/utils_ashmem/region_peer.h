// A second process that holds a region's descriptor, passed to it over a
// socket, and maps, reads, writes and narrows the region on request, as
// another user of the memory would. Forked once; every exchange is bounded,
// and the process ends with its object.
#ifndef UVO_TESTS_UTILS_ASHMEM_REGION_PEER_H
#define UVO_TESTS_UTILS_ASHMEM_REGION_PEER_H

#include <cstdint>
#include <string>
#include <sys/types.h>

class RegionPeer {
public:
    // Forks the peer; Started() tells whether it runs.
    RegionPeer();
    // Tells the peer to end and waits for it (at most 30 s).
    ~RegionPeer();
    RegionPeer(const RegionPeer &) = delete;
    RegionPeer &operator=(const RegionPeer &) = delete;

    bool Started() const { return pid_ > 0; }
    // The peer holds (a copy of) fd from now on, in place of the one before.
    bool Take(int fd);
    // The peer closes its descriptor.
    bool Drop();
    // Through a mapping of its own (read-write for Write, read-only for
    // Read): 0, or the errno of the refused mapping; -1 when the peer did
    // not answer.
    int Write(int32_t offset, const std::string &bytes);
    int Read(int32_t offset, int32_t length, std::string &bytes);
    // AshmemSetProt's result in the peer.
    int Narrow(int prot);
    // The size and mask the peer finds; false when it did not answer.
    bool Probe(int &size, int &mask);

private:
    struct Command;
    struct Reply;
    bool Send(const Command &command);
    bool AwaitReply(Reply &reply);
    bool Exchange(const Command &command, Reply &reply);

    pid_t pid_ = -1;
    int socket_ = -1;
};

#endif
