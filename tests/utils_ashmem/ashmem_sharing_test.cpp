// A region shared with other processes through its descriptor: by fork, over
// a socket and across exec, its state (size, mask) is the same for all.
#include "ashmem_fixture.h"
#include "child_process.h"
#include "descriptor_passing.h"
#include "region_probe.h"

#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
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

// One byte on a pipe, waited for at most 10 s: false when it does not come.
bool AwaitSignal(int fd)
{
    pollfd ready = {fd, POLLIN, 0};
    char byte = 0;
    return poll(&ready, 1, 10000) == 1 && read(fd, &byte, 1) == 1;
}

void Signal(int fd)
{
    EXPECT_EQ(write(fd, "s", 1), 1);
}

// A region holding "data", mapped read-write by its owner.
sptr<Ashmem> DataRegion()
{
    sptr<Ashmem> region = Ashmem::CreateAshmem("shared-state", 4096);
    if (region != nullptr && (!region->MapReadAndWriteAshmem() || !region->WriteToAshmem("data", 4, 0))) {
        region = nullptr;
    }
    return region;
}

// The owner narrows the mask after the other process has the descriptor:
// the other process sees the narrower mask and may no longer map writable.
TEST_P(AshmemSharingTest, NarrowingsAfterForkReachTheChild)
{
    sptr<Ashmem> region = DataRegion();
    ASSERT_NE(region, nullptr);
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        _exit(AwaitSignal(go[0]) ? ProbeRegion(region->GetAshmemFd(), PROT_READ) : 99);
    }
    ASSERT_TRUE(region->SetProtection(PROT_READ));
    Signal(go[1]);
    EXPECT_EQ(WaitForChild(pid), 0) << "1 size, 2 mask, 4 writable mapping, 8 readable mapping";
    close(go[0]);
    close(go[1]);
}

TEST_P(AshmemSharingTest, NarrowingsByTheChildReachTheOwner)
{
    sptr<Ashmem> region = DataRegion();
    ASSERT_NE(region, nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        _exit(ZETO::AshmemSetProt(region->GetAshmemFd(), PROT_READ) == 0 ? 0 : 1);
    }
    ASSERT_EQ(WaitForChild(pid), 0);
    EXPECT_EQ(region->GetProtection(), PROT_READ);
    EXPECT_EQ(ProbeRegion(region->GetAshmemFd(), PROT_READ), 0);
    EXPECT_FALSE(region->WriteToAshmem("x", 1, 0)) << "the mask no longer allows writing";
}

// A process that was started before the region existed gets it over a
// socket, and the owner narrows the mask afterwards.
TEST_P(AshmemSharingTest, NarrowingsReachAProcessThatReceivedTheDescriptor)
{
    int sockets[2];
    int go[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int fd = ReceiveDescriptor(sockets[1]);
        _exit(fd < 0 ? 98 : AwaitSignal(go[0]) ? ProbeRegion(fd, PROT_READ) : 99);
    }
    sptr<Ashmem> region = DataRegion();
    ASSERT_NE(region, nullptr);
    ASSERT_TRUE(SendDescriptor(sockets[0], region->GetAshmemFd()));
    ASSERT_TRUE(region->SetProtection(PROT_READ));
    Signal(go[1]);
    EXPECT_EQ(WaitForChild(pid), 0) << "1 size, 2 mask, 4 writable mapping, 8 readable mapping";
    for (int fd : {sockets[0], sockets[1], go[0], go[1]}) {
        close(fd);
    }
}

// A program executed with the descriptor open knows it as the same region.
TEST_P(AshmemSharingTest, RegionsKeepTheirStateAcrossExec)
{
    sptr<Ashmem> region = DataRegion();
    ASSERT_NE(region, nullptr);
    ASSERT_TRUE(region->SetProtection(PROT_READ | PROT_WRITE));
    const int fd = fcntl(region->GetAshmemFd(), F_DUPFD, 3); // without close-on-exec
    ASSERT_GE(fd, 0);
    constexpr int kCannotExecute = 97;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const std::string fdText = std::to_string(fd);
        const std::string maskText = std::to_string(PROT_READ | PROT_WRITE);
        execl(UVO_REGION_PROBE_PATH, UVO_REGION_PROBE_PATH, fdText.c_str(), maskText.c_str(),
              static_cast<char *>(nullptr));
        _exit(kCannotExecute);
    }
    const int status = WaitForChild(pid);
    close(fd);
    if (status == kCannotExecute) {
        GTEST_SKIP() << "the probe cannot be executed here (an emulated process)";
    }
    EXPECT_EQ(status, 0) << "1 size, 2 mask, 4 writable mapping, 8 readable mapping";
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
