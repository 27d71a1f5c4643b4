// The interposer's device hooks, with the recording hooks linked in.
#include "host_root.h"
#include "recording_hooks.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

TEST(DeviceHooks, ServeTheEmulatedDeviceAndReachTheFileSystemFromInside)
{
    HostRoot root;
    std::ofstream(root.Place("/dev/uvo_core")) << "device file";

    int fd = open("/dev/uvo_core", O_RDONLY);
    ASSERT_GE(fd, 0);
    char buf[16] = {};
    // The hook's own open of the same path reached the redirected file.
    EXPECT_EQ(read(fd, buf, sizeof buf), 11);
    EXPECT_STREQ(buf, "device file");

    unsigned long answer = 0;
    EXPECT_EQ(ioctl(fd, 41UL, &answer), 0);
    EXPECT_EQ(answer, 42UL);
    EXPECT_EQ(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0), recording_hooks_page());

    int closes = recording_hooks_device_closes();
    EXPECT_EQ(close(fd), 0);
    EXPECT_EQ(recording_hooks_device_closes(), closes + 1);
    EXPECT_EQ(read(fd, buf, sizeof buf), -1) << "the descriptor was really closed";
}

TEST(DeviceHooks, OtherDescriptorsGoToTheCLibrary)
{
    int fd = open("/dev/null", O_RDWR);
    ASSERT_GE(fd, 0);
    int value = 0;
    // /dev/null has no FIONREAD: the real ioctl answers, not the hook.
    EXPECT_EQ(ioctl(fd, FIONREAD, &value), -1);
    void *map = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    EXPECT_NE(map, recording_hooks_page());
    munmap(map, 4096);
    int closes = recording_hooks_device_closes();
    EXPECT_EQ(close(fd), 0);
    EXPECT_EQ(recording_hooks_device_closes(), closes);
}

} // namespace
