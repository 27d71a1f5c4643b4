/*
 * Runs random operations on FyroBuffer objects and on dma-bufs owned by a caller, and keeps a
 * model of what each dma-buf should contain. Step draws one operation, which acts on the real
 * buffers and updates the model, and then Check compares the two. The model is keyed by inode,
 * because a heap buffer, its imports and a caller's buffer can share one dma-buf and descriptor
 * numbers get reused. An operation must therefore record its effect before it returns, or the
 * following Check reports a difference. Imports do not own their descriptor, so an owner is kept
 * for as long as an import uses it.
 */
#include "buffer_sequence.h"

#include "event_fds.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <uvo_host/emulator_control.h>

namespace {

constexpr uint32_t kPage = 4096;
// The unit in which the model's flush copies changed bytes to the device side.
constexpr size_t kCacheLine = 64;
// No descriptor has this number: heap allocations must not use it.
constexpr int kNoDescriptor = 1 << 30;

// Rounds up to whole pages: 1 gives 4096, 4097 gives 8192 and 0 stays 0. The sum would wrap for
// sizes within a page of 2^32.
uint32_t Pages(uint32_t size)
{
    return (size + kPage - 1) / kPage * kPage;
}

enum class Fault { NONE, HEAP, SYNC, MMAP, NO_FDS };

// Indexed by the numeric value of Fault, so both lists must keep the same order.
const char *const kFaultNames[] = {"", " (the heap refuses)", " (the sync fails)", " (the mapping fails)",
                                   " (no free descriptor)"};

// Makes the next call of a kind fail, for one buffer operation.
class Injected {
public:
    Injected(Fault fault)
    {
        switch (fault) {
        case Fault::HEAP:
            call_ = UVO_EMU_HEAP_ALLOC;
            break;
        case Fault::SYNC:
            call_ = UVO_EMU_BUF_SYNC;
            break;
        case Fault::MMAP:
            call_ = UVO_EMU_BUF_MMAP;
            break;
        // NONE needs no injection, and Allocate produces NO_FDS itself with NoMoreFds. Both leave
        // armed_ false, so the destructor does nothing.
        default:
            return;
        }
        armed_ = true;
        uvo_emu_fail_call(call_, 1, 1, 0);
    }
    ~Injected()
    {
        // Withdraws the injection even if the operation never made the call, so that it cannot hit
        // a later step.
        if (armed_) {
            uvo_emu_fail_call(call_, 0, 0, 0);
        }
    }
    Injected(const Injected &) = delete;
    Injected &operator=(const Injected &) = delete;

private:
    uvo_emu_call call_ = UVO_EMU_HEAP_ALLOC;
    bool armed_ = false;
};

} // namespace

BufferSequence::BufferSequence(uint64_t seed, bool faults) : rng_(seed), faults_(faults) {}

BufferSequence::~BufferSequence()
{
    Clear();
}

void BufferSequence::Clear()
{
    // Imports go before the callers, whose descriptors they may still be using.
    held_.clear();
    callers_.clear();
    dmaBufs_.clear();
}

std::string BufferSequence::Where() const
{
    return "step " + std::to_string(step_);
}

// Returns 0 when the descriptor cannot be examined; callers treat 0 as no dma-buf.
ino_t BufferSequence::InodeOf(int fd) const
{
    struct stat st = {};
    return fstat(fd, &st) == 0 ? st.st_ino : 0;
}

// Starts a dma-buf with zeros in all three copies: cpu is what mappings show, device what has been
// written back, and clean what cpu held at the last sync. An old entry under a reused inode is
// replaced, counters included.
void BufferSequence::Learn(ino_t inode, size_t length, unsigned long flushes)
{
    DmaBuf &d = dmaBufs_[inode];
    d = DmaBuf();
    d.cpu.assign(length, '\0');
    d.device = d.cpu;
    d.clean = d.cpu;
    d.flushes = flushes;
}

// The model keeps the dma-bufs that a descriptor or a mapping still holds.
void BufferSequence::Forget()
{
    std::set<ino_t> alive;
    // An import counts only while mapped, since its descriptor belongs to someone else. A heap
    // buffer counts even without a mapping, because it owns its descriptor.
    for (const Held &h : held_) {
        if (h.status == FYRO_BUF_OK && (h.heap || h.mapped)) {
            alive.insert(h.inode);
        }
    }
    for (const Caller &c : callers_) {
        alive.insert(c.inode);
    }
    for (auto it = dmaBufs_.begin(); it != dmaBufs_.end();) {
        it = alive.count(it->first) != 0 ? std::next(it) : dmaBufs_.erase(it);
    }
}

// Imports are left out because their descriptors are already listed under the owner.
std::set<int> BufferSequence::Fds() const
{
    std::set<int> fds;
    for (const Held &h : held_) {
        if (h.heap && h.status == FYRO_BUF_OK) {
            fds.insert(h.fd);
        }
    }
    for (const Caller &c : callers_) {
        fds.insert(c.buffer->Fd());
    }
    return fds;
}

void BufferSequence::Allocate()
{
    const uint32_t sizes[] = {kPage, 1, kPage + 1, 3 * kPage - 5, 5 * kPage, 0, 0x20000001};
    const uint32_t size = rng_.Pick(sizes);
    const int memType = rng_.Chance(50) ? FYRO_MEM_TYPE_DRV_MAP : FYRO_MEM_TYPE_ALGO_SHARED;
    const Fault faults[] = {Fault::HEAP, Fault::SYNC, Fault::MMAP, Fault::NO_FDS};
    const Fault fault = faults_ && rng_.Chance(30) ? rng_.Pick(faults) : Fault::NONE;
    trail_.Note(" " + std::to_string(size) + " bytes" + kFaultNames[static_cast<int>(fault)]);
    Held h;
    {
        // The faults last only for the construction. They must be gone before the checks below,
        // which examine the new descriptor.
        Injected injected(fault);
        std::unique_ptr<NoMoreFds> noFds(fault == Fault::NO_FDS ? new NoMoreFds : nullptr);
        h.buffer = std::make_unique<FyroBuffer>(size, kNoDescriptor, memType, "sequence");
    }
    int expected = FYRO_BUF_OK;
    // An oversized request is expected to report overflow whatever fault was drawn. A failed
    // mapping is missing from the second condition because the buffer still counts as allocated,
    // only without an address.
    if (size > FYRO_BUF_MAX_SIZE) {
        expected = FYRO_BUF_SIZE_OVERFLOW;
    } else if (size == 0 || fault == Fault::HEAP || fault == Fault::SYNC || fault == Fault::NO_FDS) {
        expected = FYRO_BUF_ALLOC_FAILED;
    }
    h.heap = true;
    h.status = h.buffer->GetStatus();
    ASSERT_EQ(h.status, expected) << Where();
    h.size = size;
    h.mapped = h.status == FYRO_BUF_OK && fault != Fault::MMAP;
    if (h.status == FYRO_BUF_OK) {
        h.fd = h.buffer->GetFd();
        ASSERT_NE(h.fd, kNoDescriptor) << Where() << ": the descriptor argument is for imports only";
        h.inode = InodeOf(h.fd);
        ASSERT_NE(h.inode, 0u) << Where();
        Learn(h.inode, Pages(size), 1); // allocation ends with a flush
    }
    held_.push_back(std::move(h));
}

void BufferSequence::Import()
{
    std::vector<std::pair<int, ino_t>> sources;
    for (const Held &h : held_) {
        if (h.heap && h.status == FYRO_BUF_OK) {
            sources.emplace_back(h.fd, h.inode);
        }
    }
    for (const Caller &c : callers_) {
        sources.emplace_back(c.buffer->Fd(), c.inode);
    }
    // The negative descriptor tests a refused import and also keeps the list from being empty.
    sources.emplace_back(-1, 0);
    const auto [fd, inode] = sources[rng_.Below(sources.size())];
    const uint32_t length = inode != 0 ? static_cast<uint32_t>(dmaBufs_[inode].cpu.size()) : kPage;
    // The third size is a partial import, from 1 to length - 1. It cannot underflow, because
    // length is at least one page. The last two, a page too long and zero, are accepted but must
    // give no mapping.
    const uint32_t sizes[] = {length, length, length - 1 - static_cast<uint32_t>(rng_.Below(length - 1)),
                              length + kPage, 0};
    const uint32_t size = rng_.Pick(sizes);
    const Fault fault = faults_ && rng_.Chance(10) ? Fault::MMAP : Fault::NONE;
    trail_.Note(" " + std::to_string(size) + " of " +
                (fd < 0 ? "a negative descriptor" : std::to_string(length)) +
                kFaultNames[static_cast<int>(fault)]);
    Held h;
    {
        Injected injected(fault);
        h.buffer = std::make_unique<FyroBuffer>(size, fd, FYRO_MEM_TYPE_REQUEST, "FyroInputs");
    }
    h.status = h.buffer->GetStatus();
    ASSERT_EQ(h.status, fd < 0 ? FYRO_BUF_ALLOC_FAILED : FYRO_BUF_OK) << Where();
    h.fd = fd;
    h.inode = inode;
    h.size = size;
    // Mapped when the whole size lies in the dma-buf.
    h.mapped = h.status == FYRO_BUF_OK && size > 0 && size <= length && fault == Fault::NONE;
    held_.push_back(std::move(h));
}

void BufferSequence::NewCaller()
{
    const size_t sizes[] = {kPage, 2 * kPage + 100, 100};
    Caller c;
    c.buffer = std::make_unique<fyro_client::DmaBuffer>(rng_.Pick(sizes));
    ASSERT_TRUE(c.buffer->Valid()) << Where() << ": " << c.buffer->Error();
    c.inode = InodeOf(c.buffer->Fd());
    // The model holds whole pages: a caller's 100 bytes become 4096. The flush count starts at 0,
    // unlike that of a heap buffer.
    Learn(c.inode, Pages(static_cast<uint32_t>(c.buffer->Size())), 0);
    callers_.push_back(std::move(c));
}

void BufferSequence::Write()
{
    std::vector<std::pair<char *, std::pair<size_t, ino_t>>> targets;
    for (const Held &h : held_) {
        if (h.mapped) {
            targets.push_back({static_cast<char *>(h.buffer->GetApva()), {h.size, h.inode}});
        }
    }
    for (const Caller &c : callers_) {
        targets.push_back({reinterpret_cast<char *>(c.buffer->Data()), {c.buffer->Size(), c.inode}});
    }
    if (targets.empty()) {
        return;
    }
    const auto &[data, what] = targets[rng_.Below(targets.size())];
    const auto [size, inode] = what;
    const size_t at = rng_.Below(size);
    // Stays inside the buffer and covers at most 192 bytes, which can touch four cache lines when
    // the start is unaligned. With size 100 and at 98, count is 1 or 2.
    const size_t count = 1 + rng_.Below(std::min<size_t>(size - at, 3 * kCacheLine));
    std::string &cpu = dmaBufs_[inode].cpu;
    for (size_t i = 0; i < count; ++i) {
        data[at + i] = static_cast<char>(rng_.Byte());
        // Only cpu changes, so the new bytes differ from clean until a flush writes them back or
        // an invalidate drops them.
        cpu[at + i] = data[at + i];
    }
    trail_.Note(" " + std::to_string(count) + " bytes at " + std::to_string(at));
}

void BufferSequence::Sync(bool flush)
{
    if (held_.empty()) {
        return;
    }
    Held &h = held_[rng_.Below(held_.size())];
    const Fault fault = faults_ && rng_.Chance(10) ? Fault::SYNC : Fault::NONE;
    trail_.Note(std::string(" of a ") + (h.status == FYRO_BUF_OK ? "" : "failed ") +
                (h.heap ? "heap buffer" : "import") + kFaultNames[static_cast<int>(fault)]);
    {
        Injected injected(fault);
        if (flush) {
            h.buffer->FlushCache();
        } else {
            h.buffer->InvalidCache();
        }
    }
    // Neither the contents nor the counters may change in the model then. A missing mapping is no
    // reason to stop, as a sync is expected to work without one.
    if (h.status != FYRO_BUF_OK || fault != Fault::NONE) {
        return; // refused, logged only
    }
    DmaBuf &d = dmaBufs_[h.inode];
    if (flush) {
        ++d.flushes;
        for (size_t line = 0; line < d.cpu.size(); line += kCacheLine) {
            // Only changed lines are written back. A write at offset 100 that stays below 128
            // copies bytes 64 to 127 and leaves the other lines alone.
            if (d.cpu.compare(line, kCacheLine, d.clean, line, kCacheLine) != 0) {
                d.device.replace(line, kCacheLine, d.cpu, line, kCacheLine);
                d.clean.replace(line, kCacheLine, d.cpu, line, kCacheLine);
            }
        }
    } else {
        ++d.invalidates;
        // Writes that were not flushed are lost here, and every mapping of the dma-buf must show
        // the device's bytes again.
        d.cpu = d.device;
        d.clean = d.device;
    }
}

// Releases a buffer, but not one whose descriptor an import still uses (the
// owner of a descriptor keeps it open while it is imported).
void BufferSequence::Release()
{
    if (held_.empty()) {
        return;
    }
    const size_t index = rng_.Below(held_.size());
    const Held &h = held_[index];
    const bool imported = h.heap && std::any_of(held_.begin(), held_.end(), [&](const Held &other) {
                              return !other.heap && other.status == FYRO_BUF_OK && other.fd == h.fd;
                          });
    if (imported) {
        return;
    }
    // Copied first, because h refers into held_ and the erase below ends its life.
    const int fd = h.fd;
    const ino_t inode = h.inode;
    const bool heap = h.heap && h.status == FYRO_BUF_OK;
    held_.erase(held_.begin() + static_cast<long>(index));
    if (heap) {
        // Closed (another thread may have a new file under the number already).
        EXPECT_TRUE(fcntl(fd, F_GETFD) == -1 || InodeOf(fd) != inode)
            << Where() << ": heap memory's descriptor left open";
    } else if (fd >= 0) {
        // An import must leave the descriptor open, since its owner goes on using it.
        EXPECT_NE(fcntl(fd, F_GETFD), -1) << Where() << ": the caller's descriptor was closed";
    }
    Forget();
}

void BufferSequence::DropCaller()
{
    if (callers_.empty()) {
        return;
    }
    const size_t index = rng_.Below(callers_.size());
    const int fd = callers_[index].buffer->Fd();
    // A caller's buffer stays while an import uses its descriptor; the step then changes nothing.
    if (std::any_of(held_.begin(), held_.end(), [&](const Held &h) { return !h.heap && h.fd == fd; })) {
        return;
    }
    callers_.erase(callers_.begin() + static_cast<long>(index));
    Forget();
}

void BufferSequence::Step()
{
    static const char *const kNames[] = {"allocate", "import",     "new caller buffer", "write",
                                         "flush",    "invalidate", "release",           "drop caller buffer"};
    // Steps drawn from 16, what users do most coming most often.
    static const int kOps[] = {0, 0, 0, 1, 1, 1, 2, 3, 3, 3, 4, 4, 5, 6, 6, 7};
    // The number drawn is also the index into kNames, so the names, kOps and the switch must
    // agree.
    const int op = rng_.Pick(kOps);
    trail_.Add(std::to_string(step_) + " " + kNames[op]);
    switch (op) {
    case 0:
        Allocate();
        break;
    case 1:
        Import();
        break;
    case 2:
        NewCaller();
        break;
    case 3:
        Write();
        break;
    case 4:
    case 5:
        Sync(op == 4);
        break;
    case 6:
        Release();
        break;
    default:
        DropCaller();
        break;
    }
    // Runs even when the operation had nothing to do, and before step_ advances, so that failures
    // name the step just taken.
    Check();
    ++step_;
    ++steps_;
}

// Every buffer answers as created; every dma-buf shows the model's bytes
// through each mapping and its descriptor, with the syncs and mappings counted.
void BufferSequence::Check()
{
    std::map<ino_t, unsigned> mappings;
    std::map<ino_t, int> anyFd;
    for (const Held &h : held_) {
        EXPECT_EQ(h.buffer->GetStatus(), h.status) << Where();
        if (h.status != FYRO_BUF_OK) {
            EXPECT_EQ(h.buffer->GetApva(), nullptr) << Where();
            continue;
        }
        EXPECT_EQ(h.buffer->GetFd(), h.fd) << Where();
        EXPECT_EQ(h.buffer->GetSize(), h.size) << Where();
        // Fatal, because the memcmp below would otherwise read through a null address.
        ASSERT_EQ(h.buffer->GetApva() != nullptr, h.mapped) << Where();
        ASSERT_EQ(InodeOf(h.fd), h.inode) << Where() << ": the descriptor is another file's";
        anyFd[h.inode] = h.fd;
        if (h.mapped) {
            ++mappings[h.inode];
            const std::string &cpu = dmaBufs_[h.inode].cpu;
            ASSERT_EQ(memcmp(h.buffer->GetApva(), cpu.data(), h.size), 0)
                << Where() << ": what the mapping shows";
        }
    }
    for (const Caller &c : callers_) {
        ++mappings[c.inode];
        anyFd[c.inode] = c.buffer->Fd();
    }
    for (const auto &[inode, d] : dmaBufs_) {
        // Holds because Release and DropCaller refuse to close a descriptor that an import still
        // uses.
        ASSERT_EQ(anyFd.count(inode), 1u) << Where() << ": a dma-buf without a descriptor in the model";
        uvo_emu_buffer_stats stats{};
        ASSERT_EQ(uvo_emu_get_buffer_stats(anyFd[inode], &stats), 0) << Where();
        EXPECT_EQ(stats.size, d.cpu.size()) << Where();
        EXPECT_EQ(stats.flushes, d.flushes) << Where();
        EXPECT_EQ(stats.invalidates, d.invalidates) << Where();
        // An inode without an entry in mappings yields 0, which is right for a dma-buf held only
        // by its descriptor.
        EXPECT_EQ(stats.cpu_mappings, mappings[inode]) << Where() << ": mappings of the dma-buf";
        std::string real(d.cpu.size(), '\0');
        // Reads the whole page-rounded length, so bytes past a buffer's requested size are
        // compared too, which the memcmp above does not cover.
        ASSERT_EQ(pread(anyFd[inode], &real[0], real.size(), 0), static_cast<ssize_t>(real.size()))
            << Where();
        EXPECT_TRUE(real == d.cpu) << Where() << ": the dma-buf's bytes";
    }
}
