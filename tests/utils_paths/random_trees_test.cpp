// The tree walks on random trees built from a seed: deep and wide, with
// files, empty folders, FIFOs, dangling and looping links, links out of the
// tree and names in several scripts, walked on a 1 MiB stack with two free
// descriptors, and checked against what plain lstat calls find. A quick set
// of seeds runs in the suite; UVO_RANDOM_TREE_SEEDS=N (from
// UVO_RANDOM_TREE_FIRST_SEED, default 1) runs N seeds on larger trees.
#include <uvofyrofw/paths.h>

#include "event_fds.h"
#include "temp_tree.h"
#include "tree_model.h"
#include "walk_limits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

struct Budget {
    int maxDepth;
    int maxWidth;
    int maxFolders; // of a bushy tree
};

// Seconds, not minutes, under the sanitizers and under qemu.
constexpr Budget kQuickBudget = {1200, 1200, 300};
constexpr Budget kLongBudget = {3000, 3000, 2000};
constexpr uint64_t kQuickSeeds = 6;

const char *const kNames[] = {"f", "..data", ".h", "naïve file ", "数据", "данные", "ملف", "Ωμέγα"};

enum class Kind { FILE, EMPTY_FOLDER, FIFO, DANGLING, SELF_LOOP, LOOP_PAIR, OUT_FOLDER, OUT_FILE, UP, ROOT };

// Builds a random tree in an empty folder from a seed: a deep chain, a wide
// folder or a bushy tree (by turns), each with entries of every kind, and
// "hollow", a folder holding only empty folders.
class TreeBuilder {
public:
    TreeBuilder(uint64_t seed, const Budget &budget, std::string root, std::string outside)
        : rng_(seed), shape_(seed % 3), budget_(budget), root_(std::move(root)), outside_(std::move(outside))
    {
    }

    void Build()
    {
        const int rootFd = open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(rootFd, 0);
        ASSERT_EQ(mkdirat(rootFd, "hollow", 0755), 0);
        ASSERT_EQ(mkdirat(rootFd, "hollow/a", 0755), 0);
        ASSERT_EQ(mkdirat(rootFd, "hollow/a/b", 0755), 0);
        switch (shape_) {
        case 0:
            BuildDeep(rootFd);
            break;
        case 1:
            width_ = Uniform(budget_.maxWidth / 2, budget_.maxWidth);
            AddEntries(rootFd, "", width_);
            break;
        default:
            BuildBushy(rootFd);
            break;
        }
        close(rootFd);
    }

    int Depth() const { return depth_; }
    int Width() const { return width_; }
    int Entries() const { return entries_; }

private:
    int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

    // A chain of folders "s", each with a few entries; made by moving the
    // working folder down, as its paths outgrow PATH_MAX.
    void BuildDeep(int rootFd)
    {
        const int saved = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_EQ(fchdir(rootFd), 0);
        depth_ = Uniform(budget_.maxDepth / 2, budget_.maxDepth);
        for (int level = 0; level < depth_; ++level) {
            AddEntries(AT_FDCWD, "", Uniform(0, 3));
            ASSERT_EQ(mkdir("s", 0755), 0);
            ASSERT_EQ(chdir("s"), 0);
        }
        AddEntries(AT_FDCWD, "", Uniform(1, 4));
        ASSERT_EQ(fchdir(saved), 0);
        close(saved);
    }

    void BuildBushy(int rootFd)
    {
        std::vector<std::pair<std::string, int>> folders{{"", 0}};
        for (size_t next = 0; next < folders.size(); ++next) {
            const std::string folder = folders[next].first;
            const int depth = folders[next].second;
            depth_ = std::max(depth_, depth);
            AddEntries(rootFd, folder, Uniform(0, 8));
            const int subfolders = static_cast<int>(folders.size()) < budget_.maxFolders ? Uniform(0, 4) : 0;
            for (int i = 0; i < subfolders && depth < 40; ++i) {
                const std::string sub = folder + "d" + std::to_string(i);
                ASSERT_EQ(mkdirat(rootFd, sub.c_str(), 0755), 0) << sub;
                folders.emplace_back(sub + "/", depth + 1);
            }
        }
    }

    Kind PickKind()
    {
        std::discrete_distribution<int> weights({35, 10, 8, 8, 5, 4, 8, 6, 5, 3});
        return static_cast<Kind>(weights(rng_));
    }

    void AddEntries(int dirFd, const std::string &folder, int count)
    {
        for (int i = 0; i < count; ++i) {
            const std::string name = folder + kNames[Uniform(0, 7)] + std::to_string(i);
            AddEntry(dirFd, name);
        }
    }

    void AddEntry(int dirFd, const std::string &name)
    {
        ++entries_;
        const char *path = name.c_str();
        switch (PickKind()) {
        case Kind::FILE: {
            const int fd = openat(dirFd, path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0) << name;
            const std::string content(static_cast<size_t>(Uniform(0, 64)), 'c');
            EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
            close(fd);
            break;
        }
        case Kind::EMPTY_FOLDER:
            ASSERT_EQ(mkdirat(dirFd, path, 0755), 0) << name;
            break;
        case Kind::FIFO:
            ASSERT_EQ(mkfifoat(dirFd, path, 0640), 0) << name;
            break;
        case Kind::DANGLING:
            ASSERT_EQ(symlinkat("nowhere/at/all", dirFd, path), 0) << name;
            break;
        case Kind::SELF_LOOP:
            ASSERT_EQ(symlinkat(ExtractName(name).c_str(), dirFd, path), 0) << name;
            break;
        case Kind::LOOP_PAIR:
            ASSERT_EQ(symlinkat((ExtractName(name) + "b").c_str(), dirFd, path), 0) << name;
            ASSERT_EQ(symlinkat(ExtractName(name).c_str(), dirFd, (name + "b").c_str()), 0) << name;
            break;
        case Kind::OUT_FOLDER:
            ASSERT_EQ(symlinkat(outside_.c_str(), dirFd, path), 0) << name;
            break;
        case Kind::OUT_FILE:
            ASSERT_EQ(symlinkat((outside_ + "/secret").c_str(), dirFd, path), 0) << name;
            break;
        case Kind::UP:
            ASSERT_EQ(symlinkat("..", dirFd, path), 0) << name;
            break;
        case Kind::ROOT:
            ASSERT_EQ(symlinkat(root_.c_str(), dirFd, path), 0) << name;
            break;
        }
    }

    static std::string ExtractName(const std::string &path) { return path.substr(path.rfind('/') + 1); }

    std::mt19937_64 rng_;
    uint64_t shape_;
    Budget budget_;
    std::string root_;
    std::string outside_;
    int depth_ = 0;
    int width_ = 0;
    int entries_ = 0;
};

class RandomTrees : public TempTree {
protected:
    void SetUp() override
    {
        TempTree::SetUp();
        MakeFile("outside/secret", 77);
        MakeFile("outside/sub/kept", 5);
        ASSERT_EQ(chmod(Path("outside").c_str(), 0751), 0);
    }

    // The outside folder and everything in it, for checks that nothing there
    // changed.
    std::vector<ModelEntry> Outside() const
    {
        std::vector<ModelEntry> entries = ModelOf(Path("outside"), "outside").entries;
        struct stat st = {};
        lstat(Path("outside").c_str(), &st);
        entries.push_back({"outside", st.st_mode, 0});
        return entries;
    }

    // Few free descriptors and the device threads' stack.
    static void Limited(const std::function<void()> &walks)
    {
        DescriptorLimit limit(DescriptorLimit::LowestFree() + 2);
        ASSERT_TRUE(limit.Active());
        ASSERT_TRUE(RunOnStack(kDeviceThreadStack, walks));
    }

    struct Sizes {
        int depth = 0;
        int width = 0;
        long long entries = 0;
    };
    // Builds and checks the tree of one seed, adding its sizes to sizes.
    void CheckSeed(uint64_t seed, const Budget &budget, Sizes &sizes);
};

void RandomTrees::CheckSeed(uint64_t seed, const Budget &budget, Sizes &sizes)
{
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string root = Path("tree" + std::to_string(seed));
    ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
    TreeBuilder builder(seed, budget, root, Path("outside"));
    builder.Build();
    ASSERT_FALSE(HasFatalFailure());
    sizes.depth = std::max(sizes.depth, builder.Depth());
    sizes.width = std::max(sizes.width, builder.Width());
    sizes.entries += builder.Entries();
    const TreeModel model = ModelOf(root, root);
    const std::vector<ModelEntry> outside = Outside();

    // Listing.
    Strings files{"kept"};
    int listError = -1;
    bool empty = true;
    bool hollowEmpty = false;
    Limited([&] {
        ZETO::GetDirFiles(root, files);
        listError = errno;
        empty = ZETO::IsEmptyFolder(root);
        hollowEmpty = ZETO::IsEmptyFolder(root + "/hollow");
    });
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files.front(), "kept");
    EXPECT_EQ(Strings(files.begin() + 1, files.end()), model.files);
    EXPECT_EQ(listError, 0);
    EXPECT_EQ(empty, model.files.empty());
    EXPECT_TRUE(hollowEmpty);

    // Walks that cannot complete: none may pass for done, nor change a thing.
    {
        NoMoreFds none;
        ASSERT_TRUE(none.Active());
        Strings nothing;
        ZETO::GetDirFiles(root, nothing);
        EXPECT_TRUE(nothing.empty());
        EXPECT_FALSE(ZETO::IsEmptyFolder(root));
        EXPECT_FALSE(ZETO::ChangeModeDirectory(root, 0700));
        EXPECT_FALSE(ZETO::ForceRemoveDirectory(root));
    }
    {
        DescriptorLimit one(DescriptorLimit::LowestFree() + 1);
        ASSERT_TRUE(one.Active());
        // With the root open no subfolder can be, and every tree has one.
        Strings some;
        ZETO::GetDirFiles(root, some);
        EXPECT_TRUE(some.empty());
        EXPECT_FALSE(ZETO::IsEmptyFolder(root));
        EXPECT_FALSE(ZETO::IsEmptyFolder(root + "/hollow"));
    }
    EXPECT_EQ(ModelOf(root, root).entries, model.entries);

    // Modes: every entry but the links, never what they lead to.
    std::mt19937_64 rng(seed);
    const mode_t modes[] = {0700, 0750, 0711, 0755 | S_ISGID};
    const mode_t mode = modes[rng() % 4];
    bool changed = false;
    Limited([&] { changed = ZETO::ChangeModeDirectory(root, mode); });
    EXPECT_TRUE(changed);
    const TreeModel after = ModelOf(root, root);
    ASSERT_EQ(after.entries.size(), model.entries.size());
    size_t wrong = 0;
    for (size_t i = 0; i < model.entries.size(); ++i) {
        const ModelEntry &was = model.entries[i];
        const ModelEntry &now = after.entries[i];
        const mode_t expected = S_ISLNK(was.mode) ? was.mode : ((was.mode & S_IFMT) | mode);
        if (now.path != was.path || now.mode != expected || now.size != was.size) {
            if (wrong++ < 3) {
                ADD_FAILURE() << "after the mode change: " << ::testing::PrintToString(now) << ", was "
                              << ::testing::PrintToString(was);
            }
        }
    }
    EXPECT_EQ(wrong, 0u);
    struct stat st = {};
    ASSERT_EQ(lstat(root.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(Outside(), outside);

    // The listing does not depend on the modes.
    files.clear();
    Limited([&] { ZETO::GetDirFiles(root, files); });
    EXPECT_EQ(files, model.files);

    // Removal.
    bool removed = false;
    Limited([&] { removed = ZETO::ForceRemoveDirectory(root); });
    EXPECT_TRUE(removed);
    EXPECT_NE(lstat(root.c_str(), &st), 0);
    EXPECT_EQ(Outside(), outside);
}

TEST_F(RandomTrees, WalksAgreeWithTheModel)
{
    const char *count = getenv("UVO_RANDOM_TREE_SEEDS");
    const char *first = getenv("UVO_RANDOM_TREE_FIRST_SEED");
    const bool longRun = count != nullptr && atoll(count) > 0;
    const uint64_t seeds = longRun ? static_cast<uint64_t>(atoll(count)) : kQuickSeeds;
    const uint64_t from = first != nullptr ? static_cast<uint64_t>(atoll(first)) : 1;
    const Budget &budget = longRun ? kLongBudget : kQuickBudget;
    const auto start = std::chrono::steady_clock::now();
    Sizes sizes;
    for (uint64_t seed = from; seed < from + seeds && !HasFailure(); ++seed) {
        CheckSeed(seed, budget, sizes);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printf("random trees: seeds %llu..%llu, deepest %d levels, widest %d entries, %lld entries, %.1f s%s\n",
           static_cast<unsigned long long>(from), static_cast<unsigned long long>(from + seeds - 1),
           sizes.depth, sizes.width, sizes.entries, seconds,
           HasFailure() ? " (stopped at the first failing seed)" : "");
}

} // namespace
