// A seeded random user of the buffer layer: allocates heap buffers, imports
// dma-bufs (its own callers' buffers and the heap buffers' descriptors),
// writes through the mappings, flushes and invalidates caches and releases
// buffers, and checks after each step what its buffers show against a model
// of each dma-buf under the emulated heap's cache model: the CPU's view, the
// device's memory and the CPU lines written since the last sync. With faults
// it also makes the heap, the sync and the mapping fail and runs allocations
// without a free descriptor (process-wide: one sequence at a time then).
#ifndef UVO_TESTS_BUFFER_BUFFER_SEQUENCE_H
#define UVO_TESTS_BUFFER_BUFFER_SEQUENCE_H

#include "sequence_seeds.h"

#include <buffer_internal/fyro_buffer.h>
#include <fyro_client/dma_buffer.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

class BufferSequence {
public:
    BufferSequence(uint64_t seed, bool faults);
    ~BufferSequence();
    BufferSequence(const BufferSequence &) = delete;
    BufferSequence &operator=(const BufferSequence &) = delete;

    // One random step, then the checks of this sequence's own buffers.
    void Step();
    // The descriptors this sequence's buffers hold open.
    std::set<int> Fds() const;
    // Its dma-bufs still alive.
    size_t DmaBufs() const { return dmaBufs_.size(); }
    // Releases every buffer.
    void Clear();
    StepTrail &Trail() { return trail_; }
    size_t Steps() const { return steps_; }

private:
    // A dma-buf as the emulated heap keeps it.
    struct DmaBuf {
        std::string cpu;    // what every mapping shows
        std::string device; // the device's memory
        std::string clean;  // the CPU's view at its last sync
        unsigned long flushes = 0;
        unsigned long invalidates = 0;
    };
    // A FyroBuffer and what it should show.
    struct Held {
        std::unique_ptr<FyroBuffer> buffer;
        bool heap = false;
        int status = 0;
        int fd = -1; // its descriptor: its own for heap memory, the caller's for an import
        ino_t inode = 0;
        uint32_t size = 0;
        bool mapped = false;
    };
    // A caller's dma-buf, mapped by the caller.
    struct Caller {
        std::unique_ptr<fyro_client::DmaBuffer> buffer;
        ino_t inode = 0;
    };

    void Allocate();
    void Import();
    void NewCaller();
    void Write();
    void Sync(bool flush);
    void Release();
    void DropCaller();
    void Check();

    ino_t InodeOf(int fd) const;
    void Learn(ino_t inode, size_t length, unsigned long flushes);
    void Forget();
    std::string Where() const;

    SequenceRandom rng_;
    bool faults_;
    int step_ = 0;
    size_t steps_ = 0;
    std::vector<Held> held_;
    std::vector<Caller> callers_;
    std::map<ino_t, DmaBuf> dmaBufs_;
    StepTrail trail_;
};

#endif
