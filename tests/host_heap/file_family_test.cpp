// The lock-free pre-check of the device hooks: it may only say "not one" for
// a file system that no descriptor of the kind was ever made on.
#include "host/emulator/file_family.h"

#include <gtest/gtest.h>

#include <vector>

namespace uvo_host {
namespace {

struct stat On(dev_t dev)
{
    struct stat st = {};
    st.st_dev = dev;
    st.st_ino = 7;
    return st;
}

TEST(FileFamilyTest, RefusesOnlyFileSystemsItNeverSaw)
{
    struct Case {
        const char *name;
        std::vector<dev_t> noted;
        dev_t asked;
        bool seen;
        bool mayHold;
    };
    const Case cases[] = {
        {"nothing noted", {}, 5, false, false},
        {"the noted file system", {5}, 5, true, true},
        {"another file system", {5}, 6, true, false},
        {"noted twice alike", {5, 5}, 6, true, false},
        {"two file systems noted", {5, 6}, 9, true, true},
    };
    for (const Case &c : cases) {
        FileFamily family;
        for (dev_t dev : c.noted)
            family.Note(dev);
        EXPECT_EQ(family.Seen(), c.seen) << c.name;
        EXPECT_EQ(family.MayHold(On(c.asked)), c.mayHold) << c.name;
    }
}

} // namespace
} // namespace uvo_host
