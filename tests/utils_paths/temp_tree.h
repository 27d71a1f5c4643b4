// A fresh folder under /tmp for one test, with helpers that build trees in
// it and read them back without following links, and a way to run a check
// as an unprivileged user in a child process.
#ifndef UVO_TESTS_UTILS_PATHS_TEMP_TREE_H
#define UVO_TESTS_UTILS_PATHS_TEMP_TREE_H

#include "log_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// What the library logged since the test began (one capture per process).
LogCapture &Logs();

class TempTree : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // root_ + "/" + relative.
    std::string Path(const std::string &relative) const;
    // Creates the file (its folders too) holding size bytes.
    void MakeFile(const std::string &relative, size_t size = 0);
    void MakeDir(const std::string &relative);
    void MakeLink(const std::string &target, const std::string &relative);
    // Creates the folder relative with depth nested folders "d" below it,
    // the deepest holding a 4-byte file leaf (none when leaf is empty).
    void MakeChain(const std::string &relative, int depth, const std::string &leaf);
    // The path of the folder depth levels down that chain.
    std::string ChainPath(const std::string &relative, int depth) const;
    // Permission bits of the entry itself (lstat); -1 when it is missing.
    int ModeOf(const std::string &relative) const;
    bool Exists(const std::string &relative) const;
    // Every path below dir (named prefix + '/' + names) that is not a
    // directory, in the order a depth-first walk of the directory streams
    // meets them.
    static std::vector<std::string> StreamOrder(const std::string &dir, const std::string &prefix);
    // Hands the whole tree to the unprivileged user RunAsNobody uses.
    void GiveTreeToNobody() const;

    std::string root_;
};

// The unprivileged user of RunAsNobody.
constexpr uid_t kNobody = 65534;

// Runs check in a forked child as kNobody (or as the current user when it
// is not root) and returns its result; -1 when the child could not drop its
// privileges or did not end within 30 s. check must not use GoogleTest.
int RunAsNobody(const std::function<int()> &check);

// Runs check like RunAsNobody, but with kNobody only as the real user: the
// effective user stays root, so that only the checks made for the real user
// (access) are refused. -1 also when the test does not run as root.
int RunWithRealUserNobody(const std::function<int()> &check);

#endif
