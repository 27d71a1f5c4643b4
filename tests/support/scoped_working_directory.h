// Runs a scope with another working directory and restores the old one.
#ifndef UVO_TESTS_SUPPORT_SCOPED_WORKING_DIRECTORY_H
#define UVO_TESTS_SUPPORT_SCOPED_WORKING_DIRECTORY_H

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

class ScopedWorkingDirectory {
public:
    // Keeps the old directory as a descriptor, not a path, so the destructor can return to it even
    // after a rename. The working directory is process-wide: other threads see the change too.
    explicit ScopedWorkingDirectory(const std::string &dir)
        : old_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        EXPECT_EQ(chdir(dir.c_str()), 0);
    }
    ~ScopedWorkingDirectory()
    {
        EXPECT_EQ(fchdir(old_), 0);
        close(old_);
    }
    ScopedWorkingDirectory(const ScopedWorkingDirectory &) = delete;
    ScopedWorkingDirectory &operator=(const ScopedWorkingDirectory &) = delete;

private:
    int old_;
};

#endif
