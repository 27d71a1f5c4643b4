// Listing, sizing, creating, removing and re-moding trees in a temporary
// folder, among them trees with symbolic links that lead out of the tree.
#include <uvofyrofw/paths.h>

#include "paths/directory_entries.h"
#include "scoped_working_directory.h"
#include "temp_tree.h"
#include "tree_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Strings = std::vector<std::string>;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

// A tree t with the files x, d/y and d/f/z and the empty folder e, and
// outside of it a folder with a file that links in t point at.
class Tree : public TempTree {
protected:
    void SetUp() override
    {
        TempTree::SetUp();
        // Each size fills a different decimal digit, so a sum tells which files went into it: t
        // gives 10 + 200 + 3000 = 3210, and t/d gives 3200 because x is missing. A walk that
        // leaves the tree would add 5000.
        MakeFile("t/x", 10);
        MakeFile("t/d/y", 200);
        MakeFile("t/d/f/z", 3000);
        MakeDir("t/e");
        MakeFile("outside/secret", 5000);
    }
    void LinkOutOfTree()
    {
        // One link leads to a folder and sits at the top, the other leads to a file and sits one
        // level down, so a walk meets both kinds and at different depths.
        MakeLink(Path("outside"), "t/dirlink");
        MakeLink(Path("outside/secret"), "t/d/filelink");
    }
};

using GetDirFiles = Tree;

TEST_F(GetDirFiles, ListsEveryFileInStreamOrderAndAppends)
{
    Strings files{"kept"};
    ZETO::GetDirFiles(Path("t"), files);
    Strings expected{"kept"};
    // The order of a directory stream is up to the file system, so the expected order is taken
    // from the folder itself. The unordered check below then pins the names independently of that
    // helper.
    for (const std::string &file : StreamOrder(Path("t"), Path("t"))) {
        expected.push_back(file);
    }
    EXPECT_EQ(files, expected);
    EXPECT_THAT(Strings(files.begin() + 1, files.end()),
                UnorderedElementsAre(Path("t/x"), Path("t/d/y"), Path("t/d/f/z")));

    Strings again;
    // A trailing slash must not show up doubled in the paths, so the list is the same as without
    // it.
    ZETO::GetDirFiles(Path("t/"), again);
    EXPECT_EQ(again, Strings(files.begin() + 1, files.end()));
}

TEST_F(GetDirFiles, RelativeNamesGiveRelativePaths)
{
    ScopedWorkingDirectory inRoot(root_);
    for (const char *path : {"t", "t/"}) {
        Strings files;
        ZETO::GetDirFiles(path, files);
        EXPECT_THAT(files, UnorderedElementsAre("t/x", "t/d/y", "t/d/f/z")) << path;
    }
    ScopedWorkingDirectory inTree(Path("t/d"));
    Strings files;
    ZETO::GetDirFiles(".", files);
    EXPECT_THAT(files, UnorderedElementsAre("./y", "./f/z"));
}

// A process cannot simply undo chroot, so a forked child does the listing and sends it back
// through a pipe. Its exit status says what the pipe holds: 0 the full list, 1 a list cut short, 2
// the reason chroot or chdir failed, 3 not even that.
TEST_F(GetDirFiles, TheRootFolderGivesAbsolutePaths)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The tree t becomes the whole file system of the child.
        close(pipeFds[0]);
        // chroot does not move the working directory, which would stay outside the new root
        // without the chdir.
        if (chroot(Path("t").c_str()) != 0 || chdir("/") != 0) {
            const std::string reason = strerror(errno);
            _exit(write(pipeFds[1], reason.data(), reason.size()) >= 0 ? 2 : 3);
        }
        Strings files;
        ZETO::GetDirFiles("/", files);
        std::string joined;
        for (const std::string &file : files) {
            joined += file + "\n";
        }
        // _exit leaves without running the exit handlers and flushing the stdio buffers that the
        // child copied from the test process.
        _exit(write(pipeFds[1], joined.data(), joined.size()) == static_cast<ssize_t>(joined.size()) ? 0 : 1);
    }
    // The parent has to close its own write end, or read would never report the end of the data
    // and the loop below would hang.
    close(pipeFds[1]);
    std::string joined;
    char buffer[256];
    // The pipe is drained before waitpid: a child blocked on a full pipe could not exit, and both
    // processes would wait for each other.
    for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        joined.append(buffer, static_cast<size_t>(got));
    }
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) {
        GTEST_SKIP() << "the child cannot chroot into the tree: " << joined;
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The expected list is built from outside the chroot with an empty prefix, so the names begin
    // with a single slash, as in /d/f/z.
    EXPECT_EQ(joined, [this] {
        std::string expected;
        for (const std::string &file : StreamOrder(Path("t"), "")) {
            expected += file + "\n";
        }
        return expected;
    }());
    EXPECT_THAT(joined, HasSubstr("/d/f/z\n"));
}

TEST_F(GetDirFiles, LinksAreListedNotFollowed)
{
    LinkOutOfTree();
    Strings files;
    ZETO::GetDirFiles(Path("t"), files);
    // dirlink appears as one entry of its own. Following it would add t/dirlink/secret.
    EXPECT_THAT(files, UnorderedElementsAre(Path("t/x"), Path("t/d/y"), Path("t/d/f/z"), Path("t/dirlink"),
                                            Path("t/d/filelink")));
    EXPECT_THAT(files, Each(Not(HasSubstr("secret"))));
}

TEST_F(GetDirFiles, ALinkPutInAFoldersPlaceIsNotOpened)
{
    // The stream may report a folder that has been replaced by a link since:
    // the walks open it relative to the parent without following links.
    LinkOutOfTree();
    int parent = open(Path("t").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(parent, 0);
    errno = 0;
    EXPECT_EQ(ZETO::paths::OpenSubdirectory(parent, "dirlink"), -1);
    EXPECT_TRUE(errno == ELOOP || errno == ENOTDIR) << strerror(errno);
    // A real folder still opens through the same call, so the -1 above is due to the link.
    const int real = ZETO::paths::OpenSubdirectory(parent, "d");
    EXPECT_GE(real, 0);
    close(real);
    close(parent);
}

// Only "." and ".." are skipped: names that merely start with dots are
// entries like any other.
TEST_F(GetDirFiles, NamesStartingWithDotsAreListed)
{
    MakeFile("dots/..data", 1);
    MakeFile("dots/...", 1);
    MakeFile("dots/.hidden", 1);
    // The folder ..d has to be entered too, not just listed by name.
    MakeFile("dots/..d/inner", 1);
    Strings files;
    ZETO::GetDirFiles(Path("dots"), files);
    EXPECT_THAT(files, UnorderedElementsAre(Path("dots/..data"), Path("dots/..."), Path("dots/.hidden"),
                                            Path("dots/..d/inner")));
    EXPECT_FALSE(ZETO::IsEmptyFolder(Path("dots/..d")));
}

TEST_F(GetDirFiles, NothingForAMissingFolderOrAFile)
{
    // The entry already in the vector shows that a failed listing neither adds to the caller's
    // list nor clears it.
    Strings files{"kept"};
    ZETO::GetDirFiles(Path("missing"), files);
    ZETO::GetDirFiles(Path("t/x"), files);
    ZETO::GetDirFiles("", files);
    EXPECT_THAT(files, ElementsAre("kept"));
}

TEST_F(GetDirFiles, AnUnreadableFolderIsLeftOut)
{
    MakeDir("t/d/closed");
    MakeFile("t/d/closed/hidden");
    MakeFile("only/closed/hidden");
    GiveTreeToNobody();
    // The modes are taken away last, once the files inside exist. Root passes such permission
    // checks, which is why the calls run as an unprivileged user.
    ASSERT_EQ(chmod(Path("t/d/closed").c_str(), 0), 0);
    ASSERT_EQ(chmod(Path("only/closed").c_str(), 0), 0);
    // The files listed times 4, plus 1 when errno tells of the refusal, plus
    // 2 when the folder whose only file is unreadable passes for empty.
    const int result = RunAsNobody([this] {
        Strings files;
        ZETO::GetDirFiles(Path("t"), files);
        // errno is saved right after the listing, before IsEmptyFolder can overwrite it.
        const bool told = errno == EACCES;
        const bool calledEmpty = ZETO::IsEmptyFolder(Path("only"));
        return static_cast<int>(files.size()) * 4 + (told ? 1 : 0) + (calledEmpty ? 2 : 0);
    });
    ASSERT_NE(result, -1) << "could not run as an unprivileged user";
    // The expected result is 13: three readable files times 4, plus 1 for EACCES. Dividing by 4
    // gives back the 3, bit 0 is set and bit 1 is clear.
    EXPECT_EQ(result / 4, 3);
    EXPECT_EQ(result & 1, 1) << "errno does not tell that files were left out";
    EXPECT_EQ(result & 2, 0) << "a folder holding a file it cannot read passes for empty";
}

struct FolderCase {
    const char *folder;
    bool empty;
    uint64_t size;
};

TEST_F(Tree, EmptinessAndSize)
{
    // Folders nested in folders without a file anywhere still count as empty. The table also has a
    // missing folder and a plain file pass for empty, with size 0.
    MakeDir("only/empty/folders");
    MakeDir("only/more");
    const FolderCase cases[] = {
        {"t", false, 3210},   {"t/d", false, 3200}, {"t/e", true, 0},         {"only", true, 0},
        {"missing", true, 0}, {"t/x", true, 0},     {"outside", false, 5000},
    };
    for (const FolderCase &c : cases) {
        EXPECT_EQ(ZETO::IsEmptyFolder(Path(c.folder)), c.empty) << c.folder;
        EXPECT_EQ(ZETO::GetFolderSize(Path(c.folder)), c.size) << c.folder;
    }
    // A link's size is that of its target (stat follows it).
    MakeLink(Path("outside/secret"), "t/e/link");
    EXPECT_FALSE(ZETO::IsEmptyFolder(Path("t/e")));
    EXPECT_EQ(ZETO::GetFolderSize(Path("t/e")), 5000u);
}

using ForceCreateDirectory = TempTree;

TEST_F(ForceCreateDirectory, CreatesEveryMissingLevelOnce)
{
    // With the mask cleared, the 0755 found below is the mode the function asked for. The mask
    // belongs to the whole process, so it is put back at once.
    mode_t oldMask = umask(0);
    EXPECT_TRUE(ZETO::ForceCreateDirectory(Path("a/b/c")));
    umask(oldMask);
    for (const char *level : {"a", "a/b", "a/b/c"}) {
        EXPECT_EQ(ModeOf(level), 0755) << level;
    }
    // The changed mode serves as a mark: if a later call touched the existing level again, 0700
    // would be lost.
    ASSERT_EQ(chmod(Path("a/b").c_str(), 0700), 0);
    EXPECT_TRUE(ZETO::ForceCreateDirectory(Path("a/b/c")));
    EXPECT_TRUE(ZETO::ForceCreateDirectory(Path("a/b/c/")));
    EXPECT_EQ(ModeOf("a/b"), 0700);

    ScopedWorkingDirectory inRoot(root_);
    EXPECT_TRUE(ZETO::ForceCreateDirectory("r/s"));
    EXPECT_TRUE(Exists("r/s"));
}

TEST_F(ForceCreateDirectory, FailsWhereALevelCannotBeAFolder)
{
    MakeFile("file");
    // A plain file in the middle of the path blocks the level below it, and an empty path names
    // nothing to create.
    EXPECT_FALSE(ZETO::ForceCreateDirectory(Path("file/sub")));
    EXPECT_FALSE(ZETO::ForceCreateDirectory(""));
    // An existing file of that name counts as existing.
    EXPECT_TRUE(ZETO::ForceCreateDirectory(Path("file")));
}

using ForceRemoveDirectory = Tree;

TEST_F(ForceRemoveDirectory, RemovesNestedTrees)
{
    MakeDir("t/d/f/g/h");
    EXPECT_TRUE(ZETO::ForceRemoveDirectory(Path("t")));
    EXPECT_FALSE(Exists("t"));
    MakeFile("u/v/w");
    EXPECT_TRUE(ZETO::ForceRemoveDirectory(Path("u/")));
    EXPECT_FALSE(Exists("u"));
    // A removal that succeeds logs nothing.
    EXPECT_EQ(Logs().Records().size(), 0u);
}

TEST_F(ForceRemoveDirectory, RemovesLinksNotWhatTheyPointAt)
{
    LinkOutOfTree();
    EXPECT_TRUE(ZETO::ForceRemoveDirectory(Path("t")));
    EXPECT_FALSE(Exists("t"));
    EXPECT_TRUE(Exists("outside/secret"));
    // The size shows that the target kept its content and not just its name.
    EXPECT_EQ(ZETO::GetFolderSize(Path("outside")), 5000u);
}

TEST_F(ForceRemoveDirectory, DanglingAndLoopingLinksAreRemoved)
{
    // Neither link can be resolved: one has no target and the other names itself. Removal
    // therefore has to act on the link and cannot depend on what stat says about the target.
    MakeLink(Path("nowhere"), "t/d/dangling");
    MakeLink("loop", "t/loop");
    EXPECT_TRUE(ZETO::ForceRemoveDirectory(Path("t")));
    EXPECT_FALSE(Exists("t"));
    EXPECT_EQ(Logs().Records().size(), 0u);
}

// A link given as the tree is removed itself: what it points to stays whole.
TEST_F(ForceRemoveDirectory, ALinkToAFolderIsRemovedNotEmptied)
{
    // A trailing slash normally makes the system resolve the link to its folder, so that spelling
    // needs its own pass. The link is made anew each time because the previous pass removed it.
    for (const char *given : {"link", "link/"}) {
        MakeLink(Path("t"), "link");
        const TreeModel before = ModelOf(Path("t"), "");
        EXPECT_TRUE(ZETO::ForceRemoveDirectory(Path(given))) << given;
        EXPECT_FALSE(Exists("link")) << given;
        EXPECT_EQ(ModelOf(Path("t"), "").entries, before.entries) << given;
        EXPECT_TRUE(Exists("t/d/y")) << given;
    }
}

TEST_F(ForceRemoveDirectory, AMissingFolderOrAFileIsLoggedAndRefused)
{
    EXPECT_FALSE(ZETO::ForceRemoveDirectory(Path("missing")));
    // The message ends in a blank, which is part of the text compared.
    EXPECT_EQ(Logs().Count("Failed to open root dir: " + Path("missing") + ": No such file or directory ",
                           LogCapture::ERROR),
              1u);
    EXPECT_FALSE(ZETO::ForceRemoveDirectory(Path("t/x")));
    EXPECT_TRUE(Exists("t/x"));
    EXPECT_EQ(
        Logs().Count("Failed to open root dir: " + Path("t/x") + ": Not a directory ", LogCapture::ERROR),
        1u);
}

TEST_F(ForceRemoveDirectory, AFileThatCannotBeDeletedKeepsItsFolders)
{
    MakeFile("t/d/locked/kept");
    GiveTreeToNobody();
    // The folder can still be read and entered, but deleting an entry needs write permission on
    // the folder that holds it, so kept cannot go.
    ASSERT_EQ(chmod(Path("t/d/locked").c_str(), 0555), 0);
    int removed = RunAsNobody([this] { return ZETO::ForceRemoveDirectory(Path("t")) ? 1 : 0; });
    ASSERT_NE(removed, -1) << "could not run as an unprivileged user";
    EXPECT_EQ(removed, 0);
    for (const char *kept : {"t", "t/d", "t/d/locked", "t/d/locked/kept"}) {
        EXPECT_TRUE(Exists(kept)) << kept;
    }
    // The failure does not stop the walk: siblings that can be removed are gone, at the top as
    // well as inside d.
    for (const char *gone : {"t/x", "t/e", "t/d/f"}) {
        EXPECT_FALSE(Exists(gone)) << gone;
    }
    // One failure climbs the tree: kept stays, so locked is not empty, then d, then t, and each
    // level logs its own message once.
    EXPECT_EQ(Logs().Count("Couldn't unlinkat subFile kept: Permission denied", LogCapture::ERROR), 1u);
    EXPECT_EQ(Logs().Count("Couldn't unlinkat subDir locked: Directory not empty", LogCapture::ERROR), 1u);
    EXPECT_EQ(Logs().Count("Couldn't unlinkat subDir d: Directory not empty", LogCapture::ERROR), 1u);
    EXPECT_EQ(
        Logs().Count("Failed to remove root dir: " + Path("t") + ": Directory not empty ", LogCapture::ERROR),
        1u);
}

using ChangeMode = Tree;

TEST_F(ChangeMode, GivesTheModeToEveryEntryOfTheTree)
{
    // The folder given is changed along with its content, and files get the same mode as folders.
    EXPECT_TRUE(ZETO::ChangeModeDirectory(Path("t/"), 0700));
    for (const char *entry : {"t", "t/x", "t/d", "t/d/y", "t/d/f", "t/d/f/z", "t/e"}) {
        EXPECT_EQ(ModeOf(entry), 0700) << entry;
    }
    EXPECT_EQ(ModeOf("outside/secret"), 0644);
    EXPECT_FALSE(ZETO::ChangeModeDirectory(Path("missing"), 0700));
    // The directory form refuses a plain file, even one that exists.
    EXPECT_FALSE(ZETO::ChangeModeDirectory(Path("t/x"), 0700));
}

TEST_F(ChangeMode, LinksNeverCarryTheChangeOutOfTheTree)
{
    LinkOutOfTree();
    // The folder's mode depends on how it was made, so it is read beforehand and not written down
    // as a number.
    const int outsideMode = ModeOf("outside");
    // The owner keeps search permission, so that the tree can still be
    // checked when the test does not run as root.
    EXPECT_TRUE(ZETO::ChangeModeDirectory(Path("t"), 0700 | S_ISUID));
    EXPECT_EQ(ModeOf("outside/secret"), 0644);
    EXPECT_EQ(ModeOf("outside"), outsideMode);
    // The bit above the nine permission bits arrives as well, so the mode is not cut down to 0777.
    EXPECT_EQ(ModeOf("t/d/y"), 0700 | S_ISUID);
}

TEST_F(ChangeMode, AnEntryThatCannotChangeFailsItsFolder)
{
    // Owned by the unprivileged user, except one file that stays root's.
    MakeFile("t/d/rootfile");
    GiveTreeToNobody();
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs a file of another owner, which only root can make";
    }
    // The file goes back to root after the whole tree was given away, since the other order would
    // undo it. Only the owner or a privileged process may change a mode, so this one entry fails.
    ASSERT_EQ(lchown(Path("t/d/rootfile").c_str(), 0, 0), 0);
    int changed = RunAsNobody([this] { return ZETO::ChangeModeDirectory(Path("t"), 0750) ? 1 : 0; });
    ASSERT_NE(changed, -1) << "could not run as an unprivileged user";
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(ModeOf("t/d/rootfile"), 0644);
    // The other entries still get their mode even though the call as a whole reports failure.
    EXPECT_EQ(ModeOf("t/x"), 0750);
    EXPECT_EQ(ModeOf("t"), 0750); // a failed subfolder does not stop its parent
}

TEST_F(ChangeMode, SingleFiles)
{
    LinkOutOfTree();
    EXPECT_TRUE(ZETO::ChangeModeFile(Path("t/x"), 0600));
    EXPECT_EQ(ModeOf("t/x"), 0600);
    EXPECT_TRUE(ZETO::ChangeMode(Path("t/x"), 0640));
    EXPECT_EQ(ModeOf("t/x"), 0640);
    EXPECT_FALSE(ZETO::ChangeModeFile(Path("missing"), 0600));
    EXPECT_FALSE(ZETO::ChangeMode(Path("missing"), 0600));
    // The single-file forms work on a path the caller chose: they follow it.
    EXPECT_TRUE(ZETO::ChangeModeFile(Path("t/d/filelink"), 0600));
    // The mode landed on the target outside the tree, which the directory form above must not
    // reach.
    EXPECT_EQ(ModeOf("outside/secret"), 0600);
}

TEST_F(Tree, RemoveFile)
{
    // A file that is already missing counts as removed.
    EXPECT_TRUE(ZETO::RemoveFile(Path("missing")));
    EXPECT_TRUE(ZETO::RemoveFile(Path("t/x")));
    EXPECT_FALSE(Exists("t/x"));
    // An empty folder is removed as well, but one with content is refused and left whole.
    EXPECT_TRUE(ZETO::RemoveFile(Path("t/e")));
    EXPECT_FALSE(Exists("t/e"));
    EXPECT_FALSE(ZETO::RemoveFile(Path("t/d")));
    EXPECT_TRUE(Exists("t/d/y"));
}

} // namespace
