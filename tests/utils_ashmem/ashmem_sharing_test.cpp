// A region shared with a forked child through its descriptor.
#include "ashmem_fixture.h"
#include "child_process.h"

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

using ZETO::Ashmem;
using ZETO::sptr;

namespace {

using AshmemSharingTest = AshmemTest;

TEST_P(AshmemSharingTest, ForkedChildSeesAndChangesTheRegion)
{
    sptr<Ashmem> region = Ashmem::CreateAshmem("shared", 4096);
    ASSERT_NE(region, nullptr);
    ASSERT_TRUE(region->MapReadAndWriteAshmem());
    ASSERT_TRUE(region->WriteToAshmem("parent", 6, 0));
    // The number is taken before the fork: the child inherits the descriptor table, so the same
    // number leads to the same region there.
    const int fd = region->GetAshmemFd();

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child leaves through _exit, so neither the region's destructor nor the test framework
    // runs in it. Its verdict travels in the exit status: 1 for a failed mapping or wrong content,
    // 2 for a wrong size.
    if (pid == 0) {
        // A mapping of its own, through the inherited descriptor.
        char *data = static_cast<char *>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
        if (data == MAP_FAILED || memcmp(data, "parent", 6) != 0) {
            _exit(1);
        }
        // Offset 100 lies clear of the parent's six bytes. The parent later reads it through the
        // mapping it made before the fork, which works only if both processes share the pages.
        memcpy(data + 100, "child", 5);
        _exit(ZETO::AshmemGetSize(fd) == 4096 ? 0 : 2);
    }
    // Waiting for the child also orders its write before the read below.
    ASSERT_EQ(WaitForChild(pid), 0);
    const void *written = region->ReadFromAshmem(5, 100);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(memcmp(written, "child", 5), 0);
}

TEST_P(AshmemSharingTest, NarrowedRegionsRefuseWritableMappingsInTheChild)
{
    sptr<Ashmem> region = Ashmem::CreateAshmem("narrowed-shared", 4096);
    ASSERT_NE(region, nullptr);
    ASSERT_TRUE(region->MapReadAndWriteAshmem());
    // The content has to go in before the mask narrows, because the object refuses writes
    // afterwards.
    ASSERT_TRUE(region->WriteToAshmem("data", 4, 0));
    ASSERT_TRUE(region->SetProtection(PROT_READ));
    const int fd = region->GetAshmemFd();

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Status 1 means a writable mapping was granted, 2 that the read-only one failed or showed
        // other bytes.
        if (mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) != MAP_FAILED) {
            _exit(1);
        }
        char *data = static_cast<char *>(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
        _exit(data != MAP_FAILED && memcmp(data, "data", 4) == 0 ? 0 : 2);
    }
    EXPECT_EQ(WaitForChild(pid), 0);
}

UVO_ASHMEM_SOURCES(AshmemSharingTest);

// A memory file's mask is narrowed by its owner only; a refused narrowing
// changes nothing.
using MemoryFileSharingTest = AshmemTest;

TEST_P(MemoryFileSharingTest, OnlyTheOwnerNarrowsTheMask)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "a child of another user needs root to start";
    }
    sptr<Ashmem> region = Ashmem::CreateAshmem("owned", 4096);
    ASSERT_NE(region, nullptr);
    const int fd = region->GetAshmemFd();
    // Differs from the child's results 0 and 1, so the parent can tell a skipped check from a
    // failed one.
    constexpr int kNoOtherUser = 3;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group changes first: once setuid has given up root, setgid would be refused.
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            _exit(kNoOtherUser);
        }
        _exit(ZETO::AshmemSetProt(fd, PROT_READ) < 0 ? 0 : 1);
    }
    const int status = WaitForChild(pid);
    if (status == kNoOtherUser) {
        GTEST_SKIP() << "the child could not become another user";
    }
    ASSERT_EQ(status, 0) << "another user narrowed the mask";
    // Read through the parent's object, so it shows the state of the region itself and not what
    // the child believed.
    EXPECT_EQ(region->GetProtection() & PROT_WRITE, PROT_WRITE) << "the refused narrowing left a trace";
    ASSERT_TRUE(region->MapReadAndWriteAshmem());
    EXPECT_TRUE(region->WriteToAshmem("w", 1, 0));
}

INSTANTIATE_TEST_SUITE_P(MemoryFile, MemoryFileSharingTest, ::testing::Values(RegionSource::MEMORY_FILE),
                         SourceName);

} // namespace
