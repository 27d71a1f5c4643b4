// Path strings, the running program's file, and real paths with their limits.
#include <uvofyrofw/paths.h>

#include "temp_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One input path and the five results expected for it. In each row filePath followed by fileName
// gives the path back, because the split falls right after the last slash.
struct PathCase {
    const char *path;
    const char *filePath, *fileName, *fileExt, *excluded, *included;
};

TEST(PathNames, SplitAndTrailingDelimiter)
{
    // The extension is whatever follows the last dot of the whole path, not of the name, so
    // "a.b/c" gives "b/c". Excluding strips a single slash: "/a//" becomes "/a/" and "/" becomes
    // empty. Including adds a slash only where none ends the path, and leaves an empty path empty.
    const PathCase cases[] = {
        {"/a/b/c.txt", "/a/b/", "c.txt", "txt", "/a/b/c.txt", "/a/b/c.txt/"},
        {"c.txt", "", "c.txt", "txt", "c.txt", "c.txt/"},
        {"a.b/c", "a.b/", "c", "b/c", "a.b/c", "a.b/c/"},
        {"/a//", "/a//", "", "", "/a/", "/a//"},
        {"/", "/", "", "", "", "/"},
        {"", "", "", "", "", ""},
        {"/a", "/", "a", "", "/a", "/a/"},
        {"d/.hidden", "d/", ".hidden", "hidden", "d/.hidden", "d/.hidden/"},
        {"name.", "", "name.", "", "name.", "name./"},
        {"a.tar.gz", "", "a.tar.gz", "gz", "a.tar.gz", "a.tar.gz/"},
    };
    for (const PathCase &c : cases) {
        EXPECT_EQ(ZETO::ExtractFilePath(c.path), c.filePath) << c.path;
        EXPECT_EQ(ZETO::ExtractFileName(c.path), c.fileName) << c.path;
        EXPECT_EQ(ZETO::ExtractFileExt(c.path), c.fileExt) << c.path;
        EXPECT_EQ(ZETO::ExcludeTrailingPathDelimiter(c.path), c.excluded) << c.path;
        EXPECT_EQ(ZETO::IncludeTrailingPathDelimiter(c.path), c.included) << c.path;
    }
}

TEST(ProcessFile, IsTheRunningProgram)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(ZETO::GetCurrentProcFullFileName(), self);
    // This is the name the test program is built under; renaming the build target breaks this
    // check.
    EXPECT_EQ(ZETO::ExtractFileName(self), "utils_paths");
    // The + 1 keeps the trailing slash, as ExtractFilePath does.
    EXPECT_EQ(ZETO::GetCurrentProcPath(), self.substr(0, self.rfind('/') + 1));
}

using RealPath = TempTree;

TEST_F(RealPath, ResolvesLinksDotsAndDotDots)
{
    MakeFile("real/f");
    MakeLink(Path("real"), "link");
    // The folder has to exist: a/.. is resolved by looking up a first, not by cutting text.
    MakeDir("a");
    // Resolving the expected path as well keeps the test valid where /tmp is itself a link.
    const std::string canonical = std::filesystem::canonical(Path("real/f")).string();
    for (const std::string &path : {Path("link/f"), Path("a/../link/./f"), Path("real//f")}) {
        std::string resolved = "old";
        EXPECT_TRUE(ZETO::PathToRealPath(path, resolved)) << path;
        EXPECT_EQ(resolved, canonical) << path;
    }
    EXPECT_EQ(Logs().Records().size(), 0u);
}

TEST_F(RealPath, RefusesEmptyAndOverlongPathsSilently)
{
    for (const std::string &path : {std::string(), std::string(4096, 'a'), "/" + std::string(5000, 'a')}) {
        std::string resolved = "old";
        EXPECT_FALSE(ZETO::PathToRealPath(path, resolved)) << path.size();
        EXPECT_EQ(resolved, "old");
    }
    EXPECT_EQ(Logs().Records().size(), 0u);
}

TEST_F(RealPath, MissingPathsAreLogged)
{
    // 4095 bytes is still within the limit: it reaches realpath, which fails.
    std::string longest = Path("missing/");
    // The missing folder comes first in the path, so the lookup stops there with "No such file"
    // before the overlong last name matters.
    longest.append(4095 - longest.size(), 'x');
    for (const std::string &path : {Path("missing"), Path("missing/../f"), longest}) {
        std::string resolved = "old";
        EXPECT_FALSE(ZETO::PathToRealPath(path, resolved)) << path.size();
        EXPECT_EQ(resolved, "old");
    }
    EXPECT_EQ(Logs().Count("path to realpath error: No such file or directory", LogCapture::ERROR), 3u);
}

TEST_F(RealPath, AResolvedPathThatFailsItsCheckIsLoggedAsPrivate)
{
    // Resolved as root (the effective user), then checked with access(),
    // which asks for the real user: nobody may not search the folder.
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs a real user other than the effective one, which only root can set";
    }
    MakeFile("closed/f");
    ASSERT_EQ(chmod(Path("closed").c_str(), 0700), 0);
    // The check runs in a child, so this process keeps its own user. An exit status of 1 means the
    // path was refused, and -1 that the check gave no result.
    int refused = RunWithRealUserNobody([this] {
        std::string resolved;
        return ZETO::PathToRealPath(Path("closed/f"), resolved) ? 0 : 1;
    });
    ASSERT_NE(refused, -1) << "could not set the real user";
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(Logs().Count("check realpath (<private>) error: Permission denied", LogCapture::ERROR), 1u);
    // The folder's name may not appear in the log at all, whatever the message.
    EXPECT_EQ(Logs().Count(Path("closed")), 0u);
}

} // namespace
