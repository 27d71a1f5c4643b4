// kolog's output file: rotated before it would pass its size bound, keeping
// a number of files; a write that fails (a full disk) is reported.
#include "log_output.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>

namespace {

// Marks a file that cannot be opened as "<missing>", so that it differs from an existing empty
// file, which gives "".
std::string Contents(const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        return "<missing>";
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(KologOutput, RotatesBeforeTheFilePassesItsBound)
{
    struct Case {
        const char *name;
        uint64_t maxSize;
        unsigned maxFiles;
        std::string before;             // the file's contents when it is opened
        int lines;                      // "a001\n", "a002\n", ... (5 bytes each)
        std::vector<std::string> files; // path, path.1, ...; then path.<N> missing
    };
    // With a bound of 10, two 5-byte lines fit exactly and the third rotates. Seven lines
    // therefore make the groups a001-a002, a003-a004, a005-a006 and a007; three files keep the
    // last three groups and drop the first. With a bound of 3 each line is already too long, so
    // each gets a file of its own.
    const Case cases[] = {
        {"three files", 10, 3, "", 7, {"a007\n", "a005\na006\n", "a003\na004\n"}},
        {"one file starts afresh", 10, 1, "", 7, {"a007\n"}},
        {"lines longer than the bound", 3, 2, "", 3, {"a003\n", "a002\n"}},
        {"what was there counts", 10, 2, "old0\n", 2, {"a002\n", "old0\na001\n"}},
        {"no bound", 0, 4, "old0\n", 3, {"old0\na001\na002\na003\n"}},
    };
    for (const Case &c : cases) {
        TempDir dir;
        const std::string path = dir.Path() + "/kolog.log";
        if (!c.before.empty())
            std::ofstream(path) << c.before;
        std::string error;
        {
            // The inner scope destroys the output before the files are compared.
            kolog::LogOutput output;
            ASSERT_TRUE(output.OpenFile(path, c.maxSize, c.maxFiles, &error)) << error;
            for (int i = 1; i <= c.lines; ++i) {
                char line[16];
                snprintf(line, sizeof line, "a%03d\n", i);
                ASSERT_TRUE(output.Write(line, &error)) << c.name << ": " << error;
            }
            ASSERT_TRUE(output.Flush(&error)) << error;
        }
        for (size_t i = 0; i < c.files.size(); ++i) {
            const std::string file = i == 0 ? path : path + "." + std::to_string(i);
            EXPECT_EQ(Contents(file), c.files[i]) << c.name << ": " << file;
        }
        // The list covers the files that should exist, so the next number up must be absent:
        // path.3 after three files, path.1 after one.
        EXPECT_EQ(Contents(path + "." + std::to_string(c.files.size())), "<missing>") << c.name;
    }
}

// Random lines against a model of the files: after every write the files
// on disk are the model's, none past its bound unless it holds one line.
TEST(KologOutput, RandomWritesMatchAModelOfTheFiles)
{
    // The fixed seed repeats the same sequence on each run, so a reported round and write can be
    // reproduced.
    std::mt19937 random(25);
    for (int round = 0; round < 20; ++round) {
        // Bounds run from 8 to 207 and lines from 2 to 41 bytes with the newline, so some lines
        // are longer than the whole bound; file counts run from 1 to 4.
        const uint64_t maxSize = 8 + random() % 200;
        const unsigned maxFiles = 1 + random() % 4;
        TempDir dir;
        const std::string path = dir.Path() + "/kolog.log";
        std::vector<std::string> model(1); // model[i]: path, then path.i
        kolog::LogOutput output;
        std::string error;
        ASSERT_TRUE(output.OpenFile(path, maxSize, maxFiles, &error)) << error;
        for (int write = 0; write < 60; ++write) {
            const std::string line =
                std::string(1 + random() % 40, static_cast<char>('a' + write % 26)) + "\n";
            // An empty current file is not rotated, so an oversized line goes into it whole. A sum
            // equal to the bound still fits.
            if (!model[0].empty() && model[0].size() + line.size() > maxSize) {
                model.insert(model.begin(), std::string());
                // Drops the oldest entry once there are more than maxFiles. With maxFiles 1 only
                // the new empty entry stays, so the earlier contents are lost.
                model.resize(std::min<size_t>(model.size(), maxFiles));
            }
            model[0] += line;
            // Flushed after each write because the files are read back while the output is still
            // open.
            ASSERT_TRUE(output.Write(line, &error) && output.Flush(&error)) << error;
            for (size_t i = 0; i < maxFiles; ++i) {
                const std::string file = i == 0 ? path : path + "." + std::to_string(i);
                ASSERT_EQ(Contents(file), i < model.size() ? model[i] : "<missing>")
                    << "round " << round << ", write " << write << ", " << file;
            }
            ASSERT_EQ(Contents(path + "." + std::to_string(maxFiles)), "<missing>");
        }
    }
}

TEST(KologOutput, ReportsAFullDiskAndAFileItCannotOpen)
{
    kolog::LogOutput full;
    std::string error;
    ASSERT_TRUE(full.OpenFile("/dev/full", 0, 1, &error)) << error;
    // /dev/full opens normally but fails writes with a no-space error. Buffering could delay that
    // failure until the flush, so either call may be the one that reports it.
    bool written = full.Write("a line\n", &error) && full.Flush(&error);
    EXPECT_FALSE(written);
    EXPECT_NE(error.find("cannot write /dev/full"), std::string::npos) << error;

    TempDir dir;
    kolog::LogOutput missing;
    // The parent folders do not exist, so opening must fail at once and not wait for the first
    // write.
    EXPECT_FALSE(missing.OpenFile(dir.Path() + "/no/such/folder/kolog.log", 0, 1, &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

} // namespace
