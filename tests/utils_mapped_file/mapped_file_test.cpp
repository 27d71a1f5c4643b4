// Mapping a window of a file: normalisation against the page and the file,
// creation, resizing, changes of parameters, moves and release.
// The umbrella header first, as clients include it: its I/O reactor part,
// with an ErrCode of its own in ZETO::Utils, comes before mapped_file.h.
#include <uvofyrofw/zeto.h>

#include "mapped_file_fixture.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/mman.h>
#include <sys/stat.h>
#include <type_traits>
#include <utility>

using ZETO::Utils::MAPPING_FAILED;
using ZETO::Utils::MAPPING_INVALID;
using ZETO::Utils::MAPPING_NOT_APPLICABLE;
using ZETO::Utils::MAPPING_OK;

// The results are ZETO::ErrCode, as the library was built with, whatever
// else a client includes.
static_assert(std::is_same<decltype(std::declval<MappedFile &>().Map()), ZETO::ErrCode>::value,
              "MappedFile results are ZETO::ErrCode");
// The codes are const objects, so decltype yields a const type; without remove_const_t the
// comparison with plain ZETO::ErrCode would fail.
static_assert(std::is_same<std::remove_const_t<decltype(MAPPING_OK)>, ZETO::ErrCode>::value,
              "the result codes are ZETO::ErrCode");

namespace {

TEST_F(MappedFileTest, WholeFileMapsItsSizeInWholePages)
{
    // 10000 bytes are two full 4096-byte pages and 1808 bytes of a third, so the file's end and
    // the end of its last page (12288) can be told apart.
    std::string path = NumberedFile("f", 10000);
    MappedFile file(path);
    ASSERT_EQ(file.Map(), MAPPING_OK);
    EXPECT_TRUE(file.IsMapped());
    EXPECT_TRUE(file.IsNormed());
    EXPECT_EQ(file.Size(), 10000);
    // RegionEnd is the address of the last mapped byte, not one past it: 10000 rounds up to 3 *
    // 4096 = 12288 bytes, hence start + 12287. Size keeps the exact 10000.
    EXPECT_EQ(file.RegionEnd(), file.RegionStart() + 12287);
    EXPECT_EQ(file.Begin(), file.RegionStart());
    EXPECT_EQ(file.Begin()[9999], Expected(9999));
    // An object that is already mapped refuses a second Map, and a window that already has the
    // file's size leaves Resize nothing to do.
    EXPECT_EQ(file.Map(), MAPPING_NOT_APPLICABLE);
    EXPECT_EQ(file.Resize(), MAPPING_NOT_APPLICABLE);
}

TEST_F(MappedFileTest, OffsetsAreCheckedAgainstThePageAndTheFile)
{
    std::string path = NumberedFile("f", 10000);
    struct Case {
        off_t offset;
        ZETO::ErrCode result;
        off_t size;
    };
    // With no size given, the window asks for the file's 10000 bytes and is cut at the end of the
    // last page, not at the end of the file. Offset 4096 gives 12288 - 4096 = 8192 and offset 8192
    // gives 4096, though only 1808 bytes of the file are left there. Offset 0 needs no cut. An
    // offset must be a non-negative multiple of the page and lie below 12288.
    const Case cases[] = {
        {0, MAPPING_OK, 10000},     {4096, MAPPING_OK, 8192},     {8192, MAPPING_OK, 4096},
        {100, MAPPING_INVALID, -1}, {-4096, MAPPING_INVALID, -1}, {12288, MAPPING_INVALID, -1},
    };
    for (const Case &c : cases) {
        MappedFile file(path, MapMode::MODE_DEFAULT, c.offset);
        EXPECT_EQ(file.Map(), c.result) << "offset " << c.offset;
        if (c.result == MAPPING_OK) {
            EXPECT_EQ(file.Size(), c.size) << "offset " << c.offset;
            EXPECT_EQ(file.Begin()[0], Expected(c.offset));
        }
    }
    // 100 is inside the file but not on a page boundary, which mmap requires of an offset.
    EXPECT_EQ(Logged("Normalize: Failed. Invalid offset: 100", UtilsLogEnv::ERROR), 1u);
    EXPECT_EQ(Logged("NormalizeSize: Failed. Invalid params. Specified size: 10000, File size: 10000",
                     UtilsLogEnv::ERROR),
              1u);
}

TEST_F(MappedFileTest, SizesAreCheckedAndCut)
{
    std::string path = NumberedFile("f", 10000);
    // The request for 100000 bytes is not an error: it is cut to the pages left after the offset,
    // 12288 - 4096 = 8192.
    MappedFile cut(path, MapMode::MODE_DEFAULT, 4096, 100000);
    ASSERT_EQ(cut.Map(), MAPPING_OK);
    EXPECT_EQ(cut.Size(), 8192);
    // Zero and negatives other than -1 are refused. -1 stands for the size of the file, as
    // ChangeSize(-1) and Resize(-1) show in the tests below.
    for (off_t size : {static_cast<off_t>(0), static_cast<off_t>(-2)}) {
        MappedFile file(path, MapMode::MODE_DEFAULT, 0, size);
        EXPECT_EQ(file.Map(), MAPPING_INVALID);
    }
    EXPECT_EQ(Logged("NormalizeSize: Failed. Invalid mapping size: -2", UtilsLogEnv::ERROR), 1u);
}

TEST_F(MappedFileTest, MissingFilesAreCreatedOnlyWhenAsked)
{
    std::string missing = dir_.File("missing");
    // Without MODE_CREATE a missing file fails while its size is being measured, and nothing may
    // appear at the path.
    MappedFile refused(missing);
    EXPECT_EQ(refused.Map(), MAPPING_INVALID);
    EXPECT_EQ(Logged("NormalizeSize: Failed. No such file or directory", UtilsLogEnv::ERROR), 1u);
    EXPECT_FALSE(ZETO::FileExists(missing));

    // The mask would strip bits from the new file's mode, and 0744 is checked exactly below. It
    // belongs to the whole process, so the result is kept and the mask put back before the first
    // assertion that can leave the test.
    const mode_t oldMask = umask(0);
    MappedFile created(missing, MapMode::MODE_CREATE);
    const ZETO::ErrCode result = created.Map();
    umask(oldMask);
    ASSERT_EQ(result, MAPPING_OK);
    struct stat st = {};
    ASSERT_EQ(stat(missing.c_str(), &st), 0);
    // A new file has no size to take over, so a window without a size gets one page, filled with
    // zeros.
    EXPECT_EQ(st.st_size, 4096);
    EXPECT_EQ(st.st_mode & 07777, 0744u);
    EXPECT_EQ(created.Size(), 4096);
    EXPECT_EQ(std::string(created.Begin(), 4096), std::string(4096, '\0'));

    // A window past the start of a new file makes the file hold it.
    std::string far = dir_.File("far");
    MappedFile window(far, MapMode::MODE_CREATE, 8192, 100);
    ASSERT_EQ(window.Map(), MAPPING_OK);
    ASSERT_EQ(stat(far.c_str(), &st), 0);
    // The file is made to end exactly where the window does, 8192 + 100 = 8292, without rounding
    // up to a page.
    EXPECT_EQ(st.st_size, 8292);

    // A file that cannot be sized is removed again.
    std::string readOnly = dir_.File("read-only");
    // A read-only descriptor cannot be used to set the length of a file, so creation succeeds and
    // sizing fails. The empty file must not stay behind.
    MappedFile unsized(readOnly, MapMode::MODE_CREATE | MapMode::MODE_READ_ONLY);
    EXPECT_EQ(unsized.Map(), MAPPING_FAILED);
    EXPECT_FALSE(ZETO::FileExists(readOnly));

    // So is one whose end no file offset can hold.
    std::string endless = dir_.File("endless");
    // 4096 plus the largest off_t overflows, so the end has to be checked before it is computed.
    MappedFile beyond(endless, MapMode::MODE_CREATE, 4096, std::numeric_limits<off_t>::max());
    EXPECT_EQ(beyond.Map(), MAPPING_FAILED);
    EXPECT_FALSE(ZETO::FileExists(endless));
}

// MODE_CREATE creates a missing file; a file that another party creates
// meanwhile is theirs: never cut to the new file's size, never removed.
TEST_F(MappedFileTest, NeverResizesOrRemovesAFileItDidNotCreate)
{
    // Longer than the 4096 bytes the window at offset 0 needs, so cutting the file to the window's
    // end would show in its size.
    constexpr off_t kTheirs = 100000;
    // The largest page-aligned offset: it passes the alignment check, but adding the window's 4096
    // bytes goes past what off_t can hold. That leads to the failure path on which a file of the
    // object's own would be removed.
    const off_t farOffset = std::numeric_limits<off_t>::max() / 4096 * 4096;
    struct Case {
        const char *name;
        off_t offset;
        bool folderAtFirst; // false: the first Map fails for want of the folder
        bool normalizeFirst;
    };
    // Each offset is tried with both ways of having seen the file missing: a Map that failed
    // because the folder was not there, and a Normalize that succeeded before the file existed.
    const Case cases[] = {
        {"after-failed-map", 0, false, false},
        {"far-after-failed-map", farOffset, false, false},
        {"after-normalize", 0, true, true},
        {"far-after-normalize", farOffset, true, true},
    };
    for (const Case &c : cases) {
        const std::string folder = dir_.File(c.name);
        std::string path = folder + "/file";
        if (c.folderAtFirst) {
            ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        }
        MappedFile file(path, MapMode::MODE_CREATE, c.offset, 4096);
        if (c.normalizeFirst) {
            ASSERT_EQ(file.Normalize(), MAPPING_OK) << c.name;
        } else {
            ASSERT_EQ(file.Map(), MAPPING_FAILED) << c.name;
            ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        }
        // The other party's file appears here, after the object has found none at the path.
        NumberedFile(std::string(c.name) + "/file", kTheirs);
        // The results are ignored on purpose: the far window can never map, and the near one may
        // need a second try. What counts is the state of the file after the attempts.
        for (int attempt = 0; attempt < 2 && !file.IsMapped(); ++attempt) {
            file.Map();
        }
        struct stat st = {};
        ASSERT_EQ(stat(path.c_str(), &st), 0) << c.name << ": their file was removed";
        EXPECT_EQ(st.st_size, kTheirs) << c.name;
        std::string content;
        ASSERT_TRUE(ZETO::LoadStringFromFile(path, content));
        // Differences are summed up so that damage gives one failure instead of up to 100000.
        off_t changed = 0;
        for (off_t i = 0; i < static_cast<off_t>(content.size()); ++i) {
            changed += content[static_cast<size_t>(i)] != Expected(i) ? 1 : 0;
        }
        EXPECT_EQ(changed, 0) << c.name;
        if (c.offset == 0) {
            // Their file is mapped as a file that exists.
            ASSERT_TRUE(file.IsMapped()) << c.name;
            EXPECT_EQ(file.Begin()[4095], Expected(4095)) << c.name;
        }
    }
}

// Another party replaces or removes the file while the object holds it open:
// walking, measuring and growing go by the file the descriptor holds, the one
// that is mapped, never by what the path names now (a window measured
// against a longer file would pass the end of the mapped one).
TEST_F(MappedFileTest, MeasuresTheFileItHoldsNotTheOneAtThePath)
{
    constexpr off_t kTheirs = 5 * 4096;
    for (const bool replaced : {true, false}) {
        SCOPED_TRACE(replaced ? "replaced" : "removed");
        std::string path = NumberedFile(replaced ? "replaced" : "removed", 10000);
        const std::string held = path + "-held";
        // The second hard link keeps a name for the original file, so its size can still be read
        // with stat once the path names another file or none.
        ASSERT_EQ(link(path.c_str(), held.c_str()), 0);
        // With MODE_CREATE, opening by path again would create a new file in the removed case; the
        // last check of the loop looks for that.
        MappedFile file(path, MapMode::MODE_CREATE, 0, 4096);
        ASSERT_EQ(file.Map(), MAPPING_OK);
        if (replaced) {
            ASSERT_EQ(rename(NumberedFile("theirs", kTheirs).c_str(), path.c_str()), 0);
        } else {
            ASSERT_EQ(unlink(path.c_str()), 0);
        }

        ASSERT_EQ(file.TurnNext(), MAPPING_OK);
        EXPECT_EQ(file.StartOffset(), 4096);
        ASSERT_EQ(file.TurnNext(), MAPPING_OK);
        EXPECT_EQ(file.StartOffset(), 8192);
        // The held file leaves 10000 - 8192 = 1808 bytes. Measured against the 20480 bytes of the
        // replacement, the window would be a full 4096.
        EXPECT_EQ(file.Size(), 1808) << "the window passes the end of the mapped file";
        EXPECT_EQ(file.TurnNext(), MAPPING_NOT_APPLICABLE);

        // Changing the offset and size drops the mapping but keeps the descriptor, so the next Map
        // still reaches the original 10000 bytes.
        ASSERT_TRUE(file.ChangeOffset(0));
        ASSERT_TRUE(file.ChangeSize(-1));
        ASSERT_EQ(file.Map(), MAPPING_OK);
        EXPECT_EQ(file.Size(), 10000);
        EXPECT_EQ(file.Begin()[9999], Expected(9999));
        EXPECT_EQ(file.Resize(-1, false), MAPPING_NOT_APPLICABLE) << "the held file's size is the window's";
        // Without growing, 20000 is cut to the end of the held file's last page, 12288; the longer
        // file at the path would allow all 20000.
        ASSERT_EQ(file.Resize(20000, false), MAPPING_OK);
        EXPECT_EQ(file.Size(), 12288);

        ASSERT_EQ(file.Resize(kTheirs, true), MAPPING_OK);
        struct stat st = {};
        ASSERT_EQ(stat(held.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, kTheirs) << "the mapped file was not grown to hold the window";
        // If the held file had not grown, its last page would end at 12288 and reading byte 20479
        // would raise SIGBUS, ending the whole run instead of failing one check.
        if (st.st_size == kTheirs) {
            EXPECT_EQ(file.Begin()[kTheirs - 1], '\0');
        }
        if (replaced) {
            ASSERT_EQ(stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_size, kTheirs) << "their file was changed";
        } else {
            EXPECT_FALSE(ZETO::FileExists(path)) << "a file was created at the path";
        }
    }
}

// A window normalised before Map (by Normalize, or by a Map before an Unmap)
// is measured again against the file when it is mapped: another party may
// have cut the file meanwhile, and pages past its end raise SIGBUS.
TEST_F(MappedFileTest, MapMeasuresAWindowNormalisedEarlier)
{
    struct Case {
        const char *name;
        off_t offset;
        bool mapFirst; // Map and Unmap before the cut, else Normalize
        ZETO::ErrCode result;
        off_t size;
    };
    // Cut to 3000 bytes, the file has one page left. A window at 0 shrinks from 10000 to 4096. A
    // window at 4096 now starts past that page, so Map refuses it and Size keeps the 8192 worked
    // out before the cut.
    const Case cases[] = {
        {"normalised", 0, false, MAPPING_OK, 4096},
        {"unmapped", 0, true, MAPPING_OK, 4096},
        {"normalised-beyond", 4096, false, MAPPING_INVALID, 8192},
        {"unmapped-beyond", 4096, true, MAPPING_INVALID, 8192},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = NumberedFile(c.name, 10000);
        MappedFile file(path, MapMode::MODE_DEFAULT, c.offset);
        if (c.mapFirst) {
            ASSERT_EQ(file.Map(), MAPPING_OK);
            ASSERT_EQ(file.Unmap(), MAPPING_OK);
        } else {
            ASSERT_EQ(file.Normalize(), MAPPING_OK);
        }
        ASSERT_EQ(truncate(path.c_str(), 3000), 0);
        ASSERT_EQ(file.Map(), c.result);
        EXPECT_EQ(file.Size(), c.size);
        if (c.result == MAPPING_OK) {
            EXPECT_EQ(file.RegionEnd(), file.RegionStart() + 4095) << "mapped past the file's last page";
            EXPECT_EQ(file.Begin()[2999], Expected(2999));
        }
    }
}

TEST_F(MappedFileTest, ModesChooseSharingAndAccess)
{
    std::string path = NumberedFile("f", 4096);
    {
        // The inner scope destroys the object before the next one opens the file. Its write goes
        // to the file because the default mapping is shared.
        MappedFile shared(path);
        ASSERT_EQ(shared.Map(), MAPPING_OK);
        shared.Begin()[0] = 'S';
    }
    {
        MappedFile priv(path, MapMode::MODE_PRIVATE);
        ASSERT_EQ(priv.Map(), MAPPING_OK);
        EXPECT_EQ(priv.Begin()[0], 'S');
        // A private mapping is copied on write: it reads the 'S' from the file, but the 'P' stays
        // in its own page.
        priv.Begin()[0] = 'P';
    }
    std::string text;
    ASSERT_TRUE(ZETO::LoadStringFromFile(path, text));
    EXPECT_EQ(text[0], 'S');

    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    MappedFile readOnly(path, MapMode::MODE_READ_ONLY);
    // Root is not held back by the 0444 permissions, so the refusal of a writable open can be
    // checked only for other users.
    if (geteuid() != 0) {
        MappedFile readWrite(path);
        EXPECT_EQ(readWrite.Map(), MAPPING_FAILED);
    }
    ASSERT_EQ(readOnly.Map(), MAPPING_OK);
    EXPECT_EQ(readOnly.Begin()[1], Expected(1));
    EXPECT_EQ(readOnly.GetMode(), MapMode::MODE_READ_ONLY);
    // The mapping cannot be made writable.
    EXPECT_NE(mprotect(readOnly.RegionStart(), 4096, PROT_READ | PROT_WRITE), 0);
}

TEST_F(MappedFileTest, HintsPlaceTheMapping)
{
    std::string path = NumberedFile("f", 4096);
    // Reserving three pages and releasing them finds a range that is free. The middle page is used
    // as the hint, with a free page on each side.
    void *place = mmap(nullptr, 3 * 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(place, MAP_FAILED);
    ASSERT_EQ(munmap(place, 3 * 4096), 0);
    const char *hint = static_cast<char *>(place) + 4096;
    MappedFile file(path, MapMode::MODE_DEFAULT, 0, -1, hint);
    ASSERT_EQ(file.Map(), MAPPING_OK);
    EXPECT_EQ(file.Begin(), hint);
    // Setting the value already held changes nothing and returns false; a real change returns true
    // and unmaps.
    EXPECT_FALSE(file.ChangeHint(hint));
    EXPECT_TRUE(file.ChangeHint(nullptr));
    EXPECT_FALSE(file.IsMapped());
    EXPECT_EQ(file.GetHint(), nullptr);
}

TEST_F(MappedFileTest, ResizesWithAndWithoutGrowingTheFile)
{
    std::string path = NumberedFile("f", 10000);
    MappedFile file(path, MapMode::MODE_DEFAULT, 0, 4096);
    EXPECT_EQ(file.Resize(8192, false), MAPPING_NOT_APPLICABLE) << "not mapped";
    ASSERT_EQ(file.Map(), MAPPING_OK);
    // The current size, zero and negatives other than -1 all leave the window as it is. Resize
    // reports them as not applicable, where Map calls such sizes invalid.
    EXPECT_EQ(file.Resize(4096, false), MAPPING_NOT_APPLICABLE);
    EXPECT_EQ(file.Resize(0, false), MAPPING_NOT_APPLICABLE);
    EXPECT_EQ(file.Resize(-2, false), MAPPING_NOT_APPLICABLE);

    ASSERT_EQ(file.Resize(8192, false), MAPPING_OK);
    EXPECT_EQ(file.Size(), 8192);
    EXPECT_EQ(file.RegionEnd(), file.RegionStart() + 8191);
    EXPECT_EQ(file.Begin()[8191], Expected(8191));

    // Without growing, the window stays inside the file's last page.
    ASSERT_EQ(file.Resize(50000, false), MAPPING_OK);
    EXPECT_EQ(file.Size(), 12288);
    // -1 brings the window back from the page end, 12288, to the file's own 10000 bytes.
    ASSERT_EQ(file.Resize(-1, false), MAPPING_OK);
    EXPECT_EQ(file.Size(), 10000);

    // Growing makes the file hold the window.
    ASSERT_EQ(file.Resize(20000, true), MAPPING_OK);
    EXPECT_EQ(file.Size(), 20000);
    struct stat st = {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 20000);
    // This byte belongs to the file only because growing extended it from 10000 to 20000.
    file.Begin()[19999] = 'z';
    ASSERT_EQ(file.Resize(16384, true), MAPPING_OK);
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 20000) << "shrinking never truncates the file";

    MappedFile later(path, MapMode::MODE_DEFAULT, 4096, 4096);
    ASSERT_EQ(later.Map(), MAPPING_OK);
    // Offset 4096 plus the largest off_t overflows. The failure must leave both the window and the
    // file as they were.
    EXPECT_EQ(later.Resize(std::numeric_limits<off_t>::max(), true), MAPPING_FAILED);
    EXPECT_EQ(later.Size(), 4096);
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 20000);
}

TEST_F(MappedFileTest, ChangesUnmapAndApplyAtTheNextMap)
{
    std::string path = NumberedFile("f", 10000);
    std::string other = NumberedFile("g", 5000);
    MappedFile file(path);
    ASSERT_EQ(file.Map(), MAPPING_OK);

    EXPECT_FALSE(file.ChangeOffset(0));
    EXPECT_TRUE(file.IsMapped());
    EXPECT_TRUE(file.ChangeOffset(4096));
    EXPECT_FALSE(file.IsMapped());
    EXPECT_FALSE(file.IsNormed());
    // Map normalises the changed window itself, so no call of Normalize is needed between a change
    // and the next Map.
    ASSERT_EQ(file.Map(), MAPPING_OK);
    EXPECT_EQ(file.Begin()[0], Expected(4096));

    EXPECT_FALSE(file.ChangeSize(0));
    EXPECT_FALSE(file.ChangeSize(-2));
    EXPECT_TRUE(file.ChangeSize(100));
    ASSERT_EQ(file.Map(), MAPPING_OK);
    EXPECT_EQ(file.Size(), 100);

    EXPECT_FALSE(file.ChangeMode(MapMode::MODE_DEFAULT));
    EXPECT_TRUE(file.ChangeMode(MapMode::MODE_PRIVATE));
    ASSERT_EQ(file.Map(), MAPPING_OK);

    EXPECT_FALSE(file.ChangePath(path));
    // The descriptor outlives the unmaps above and is used again: one is open after four maps, and
    // only a new path closes it.
    EXPECT_EQ(DescriptorsOf(path), 1);
    EXPECT_TRUE(file.ChangePath(other));
    EXPECT_EQ(DescriptorsOf(path), 0) << "the old file is closed";
    // The offset of 4096 and the size of 100 set earlier survive the change of path, so both are
    // put back to cover the whole new file.
    EXPECT_TRUE(file.ChangeOffset(0));
    EXPECT_TRUE(file.ChangeSize(-1));
    ASSERT_EQ(file.Map(), MAPPING_OK);
    EXPECT_EQ(file.GetPath(), other);
    EXPECT_EQ(file.Size(), 5000);
}

TEST_F(MappedFileTest, MovesHandOverTheMapping)
{
    std::string path = NumberedFile("f", 4096);
    std::string other = NumberedFile("g", 4096);
    MappedFile first(path);
    ASSERT_EQ(first.Map(), MAPPING_OK);
    char *data = first.Begin();

    MappedFile second(std::move(first));
    EXPECT_EQ(second.Begin(), data);
    EXPECT_TRUE(second.IsMapped());
    // The moved-from object is inspected on purpose: it must be empty, or its destructor would
    // release the mapping that now belongs to the second object.
    EXPECT_FALSE(first.IsMapped());
    EXPECT_EQ(first.Begin(), nullptr);
    EXPECT_EQ(first.Size(), -1);
    EXPECT_TRUE(first.GetPath().empty());

    MappedFile third(other);
    ASSERT_EQ(third.Map(), MAPPING_OK);
    // The target owns a mapping and a descriptor of its own, which the assignment has to release
    // before it takes over those of the source. The data keeps its address, so nothing is mapped
    // anew.
    third = std::move(second);
    EXPECT_EQ(MappingsNaming(other), 0) << "the overwritten object's mapping is released";
    EXPECT_EQ(DescriptorsOf(other), 0);
    EXPECT_EQ(third.Begin(), data);
    EXPECT_EQ(third.Begin()[0], Expected(0));
}

TEST_F(MappedFileTest, ReleasesItsDescriptorAndMapping)
{
    std::string path = NumberedFile("f", 10000);
    {
        MappedFile file(path, MapMode::MODE_DEFAULT, 0, 3000);
        ASSERT_EQ(file.Map(), MAPPING_OK);
        EXPECT_EQ(MappingsNaming(path), 1);
        EXPECT_EQ(DescriptorsOf(path), 1);
        // A window moved inside the mapping still releases every page.
        ASSERT_EQ(file.Resize(8000, false), MAPPING_OK);
        // The window of 8000 bytes lies in a mapping of two pages, 8192 bytes, so the next window
        // starts at 8000 inside it. Begin then differs from RegionStart, and a release counted
        // from Begin would miss pages.
        ASSERT_EQ(file.TurnNext(), MAPPING_OK);
        EXPECT_EQ(file.Begin()[0], Expected(8000));
        // From offset 8000, 2000 bytes reach the file's end at 10000 and need the third page,
        // which was not mapped before.
        ASSERT_EQ(file.Resize(2000, false), MAPPING_OK);
        EXPECT_EQ(file.Begin()[1999], Expected(9999));
    }
    EXPECT_EQ(MappingsNaming(path), 0);
    EXPECT_EQ(DescriptorsOf(path), 0);

    MappedFile cleared(path);
    ASSERT_EQ(cleared.Map(), MAPPING_OK);
    EXPECT_EQ(cleared.Clear(), MAPPING_OK);
    EXPECT_EQ(MappingsNaming(path), 0);
    EXPECT_EQ(DescriptorsOf(path), 0);
    EXPECT_FALSE(cleared.IsMapped());
    EXPECT_TRUE(cleared.GetPath().empty());
    EXPECT_EQ(cleared.Size(), -1);
    // Clear has already unmapped and left the object empty, so a further Unmap has nothing to
    // release.
    EXPECT_EQ(cleared.Unmap(), MAPPING_NOT_APPLICABLE);
}

} // namespace
