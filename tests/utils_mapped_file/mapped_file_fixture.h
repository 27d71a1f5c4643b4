// Files for the mapped-file tests: a numbered file whose byte at offset i is
// Expected(i), in a temporary directory, and what /proc says of mappings.
#ifndef UVO_TESTS_UTILS_MAPPED_FILE_FIXTURE_H
#define UVO_TESTS_UTILS_MAPPED_FILE_FIXTURE_H

#include "open_fds.h"
#include "self_mappings.h"
#include "temp_dir.h"
#include "utils_log_env.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <uvofyrofw/file_contents.h>
#include <uvofyrofw/mapped_file.h>

using ZETO::Utils::MapMode;
using ZETO::Utils::MappedFile;

// Tests write a numbered file, map part of it and compare bytes with Expected, so a wrong offset
// shows up as a wrong letter.
class MappedFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running.
        if (MappedFile::PageSize() != 4096) {
            GTEST_SKIP() << "the cases are written for a 4096-byte page";
        }
        // The captured log is shared between tests, so it is emptied for Logged to count this
        // test's lines only.
        UtilsLogEnv::Logs().Clear();
    }

    // The period of 23 does not divide the page size: offset 0 gives 'a' and 4096 gives 'c', so
    // neighbouring pages differ.
    static char Expected(off_t offset) { return static_cast<char>('a' + offset % 23); }

    std::string NumberedFile(const std::string &name, off_t length)
    {
        std::string content(static_cast<size_t>(length), '\0');
        for (off_t i = 0; i < length; ++i) {
            content[static_cast<size_t>(i)] = Expected(i);
        }
        const std::string path = dir_.File(name);
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // Descriptors of this process open on path.
    static int DescriptorsOf(const std::string &path)
    {
        int count = 0;
        for (const int fd : OpenFds()) {
            // readlink adds no terminator. The zeroed buffer and the byte held back supply it.
            char link[4096] = {};
            const std::string name = "/proc/self/fd/" + std::to_string(fd);
            if (readlink(name.c_str(), link, sizeof link - 1) > 0 && path == link) {
                ++count;
            }
        }
        return count;
    }

    size_t Logged(const std::string &text, uint32_t level) { return UtilsLogEnv::Logs().Count(text, level); }

    TempDir dir_;
};

#endif
