// Random sequences of a mapped file's operations, mixed with what a second
// party does to the files meanwhile (writes, growth, truncation, replacement,
// removal) and run now and then with a full disk (RLIMIT_FSIZE) or without a
// free descriptor. After every step the object, the process's mappings and
// descriptors and the files are checked against a model of the files'
// contents: the window lies in the file it maps, every byte of it reads what
// the file (or, in a private mapping, the page copied at the first write)
// holds, the files change only as the operation promises, the results are the
// ones the parameters call for, and nothing is left mapped or open.
// UVO_SEQUENCE_SEEDS / UVO_SEQUENCE_FIRST_SEED choose the seeds.
#include "event_fds.h"
#include "file_size_limit.h"
#include "mapped_file_fixture.h"
#include "sequence_seeds.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <map>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ZETO::ErrCode;
using ZETO::Utils::MAPPING_FAILED;
using ZETO::Utils::MAPPING_INVALID;
using ZETO::Utils::MAPPING_NOT_APPLICABLE;
using ZETO::Utils::MAPPING_OK;

constexpr uint64_t kQuickSeeds = 12;
// Upper limit for one seed. RunSeed stops earlier at the first failed check, because later steps
// would be judged by a model that no longer agrees with the object.
constexpr int kSteps = 160;
// Counted in pages. It bounds the file lengths, offsets and sizes that are drawn, and keeps the
// byte-by-byte comparison after a step affordable: 6 pages of 4096 bytes are 24576 bytes.
constexpr off_t kMaxSpan = 6;
// Longer than any file system here lets a file grow.
constexpr off_t kNoFileThatLong =
    off_t{1} << 62; // pages: file lengths, offsets and sizes stay below this many and a few more

// Compares with the whole mask instead of testing for non-zero, so a combination such as
// MODE_CREATE | MODE_PRIVATE counts as present only when both bits are set.
bool HasBit(MapMode mode, MapMode bit)
{
    return (mode & bit) == bit;
}

// What the object shows through its accessors.
struct View {
    bool mapped = false;
    bool normed = false;
    char *begin = nullptr;
    char *end = nullptr;
    char *regionStart = nullptr;
    char *regionEnd = nullptr;
    off_t size = -1;
    off_t offset = 0;
    MapMode mode = MapMode::MODE_DEFAULT;
    const char *hint = nullptr;
    std::string path;

    // Copies the addresses, not the bytes behind them. A View taken before a step stays good for
    // comparing, but its pointers may lead to unmapped memory once the step has run.
    explicit View(const MappedFile &f)
        : mapped(f.IsMapped()), normed(f.IsNormed()), begin(f.Begin()), end(f.End()),
          regionStart(f.RegionStart()), regionEnd(f.RegionEnd()), size(f.Size()), offset(f.StartOffset()),
          mode(f.GetMode()), hint(f.GetHint()), path(f.GetPath())
    {
    }
    // Bytes between the start of the region and the window. It is 0 for a fresh mapping and grows
    // when TurnNext slides the window inside its region: a 3000-byte window turned once has a lead
    // of 3000. With both pointers null it is 0.
    off_t Lead() const { return begin - regionStart; }
    // regionEnd addresses the last byte, hence the + 1: a region from 0x1000 to 0x1fff is 0x1000
    // long. For an unmapped object this gives 1, so the value means something only while mapped.
    off_t RegionLength() const { return regionEnd - regionStart + 1; }
    // Where the mapping starts in the file.
    off_t RegionOffset() const { return offset - Lead(); }
    // The state demanded after Clear and of an object that was moved from: no mapping, no
    // normalisation and the parameters back at their defaults, where size -1 stands for the length
    // of the file.
    bool IsReset() const
    {
        return !mapped && !normed && begin == nullptr && regionStart == nullptr && regionEnd == nullptr &&
               size == -1 && offset == 0 && mode == MapMode::MODE_DEFAULT && hint == nullptr && path.empty();
    }
};

// The descriptor the object holds on a file of the test's folder.
struct Held {
    // -1 means that no file of the folder is held; inode and size are then 0 as well.
    int fd = -1;
    ino_t inode = 0;
    off_t size = 0;
    // Read from the descriptor itself and not from the object's mode, since ChangeMode keeps the
    // descriptor: one opened for reading may meet a mode that asks for writing.
    bool readOnly = false;
};

// The values index kOpNames, so a new step needs its name at the same position. The static_assert
// below notices a missing name but not a swapped one.
enum class Op {
    MAP,
    UNMAP,
    // Resize() without arguments. It is judged by the same rules as Map, including the refusal
    // when a mapping already exists.
    REMAP,
    RESIZE,
    TURN_NEXT,
    NORMALIZE,
    CLEAR,
    CHANGE_OFFSET,
    CHANGE_SIZE,
    CHANGE_PATH,
    CHANGE_HINT,
    CHANGE_MODE,
    MOVE,
    MOVE_ASSIGN,
    RENEW,
    // Calls no operation of the object: the test stores bytes straight through the window's
    // addresses.
    WRITE,
    COUNT
};

const char *const kOpNames[] = {"Map",        "Unmap",       "Resize()",   "Resize(n)",
                                "TurnNext",   "Normalize",   "Clear",      "ChangeOffset",
                                "ChangeSize", "ChangePath",  "ChangeHint", "ChangeMode",
                                "move",       "move-assign", "renew",      "write"};
static_assert(sizeof kOpNames / sizeof kOpNames[0] == static_cast<size_t>(Op::COUNT), "a name per step");

// Steps drawn from 100: what users do most comes most often.
const Op kOpTable[] = {
    Op::MAP,           Op::MAP,           Op::MAP,           Op::MAP,         Op::MAP,
    Op::MAP,           Op::MAP,           Op::MAP,           Op::MAP,         Op::MAP,
    Op::MAP,           Op::MAP,           Op::UNMAP,         Op::UNMAP,       Op::UNMAP,
    Op::REMAP,         Op::REMAP,         Op::RESIZE,        Op::RESIZE,      Op::RESIZE,
    Op::RESIZE,        Op::RESIZE,        Op::RESIZE,        Op::RESIZE,      Op::RESIZE,
    Op::RESIZE,        Op::RESIZE,        Op::TURN_NEXT,     Op::TURN_NEXT,   Op::TURN_NEXT,
    Op::TURN_NEXT,     Op::TURN_NEXT,     Op::TURN_NEXT,     Op::TURN_NEXT,   Op::TURN_NEXT,
    Op::TURN_NEXT,     Op::TURN_NEXT,     Op::TURN_NEXT,     Op::TURN_NEXT,   Op::NORMALIZE,
    Op::NORMALIZE,     Op::NORMALIZE,     Op::CLEAR,         Op::CLEAR,       Op::CHANGE_OFFSET,
    Op::CHANGE_OFFSET, Op::CHANGE_OFFSET, Op::CHANGE_OFFSET, Op::CHANGE_SIZE, Op::CHANGE_SIZE,
    Op::CHANGE_SIZE,   Op::CHANGE_SIZE,   Op::CHANGE_PATH,   Op::CHANGE_PATH, Op::CHANGE_PATH,
    Op::CHANGE_HINT,   Op::CHANGE_HINT,   Op::CHANGE_MODE,   Op::CHANGE_MODE, Op::CHANGE_MODE,
    Op::MOVE,          Op::MOVE,          Op::MOVE_ASSIGN,   Op::MOVE_ASSIGN, Op::RENEW,
    Op::RENEW,         Op::WRITE,         Op::WRITE,         Op::WRITE,       Op::WRITE,
    Op::WRITE,         Op::WRITE,         Op::WRITE,         Op::WRITE,       Op::WRITE,
    Op::WRITE,         Op::WRITE,         Op::WRITE,
};

// Includes combinations that cannot always succeed. MODE_CREATE with MODE_READ_ONLY, for instance,
// asks for a missing file to be made without write access, a failure MapMayFail tolerates.
const MapMode kModes[] = {
    MapMode::MODE_DEFAULT,
    MapMode::MODE_PRIVATE,
    MapMode::MODE_READ_ONLY,
    MapMode::MODE_CREATE,
    MapMode::MODE_CREATE | MapMode::MODE_PRIVATE,
    MapMode::MODE_CREATE | MapMode::MODE_READ_ONLY,
    MapMode::MODE_READ_ONLY | MapMode::MODE_PRIVATE,
    static_cast<MapMode>(1), // a meaningless bit, dropped
};

// stderr sent to /dev/null for a scope: without a free descriptor the log
// client says on stderr, for every record, that it cannot reach the daemon.
class QuietStderr {
public:
    // Keeps a duplicate of descriptor 2 to put back later. Both dup and open need a free
    // descriptor, so this object has to be made before the descriptors are used up.
    QuietStderr() : saved_(dup(2))
    {
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, 2);
            // Descriptor 2 now refers to /dev/null on its own, so the first descriptor can go and
            // does not count as left open.
            close(null);
        }
    }
    ~QuietStderr()
    {
        // When dup failed there is nothing to restore, and descriptor 2 keeps pointing where the
        // constructor left it.
        if (saved_ >= 0) {
            dup2(saved_, 2);
            close(saved_);
        }
    }
    // A copy would restore and close the same saved descriptor a second time, by when the number
    // might belong to another file.
    QuietStderr(const QuietStderr &) = delete;
    QuietStderr &operator=(const QuietStderr &) = delete;

private:
    int saved_;
};

// Drives one MappedFile through random steps beside a model of the truth. RunSeed sets up the
// files and draws the steps; Step snapshots the object, runs one operation, checks its result by
// that operation's rules and ends in CheckAll, which compares the object, the mappings, the
// descriptors and the files with contents_ and copies_. stale_ loosens the checks that a second
// party's change makes unanswerable, until the object measures its file again.
class MappedFileSequence : public MappedFileTest {
protected:
    void SetUp() override
    {
        MappedFileTest::SetUp();
        // A skip in the base class returns only from the base's SetUp, so this one has to notice
        // it and leave by itself.
        if (IsSkipped()) {
            return;
        }
        page_ = MappedFile::PageSize();
        // A guard of two pages the object must never touch, also offered as
        // a hint; and a free range, offered as a hint too.
        void *guard = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(guard, MAP_FAILED);
        guard_ = static_cast<char *>(guard);
        for (off_t i = 0; i < 2 * page_; ++i) {
            // The pattern repeats after 256 bytes: byte 0 holds 0xA5, byte 1 holds 0xA4 and byte
            // 256 holds 0xA5 again. CheckGuard recomputes it, so no copy is kept.
            guard_[i] = static_cast<char>(0xA5 ^ i);
        }
        // An emulated process (qemu-user) may not list every mapping.
        guardListed_ = GuardListed();
        void *range = mmap(nullptr, 4 * page_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(range, MAP_FAILED);
        // Mapping and unmapping yields an address range that was free a moment ago. Nothing
        // reserves it afterwards, so free_ serves as a hint and must not be read or written.
        munmap(range, 4 * page_);
        free_ = static_cast<char *>(range);
    }
    void TearDown() override
    {
        // Still null when SetUp was skipped or could not map the guard.
        if (guard_ != nullptr) {
            munmap(guard_, 2 * page_);
        }
    }

    void RunSeed(uint64_t seed);

    // Points at the generator that lives inside RunSeed, so the helpers that draw from it may run
    // only while a seed is running.
    SequenceRandom *rng_ = nullptr;
    uint64_t seed_ = 0;
    int step_ = 0;
    // A placeholder until SetUp asks MappedFile for the real page size.
    off_t page_ = 4096;
    char *guard_ = nullptr;
    bool guardListed_ = false;
    char *free_ = nullptr;
    // Set anew for a seed: a_ and b_ start as regular files, link_ is a symbolic link to a_,
    // missing_ does not exist at first, and noFolder_ lies in a folder that is not made, so a file
    // cannot be created there.
    std::string a_, b_, link_, missing_, noFolder_;
    // Held by pointer because the move and renew steps put another object in its place.
    std::unique_ptr<MappedFile> file_;
    // What each file holds, by inode: the files at the paths and the one
    // the object holds, which a second party may have replaced or removed.
    std::map<ino_t, std::string> contents_;
    // A private mapping's pages copied at the first write: file offset of
    // the page -> its bytes.
    std::map<off_t, std::string> copies_;
    // A second party changed a file since the object last measured the one
    // it maps: a window mapped before may no longer fit (as with any mapping
    // of a file that another party truncates), one normalised before is
    // measured again by Map.
    bool stale_ = false;
    // The last Map was refused for its parameters.
    bool refused_ = false;
    // What this seed did so far, shown when a check fails.
    StepTrail trail_;
    // Counted over all seeds of the run, like results_, and printed in the summary.
    size_t stepsChecked_ = 0;
    // Outcomes of Map and Resize(), in the order ok, failed, invalid, not applicable. The summary
    // shows whether the random parameters reach all four.
    size_t results_[4] = {};

    std::string Where() const { return "seed " + std::to_string(seed_) + " step " + std::to_string(step_); }

    // With 4096-byte pages, 0 stays 0, 1 becomes 4096, 4096 stays and 5000 becomes 8192. The sum
    // value + page_ - 1 must fit in off_t.
    off_t RoundUp(off_t value) const { return (value + page_ - 1) / page_ * page_; }

    // --- the files ---------------------------------------------------------

    static ino_t InodeAt(const std::string &path, off_t *size = nullptr)
    {
        struct stat st = {};
        // stat follows links, so link_ yields the inode of a_. Inode 0 stands for "no regular file
        // here", and *size is then left untouched, which is why callers set it beforehand.
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            return 0;
        }
        if (size != nullptr) {
            *size = st.st_size;
        }
        return st.st_ino;
    }

    static std::string ReadAll(int fd)
    {
        struct stat st = {};
        if (fstat(fd, &st) != 0) {
            return "";
        }
        // Sized by the file's length at this moment; pread then fills it without moving the file
        // offset, which a dup of the object's descriptor shares with the original.
        std::string bytes(static_cast<size_t>(st.st_size), '\0');
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = pread(fd, &bytes[done], bytes.size() - done, static_cast<off_t>(done));
            // An error or an early end leaves the string short, and the length comparison in
            // CheckFiles then reports it.
            if (got <= 0) {
                break;
            }
            done += static_cast<size_t>(got);
        }
        bytes.resize(done);
        return bytes;
    }

    std::string RandomBytes(off_t length)
    {
        std::string bytes(static_cast<size_t>(length), '\0');
        for (char &c : bytes) {
            c = static_cast<char>(rng_->Byte());
        }
        return bytes;
    }

    off_t RandomLength()
    {
        // Favours lengths around page boundaries, where rounding goes wrong most easily. With
        // 4096-byte pages the first case gives whole pages, the second values such as 4095 or
        // 8193, and the rest anything from 1 byte up to the full span.
        switch (rng_->Below(4)) {
        case 0:
            return rng_->Between(0, 2) * page_; // whole pages (0 included)
        case 1:
            return rng_->Between(1, kMaxSpan) * page_ + rng_->Between(-1, 1);
        default:
            return rng_->Between(1, kMaxSpan * page_);
        }
    }

    // Writes a new file with content at a temporary name and renames it over path.
    void PutFile(const std::string &path, const std::string &content)
    {
        // A rename puts a different inode at the path. An object that holds the former file keeps
        // that one, which makes this a replacement and not an overwrite.
        const std::string temporary = dir_.File("incoming");
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, content.data(), content.size(), 0), static_cast<ssize_t>(content.size()));
        struct stat st = {};
        // The inode is read from the descriptor before the rename, which keeps it, so the model
        // can be filed under the right key afterwards.
        ASSERT_EQ(fstat(fd, &st), 0);
        close(fd);
        ASSERT_EQ(rename(temporary.c_str(), path.c_str()), 0);
        contents_[st.st_ino] = content;
    }

    // Drops the copied pages of a private mapping that a truncation of the
    // mapped file to length discards (every page past the one holding the end).
    void DropCopiesBeyond(ino_t inode, size_t length)
    {
        // copies_ describes the mapped file alone; a change to any other file must not touch it.
        if (inode != MappedInode()) {
            return;
        }
        // With 4096-byte pages and a length of 5000 the limit is 8192: the copies at 0 and 4096
        // stay, the latter because it holds the end of the file, and those from 8192 on go.
        copies_.erase(copies_.lower_bound(RoundUp(static_cast<off_t>(length))), copies_.end());
    }

    // 0 when nothing is mapped. That matches no file, since DropCopiesBeyond is called with the
    // inode of a file that exists.
    ino_t MappedInode() { return file_ != nullptr && file_->IsMapped() ? HeldFile().inode : 0; }

    // A second party's change to one of the files.
    void SecondParty()
    {
        // "truncates" stands twice, as kinds 2 and 5, which doubles its weight: shrinking a file
        // under a mapping is the change that hurts a window most.
        static const char *const kNames[] = {"writes",   "extends", "truncates",
                                             "replaces", "removes", "truncates"};
        // About 70 in 100 changes hit a_, 21 hit b_ and 9 hit missing_.
        const std::string &path = rng_->Chance(70) ? a_ : (rng_->Chance(70) ? b_ : missing_);
        off_t size = 0;
        const ino_t inode = InodeAt(path, &size);
        const int kind = static_cast<int>(rng_->Below(6));
        // A file that does not exist can only be put there, whatever kind was drawn, so the trail
        // names what really happens.
        trail_.Add("  second party: " + std::string(inode == 0 || kind == 3 ? "replaces" : kNames[kind]) +
                   " " + path.substr(path.rfind('/') + 1));
        if (inode == 0 || kind == 3) {
            PutFile(path, RandomBytes(RandomLength()));
            trail_.Note(" (" + std::to_string(contents_[InodeAt(path)].size()) + " bytes)");
        } else if (kind == 4) {
            // The model's entry is left to Forget, which keeps it while the object still holds the
            // removed file.
            ASSERT_EQ(unlink(path.c_str()), 0);
        } else {
            // Opened without O_TRUNC and changed in place, so the inode stays the same and an
            // existing mapping sees the change.
            const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            std::string &content = contents_[inode];
            // The model must agree with the file before it is changed, or an earlier slip would be
            // blamed on this step.
            ASSERT_EQ(static_cast<off_t>(content.size()), size) << Where();
            if (kind == 0 && size > 0) {
                const off_t at = static_cast<off_t>(rng_->Below(static_cast<uint64_t>(size)));
                // Capped at the bytes left after at, so a write does not lengthen the file.
                const std::string bytes = RandomBytes(rng_->Between(1, std::min(size - at, 2 * page_)));
                ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
                content.replace(static_cast<size_t>(at), bytes.size(), bytes);
            } else {
                // Kind 1 grows the file by up to two pages; the others pick a length from 0 to the
                // current one. A write drawn for an empty file also ends here and leaves the
                // length at 0.
                const off_t length = kind == 1
                                         ? size + rng_->Between(1, 2 * page_)
                                         : static_cast<off_t>(rng_->Below(static_cast<uint64_t>(size) + 1));
                ASSERT_EQ(ftruncate(fd, length), 0);
                // Bytes gained by ftruncate read as zero, so the model is filled with zeros too.
                content.resize(static_cast<size_t>(length), '\0');
                trail_.Note(" to " + std::to_string(length));
            }
            // Has to come before DropCopiesBeyond and Forget: both go through HeldFile, which
            // would take this descriptor for one of the object's.
            close(fd);
            DropCopiesBeyond(inode, content.size());
        }
        Forget();
        // Set whichever file was changed, even one the object does not map. That loosens some
        // checks more than needed but cannot raise a false alarm.
        stale_ = true;
    }

    // --- what the process holds ----------------------------------------------

    Held HeldFile()
    {
        // Finds the object's descriptor from outside, by looking for links under /proc/self/fd
        // that lead into the test's folder. A removed file is still found, because its link keeps
        // the old path at the front. More than one match is a failure, so the test must close its
        // own descriptors on these files before calling this.
        Held held;
        int count = 0;
        const std::string folder = dir_.Path() + "/";
        for (const int fd : OpenFds()) {
            // readlink writes no terminating zero; the zeroed buffer, with one byte kept back,
            // supplies it.
            char link[4096] = {};
            const std::string name = "/proc/self/fd/" + std::to_string(fd);
            struct stat st = {};
            if (readlink(name.c_str(), link, sizeof link - 1) <= 0 ||
                std::string(link).rfind(folder, 0) != 0 || fstat(fd, &st) != 0) {
                continue;
            }
            held = {fd, st.st_ino, st.st_size, (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY};
            ++count;
        }
        EXPECT_LE(count, 1) << Where() << ": descriptors left open";
        return held;
    }

    // The process's mappings of the folder's files.
    std::vector<SelfMapping> FolderMappings() const
    {
        // Filters by path, so the guard and other anonymous memory stay out, while a mapping of a
        // file already removed is still seen.
        std::vector<SelfMapping> found;
        for (const SelfMapping &m : SelfMappings()) {
            if (m.path.rfind(dir_.Path() + "/", 0) == 0) {
                found.push_back(m);
            }
        }
        return found;
    }

    // --- checks ----------------------------------------------------------------

    bool GuardListed() const
    {
        const auto start = reinterpret_cast<uintptr_t>(guard_);
        for (const SelfMapping &m : SelfMappings()) {
            // Accepts an entry larger than the guard, since the kernel may merge neighbouring
            // anonymous mappings into one. Inode 0 shows that the pages are still anonymous: a
            // file mapped over them would show its own.
            if (m.start <= start && m.end >= start + 2 * static_cast<uintptr_t>(page_) && m.inode == 0 &&
                m.perms.compare(0, 2, "rw") == 0) {
                return true;
            }
        }
        return false;
    }

    void CheckGuard()
    {
        // Comes first and returns on failure, so that the bytes are not read from pages known to
        // be gone.
        ASSERT_TRUE(!guardListed_ || GuardListed()) << Where() << ": the guard pages were replaced";
        for (off_t i = 0; i < 2 * page_; ++i) {
            ASSERT_EQ(guard_[i], static_cast<char>(0xA5 ^ i)) << Where() << ": guard byte " << i;
        }
    }

    // The object's accessors agree with each other and with the mappings.
    void CheckMapping(const View &v, const Held &held)
    {
        // Compares three sources: the accessors among themselves, the descriptor that is held and
        // the kernel's list of mappings. An error in one of them shows up against the others.
        const std::vector<SelfMapping> mappings = FolderMappings();
        if (!v.mapped) {
            EXPECT_TRUE(v.begin == nullptr && v.end == nullptr && v.regionStart == nullptr &&
                        v.regionEnd == nullptr)
                << Where() << ": an unmapped object shows addresses";
            EXPECT_TRUE(mappings.empty()) << Where() << ": a mapping is left";
            return;
        }
        ASSERT_NE(held.fd, -1) << Where() << ": mapped without a descriptor";
        ASSERT_GT(v.size, 0) << Where();
        // end is inclusive, as regionEnd is: a window of 1 byte has end equal to begin. A window
        // may stop short of its region, but must not reach past it.
        ASSERT_TRUE(v.regionStart <= v.begin && v.end == v.begin + v.size - 1 && v.end <= v.regionEnd)
            << Where() << ": the window is not inside its region";
        EXPECT_EQ(v.RegionLength() % page_, 0) << Where();
        // The region is no longer than the window needs. With a lead of 100, a size of 5000 and
        // 4096-byte pages, 5100 rounds up to 8192.
        EXPECT_EQ(v.RegionLength(), RoundUp(v.Lead() + v.size))
            << Where() << ": the region is not the window's";
        ASSERT_GE(v.RegionOffset(), 0) << Where();
        EXPECT_EQ(v.RegionOffset() % page_, 0) << Where();
        // Exactly the region is mapped, from the held file at its offset,
        // with the mode's protection and sharing.
        const auto start = reinterpret_cast<uintptr_t>(v.regionStart);
        // The kernel may list one region as several adjacent entries. Each has to start where the
        // one before ended, so gaps and stray mappings both show as a wrong start.
        uintptr_t next = start;
        const bool readOnly = HasBit(v.mode, MapMode::MODE_READ_ONLY);
        // The permission string looks like "rw-s": position 1 tells whether writing is allowed,
        // position 3 whether the mapping is shared or private.
        const char sharing = HasBit(v.mode, MapMode::MODE_PRIVATE) ? 'p' : 's';
        for (const SelfMapping &m : mappings) {
            EXPECT_EQ(m.start, next) << Where() << ": a mapping outside the region";
            EXPECT_EQ(m.inode, held.inode) << Where() << ": the region maps another file";
            EXPECT_EQ(m.offset, v.RegionOffset() + static_cast<off_t>(m.start - start)) << Where();
            EXPECT_EQ(m.perms[1], readOnly ? '-' : 'w') << Where() << " " << m.perms;
            EXPECT_EQ(m.perms[3], sharing) << Where() << " " << m.perms;
            next = m.end;
        }
        // Catches a region mapped only in part, and one that is not listed at all, where next is
        // still at the start.
        EXPECT_EQ(next, start + static_cast<uintptr_t>(v.RegionLength()))
            << Where() << ": the region is not mapped whole";
    }

    // Every page of the region lies in the file it maps (touching a page
    // beyond the file's last one raises SIGBUS).
    void CheckFits(const View &v, const Held &held)
    {
        // The limit is the last page and not the last byte: for a file of 5000 bytes and 4096-byte
        // pages the region may reach 8192. While stale_ is set a second party may have cut the
        // file, so nothing can be demanded.
        if (v.mapped && !stale_) {
            EXPECT_LE(v.RegionOffset() + v.RegionLength(), RoundUp(held.size))
                << Where() << ": the window passes the end of the mapped file (" << held.size << " bytes)";
        }
    }

    // The bytes of the region that lie in the file read what the model says.
    void CheckWindowBytes(const View &v, const Held &held)
    {
        if (!v.mapped || contents_.count(held.inode) == 0) {
            return;
        }
        const std::string &content = contents_[held.inode];
        // Stops at the end of the file. Behind it the model has no bytes, and a page wholly beyond
        // it could not be read at all.
        const off_t last =
            std::min<off_t>(v.RegionOffset() + v.RegionLength(), static_cast<off_t>(content.size()));
        for (off_t at = v.RegionOffset(); at < last; ++at) {
            // The copy is filed under the start of its page: with 4096-byte pages, byte 5000 looks
            // up 4096 and reads index 904. Where a copy exists it wins over the file, as a private
            // page does once it was written.
            const auto copy = copies_.find(at / page_ * page_);
            const char want = copy != copies_.end() ? copy->second[static_cast<size_t>(at % page_)]
                                                    : content[static_cast<size_t>(at)];
            const char got = v.regionStart[at - v.RegionOffset()];
            if (got != want) {
                ADD_FAILURE() << Where() << ": byte " << at << " of the file reads " << int(got) << ", not "
                              << int(want);
                // One wrong byte is enough; a shifted window would otherwise report thousands.
                return;
            }
        }
    }

    // The files hold what the model says. Files the object created are
    // learnt (they must be new, empty pages); sizes change only where the
    // step grows the held file.
    void CheckFiles(Op op, const View &before, const Held &held, off_t grownTo)
    {
        std::vector<std::pair<ino_t, int>> files;
        // link_ is left out because it leads to a_, and noFolder_ because nothing can exist there.
        for (const std::string *path : {&a_, &b_, &missing_}) {
            const ino_t inode = InodeAt(*path);
            if (inode == 0) {
                continue;
            }
            const int fd = open(path->c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            files.emplace_back(inode, fd);
        }
        if (held.fd != -1) {
            // The held file may no longer be at any path, so it is read through the object's
            // descriptor. The dup lets the loop close all entries alike without closing the
            // object's own. A file both held and at a path is compared twice, which does no harm.
            files.emplace_back(held.inode, dup(held.fd));
        }
        for (const auto &[inode, fd] : files) {
            const std::string real = ReadAll(fd);
            close(fd);
            auto known = contents_.find(inode);
            // An inode not in the model must have been created by this step, which only Map,
            // Resize() and TurnNext may do, and only with MODE_CREATE in the mode before the step.
            if (known == contents_.end()) {
                EXPECT_TRUE(HasBit(before.mode, MapMode::MODE_CREATE) &&
                            (op == Op::MAP || op == Op::REMAP || op == Op::TURN_NEXT))
                    << Where() << ": " << kOpNames[static_cast<int>(op)] << " created a file";
                EXPECT_EQ(real, std::string(real.size(), '\0')) << Where() << ": a new file is not empty";
                contents_[inode] = real;
                continue;
            }
            std::string &want = known->second;
            // Growth is accepted for the held file alone, and only to the exact length the step
            // announced; the added bytes must be zero. In steps that announce none, grownTo is -1
            // and any growth fails below.
            if (real.size() > want.size() && inode == held.inode &&
                grownTo == static_cast<off_t>(real.size())) {
                EXPECT_EQ(real.substr(want.size()), std::string(real.size() - want.size(), '\0')) << Where();
                want.resize(real.size(), '\0');
            }
            EXPECT_EQ(real.size(), want.size())
                << Where() << ": " << kOpNames[static_cast<int>(op)] << " changed a file's length";
            if (real != want) {
                ADD_FAILURE() << Where() << ": a file does not hold what was written";
            }
        }
        // Runs after the loop has closed its descriptors, because Forget looks for the held file
        // again.
        Forget();
    }

    // The model keeps only the files that can still be reached: an inode
    // number set free may come back with a new file.
    void Forget()
    {
        // Paths without a file and an object without a descriptor contribute 0, which is no key of
        // the model.
        const ino_t reachable[] = {InodeAt(a_), InodeAt(b_), InodeAt(missing_), HeldFile().inode};
        for (auto it = contents_.begin(); it != contents_.end();) {
            const bool seen =
                std::find(std::begin(reachable), std::end(reachable), it->first) != std::end(reachable);
            it = seen ? std::next(it) : contents_.erase(it);
        }
    }

    // The order matters: CheckFiles learns created files and growth first, then the outdated
    // copies are dropped, and only then does CheckWindowBytes compare the memory with the updated
    // model.
    void CheckAll(Op op, const View &before, off_t grownTo)
    {
        const View after(*file_);
        const Held held = HeldFile();
        CheckGuard();
        CheckMapping(after, held);
        CheckFiles(op, before, held, grownTo);
        CheckFits(after, held);
        // Copied pages live as long as their place in the mapping.
        if (!after.mapped || !before.mapped || after.RegionOffset() != before.RegionOffset()) {
            // A new mapping, or one starting elsewhere in the file, begins without pages of its
            // own and shows the file again.
            copies_.clear();
        }
        // Shrinking a region discards its tail. If it grows back later, those pages come from the
        // file, so their copies must not survive here.
        copies_.erase(copies_.lower_bound(after.RegionOffset() + after.RegionLength()), copies_.end());
        CheckWindowBytes(after, held);
        ++stepsChecked_;
    }

    // --- the steps ---------------------------------------------------------------

    off_t RandomOffset()
    {
        // Of 16 draws, one is unaligned, one extreme, three lie 3 to 6 pages in, often past the
        // end of a short file, and eleven stay within the first pages so that most windows fit.
        switch (rng_->Below(16)) {
        case 0:
            return rng_->Between(1, page_ - 1); // not aligned
        case 1:
            // Both values are aligned, so alignment alone does not refuse them: one is negative,
            // the other is the largest multiple of a page, to which hardly any size can be added
            // without overflow.
            return rng_->Chance(50) ? -page_ : std::numeric_limits<off_t>::max() / page_ * page_;
        case 2:
        case 3:
        case 4:
            return rng_->Between(3, kMaxSpan) * page_;
        default:
            return rng_->Chance(50) ? 0 : rng_->Between(1, 2) * page_;
        }
    }

    off_t RandomSize()
    {
        switch (rng_->Below(20)) {
        case 0:
            // Both are refused as sizes: 0 is an empty window, and below zero only -1 has a
            // meaning.
            return rng_->Chance(50) ? 0 : -2;
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
            // Asks for the length of the file, in a quarter of the draws.
            return -1;
        default:
            // The + 1 keeps 0 out, since RandomLength may return it and the refused sizes have
            // their own case.
            return RandomLength() + 1;
        }
    }

    const std::string &RandomPath()
    {
        // a_ stands twice and link_ leads to it as well, so half of the entries reach the same
        // file, and changes made to it meet the object often.
        const std::string *paths[] = {&a_, &a_, &b_, &link_, &missing_, &noFolder_};
        return *rng_->Pick(paths);
    }

    // No hint, occupied pages (the guard), a free range, a misaligned
    // address, or where the current mapping is.
    const char *RandomHint(const char *current)
    {
        // current may be null, as for a new object. The occupied pages are offered to see that a
        // hint stays a hint: CheckGuard fails if the object maps over them.
        const char *hints[] = {nullptr, nullptr, guard_, guard_ + page_, free_, free_ + 123, current};
        return rng_->Pick(hints);
    }

    void NewObject()
    {
        std::string path = RandomPath();
        file_ = std::make_unique<MappedFile>(path, rng_->Pick(kModes), RandomOffset(), RandomSize(),
                                             rng_->Chance(20) ? RandomHint(nullptr) : nullptr);
        // The copied pages belonged to the former object's mapping.
        copies_.clear();
    }

    // A write through the window, within the bytes of the file.
    void WriteThroughWindow(const View &v)
    {
        const Held held = HeldFile();
        // Nothing to write without a window, and a store into a read-only mapping would raise a
        // signal.
        if (!v.mapped || HasBit(v.mode, MapMode::MODE_READ_ONLY) || contents_.count(held.inode) == 0) {
            return;
        }
        std::string &content = contents_[held.inode];
        // The window may reach past the end of the file inside its last page. Bytes there do not
        // belong to the file and the model has no place for them.
        const off_t last = std::min<off_t>(v.offset + v.size, static_cast<off_t>(content.size()));
        // After a truncation by the second party the whole window can lie behind the end.
        if (last <= v.offset) {
            return;
        }
        const off_t at = v.offset + static_cast<off_t>(rng_->Below(static_cast<uint64_t>(last - v.offset)));
        // Up to 7 bytes more than a page, so that a write can cross a page boundary and, in a
        // private mapping, copy two pages or more.
        const std::string bytes = RandomBytes(rng_->Between(1, std::min<off_t>(last - at, page_ + 7)));
        const bool privately = HasBit(v.mode, MapMode::MODE_PRIVATE);
        for (size_t i = 0; i < bytes.size(); ++i) {
            const off_t where = at + static_cast<off_t>(i);
            v.begin[where - v.offset] = bytes[i];
            if (!privately) {
                // A shared mapping changes the file itself, so the model of the file follows at
                // once.
                content[static_cast<size_t>(where)] = bytes[i];
                continue;
            }
            const off_t pageAt = where / page_ * page_;
            auto copy = copies_.find(pageAt);
            if (copy == copies_.end()) {
                // The first private write to a page freezes it: from then on the window shows this
                // copy and no longer what others write to the file. content still holds the bytes
                // from before the write, because private writes do not reach it.
                std::string snapshot(static_cast<size_t>(page_), '\0');
                // The last page may be filled only in part: with 4096-byte pages, a file of 5000
                // bytes has 904 bytes in the page at 4096. The rest stays zero, and remains so in
                // the copy even if the file grows later.
                const off_t inFile = std::min<off_t>(page_, static_cast<off_t>(content.size()) - pageAt);
                snapshot.replace(0, static_cast<size_t>(inFile), content, static_cast<size_t>(pageAt),
                                 static_cast<size_t>(inFile));
                copy = copies_.emplace(pageAt, snapshot).first;
            }
            copy->second[static_cast<size_t>(where - pageAt)] = bytes[i];
        }
    }

    // What normalisation makes of the parameters before, measuring the held
    // file (or the one at the path when none is held).
    struct Normalised {
        ErrCode result = MAPPING_OK;
        off_t size = -1;
        // No file exists yet, but the mode allows a Map to make one.
        bool creates = false;
    };
    Normalised Normalisation(const View &v, const Held &held) const
    {
        Normalised n;
        // Judged by the parameters alone, before any file is looked at: the same offset and size
        // are refused whether or not the file exists.
        if (v.offset < 0 || v.offset % page_ != 0 || v.size == 0 || v.size < -1) {
            n.result = MAPPING_INVALID;
            return n;
        }
        off_t length = 0;
        // A held file takes precedence over the path, which may lead to another file by now.
        if (held.fd != -1) {
            length = held.size;
        } else if (InodeAt(v.path, &length) == 0) {
            n.creates = HasBit(v.mode, MapMode::MODE_CREATE);
            n.result = n.creates ? MAPPING_OK : MAPPING_INVALID;
            // With no file to measure, size -1 becomes one page, and any other size is taken as it
            // is.
            n.size = v.size == -1 ? page_ : v.size;
            return n;
        }
        // Space up to the end of the last page. With 5000 bytes and 4096-byte pages, offset 4096
        // leaves 4096 and offset 8192 leaves 0, which is refused. An empty file leaves no room at
        // any offset.
        const off_t room = RoundUp(length) - v.offset;
        n.result = room > 0 ? MAPPING_OK : MAPPING_INVALID;
        // The size is cut to the room: for that file, -1 at offset 4096 starts as 5000 and ends as
        // 4096.
        n.size = std::min(v.size == -1 ? length : v.size, room);
        return n;
    }

    // Why a Map may fail after its normalisation succeeded.
    bool MapMayFail(const View &v, const Held &held, const Normalised &n, bool noFds, off_t limit) const
    {
        // Tells whether a failure is excusable, not whether it must happen; CheckMap accepts
        // success in these cases too. With a descriptor already held nothing has to be opened or
        // created, so the lack of descriptors and the full disk do not count.
        if (held.fd != -1) {
            // A shared writable mapping needs a descriptor open for writing.
            return held.readOnly && !HasBit(v.mode, MapMode::MODE_READ_ONLY) &&
                   !HasBit(v.mode, MapMode::MODE_PRIVATE);
        }
        if (noFds) {
            return true;
        }
        if (n.creates) {
            off_t end = 0;
            // The offset may be near the largest off_t, so the end of the window is computed with
            // an overflow check.
            const bool overflow = __builtin_add_overflow(v.offset, n.size, &end);
            return overflow || end > kNoFileThatLong || (limit >= 0 && end > limit) ||
                   HasBit(v.mode, MapMode::MODE_READ_ONLY) || v.path == noFolder_ || v.path == link_ ||
                   v.path.empty();
        }
        // An existing file with descriptors to spare leaves no excuse.
        return false;
    }

    // Goes through the cases from the most certain to the least: already mapped, normalised before
    // a change by the second party, refused for the parameters, excusably failed. What is left has
    // to succeed with the size worked out beforehand.
    void CheckMap(ErrCode result, const View &before, const Held &heldBefore, bool noFds, off_t limit)
    {
        const View after(*file_);
        if (before.mapped) {
            EXPECT_EQ(result, MAPPING_NOT_APPLICABLE) << Where();
            return;
        }
        Normalised n = Normalisation(before, heldBefore);
        if (before.normed && stale_) {
            // Normalised against files that have changed since: measured
            // again, the window may shrink, or not fit any more, or the file
            // may be gone.
            if (result == MAPPING_OK) {
                EXPECT_LE(after.size, before.size) << Where();
                stale_ = false;
            } else {
                EXPECT_FALSE(after.mapped) << Where();
            }
            return;
        }
        // Normalised and unchanged since: Map has to use the size already settled, so the
        // expectation comes from the object and not from a new measurement.
        if (before.normed) {
            n = {MAPPING_OK, before.size,
                 heldBefore.fd == -1 && InodeAt(before.path) == 0 &&
                     HasBit(before.mode, MapMode::MODE_CREATE)};
        }
        if (n.result != MAPPING_OK) {
            EXPECT_EQ(result, n.result) << Where();
            EXPECT_FALSE(after.mapped) << Where();
            return;
        }
        // Any other failure falls through to the assertion below, which prints the parameters.
        if (result == MAPPING_FAILED && MapMayFail(before, heldBefore, n, noFds, limit)) {
            EXPECT_FALSE(after.mapped) << Where();
            return;
        }
        ASSERT_EQ(result, MAPPING_OK) << Where() << ": " << before.path << " offset " << before.offset
                                      << " size " << before.size << " mode " << int(before.mode);
        EXPECT_TRUE(after.mapped && after.normed) << Where();
        EXPECT_EQ(after.offset, before.offset) << Where();
        EXPECT_EQ(after.size, n.size) << Where() << ": the window's size";
        stale_ = false;
    }

    void CheckResize(ErrCode result, const View &before, const Held &held, off_t asked, bool sync,
                     off_t limit)
    {
        const View after(*file_);
        // -1 asks for the length of the held file at the time of the call.
        const off_t size = asked == -1 ? held.size : asked;
        // Nothing to do, or nothing sensible asked for. Asking for the current size counts as
        // well, even when it was reached through -1.
        if (!before.mapped || size == 0 || size < -1 || size == before.size) {
            EXPECT_EQ(result, MAPPING_NOT_APPLICABLE) << Where();
            return;
        }
        off_t want = size;
        if (!sync) {
            // Without sync the file keeps its length, so the window is cut to its pages: asking
            // for 10000 at offset 0 of a 5000-byte file gives 8192 with 4096-byte pages. After a
            // truncation there may be no room left at all.
            const off_t room = RoundUp(held.size) - before.offset;
            if (room <= 0) {
                EXPECT_EQ(result, MAPPING_INVALID) << Where();
                return;
            }
            want = std::min(size, room);
        } else if (result == MAPPING_FAILED) {
            // With sync the file must grow to hold the window. That may fail because the end
            // overflows, is longer than a file can be, lies beyond the disk limit, or because the
            // descriptor cannot write.
            off_t end = 0;
            const bool overflow = __builtin_add_overflow(before.offset, size, &end);
            EXPECT_TRUE(overflow || end > kNoFileThatLong || held.readOnly || (limit >= 0 && end > limit))
                << Where() << ": growing to " << size << " failed";
        }
        if (result != MAPPING_OK) {
            // A refusal must leave the old window usable, at the same address and with the same
            // size.
            EXPECT_EQ(after.begin, before.begin) << Where() << ": a refused resize moved the window";
            EXPECT_EQ(after.size, before.size) << Where();
            return;
        }
        EXPECT_EQ(after.size, want) << Where();
        EXPECT_EQ(after.offset, before.offset) << Where();
        EXPECT_EQ(after.Lead(), before.Lead()) << Where();
        // Measured against the file, or the file grown to hold it; a
        // window shrunk with sync is not measured.
        stale_ = stale_ && sync && size < before.size;
    }

    void CheckTurnNext(ErrCode result, const View &before, const Held &held)
    {
        const View after(*file_);
        if (!before.normed) {
            EXPECT_EQ(result, MAPPING_NOT_APPLICABLE) << Where();
            return;
        }
        // Measures the held file, or the one at the path when none is held. With neither there is
        // nothing to turn to, and the call fails.
        off_t length = held.size;
        if (held.fd == -1 && InodeAt(before.path, &length) == 0) {
            EXPECT_EQ(result, MAPPING_FAILED) << Where();
            return;
        }
        const off_t windowEnd = before.offset + before.size;
        // Compared with the length in bytes, not in pages: a window 0+8192 on a file of 5000 bytes
        // already covers the end.
        if (windowEnd >= length) {
            EXPECT_EQ(result, MAPPING_NOT_APPLICABLE) << Where();
            EXPECT_EQ(after.offset, before.offset) << Where();
            return;
        }
        ASSERT_EQ(result, MAPPING_OK)
            << Where() << ": window " << before.offset << "+" << before.size << " of " << length;
        if (!before.mapped) {
            // Without a mapping the offset advances by one page, whatever the window's size, and
            // the size has to be settled again.
            EXPECT_EQ(after.offset, before.offset + page_) << Where();
            EXPECT_FALSE(after.normed) << Where();
            return;
        }
        EXPECT_TRUE(after.mapped) << Where();
        EXPECT_EQ(after.offset, windowEnd) << Where();
        // Part of the region is left, so the window slides on in the same mapping. With 4096-byte
        // pages, a window of 3000 bytes leaves 1096: the next one starts at offset 3000, is 1096
        // long and keeps the region's start.
        if (before.end != before.regionEnd) {
            EXPECT_EQ(after.begin, before.begin + before.size) << Where();
            EXPECT_EQ(after.regionStart, before.regionStart) << Where();
            EXPECT_EQ(after.size, std::min<off_t>(before.size, before.regionEnd - before.end)) << Where();
        } else {
            // The region is used up, so its end, a page boundary, becomes the start of a new
            // mapping. A window of 4096 on a file of 5000 bytes turns to offset 4096 with 904
            // bytes.
            EXPECT_EQ(after.size, std::min(before.size, length - windowEnd)) << Where();
            EXPECT_EQ(after.Lead(), 0) << Where();
        }
        stale_ = false;
    }

    // A change of one parameter: refused when the value is the current one
    // (or an invalid size); otherwise unmapped, unnormalised, stored, and the
    // descriptor kept (closed by ChangePath).
    void CheckChange(bool changed, bool same, const View &before, const Held &heldBefore, bool closes)
    {
        const View after(*file_);
        EXPECT_EQ(changed, !same) << Where();
        if (!changed) {
            // A refused change must not cost the caller the mapping.
            EXPECT_EQ(after.mapped, before.mapped) << Where();
            return;
        }
        EXPECT_FALSE(after.mapped || after.normed) << Where();
        const Held held = HeldFile();
        if (closes) {
            EXPECT_EQ(held.fd, -1) << Where();
        } else {
            // The same number as before, since the file was neither closed nor opened again.
            EXPECT_EQ(held.fd, heldBefore.fd) << Where();
        }
    }

    // Runs body for the object with the step's limits on: a full disk at
    // `limit` bytes (-1: none), or no free descriptor.
    template <typename Body> void Limited(off_t limit, bool noFds, Body body)
    {
        // Destroyed in reverse order: the descriptors are given back first, then stderr is
        // restored, then the size limit is lifted. QuietStderr comes before NoMoreFds because it
        // needs free descriptors itself.
        std::unique_ptr<FileSizeLimit> full;
        std::unique_ptr<QuietStderr> quiet;
        std::unique_ptr<NoMoreFds> fds;
        // 0 is a real limit, at which a file cannot grow at all; only negative values mean none.
        if (limit >= 0) {
            full = std::make_unique<FileSizeLimit>(limit);
        }
        if (noFds) {
            quiet = std::make_unique<QuietStderr>();
            fds = std::make_unique<NoMoreFds>();
        }
        // Holds the object's call alone. The checks run after Limited has returned, since they
        // open files and list descriptors themselves.
        body();
    }

    void Step(Op op);
};

void MappedFileSequence::Step(Op op)
{
    // Both snapshots have to be taken before the operation; the checks work out from them what it
    // should have done.
    const View before(*file_);
    const Held held = HeldFile();
    // Drawn for any step, but in force only where the call goes through limited.
    const off_t limit = rng_->Chance(12) ? rng_->Between(0, (kMaxSpan + 2) * page_) : -1;
    const bool noFds = rng_->Chance(6);
    trail_.Add(std::to_string(step_) + " " + kOpNames[static_cast<int>(op)] + " on " +
               before.path.substr(before.path.rfind('/') + 1) + " mode " + std::to_string(int(before.mode)) +
               " window " + std::to_string(before.offset) + "+" + std::to_string(before.size) +
               (before.mapped ? " mapped" : "") + (before.normed ? " normed" : "") +
               (held.fd != -1 ? " fd(" + std::to_string(held.size) + " bytes)" : "") +
               (limit >= 0 ? " disk full at " + std::to_string(limit) : "") + (noFds ? " no fds" : ""));
    // Stays -1 unless the step may lengthen the held file, so that CheckFiles treats unexpected
    // growth as an error.
    off_t grownTo = -1;
    auto limited = [&](auto body) { Limited(limit, noFds, body); };
    switch (op) {
    case Op::MAP:
    case Op::REMAP: {
        ErrCode result = 0;
        limited([&] { result = op == Op::MAP ? file_->Map() : file_->Resize(); });
        CheckMap(result, before, held, noFds, limit);
        // Makes RunSeed favour a step that changes the refused parameters.
        refused_ = result == MAPPING_INVALID;
        results_[result == MAPPING_OK        ? 0
                 : result == MAPPING_FAILED  ? 1
                 : result == MAPPING_INVALID ? 2
                                             : 3]++;
        break;
    }
    case Op::UNMAP: {
        const ErrCode result = file_->Unmap();
        EXPECT_EQ(result, before.mapped ? MAPPING_OK : MAPPING_NOT_APPLICABLE) << Where();
        EXPECT_FALSE(file_->IsMapped()) << Where();
        // The descriptor outlives the mapping, so a later Map uses the same file even if the path
        // leads to another one by then.
        EXPECT_EQ(HeldFile().fd, held.fd) << Where() << ": unmapping closed the file";
        break;
    }
    case Op::RESIZE: {
        // Mixes the refused values 0 and -2, the current size and its neighbours, ordinary sizes,
        // and the largest off_t, which overflows once a positive offset is added.
        const off_t sizes[] = {-1,
                               0,
                               -2,
                               before.size,
                               before.size + 1,
                               before.size - 1,
                               rng_->Between(1, kMaxSpan) * page_,
                               RandomLength() + 1,
                               std::numeric_limits<off_t>::max()};
        const off_t asked = rng_->Pick(sizes);
        const bool sync = rng_->Chance(50);
        ErrCode result = 0;
        limited([&] { result = file_->Resize(asked, sync); });
        if (sync && result == MAPPING_OK) {
            // Offset 4096 and a size of 6000 announce a length of 10096. When the window shrinks
            // the sum lies within the file and has no effect, because CheckFiles consults it only
            // for a file that became longer.
            grownTo = before.offset + (asked == -1 ? held.size : asked);
        }
        CheckResize(result, before, held, asked, sync, limit);
        break;
    }
    case Op::TURN_NEXT: {
        ErrCode result = 0;
        limited([&] { result = file_->TurnNext(); });
        CheckTurnNext(result, before, held);
        break;
    }
    case Op::NORMALIZE: {
        ErrCode result = 0;
        limited([&] { result = file_->Normalize(); });
        // Can be worked out after the call, because Normalize must not create or change a file;
        // CheckFiles would report it.
        const Normalised n = Normalisation(before, held);
        EXPECT_EQ(result, before.normed ? MAPPING_NOT_APPLICABLE : n.result) << Where();
        if (!before.normed && result == MAPPING_OK) {
            EXPECT_EQ(file_->Size(), n.size) << Where();
            stale_ = false;
        }
        break;
    }
    case Op::CLEAR: {
        // Either argument must lead to the same reset object with its file closed.
        const ErrCode result = file_->Clear(rng_->Chance(50));
        EXPECT_EQ(result, MAPPING_OK) << Where();
        EXPECT_TRUE(View(*file_).IsReset()) << Where();
        EXPECT_EQ(HeldFile().fd, -1) << Where();
        break;
    }
    case Op::CHANGE_OFFSET: {
        // One draw in five repeats the current value, to see it refused.
        const off_t offset = rng_->Chance(20) ? before.offset : RandomOffset();
        CheckChange(file_->ChangeOffset(offset), offset == before.offset, before, held, false);
        EXPECT_EQ(file_->StartOffset(), offset) << Where();
        break;
    }
    case Op::CHANGE_SIZE: {
        const off_t size = rng_->Chance(20) ? before.size : RandomSize();
        const bool changed = file_->ChangeSize(size);
        // Unlike the other changes, this one also refuses values that are invalid in themselves.
        CheckChange(changed, size == before.size || size == 0 || size < -1, before, held, false);
        EXPECT_EQ(file_->Size(), changed ? size : before.size) << Where();
        break;
    }
    case Op::CHANGE_PATH: {
        const std::string path = rng_->Chance(20) ? before.path : RandomPath();
        CheckChange(file_->ChangePath(path), path == before.path, before, held, true);
        // Holds after a refusal too, as that happens only when the path is already the current
        // one.
        EXPECT_EQ(file_->GetPath(), path) << Where();
        break;
    }
    case Op::CHANGE_HINT: {
        // The start of the current region may be drawn as a hint, so the next Map can be asked
        // back to where the object was.
        const char *hint = rng_->Chance(20) ? before.hint : RandomHint(before.regionStart);
        CheckChange(file_->ChangeHint(hint), hint == before.hint, before, held, false);
        EXPECT_EQ(file_->GetHint(), hint) << Where();
        break;
    }
    case Op::CHANGE_MODE: {
        const MapMode mode = rng_->Chance(20) ? before.mode : rng_->Pick(kModes);
        // The stored mode is not compared with the one passed, because a meaningless bit is
        // dropped on the way.
        CheckChange(file_->ChangeMode(mode), mode == before.mode, before, held, false);
        break;
    }
    case Op::MOVE: {
        auto moved = std::make_unique<MappedFile>(std::move(*file_));
        EXPECT_TRUE(View(*file_).IsReset()) << Where() << ": the moved-from object is not reset";
        file_ = std::move(moved);
        EXPECT_EQ(file_->Begin(), before.begin) << Where();
        // The same descriptor number shows that the descriptor changed hands and was not
        // duplicated or reopened.
        EXPECT_EQ(HeldFile().fd, held.fd) << Where();
        break;
    }
    case Op::MOVE_ASSIGN: {
        std::string otherPath = rng_->Chance(50) ? a_ : b_;
        auto other = std::make_unique<MappedFile>(otherPath);
        // Gives the target a file and a mapping of its own to release when it is assigned to. If
        // it kept either, CheckAll would find a second descriptor or a stray mapping. The result
        // is ignored, since the file may have been removed.
        other->Map();
        *other = std::move(*file_);
        // Has to be looked at before file_ is replaced, which destroys the moved-from object.
        EXPECT_TRUE(View(*file_).IsReset()) << Where();
        file_ = std::move(other);
        EXPECT_EQ(file_->Begin(), before.begin) << Where();
        break;
    }
    case Op::RENEW: {
        // Destroyed before the new object is made, so that whatever is still open or mapped can
        // only be the old one's.
        file_.reset();
        EXPECT_EQ(HeldFile().fd, -1) << Where() << ": the destructor left the file open";
        EXPECT_TRUE(FolderMappings().empty()) << Where() << ": the destructor left the mapping";
        NewObject();
        break;
    }
    case Op::WRITE:
        WriteThroughWindow(before);
        break;
    case Op::COUNT:
        // Not a step and not in kOpTable; listed so that the switch covers the whole enum.
        break;
    }
    CheckAll(op, before, grownTo);
}

void MappedFileSequence::RunSeed(uint64_t seed)
{
    SequenceRandom rng(seed);
    // Must be set before RandomBytes, NewObject and the other helpers run.
    rng_ = &rng;
    seed_ = seed;
    const std::string folder = dir_.File("s" + std::to_string(seed));
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    a_ = folder + "/a";
    b_ = folder + "/b";
    link_ = folder + "/link";
    missing_ = folder + "/new";
    noFolder_ = folder + "/none/file";
    ASSERT_EQ(symlink(a_.c_str(), link_.c_str()), 0);
    // The files of the seed before are gone and their inode numbers may return with new ones, so
    // its entries must not be carried over.
    contents_.clear();
    PutFile(a_, RandomBytes(RandomLength()));
    PutFile(b_, RandomBytes(RandomLength()));
    NewObject();
    stale_ = false;
    // step_ is the member that Where prints, so a failed check names the step that raised it.
    for (step_ = 0; step_ < kSteps && !HasFailure(); ++step_) {
        if (rng.Chance(15)) {
            SecondParty();
        }
        // After a refused Map a user mostly changes what was refused.
        const Op repairs[] = {Op::CHANGE_OFFSET, Op::CHANGE_SIZE, Op::CHANGE_PATH, Op::RENEW};
        Step(refused_ && rng.Chance(60) ? rng.Pick(repairs)
                                        : kOpTable[rng.Below(sizeof kOpTable / sizeof kOpTable[0])]);
    }
    // The object of the last step is destroyed here and checked like the one in a renew step, with
    // nothing taking its place.
    file_.reset();
    EXPECT_EQ(HeldFile().fd, -1) << Where();
    EXPECT_TRUE(FolderMappings().empty()) << Where();
    trail_.Close("seed " + std::to_string(seed));
    UtilsLogEnv::Logs().Clear();
    // With an error code remove_all does not throw, so a failed clean-up does not end the test.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

TEST_F(MappedFileSequence, RandomStepsAgreeWithTheFiles)
{
    // Hands over the default number of seeds, the body for one seed and a function that builds the
    // summary. The latter reads the totals when it is called, so it has to run after the seeds.
    RunSequenceSeeds(
        "mapped file sequences", kQuickSeeds, [this](uint64_t seed) { RunSeed(seed); },
        [this] {
            return std::to_string(stepsChecked_) + " steps, Map ok/failed/invalid/n.a. " +
                   std::to_string(results_[0]) + "/" + std::to_string(results_[1]) + "/" +
                   std::to_string(results_[2]) + "/" + std::to_string(results_[3]);
        });
}

} // namespace
