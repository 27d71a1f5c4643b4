// Tree walks on trees far deeper or wider than the descriptors a process may
// hold, on the stack of the device's threads, and when descriptors or memory
// run out.
#include <uvofyrofw/paths.h>

#include "event_fds.h"
#include "failing_allocation.h"
#include "temp_tree.h"
#include "tree_model.h"
#include "walk_limits.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Strings = std::vector<std::string>;
using TreeLimits = TempTree;

// The device's default limit; the trees below need more folders open at once
// than that, were every level kept open.
constexpr rlim_t kDeviceDescriptors = 1024;

TEST_F(TreeLimits, ChangeModeWalksDeepTreesOnASmallStack)
{
    constexpr int kDepth = 5000;
    MakeChain("deep", kDepth, "leaf");
    // A walk that overflows the stack crashes the test program (a forked
    // child would isolate it, but a thread started in a forked child is
    // beyond what qemu-user can run).
    bool changed = false;
    ASSERT_TRUE(
        RunOnStack(kDeviceThreadStack, [&] { changed = ZETO::ChangeModeDirectory(Path("deep"), 0700); }));
    ASSERT_TRUE(changed);
    const TreeModel model = ModelOf(Path("deep"), "deep");
    ASSERT_EQ(model.entries.size(), static_cast<size_t>(kDepth + 1));
    for (const ModelEntry &entry : model.entries) {
        ASSERT_EQ(entry.mode & 07777, 0700u) << entry.path.size();
    }
    EXPECT_EQ(ModeOf("deep"), 0700);
}

TEST_F(TreeLimits, DeepTreesAreWalkedWithFewDescriptors)
{
    constexpr int kDepth = 1500;
    MakeChain("deep", kDepth, "leaf");
    const std::string leaf = ChainPath("deep", kDepth) + "/leaf";
    Strings files;
    bool empty = true;
    uint64_t size = 0;
    bool changed = false;
    bool removed = false;
    {
        DescriptorLimit limit(kDeviceDescriptors);
        ASSERT_TRUE(limit.Active());
        ASSERT_TRUE(RunOnStack(kDeviceThreadStack, [&] {
            ZETO::GetDirFiles(Path("deep"), files);
            empty = ZETO::IsEmptyFolder(Path("deep"));
            size = ZETO::GetFolderSize(Path("deep"));
            changed = ZETO::ChangeModeDirectory(Path("deep"), 0750);
        }));
    }
    EXPECT_EQ(files, Strings{leaf});
    EXPECT_FALSE(empty);
    EXPECT_EQ(size, 4u);
    EXPECT_TRUE(changed);
    for (const ModelEntry &entry : ModelOf(Path("deep"), "").entries) {
        ASSERT_EQ(entry.mode & 07777, 0750u) << entry.path.size();
    }
    {
        DescriptorLimit limit(kDeviceDescriptors);
        ASSERT_TRUE(
            RunOnStack(kDeviceThreadStack, [&] { removed = ZETO::ForceRemoveDirectory(Path("deep")); }));
    }
    EXPECT_TRUE(removed);
    EXPECT_FALSE(Exists("deep"));
}

TEST_F(TreeLimits, WideTreesAreRemovedWithFewDescriptors)
{
    constexpr int kWidth = 1500;
    for (int i = 0; i < kWidth; ++i) {
        MakeFile("wide/" + std::to_string(i) + "/file", 1);
    }
    bool removed = false;
    {
        DescriptorLimit limit(kDeviceDescriptors);
        ASSERT_TRUE(limit.Active());
        removed = ZETO::ForceRemoveDirectory(Path("wide"));
    }
    EXPECT_TRUE(removed);
    EXPECT_FALSE(Exists("wide"));
    EXPECT_EQ(Logs().Records().size(), 0u);
}

// Walks that run out of descriptors say so: nothing is listed as if it were
// all, the tree is not called empty, and nothing is changed or removed as if
// it were done.
TEST_F(TreeLimits, WalksThatCannotCompleteReportFailure)
{
    MakeFile("t/a/b/file", 10);
    MakeDir("t/a/c");
    const TreeModel before = ModelOf(Path("t"), "");
    struct Case {
        const char *name;
        rlim_t free;
    };
    // One descriptor opens the root, but no folder below it.
    for (const Case &c : {Case{"no descriptor", 0}, Case{"one descriptor", 1}}) {
        Strings files{"kept"};
        int listError = 0;
        bool empty = true;
        uint64_t size = 1;
        bool removed = true;
        {
            DescriptorLimit limit(DescriptorLimit::LowestFree() + c.free);
            ASSERT_TRUE(limit.Active());
            ZETO::GetDirFiles(Path("t"), files);
            listError = errno;
            empty = ZETO::IsEmptyFolder(Path("t"));
            size = ZETO::GetFolderSize(Path("t"));
            removed = ZETO::ForceRemoveDirectory(Path("t"));
        }
        EXPECT_EQ(files, Strings{"kept"}) << c.name;
        EXPECT_EQ(listError, EMFILE) << c.name;
        EXPECT_FALSE(empty) << c.name;
        EXPECT_EQ(size, 0u) << c.name;
        EXPECT_FALSE(removed) << c.name;
        EXPECT_TRUE(Exists("t/a/b/file")) << c.name;
    }
    {
        NoMoreFds none;
        ASSERT_TRUE(none.Active());
        EXPECT_FALSE(ZETO::ChangeModeDirectory(Path("t"), 0700));
    }
    EXPECT_EQ(ModelOf(Path("t"), "").entries, before.entries) << "a walk that could not start changed modes";
}

// Each allocation of each walk fails in turn: the walk reports failure (a
// listing takes back what it appended and sets ENOMEM), throws nothing at
// its caller and leaves no descriptor open.
TEST_F(TreeLimits, WalksOutOfMemoryReportFailure)
{
    struct Walk {
        const char *name;
        const char *folder; // below the tree
        // Runs the walk on path with files {"kept"}; true when it reported
        // success. Nothing here but the walk allocates.
        std::function<bool(const std::string &path, Strings &files)> run;
    };
    const Walk walks[] = {
        {"GetDirFiles", "",
         [](const std::string &path, Strings &files) {
             ZETO::GetDirFiles(path, files);
             return files.size() > 1 || errno != ENOMEM;
         }},
        // a/c holds only empty folders.
        {"IsEmptyFolder", "/a/c",
         [](const std::string &path, Strings &) { return ZETO::IsEmptyFolder(path); }},
        {"ChangeModeDirectory", "",
         [](const std::string &path, Strings &) { return ZETO::ChangeModeDirectory(path, 0700); }},
        {"ForceRemoveDirectory", "",
         [](const std::string &path, Strings &) { return ZETO::ForceRemoveDirectory(path); }},
    };
    int trees = 0;
    for (const Walk &walk : walks) {
        bool failed = true;
        for (long nth = 0; failed; ++nth) {
            SCOPED_TRACE(std::string(walk.name) + ", allocation " + std::to_string(nth));
            const std::string tree = "t" + std::to_string(trees++);
            MakeFile(tree + "/a/b/file", 10);
            MakeDir(tree + "/a/c/d/e");
            const std::string path = Path(tree + walk.folder);
            Strings files{"kept"};
            const std::set<int> fds = OpenFds();
            bool succeeded = false;
            bool threw = false;
            {
                FailingAllocation failing(nth);
                try {
                    succeeded = walk.run(path, files);
                } catch (...) {
                    threw = true;
                }
                failed = failing.Failed();
            }
            EXPECT_FALSE(threw);
            EXPECT_EQ(OpenFds(), fds) << "descriptors left open";
            EXPECT_EQ(succeeded, !failed) << (failed ? "a walk out of memory passed for complete" : "");
            if (HasFailure()) {
                return;
            }
        }
    }
}

} // namespace
