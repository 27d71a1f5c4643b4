// Regions: creation, names and sizes, bounds of reads and writes, and the
// protection mask.
#include "ashmem_fixture.h"
#include "open_fds.h"
#include "temp_dir.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sys/mman.h>
#include <unistd.h>

using ZETO::Ashmem;
using ZETO::sptr;

namespace {

// Where /proc/self/fd shows fd to lead.
std::string LinkOf(int fd)
{
    // readlink writes no terminator. The zeroed buffer and the one byte held back keep the result
    // a valid string, and a failed call gives an empty one.
    char link[4096] = {};
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    return readlink(name.c_str(), link, sizeof link - 1) > 0 ? link : "";
}

TEST_P(AshmemTest, CreatesRegionsOfTheRequestedSize)
{
    const int fd = ZETO::AshmemCreate(nullptr, 8192);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(FromSource(fd));
    EXPECT_EQ(ZETO::AshmemGetSize(fd), 8192);
    {
        // The object takes over the descriptor, so the end of this scope closes it. The fcntl call
        // after the scope relies on that, and the test must not close fd itself.
        Ashmem region(fd, 8192);
        EXPECT_EQ(region.GetAshmemSize(), 8192);
        EXPECT_EQ(region.GetProtection() & (PROT_READ | PROT_WRITE), PROT_READ | PROT_WRITE);
        ASSERT_TRUE(region.MapReadAndWriteAshmem());
        // Offset 8191 is the last byte of the 8192, so the whole requested size is usable.
        EXPECT_TRUE(region.WriteToAshmem("x", 1, 8191));
    }
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the object closed its descriptor";
    EXPECT_EQ(ZETO::AshmemGetSize(-1), -1);
}

TEST_P(AshmemTest, FailedCreationsCloseTheirDescriptor)
{
    // Comparing the full set of open descriptors before and after shows a leak without knowing
    // which number the failed creation had used.
    const std::set<int> before = OpenFds();
    EXPECT_LT(ZETO::AshmemCreate("huge", SIZE_MAX), 0);
    // The figure is SIZE_MAX where size_t has 64 bits, printed unsigned.
    EXPECT_EQ(Logged("AshmemCreate: Failed to set size, size= 18446744073709551615"), 1u);
    EXPECT_EQ(OpenFds(), before);
}

TEST_P(AshmemTest, RefusesInvalidParameters)
{
    EXPECT_EQ(Ashmem::CreateAshmem("buf", 0), nullptr);
    EXPECT_EQ(Ashmem::CreateAshmem("buf", -1), nullptr);
    EXPECT_EQ(Ashmem::CreateAshmem(nullptr, 4096), nullptr);
    EXPECT_EQ(Logged("CreateAshmem: Parameter is invalid, size= 0"), 1u);
    // This line comes from the null name: the size it reports is valid, and the message is the
    // same for either bad parameter.
    EXPECT_EQ(Logged("CreateAshmem: Parameter is invalid, size= 4096"), 1u);
}

TEST_P(AshmemTest, NamesLabelTheRegion)
{
    sptr<Ashmem> region = Ashmem::CreateAshmem("uvo-named-region", 4096);
    ASSERT_NE(region, nullptr);
    ASSERT_TRUE(region->MapReadOnlyAshmem());
    EXPECT_GE(MappingsNaming("uvo-named-region"), 1);
    // The label has to appear in two places, among the process's mappings and in the link of the
    // descriptor.
    EXPECT_NE(LinkOf(region->GetAshmemFd()).find("uvo-named-region"), std::string::npos);

    // The longest name fits (a memory file keeps its first 249 bytes); one
    // byte more does not.
    const std::string longest(255, 'n');
    const int fd = ZETO::AshmemCreate(longest.c_str(), 4096);
    ASSERT_GE(fd, 0);
    // The two searches pin the length from both sides: the link must hold a run of 249 letters and
    // no run of 250, whichever source made the region.
    EXPECT_NE(LinkOf(fd).find(std::string(249, 'n')), std::string::npos);
    EXPECT_EQ(LinkOf(fd).find(std::string(250, 'n')), std::string::npos);
    close(fd);
    const std::string tooLong(256, 'n');
    EXPECT_EQ(ZETO::AshmemCreate(tooLong.c_str(), 4096), -1);
    EXPECT_EQ(Logged("AshmemCreate: Failed to exec strcpy_s, name= " + tooLong), 1u);
}

TEST_P(AshmemTest, ChecksBoundsOfReadsAndWrites)
{
    sptr<Ashmem> region = Ashmem::CreateAshmem("bounds", 4096);
    ASSERT_NE(region, nullptr);
    const std::string page(4096, 'p');
    // The range is valid here, so both refusals come from the missing mapping alone.
    EXPECT_EQ(region->ReadFromAshmem(1, 0), nullptr) << "not mapped";
    EXPECT_FALSE(region->WriteToAshmem(page.data(), 1, 0));
    ASSERT_TRUE(region->MapReadAndWriteAshmem());

    EXPECT_TRUE(region->WriteToAshmem(page.data(), 4096, 0));
    struct Case {
        int32_t size;
        int32_t offset;
    };
    // The cases start just past the end, exceed the size by one byte, use a negative size or
    // offset, and straddle the end (2 bytes at 4095). The last pair has a sum that does not fit
    // int32_t, so a check that simply added the two could wrap and let it through.
    const Case refused[] = {{1, 4096}, {4097, 0}, {-1, 0}, {0, -1}, {2, 4095}, {INT32_MAX, INT32_MAX}};
    for (const Case &c : refused) {
        // One case at a time: the log socket holds only a few messages.
        UtilsLogEnv::Logs().Clear();
        EXPECT_FALSE(region->WriteToAshmem(page.data(), c.size, c.offset)) << c.size << "@" << c.offset;
        EXPECT_EQ(Logged("WriteToAshmem: invalid input or not map"), 1u) << c.size << "@" << c.offset;
        EXPECT_EQ(region->ReadFromAshmem(c.size, c.offset), nullptr) << c.size << "@" << c.offset;
        EXPECT_EQ(Logged("ReadFromAshmem: invalid input or not map"), 1u) << c.size << "@" << c.offset;
    }
    // The 4097-byte case runs once more to check the detailed message, which names the requested
    // size, the region's size and the offset.
    UtilsLogEnv::Logs().Clear();
    EXPECT_FALSE(region->WriteToAshmem(page.data(), 4097, 0));
    EXPECT_EQ(Logged("CheckValid: , invalid parameter, size = 4097, memorySize_ = 4096, offset = 0"), 1u);
    EXPECT_FALSE(region->WriteToAshmem(nullptr, 1, 0));

    // 4093 + 3 = 4096: a range ending exactly at the region's end is still inside it.
    ASSERT_TRUE(region->WriteToAshmem("abc", 3, 4093));
    const void *tail = region->ReadFromAshmem(3, 4093);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(memcmp(tail, "abc", 3), 0);
}

TEST_P(AshmemTest, ReadOnlyMappingsRefuseWrites)
{
    sptr<Ashmem> region = Ashmem::CreateAshmem("read-only", 4096);
    ASSERT_NE(region, nullptr);
    ASSERT_TRUE(region->MapReadOnlyAshmem());
    // The mask of a new region allows writing, so it is the kind of mapping that refuses here.
    EXPECT_FALSE(region->WriteToAshmem("a", 1, 0));
    EXPECT_EQ(Logged("WriteToAshmem: invalid input or not map"), 1u);
    EXPECT_NE(region->ReadFromAshmem(1, 0), nullptr);
}

TEST_P(AshmemTest, ProtectionOnlyNarrows)
{
    sptr<Ashmem> region = Ashmem::CreateAshmem("narrowed", 4096);
    ASSERT_NE(region, nullptr);
    ASSERT_TRUE(region->MapReadAndWriteAshmem());
    ASSERT_TRUE(region->WriteToAshmem("before", 6, 0));
    // A raw pointer into the writable mapping, kept so that the test can write later without
    // passing through the checks of WriteToAshmem.
    char *existing = static_cast<char *>(const_cast<void *>(region->ReadFromAshmem(4096, 0)));
    ASSERT_NE(existing, nullptr);

    ASSERT_TRUE(region->SetProtection(PROT_READ));
    EXPECT_EQ(region->GetProtection(), PROT_READ);
    // The mapping itself is still writable, as the store through existing shows below. The object
    // consults the mask as well.
    EXPECT_FALSE(region->WriteToAshmem("after", 5, 0)) << "the mask no longer allows writing";
    EXPECT_NE(region->ReadFromAshmem(6, 0), nullptr);
    EXPECT_FALSE(region->SetProtection(PROT_READ | PROT_WRITE)) << "a mask never widens";
    // PROT_EXEC is not in the mask any more, so asking for it counts as widening even though
    // PROT_WRITE is left out.
    EXPECT_LT(ZETO::AshmemSetProt(region->GetAshmemFd(), PROT_READ | PROT_EXEC), 0);

    // The mapping made before stays as it was; new writable ones fail.
    existing[0] = 'B';
    EXPECT_EQ(memcmp(existing, "Before", 6), 0);
    EXPECT_EQ(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, region->GetAshmemFd(), 0), MAP_FAILED);
    // The pointer existing is not used from here on, because mapping the region again releases the
    // mapping it points into.
    EXPECT_FALSE(region->MapReadAndWriteAshmem());
    EXPECT_EQ(Logged("Failed to exec mmap"), 1u);
    ASSERT_TRUE(region->MapReadOnlyAshmem());
    const void *reread = region->ReadFromAshmem(6, 0);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(memcmp(reread, "Before", 6), 0);

    // The read-only mapping is still in place when the mask drops to zero, so the refused read
    // below is due to the mask.
    ASSERT_TRUE(region->SetProtection(0));
    EXPECT_EQ(region->GetProtection(), 0);
    EXPECT_EQ(region->ReadFromAshmem(1, 0), nullptr) << "the mask no longer allows reading";
}

TEST_P(AshmemTest, RemappingReleasesTheEarlierMapping)
{
    sptr<Ashmem> region = Ashmem::CreateAshmem("uvo-remapped", 4096);
    ASSERT_NE(region, nullptr);
    // A baseline taken before the first mapping, so the later checks compare with it and need not
    // assume that the name is absent.
    const int unmapped = MappingsNaming("uvo-remapped");
    ASSERT_TRUE(region->MapReadAndWriteAshmem());
    ASSERT_TRUE(region->WriteToAshmem("kept", 4, 0));
    ASSERT_TRUE(region->MapReadOnlyAshmem());
    // Two mapping calls leave just one mapping more than the baseline, so the second call released
    // what the first had made.
    EXPECT_EQ(MappingsNaming("uvo-remapped"), unmapped + 1);
    // The bytes belong to the region and not to a mapping, so they outlive the remapping.
    const void *data = region->ReadFromAshmem(4, 0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(memcmp(data, "kept", 4), 0);
    EXPECT_FALSE(region->WriteToAshmem("x", 1, 0)) << "the mapping now is read-only";
    region->UnmapAshmem();
    EXPECT_EQ(MappingsNaming("uvo-remapped"), unmapped);
    EXPECT_EQ(region->ReadFromAshmem(1, 0), nullptr);
}

// A size given with a descriptor (from another process, say) that is larger
// than the region: no mapping whose far pages do not exist.
TEST_P(AshmemTest, MappingsLargerThanTheRegionFail)
{
    const int fd = ZETO::AshmemCreate("short", 4096);
    ASSERT_GE(fd, 0);
    // The object goes by the size it is given, 8192, while the region behind the descriptor has
    // 4096 bytes.
    Ashmem region(fd, 8192);
    EXPECT_FALSE(region.MapReadAndWriteAshmem());
    EXPECT_EQ(Logged("Failed to exec mmap"), 1u);
    // Offset 4096 is inside the claimed size, so bounds alone would let it pass. The read is
    // refused because nothing got mapped.
    EXPECT_EQ(region.ReadFromAshmem(1, 4096), nullptr);

    // Within the region's last page is what the driver allows too.
    const int small = ZETO::AshmemCreate("small", 100);
    ASSERT_GE(small, 0);
    // Mappings work in whole pages: with 4096-byte pages a 100-byte region is backed by one full
    // page, so writing up to byte 4095 touches memory that exists.
    Ashmem paged(small, 4096);
    ASSERT_TRUE(paged.MapReadAndWriteAshmem());
    EXPECT_TRUE(paged.WriteToAshmem("end", 3, 4093));
}

TEST_P(AshmemTest, ClosingReleasesDescriptorZeroToo)
{
    const int fd = ZETO::AshmemCreate("zero", 4096);
    ASSERT_GE(fd, 0);
    // dup2 below replaces whatever descriptor 0 refers to, so the real standard input is kept
    // aside and put back at the end.
    const int savedStdin = dup(STDIN_FILENO);
    ASSERT_GE(savedStdin, 0);
    ASSERT_EQ(dup2(fd, STDIN_FILENO), STDIN_FILENO);
    // Descriptor 0 is now the only one left for the region, so closing it is entirely up to the
    // object.
    close(fd);
    {
        Ashmem region(STDIN_FILENO, 4096);
        ASSERT_TRUE(region.MapReadAndWriteAshmem());
        region.UnmapAshmem();
        // The object holds -1 afterwards, which leaves its destructor no descriptor to close a
        // second time.
        region.CloseAshmem();
        EXPECT_EQ(region.GetAshmemFd(), -1);
    }
    EXPECT_EQ(fcntl(STDIN_FILENO, F_GETFD), -1) << "descriptor 0 was closed";
    ASSERT_EQ(dup2(savedStdin, STDIN_FILENO), STDIN_FILENO);
    close(savedStdin);
}

TEST_P(AshmemTest, CommandsOnOtherDescriptorsFail)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // A file on disk, and a memory file that is not a region (not sealable).
    TempDir dir;
    const std::string path = dir.File("not-a-region");
    // Mode 0444 governs later opens only. This descriptor is writable from the start, which the
    // ftruncate below needs.
    const int file = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0444);
    // Without MFD_ALLOW_SEALING the file starts out sealed against further seals, which sets it
    // apart from a region.
    const int foreign = memfd_create("foreign", MFD_CLOEXEC);
    ASSERT_GE(file, 0);
    ASSERT_GE(foreign, 0);
    ASSERT_EQ(ftruncate(file, 4096), 0);
    ASSERT_EQ(ftruncate(foreign, 4096), 0);
    ASSERT_EQ(fchmod(foreign, 0444), 0);
    for (int fd : {fds[0], file, foreign}) {
        // A mask of 0 is requested on files of mode 0444, so a refusal that had altered the
        // permissions anyway would show in the fstat checks after the loop.
        EXPECT_LT(ZETO::AshmemSetProt(fd, 0), 0) << LinkOf(fd);
        EXPECT_LT(ZETO::AshmemGetSize(fd), 0) << LinkOf(fd);
        // The temporary object closes the descriptor it was given. The duplicate keeps fd open for
        // the checks and closes that follow.
        EXPECT_EQ(Ashmem(dup(fd), 4096).GetProtection(), -1) << LinkOf(fd);
    }
    struct stat st = {};
    ASSERT_EQ(fstat(file, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u) << "the file's permissions are not the caller's mask";
    ASSERT_EQ(fstat(foreign, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    close(foreign);
    close(file);
    close(fds[0]);
    close(fds[1]);
}

UVO_ASHMEM_SOURCES(AshmemTest);

// What the memory-file replacement enforces, and what it only records.
using MemoryFileRegionTest = AshmemTest;

TEST_P(MemoryFileRegionTest, SizesAreFixedAndUnnamedRegionsHaveAnEmptyLabel)
{
    const int fd = ZETO::AshmemCreate(nullptr, 4096);
    ASSERT_GE(fd, 0);
    // The kernel shows a memory file as "/memfd:", its name and " (deleted)", so an empty name
    // leaves nothing between the colon and the space.
    EXPECT_EQ(LinkOf(fd), "/memfd: (deleted)");
    // Growing and shrinking are tried separately, since a file can be protected against one and
    // not the other.
    EXPECT_NE(ftruncate(fd, 8192), 0);
    EXPECT_NE(ftruncate(fd, 0), 0);
    EXPECT_EQ(ZETO::AshmemGetSize(fd), 4096);
    close(fd);
}

TEST_P(MemoryFileRegionTest, NarrowingStopsWritesAndOnlyRecordsTheRest)
{
    sptr<Ashmem> region = Ashmem::CreateAshmem("recorded", 4096);
    ASSERT_NE(region, nullptr);
    const int fd = region->GetAshmemFd();
    // This write succeeds first, so the failure of the same call below can only come from the
    // narrowing.
    ASSERT_EQ(pwrite(fd, "w", 1, 0), 1);
    ASSERT_TRUE(region->SetProtection(PROT_READ));
    EXPECT_LT(pwrite(fd, "w", 1, 0), 0) << "write() is refused once PROT_WRITE is gone";
    ASSERT_TRUE(region->SetProtection(0));
    EXPECT_EQ(region->GetProtection(), 0);
    void *data = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    EXPECT_NE(data, MAP_FAILED) << "PROT_READ leaving the mask is not enforced on mmap";
    if (data != MAP_FAILED) {
        munmap(data, 4096);
    }
}

INSTANTIATE_TEST_SUITE_P(MemoryFile, MemoryFileRegionTest, ::testing::Values(RegionSource::MEMORY_FILE),
                         SourceName);

// A "/dev/ashmem" that is not a character device is refused.
TEST(AshmemDeviceTest, RefusesADeviceThatIsNoCharacterDevice)
{
    UtilsLogEnv::Logs().Clear();
    // The device has to be gone first, so that a plain file can take its path.
    uvo_emu_ashmem_set_present(0);
    const std::string impostor = UtilsLogEnv::Root().Place("/dev/ashmem");
    std::ofstream(impostor) << "plain file";
    // The mode is set explicitly because the umask may have changed it, and the expected message
    // contains all of st_mode: 33188 is octal 100644, a regular file with permissions 0644.
    ASSERT_EQ(chmod(impostor.c_str(), 0644), 0);
    EXPECT_EQ(ZETO::AshmemCreate("impostor", 4096), -1);
    // The impostor goes before the device is switched on again, which leaves the path free for it.
    unlink(impostor.c_str());
    uvo_emu_ashmem_set_present(1);
    EXPECT_EQ(UtilsLogEnv::Logs().Count("AshmemOpenLocked: stat status is invalid, st_mode = 33188",
                                        UtilsLogEnv::ERROR),
              1u);
    EXPECT_EQ(
        UtilsLogEnv::Logs().Count("AshmemCreate: Failed to exec AshmemOpen fd = -1", UtilsLogEnv::ERROR), 1u);
}

} // namespace
