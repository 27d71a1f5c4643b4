// Random sequences of shared memory operations, on both region sources:
// regions created, wrapped a second time, mapped, narrowed, written, read,
// unmapped, closed and dropped, while a second process that received the
// descriptor maps, writes, reads and narrows the same region. After every
// step the results, the process's descriptors and mappings and the region's
// bytes are checked against a model of what the driver enforces: the size is
// fixed, the mask only narrows and decides which mappings may be made, and
// reads and writes stay inside the object's size and need both the mask and
// the mapping to allow them. UVO_SEQUENCE_SEEDS / UVO_SEQUENCE_FIRST_SEED
// choose the seeds.
#include "ashmem_fixture.h"
#include "open_fds.h"
#include "region_peer.h"
#include "sequence_seeds.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using ZETO::Ashmem;
using ZETO::sptr;

namespace {

constexpr uint64_t kQuickSeeds = 6;
constexpr int kSteps = 150;
constexpr int kAllProt = PROT_READ | PROT_WRITE | PROT_EXEC;

// One Ashmem object and what the test expects of it.
struct Holder {
    sptr<Ashmem> object;
    // Turns false on CloseAshmem while object stays set, so a holder can be closed yet still
    // receive calls.
    bool open = false;
    int32_t size = 0;    // the size it was given
    int flag = 0;        // protection of its mapping
    uintptr_t start = 0; // its mapping; 0 for none
};

// The order matters: Step takes MAP to DROP as the steps that need an object and PEER_WRITE to
// PEER_DROP as those that need the peer to hold the region. The values also index kOpNames, so a
// new step needs its name at the same place.
enum class Op {
    CREATE,
    WRAP,
    MAP,
    UNMAP,
    CLOSE,
    SET_PROT,
    QUERY,
    WRITE,
    READ,
    DROP,
    PEER_TAKE,
    PEER_WRITE,
    PEER_READ,
    PEER_NARROW,
    PEER_PROBE,
    PEER_DROP,
    RELEASE_ORPHANS,
    COUNT
};

const char *const kOpNames[] = {"create",     "wrap",           "map",        "unmap",        "close",
                                "protect",    "query",          "write",      "read",         "drop",
                                "peer takes", "peer writes",    "peer reads", "peer narrows", "peer probes",
                                "peer drops", "release orphans"};
static_assert(sizeof kOpNames / sizeof kOpNames[0] == static_cast<size_t>(Op::COUNT), "a name per step");

// Repeats are weights: of the 41 entries MAP and WRITE have six each, DROP and CLOSE one each.
// RunSeed draws from this table only while a region exists.
const Op kOpTable[] = {
    Op::CREATE,
    Op::CREATE,
    Op::WRAP,
    Op::WRAP,
    Op::WRAP,
    Op::MAP,
    Op::MAP,
    Op::MAP,
    Op::MAP,
    Op::MAP,
    Op::MAP,
    Op::UNMAP,
    Op::UNMAP,
    Op::CLOSE,
    Op::SET_PROT,
    Op::SET_PROT,
    Op::SET_PROT,
    Op::QUERY,
    Op::QUERY,
    Op::WRITE,
    Op::WRITE,
    Op::WRITE,
    Op::WRITE,
    Op::WRITE,
    Op::WRITE,
    Op::READ,
    Op::READ,
    Op::READ,
    Op::READ,
    Op::READ,
    Op::DROP,
    Op::PEER_TAKE,
    Op::PEER_TAKE,
    Op::PEER_WRITE,
    Op::PEER_WRITE,
    Op::PEER_READ,
    Op::PEER_READ,
    Op::PEER_NARROW,
    Op::PEER_PROBE,
    Op::PEER_DROP,
    Op::RELEASE_ORPHANS,
};

// Models one region at a time, shared by up to two objects in holders_ and by the peer process.
// RunSeed draws a step, Step carries it out and updates the model, and Check compares the process
// with that model. The mask belongs to the region, not to an object, so narrowing it through one
// user binds the others.
class AshmemSequence : public AshmemTest {
protected:
    void RunSeed(uint64_t seed);

    bool Driver() const { return GetParam() == RegionSource::DRIVER; }
    // Rounds up to whole pages; with 4096-byte pages 1 gives 4096, 4097 gives 8192 and 12281 gives
    // 12288.
    int32_t Pages(int32_t size) const { return (size + page_ - 1) / page_ * page_; }

    // Whether this process, or the peer, may map the region with prot. The
    // driver refuses any protection outside the mask; memory files refuse
    // only writable mappings once PROT_WRITE left the mask.
    bool MayMap(int prot) const
    {
        // With only PROT_WRITE left in mask_, a PROT_READ mapping has a bit outside the mask, so
        // the driver refuses it; a memory file allows it because it asks for no writing.
        return Driver() ? (prot & ~mask_ & kAllProt) == 0
                        : (prot & PROT_WRITE) == 0 || (mask_ & PROT_WRITE) != 0;
    }
    // Unlike MayMap this does not limit prot to kAllProt, so an unknown bit such as 8 counts as
    // widening and must be refused.
    bool Narrows(int prot) const { return (prot & ~mask_) == 0; }

    std::string Where() const
    {
        return std::string(Driver() ? "driver" : "memory file") + " seed " + std::to_string(seed_) +
               " step " + std::to_string(step_);
    }

    std::string RandomBytes(size_t length)
    {
        std::string bytes(length, '\0');
        for (char &c : bytes) {
            c = static_cast<char>(rng_->Byte());
        }
        return bytes;
    }

    Holder *OpenHolder()
    {
        Holder *open[2] = {};
        int count = 0;
        for (Holder &h : holders_) {
            if (h.open) {
                open[count++] = &h;
            }
        }
        return count == 0 ? nullptr : open[rng_->Below(static_cast<uint64_t>(count))];
    }

    // Includes objects already closed, so that steps also try calls that must fail on them.
    Holder *AnyHolder()
    {
        Holder *held[2] = {};
        int count = 0;
        for (Holder &h : holders_) {
            if (h.object != nullptr) {
                held[count++] = &h;
            }
        }
        return count == 0 ? nullptr : held[rng_->Below(static_cast<uint64_t>(count))];
    }

    // The region's mappings in this process: start -> (length, protection).
    std::map<uintptr_t, std::pair<size_t, int>> RegionMappings() const
    {
        std::map<uintptr_t, std::pair<size_t, int>> found;
        for (const SelfMapping &m : SelfMappings()) {
            // Inode numbers are unique only within one file system, so the path must also start
            // with the memory file prefix.
            if (m.inode == inode_ && m.path.rfind("/memfd:", 0) == 0 && m.offset == 0) {
                const int prot = (m.perms[0] == 'r' ? PROT_READ : 0) | (m.perms[1] == 'w' ? PROT_WRITE : 0);
                found[m.start] = {m.end - m.start, prot};
            }
        }
        return found;
    }

    // Closing does not unmap, so the mapping passes to orphans_ before the fields are cleared; its
    // length is worked out from h.size. The object itself stays in the holder.
    void Forget(Holder &h)
    {
        if (h.start != 0) {
            orphans_.emplace_back(h.start, static_cast<size_t>(Pages(h.size)));
        }
        h.open = false;
        h.size = 0;
        h.flag = 0;
        h.start = 0;
    }

    // Ends every use of the region the model knows of: the objects, the mappings they left behind
    // and the peer's hold.
    void DropAll()
    {
        for (Holder &h : holders_) {
            h = Holder();
        }
        ReleaseOrphans();
        if (peerHolds_) {
            EXPECT_TRUE(peer_->Drop()) << Where();
            peerHolds_ = false;
        }
        region_ = false;
    }

    void ReleaseOrphans()
    {
        for (const auto &[start, length] : orphans_) {
            munmap(reinterpret_cast<void *>(start), length);
        }
        orphans_.clear();
    }

    void Create();
    void Wrap();
    void Map(Holder &h);
    void Write(Holder &h);
    void Read(Holder &h);
    void Step(Op op);
    void Check();

    // rng_ and peer_ point at locals of RunSeed and are valid only while it runs.
    SequenceRandom *rng_ = nullptr;
    RegionPeer *peer_ = nullptr;
    uint64_t seed_ = 0;
    int step_ = 0;
    int32_t page_ = 4096;
    std::set<int> baseFds_;
    // The region as the driver keeps it.
    bool region_ = false;
    ino_t inode_ = 0;
    int32_t regionSize_ = 0;
    int mask_ = 0;
    std::string bytes_; // every byte of its pages
    bool peerHolds_ = false;
    Holder holders_[2];
    // Mappings left by CloseAshmem, which forgets them; their user releases them.
    std::vector<std::pair<uintptr_t, size_t>> orphans_;
    StepTrail trail_;
    size_t steps_ = 0;
};

void AshmemSequence::Create()
{
    // The old region goes even when the creation below is refused; region_ then stays false and
    // RunSeed chooses CREATE again.
    DropAll();
    const std::string longest(255, 'n');
    const std::string tooLong(256, 'n');
    const char *names[] = {"seq", "", "данные", longest.c_str(), tooLong.c_str(), nullptr};
    const int32_t sizes[] = {page_, 1, page_ + 1, 3 * page_ - 7, 100, 0, -page_};
    const char *name = rng_->Pick(names);
    const int32_t size = rng_->Pick(sizes);
    trail_.Note(" (" + std::string(name == nullptr ? "null" : std::to_string(strlen(name))) + "-byte name, " +
                std::to_string(size) + " bytes)");
    sptr<Ashmem> region = Ashmem::CreateAshmem(name, size);
    // The name limit counts bytes: 255 pass and 256 are refused, as are a null name and the sizes
    // 0 and -page_.
    const bool valid = name != nullptr && size > 0 && strlen(name) < 256;
    ASSERT_EQ(region != nullptr, valid) << Where();
    if (region == nullptr) {
        return;
    }
    ASSERT_TRUE(FromSource(region->GetAshmemFd())) << Where();
    struct stat st = {};
    ASSERT_EQ(fstat(region->GetAshmemFd(), &st), 0);
    region_ = true;
    inode_ = st.st_ino;
    regionSize_ = size;
    // The starting mask is read back because just the driver is required to grant every
    // protection; both sources must grant reading and writing.
    mask_ = region->GetProtection();
    EXPECT_EQ(mask_ & (PROT_READ | PROT_WRITE), PROT_READ | PROT_WRITE) << Where();
    if (Driver()) {
        EXPECT_EQ(mask_, kAllProt) << Where();
    }
    // Whole pages are modelled because a wrapper given the rounded size may write past
    // regionSize_: a 100-byte region has 4096 bytes here.
    bytes_.assign(static_cast<size_t>(Pages(size)), '\0');
    holders_[0] = {region, true, size, 0, 0};
}

void AshmemSequence::Wrap()
{
    Holder *source = OpenHolder();
    if (source == nullptr) {
        return;
    }
    // The wrapper's size need not match the region's. For 100 bytes and 4096-byte pages the
    // choices are 100, 51, 4096, 4097 and 4196; the last two exceed the region's pages, so Map
    // expects them to be refused.
    const int32_t sizes[] = {regionSize_, regionSize_ / 2 + 1, Pages(regionSize_), Pages(regionSize_) + 1,
                             regionSize_ + page_};
    const int32_t size = rng_->Pick(sizes);
    Holder &other = source == &holders_[0] ? holders_[1] : holders_[0];
    other = Holder();
    // Each object closes its own descriptor, so the wrapper gets a duplicate instead of sharing
    // the source's number.
    const int fd = dup(source->object->GetAshmemFd());
    ASSERT_GE(fd, 0);
    other = {sptr<Ashmem>(new Ashmem(fd, size)), true, size, 0, 0};
    trail_.Note(" (" + std::to_string(size) + " bytes)");
}

void AshmemSequence::Map(Holder &h)
{
    const int prots[] = {PROT_READ | PROT_WRITE, PROT_READ | PROT_WRITE, PROT_READ, PROT_WRITE};
    const int prot = rng_->Pick(prots);
    // The new mapping's address is found by comparing the lists before and after the call. If the
    // object was mapped already, h.start is replaced below, and Check then expects the earlier
    // mapping to be gone.
    const auto before = RegionMappings();
    bool mapped = false;
    if (prot == (PROT_READ | PROT_WRITE) && rng_->Chance(50)) {
        mapped = h.object->MapReadAndWriteAshmem();
    } else if (prot == PROT_READ && rng_->Chance(50)) {
        mapped = h.object->MapReadOnlyAshmem();
    } else {
        mapped = h.object->MapAshmem(prot);
    }
    trail_.Note(" with " + std::to_string(prot) + (mapped ? "" : " (refused)"));
    // The limit is the region's size in whole pages: on a 100-byte region an object of 4096 bytes
    // may be mapped, one of 4097 may not.
    const bool allowed = h.open && h.size <= Pages(regionSize_) && MayMap(prot);
    ASSERT_EQ(mapped, allowed) << Where() << ": mask " << mask_ << ", object of " << h.size << " bytes";
    if (!mapped) {
        return;
    }
    uintptr_t added = 0;
    for (const auto &[start, what] : RegionMappings()) {
        if (before.count(start) == 0) {
            EXPECT_EQ(added, 0u) << Where() << ": more than one new mapping";
            added = start;
        }
    }
    ASSERT_NE(added, 0u) << Where() << ": no new mapping";
    h.start = added;
    h.flag = prot;
}

void AshmemSequence::Write(Holder &h)
{
    const int32_t sizes[] = {0, 1, 17, page_, h.size, h.size + 1, -1, INT_MAX};
    const int32_t size = rng_->Pick(sizes);
    // The last offset at which size bytes still fit. For an object of 100 bytes and size 17 it is
    // 83: a write there ends exactly at the end, and fit + 1 must be refused. A size that cannot
    // fit at all gives 0.
    const int32_t fit = size >= 0 && size <= h.size ? h.size - size : 0;
    const int32_t offsets[] = {
        0,      static_cast<int32_t>(rng_->Below(static_cast<uint64_t>(fit) + 1)), fit, fit + 1, h.size, -1,
        INT_MAX};
    const int32_t offset = rng_->Pick(offsets);
    const bool nullData = rng_->Chance(5);
    // Sizes without data are 0, -1 and INT_MAX; the last two must be refused before any byte is
    // copied. With 4096-byte pages the largest object has 12281 + 4096 = 16377 bytes, so even
    // h.size + 1 stays within the four pages filled here.
    const std::string data = size > 0 && size <= 4 * page_ ? RandomBytes(static_cast<size_t>(size)) : "";
    const bool written = h.object->WriteToAshmem(nullData ? nullptr : data.data(), size, offset);
    trail_.Note(" " + std::to_string(size) + " at " + std::to_string(offset) + (written ? "" : " (refused)"));
    // The copy's room is what lies from offset on: none at the very end, not
    // even for no bytes.
    const bool allowed = !nullData && h.start != 0 && size >= 0 && offset >= 0 && offset < h.size &&
                         static_cast<int64_t>(offset) + size <= h.size && (mask_ & PROT_WRITE) != 0 &&
                         (h.flag & PROT_WRITE) != 0;
    ASSERT_EQ(written, allowed) << Where() << ": mask " << mask_ << ", mapping " << h.flag;
    if (written) {
        bytes_.replace(static_cast<size_t>(offset), data.size(), data);
    }
}

void AshmemSequence::Read(Holder &h)
{
    const int32_t sizes[] = {0, 1, 33, h.size, h.size + 1, -1, INT_MAX};
    const int32_t size = rng_->Pick(sizes);
    const int32_t fit = size >= 0 && size <= h.size ? h.size - size : 0;
    const int32_t offsets[] = {
        0, static_cast<int32_t>(rng_->Below(static_cast<uint64_t>(fit) + 1)), fit, fit + 1, -1, INT_MAX};
    const int32_t offset = rng_->Pick(offsets);
    const void *data = h.object->ReadFromAshmem(size, offset);
    trail_.Note(" " + std::to_string(size) + " at " + std::to_string(offset) + (data ? "" : " (refused)"));
    // The sum is widened to 64 bits because INT_MAX plus an offset would overflow. Unlike a write,
    // a read of no bytes at the very end is allowed: size 0 at offset 100 of a 100-byte object
    // passes.
    const bool allowed = h.start != 0 && size >= 0 && offset >= 0 &&
                         static_cast<int64_t>(offset) + size <= h.size && (mask_ & PROT_READ) != 0 &&
                         (h.flag & PROT_READ) != 0;
    ASSERT_EQ(data != nullptr, allowed) << Where() << ": mask " << mask_ << ", mapping " << h.flag;
    if (data != nullptr) {
        ASSERT_EQ(reinterpret_cast<uintptr_t>(data), h.start + static_cast<uintptr_t>(offset)) << Where();
        // The expected bytes may have been written through the other object or by the peer, so
        // this also checks that writes are shared.
        EXPECT_EQ(std::string(static_cast<const char *>(data), static_cast<size_t>(size)),
                  bytes_.substr(static_cast<size_t>(offset), static_cast<size_t>(size)))
            << Where();
    }
}

void AshmemSequence::Step(Op op)
{
    Holder *h = op == Op::PEER_TAKE ? OpenHolder() : AnyHolder();
    // The line is added before the step runs, with the mask as it was then, so a failing step is
    // the last one in the trail.
    trail_.Add(std::to_string(step_) + " " + kOpNames[static_cast<int>(op)] +
               (h != nullptr ? std::string(" #") + (h == &holders_[0] ? "0" : "1") : "") + " mask " +
               std::to_string(mask_));
    const bool needsHolder = op >= Op::MAP && op <= Op::DROP;
    // A step with nothing to act on ends before Check and is not counted in steps_.
    if ((needsHolder || op == Op::PEER_TAKE) && h == nullptr) {
        return;
    }
    const bool needsPeer = op >= Op::PEER_WRITE && op <= Op::PEER_DROP;
    if (needsPeer && !peerHolds_) {
        return;
    }
    // Keeps the peer's access inside the region: with 100 bytes and length 40 the offset lies in 0
    // to 60. Before the first region regionSize_ is 0; the unsigned sums then wrap to 0, giving
    // length 1 and offset 0, which CREATE does not use.
    const int32_t peerLength = static_cast<int32_t>(rng_->Between(1, std::min(regionSize_, 512)));
    const int32_t peerOffset =
        static_cast<int32_t>(rng_->Below(static_cast<uint64_t>(regionSize_ - peerLength) + 1));
    switch (op) {
    case Op::CREATE:
        Create();
        break;
    case Op::WRAP:
        Wrap();
        break;
    case Op::MAP:
        Map(*h);
        break;
    case Op::UNMAP:
        h->object->UnmapAshmem();
        h->start = 0;
        h->flag = 0;
        break;
    case Op::CLOSE:
        h->object->CloseAshmem();
        Forget(*h);
        break;
    case Op::SET_PROT: {
        // Mixes accepted and refused requests: the same mask and the mask without writing only
        // narrow, while 8 and -1 carry bits outside it. Adding PROT_READ is refused once reading
        // has left the mask.
        const int prots[] = {
            static_cast<int>(rng_->Below(8)), mask_, mask_ & ~PROT_WRITE, mask_ | PROT_READ, mask_ | 8, -1};
        const int prot = rng_->Pick(prots);
        const bool set = h->object->SetProtection(prot);
        trail_.Note(" to " + std::to_string(prot) + (set ? "" : " (refused)"));
        ASSERT_EQ(set, h->open && Narrows(prot)) << Where();
        if (set) {
            mask_ = prot;
        }
        break;
    }
    case Op::QUERY:
        if (h->open) {
            EXPECT_EQ(h->object->GetProtection(), mask_) << Where();
            // A wrapper made with another size must still report the region's own size, not
            // h->size.
            EXPECT_EQ(h->object->GetAshmemSize(), regionSize_) << Where();
        } else {
            EXPECT_LT(h->object->GetProtection(), 0) << Where();
            EXPECT_EQ(h->object->GetAshmemSize(), -1) << Where();
        }
        break;
    case Op::WRITE:
        Write(*h);
        break;
    case Op::READ:
        Read(*h);
        break;
    case Op::DROP: {
        // Unlike CLOSE, dropping the object must take its mapping along, so nothing goes to
        // orphans_.
        const uintptr_t start = h->start;
        h->object = nullptr;
        if (start != 0) {
            EXPECT_EQ(RegionMappings().count(start), 0u)
                << Where() << ": the last reference kept the mapping";
        }
        *h = Holder();
        break;
    }
    case Op::PEER_TAKE:
        ASSERT_TRUE(peer_->Take(h->object->GetAshmemFd())) << Where();
        // From here the peer alone can keep the region alive, even when no object in this process
        // is open.
        peerHolds_ = true;
        break;
    case Op::PEER_WRITE: {
        const std::string data = RandomBytes(static_cast<size_t>(peerLength));
        const int result = peer_->Write(peerOffset, data);
        ASSERT_NE(result, -1) << Where() << ": the peer did not answer";
        // The peer's write is expected to need reading as well: with only PROT_WRITE in the mask
        // the driver refuses it, while a memory file allows it.
        ASSERT_EQ(result == 0, MayMap(PROT_READ | PROT_WRITE)) << Where() << ": errno " << result;
        if (result == 0) {
            bytes_.replace(static_cast<size_t>(peerOffset), data.size(), data);
        }
        break;
    }
    case Op::PEER_READ: {
        std::string data;
        const int result = peer_->Read(peerOffset, peerLength, data);
        ASSERT_NE(result, -1) << Where() << ": the peer did not answer";
        ASSERT_EQ(result == 0, MayMap(PROT_READ)) << Where() << ": errno " << result;
        if (result == 0) {
            EXPECT_EQ(data, bytes_.substr(static_cast<size_t>(peerOffset), data.size())) << Where();
        }
        break;
    }
    case Op::PEER_NARROW: {
        // Half the draws are cut down to the current mask and so must succeed; the others may ask
        // for more. With mask_ 3, a draw of 6 becomes 2 in the first case and is refused in the
        // second.
        const int prot =
            rng_->Chance(50) ? mask_ & static_cast<int>(rng_->Below(8)) : static_cast<int>(rng_->Below(8));
        const int result = peer_->Narrow(prot);
        trail_.Note(" to " + std::to_string(prot));
        ASSERT_EQ(result >= 0, Narrows(prot)) << Where();
        if (result >= 0) {
            mask_ = prot;
        }
        break;
    }
    case Op::PEER_PROBE: {
        int size = 0;
        int mask = 0;
        ASSERT_TRUE(peer_->Probe(size, mask)) << Where();
        EXPECT_EQ(size, regionSize_) << Where();
        EXPECT_EQ(mask, mask_) << Where();
        break;
    }
    case Op::PEER_DROP:
        ASSERT_TRUE(peer_->Drop()) << Where();
        peerHolds_ = false;
        break;
    case Op::RELEASE_ORPHANS:
        ReleaseOrphans();
        break;
    case Op::COUNT:
        break;
    }
    // Nobody holds the region any more: it is gone.
    const bool held = peerHolds_ || !orphans_.empty() ||
                      std::any_of(std::begin(holders_), std::end(holders_),
                                  [](const Holder &x) { return x.open || x.start != 0; });
    // This can only turn region_ off. An open descriptor, a mapping, a forgotten mapping or the
    // peer is enough to keep it on; once it is off, RunSeed's next step is CREATE.
    region_ = region_ && held;
    Check();
}

// This process holds exactly the holders' descriptors and mappings, the
// forgotten mappings, and nothing else of the region; the region holds what
// was written.
void AshmemSequence::Check()
{
    std::set<int> fds = baseFds_;
    for (const Holder &h : holders_) {
        if (h.object == nullptr) {
            continue;
        }
        const int fd = h.object->GetAshmemFd();
        // A closed object must report a negative descriptor.
        EXPECT_EQ(fd >= 0, h.open) << Where();
        if (fd >= 0) {
            fds.insert(fd);
        }
    }
    EXPECT_EQ(OpenFds(), fds) << Where() << ": descriptors left open or closed";
    std::map<uintptr_t, std::pair<size_t, int>> mappings;
    for (const Holder &h : holders_) {
        if (h.start != 0) {
            // The kernel maps whole pages, so an object of 4097 bytes is expected to show 8192.
            mappings[h.start] = {static_cast<size_t>(Pages(h.size)), h.flag};
        }
    }
    const auto found = RegionMappings();
    for (const auto &[start, length] : orphans_) {
        ASSERT_EQ(found.count(start), 1u) << Where() << ": a forgotten mapping went";
        // The protection of a forgotten mapping was not kept, so the entry is copied from what was
        // found; just its presence is checked.
        mappings[start] = found.at(start);
    }
    // Once the region is gone, inode_ no longer identifies anything to compare.
    if (region_) {
        EXPECT_EQ(found, mappings) << Where() << ": the region's mappings";
    }
    for (const Holder &h : holders_) {
        if (h.open) {
            std::string real(static_cast<size_t>(regionSize_), '\0');
            // Reading through the descriptor needs no mapping, so the bytes are checked even when
            // no object is mapped. One open holder suffices because both objects refer to the same
            // region.
            ASSERT_EQ(pread(h.object->GetAshmemFd(), &real[0], real.size(), 0),
                      static_cast<ssize_t>(real.size()));
            EXPECT_TRUE(real == bytes_.substr(0, real.size())) << Where() << ": the region's bytes";
            break;
        }
    }
    // Not reset between seeds, so the summary reports the total of the whole run.
    ++steps_;
}

void AshmemSequence::RunSeed(uint64_t seed)
{
    SequenceRandom rng(seed);
    rng_ = &rng;
    seed_ = seed;
    page_ = static_cast<int32_t>(sysconf(_SC_PAGESIZE));
    RegionPeer peer;
    ASSERT_TRUE(peer.Started());
    peer_ = &peer;
    // Taken after the peer has started, so that descriptors opened for it count as baseline and
    // not as leaks.
    baseFds_ = OpenFds();
    // A failed ASSERT leaves just the helper it stands in, and Step still goes on to Check; it is
    // HasFailure here that ends the sequence.
    for (step_ = 0; step_ < kSteps && !HasFailure(); ++step_) {
        Step(region_ ? kOpTable[rng.Below(sizeof kOpTable / sizeof kOpTable[0])] : Op::CREATE);
    }
    // Runs after a failure too, and while the peer is still alive to be told to drop the region;
    // the comparison below relies on both.
    DropAll();
    EXPECT_EQ(OpenFds(), baseFds_) << Where();
    trail_.Close(std::string(Driver() ? "driver" : "memory file") + " seed " + std::to_string(seed));
    // Forgets the seed's records so that they do not pile up over a long run.
    UtilsLogEnv::Logs().Clear();
}

TEST_P(AshmemSequence, RandomStepsAgreeWithTheDriver)
{
    RunSequenceSeeds(
        std::string("shared memory sequences (") + (Driver() ? "driver" : "memory file") + ")", kQuickSeeds,
        [this](uint64_t seed) { RunSeed(seed); }, [this] { return std::to_string(steps_) + " steps"; });
}

UVO_ASHMEM_SOURCES(AshmemSequence);

} // namespace
