// Closes that fail on purpose: only the armed number, only on the named
// file, and the descriptor is released all the same.
#include "host_root.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <uvo_host/close_faults.h>

namespace {

TEST(CloseFaults, FailTheArmedClosesOfTheNamedFileOnly)
{
    HostRoot root;
    const std::string named = root.Path() + "/named";
    const std::string other = root.Path() + "/other";
    auto openFile = [](const std::string &path) {
        return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    };
    uvo_host_fail_closes(named.c_str(), ENOSPC, 2);

    const int unrelated = openFile(other);
    ASSERT_GE(unrelated, 0);
    EXPECT_EQ(close(unrelated), 0);
    for (int failing = 0; failing < 2; ++failing) {
        const int fd = openFile(named);
        ASSERT_GE(fd, 0);
        errno = 0;
        EXPECT_EQ(close(fd), -1) << failing;
        EXPECT_EQ(errno, ENOSPC);
        EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the descriptor is released";
    }
    const int third = openFile(named);
    ASSERT_GE(third, 0);
    EXPECT_EQ(close(third), 0) << "two failures were armed";

    uvo_host_fail_closes(named.c_str(), EIO, 1);
    uvo_host_fail_closes(nullptr, 0, 0);
    const int disarmed = openFile(named);
    ASSERT_GE(disarmed, 0);
    EXPECT_EQ(close(disarmed), 0);
}

} // namespace
