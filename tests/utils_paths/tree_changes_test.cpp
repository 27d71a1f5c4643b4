// Tree walks while another party changes the tree: folders moved out of it,
// and entries replaced by links that lead out of it. Whatever the timing, a
// walk acts only inside the tree and on nothing outside.
#include <uvofyrofw/paths.h>

#include "open_fds.h"
#include "paths/tree_walk.h"
#include "temp_tree.h"
#include "tree_model.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Strings = std::vector<std::string>;
using TreeChanges = TempTree;

// Walks every folder; once the walk is trigger folders deep it moves the
// folder from to to, and from then on counts the folders it is handed that
// are the folder watched.
class MovingVisitor : public ZETO::paths::TreeVisitor {
public:
    MovingVisitor(int trigger, std::string from, std::string to, const struct stat &watched)
        : trigger_(trigger), from_(std::move(from)), to_(std::move(to)), watched_(watched)
    {
    }

    ZETO::paths::Step OnEntry(int dirFd, const char *, ZETO::paths::EntryKind kind)
    {
        Note(dirFd);
        return kind == ZETO::paths::EntryKind::Directory ? ZETO::paths::Step::DESCEND
                                                         : ZETO::paths::Step::NEXT;
    }
    void OnEnter(const char *)
    {
        if (++depth_ == trigger_) {
            moved_ = rename(from_.c_str(), to_.c_str()) == 0;
        }
    }
    void OnLeave(int dirFd, int parentFd, const char *)
    {
        --depth_;
        Note(dirFd);
        if (parentFd >= 0) {
            Note(parentFd);
        }
    }

    bool Moved() const { return moved_; }
    int IntoWatched() const { return intoWatched_; }

private:
    void Note(int fd)
    {
        struct stat st;
        if (fstat(fd, &st) == 0 && st.st_dev == watched_.st_dev && st.st_ino == watched_.st_ino) {
            ++intoWatched_;
        }
    }

    int trigger_;
    std::string from_;
    std::string to_;
    struct stat watched_;
    int depth_ = 0;
    bool moved_ = false;
    int intoWatched_ = 0;
};

// The walk keeps only the deepest folders open and reopens the others
// through their child's "..". A folder moved elsewhere meanwhile leads up
// into its new parent, which the walk must never take for the old one.
TEST_F(TreeChanges, AFolderMovedOutOfTheTreeEndsTheWalk)
{
    constexpr int kDepth = 20;
    MakeChain("t", kDepth, "leaf");
    MakeFile("elsewhere/f", 3);
    struct stat elsewhere = {};
    ASSERT_EQ(lstat(Path("elsewhere").c_str(), &elsewhere), 0);
    // t/d/d is moved once the walk is at the bottom, where the folders near
    // the root were closed long ago.
    MovingVisitor visitor(kDepth, ChainPath("t", 2), Path("elsewhere/d"), elsewhere);
    const int root = open(Path("t").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(root, 0);
    errno = 0;
    EXPECT_FALSE(ZETO::paths::WalkTree(root, visitor));
    EXPECT_EQ(errno, ESTALE);
    EXPECT_TRUE(visitor.Moved());
    EXPECT_EQ(visitor.IntoWatched(), 0) << "the walk went up into the folder the moved one now sits in";
}

// Snapshot of what a folder holds, links not followed.
std::vector<ModelEntry> Snapshot(const std::string &folder)
{
    std::vector<ModelEntry> entries = ModelOf(folder, "").entries;
    struct stat st = {};
    lstat(folder.c_str(), &st);
    entries.push_back({"", st.st_mode, 0});
    return entries;
}

// A chain of folders d, each level with files f0..f2 and folders e0..e2
// holding a file g: deeper than the folders a walk keeps open.
void BuildLevels(const std::string &root, int depth)
{
    std::string level = root;
    ASSERT_EQ(mkdir(level.c_str(), 0755), 0);
    for (int i = 0; i <= depth; ++i) {
        for (int k = 0; k < 3; ++k) {
            const std::string n = std::to_string(k);
            const int fd = open((level + "/f" + n).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            close(fd);
            ASSERT_EQ(mkdir((level + "/e" + n).c_str(), 0755), 0);
            const int g = open((level + "/e" + n + "/g").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(g, 0);
            close(g);
        }
        if (i < depth) {
            level += "/d";
            ASSERT_EQ(mkdir(level.c_str(), 0755), 0);
        }
    }
}

// While the walks run, another thread moves folders of the tree away and
// puts links to outside folders in the place of files and folders. Outside
// there are entries of the tree's names, so that a walk that strayed would
// act on them.
TEST_F(TreeChanges, WalksOfATreeChangingMeanwhileStayInsideIt)
{
    constexpr int kRounds = 40;
    constexpr int kDepth = 16;
    for (const char *name : {"f0", "f1", "e0/g", "d/f0"}) {
        MakeFile(std::string("outside/") + name, 7);
        MakeFile(std::string("elsewhere/") + name, 7);
    }
    const std::vector<ModelEntry> outside = Snapshot(Path("outside"));
    const std::set<int> fds = OpenFds();
    for (int round = 0; round < kRounds && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string root = Path("t" + std::to_string(round));
        BuildLevels(root, kDepth);
        ASSERT_FALSE(HasFatalFailure());
        const std::vector<ModelEntry> elsewhere = Snapshot(Path("elsewhere"));
        std::atomic<bool> stop{false};
        std::thread changer([&, round] {
            std::mt19937 rng(static_cast<unsigned>(round));
            for (int moves = 0; !stop.load(); ++moves) {
                std::string level = root;
                for (int i = static_cast<int>(rng() % kDepth); i > 0; --i) {
                    level += "/d";
                }
                const std::string k = std::to_string(rng() % 3);
                switch (rng() % 4) {
                case 0: // a folder becomes a link to the outside folder
                    if (rename((level + "/e" + k).c_str(), (level + "/gone" + k).c_str()) == 0) {
                        symlink(Path("outside").c_str(), (level + "/e" + k).c_str());
                    }
                    break;
                case 1: // a file becomes a link to a file outside
                    unlink((level + "/f" + k).c_str());
                    symlink(Path("outside/f0").c_str(), (level + "/f" + k).c_str());
                    break;
                case 2: // the rest of the chain moves next to the entries of elsewhere
                    rename((level + "/d").c_str(),
                           Path("elsewhere/moved" + std::to_string(round) + "_" + std::to_string(moves))
                               .c_str());
                    break;
                default: // a folder becomes a link up the tree
                    if (rename((level + "/e" + k).c_str(), (level + "/gone" + k).c_str()) == 0) {
                        symlink("..", (level + "/e" + k).c_str());
                    }
                    break;
                }
                std::this_thread::yield();
            }
        });
        Strings files;
        ZETO::GetDirFiles(root, files);
        ZETO::ChangeModeDirectory(root, 0700);
        const bool removed = ZETO::ForceRemoveDirectory(root);
        stop = true;
        changer.join();

        for (const std::string &file : files) {
            ASSERT_EQ(file.compare(0, root.size() + 1, root + "/"), 0) << file;
        }
        struct stat st;
        if (removed) {
            EXPECT_NE(lstat(root.c_str(), &st), 0);
        }
        std::vector<ModelEntry> nowElsewhere = Snapshot(Path("elsewhere"));
        // The folders moved there are the walks' to act on; the rest stays.
        std::vector<ModelEntry> kept;
        for (const ModelEntry &entry : nowElsewhere) {
            if (entry.path.compare(0, 6, "/moved") != 0) {
                kept.push_back(entry);
            }
        }
        std::vector<ModelEntry> keptBefore;
        for (const ModelEntry &entry : elsewhere) {
            if (entry.path.compare(0, 6, "/moved") != 0) {
                keptBefore.push_back(entry);
            }
        }
        EXPECT_EQ(kept, keptBefore);
        EXPECT_EQ(Snapshot(Path("outside")), outside);
    }
    EXPECT_EQ(OpenFds(), fds);
}

} // namespace
