// The layering rules: each rule on a small tree of its own, then the whole
// source tree, which must keep them all.
#include "include_rules.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// framework -> buffer -> log_base; framework and buffer use the contracts.
TreeLayout SmallTree()
{
    // The files exist only as names, since resolving and judging need no contents. utils depends
    // on log_base alone, which lets the cases show both a refused layer and refused contracts.
    return MakeTreeLayout(
        {
            "include/uvofyrofw/export.h",
            "include/uvofyrofw/all.h",
            "contracts/include/uvo_contracts/driver.h",
            "contracts/include/uvo_contracts/kolog.h",
            "log_base/include/uvofyrofw/log.h",
            "log_base/internal/log_base_internal/utils_log.h",
            "log_base/src/client/sender.h",
            "buffer/include/uvofyrofw/ion.h",
            "buffer/internal/buffer_internal/buffer.h",
            "buffer/src/buffer_log.h",
            "buffer/src/buffer.cpp",
            "framework/include/uvofyrofw/fyro.h",
            "framework/src/log/fyro_log.h",
            "framework/src/processor/processor.h",
            "framework/src/processor/processor.cpp",
            "utils/src/strings/strings.cpp",
            "host/emulator/core_device.cpp",
            "host/emulator/dma_heap.h",
            "host/vendor/include/uvo_host/formats.h",
            "tools/fyro_client/include/fyro_client/dma_buffer.h",
            "tools/fyro_demo/main.cpp",
            "tests/support/log_capture.h",
            "tests/buffer/buffer_test.cpp",
        },
        "log_base:|buffer:log_base,contracts|framework:buffer,log_base,contracts|utils:log_base");
}

// One row of the table: a single directive placed in a file of SmallTree, with the verdict
// expected for it.
struct IncludeCase {
    const char *file;
    const char *directive; // the line as written
    const char *reason;    // part of the reason given, or "" when allowed
};

// Holds no state; it only ties the row type to the parameterised test.
class IncludeRuleTest : public ::testing::TestWithParam<IncludeCase> {};

// Runs the whole path from parsing to verdict on a one-line text, so a row fails as well when its
// directive resolves to the wrong file.
TEST_P(IncludeRuleTest, JudgesTheDirective)
{
    const IncludeCase &c = GetParam();
    std::vector<IncludeViolation> found = CheckIncludes(SmallTree(), c.file, std::string(c.directive) + "\n");
    // An empty reason marks a row that must be allowed. front() is safe to name in the message
    // because it is evaluated only when the expectation fails, that is, when found has an element.
    if (*c.reason == '\0') {
        EXPECT_TRUE(found.empty()) << found.front().reason;
    } else {
        // ASSERT leaves the test here on a wrong count, so found[0] below exists.
        ASSERT_EQ(found.size(), 1u);
        // A part is searched for because CheckIncludes appends the resolved path in parentheses to
        // the reason.
        EXPECT_NE(found[0].reason.find(c.reason), std::string::npos) << found[0].reason;
        EXPECT_EQ(found[0].line, 1);
    }
}

const IncludeCase CASES[] = {
    // Library code: its own files, the layers below it, the contracts it depends on.
    {"framework/src/processor/processor.cpp", "#include \"processor/processor.h\"", ""},
    {"framework/src/processor/processor.cpp", "#include \"log/fyro_log.h\"", ""},
    {"framework/src/processor/processor.cpp", "#include \"../log/fyro_log.h\"", ""},
    {"framework/src/processor/processor.cpp", "#include <buffer_internal/buffer.h>", ""},
    {"framework/src/processor/processor.cpp", "#include <uvofyrofw/ion.h>", ""},
    {"framework/src/processor/processor.cpp", "#include <uvofyrofw/export.h>", ""},
    {"framework/src/processor/processor.cpp", "#include <uvo_contracts/driver.h>", ""},
    {"buffer/src/buffer.cpp", "#include <log_base_internal/utils_log.h>", ""},
    {"buffer/src/buffer.cpp", "#include <uvo_contracts/kolog.h>", ""},
    {"buffer/src/buffer.cpp", "#  include <vector>", ""},
    // ... but nothing outside the library, above it or private to another subsystem.
    {"buffer/src/buffer.cpp", "#include \"framework/src/log/fyro_log.h\"", "private header of framework"},
    {"buffer/src/buffer.cpp", "#include <uvofyrofw/fyro.h>", "framework is not a layer below buffer"},
    {"framework/src/processor/processor.cpp", "#include \"buffer/src/buffer_log.h\"",
     "private header of buffer"},
    {"framework/src/processor/processor.cpp", "#include \"log_base/src/client/sender.h\"",
     "private header of log_base"},
    {"utils/src/strings/strings.cpp", "#include <buffer_internal/buffer.h>",
     "buffer is not a layer below utils"},
    {"utils/src/strings/strings.cpp", "#include <uvo_contracts/driver.h>",
     "utils does not depend on the contracts"},
    {"buffer/src/buffer.cpp", "#include \"host/emulator/dma_heap.h\"", "library code includes host/"},
    {"buffer/src/buffer.cpp", "#include <uvo_host/formats.h>", "library code includes host/"},
    {"framework/src/log/fyro_log.h", "#include \"tests/support/log_capture.h\"",
     "library code includes tests/"},
    {"framework/src/log/fyro_log.h", "#include <fyro_client/dma_buffer.h>", "library code includes tools/"},
    // The umbrella header and the contracts: public headers only.
    {"include/uvofyrofw/all.h", "#include <uvofyrofw/fyro.h>", ""},
    {"include/uvofyrofw/all.h", "#include <buffer_internal/buffer.h>", "include/ includes buffer/"},
    {"contracts/include/uvo_contracts/driver.h", "#include <uvofyrofw/log.h>", ""},
    {"contracts/include/uvo_contracts/driver.h", "#include <uvo_contracts/kolog.h>", ""},
    {"contracts/include/uvo_contracts/driver.h", "#include \"log_base/src/client/sender.h\"",
     "contracts/ includes log_base/"},
    {"contracts/include/uvo_contracts/driver.h", "#include <uvo_host/formats.h>",
     "contracts/ includes host/"},
    // The stand-ins and the tools: public headers, the contracts, their own code.
    {"host/emulator/core_device.cpp", "#include <uvo_contracts/driver.h>", ""},
    {"host/emulator/core_device.cpp", "#include <uvo_contracts/kolog.h>", ""},
    {"host/emulator/core_device.cpp", "#include <uvofyrofw/fyro.h>", ""},
    {"host/emulator/core_device.cpp", "#include \"host/emulator/dma_heap.h\"", ""},
    {"host/emulator/core_device.cpp", "#include \"dma_heap.h\"", ""},
    {"host/emulator/core_device.cpp", "#include \"framework/src/log/fyro_log.h\"",
     "library internals of framework outside the contracts"},
    {"host/emulator/core_device.cpp", "#include <log_base_internal/utils_log.h>",
     "library internals of log_base outside the contracts"},
    {"tools/fyro_demo/main.cpp", "#include <buffer_internal/buffer.h>",
     "library internals of buffer outside the contracts"},
    {"tools/fyro_demo/main.cpp", "#include <fyro_client/dma_buffer.h>", ""},
    // White-box tests reach the internals.
    {"tests/buffer/buffer_test.cpp", "#include <buffer_internal/buffer.h>", ""},
    {"tests/buffer/buffer_test.cpp", "#include \"buffer/src/buffer_log.h\"", ""},
};

// Makes one test of each row, so a new row in CASES needs no other change.
INSTANTIATE_TEST_SUITE_P(Rules, IncludeRuleTest, ::testing::ValuesIn(CASES));

TEST(IncludeRules, ReportsEachBrokenDirectiveWithItsLine)
{
    std::vector<IncludeViolation> found =
        CheckIncludes(SmallTree(), "buffer/src/buffer.cpp",
                      "#include <vector>\n#include \"host/emulator/dma_heap.h\"\n\n"
                      "#include \"buffer_log.h\"\n#include <uvofyrofw/fyro.h>\n");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].line, 2);
    // The delimiters belong to the reported text, so a quoted and an angled include can be told
    // apart.
    EXPECT_EQ(found[0].include, "\"host/emulator/dma_heap.h\"");
    EXPECT_EQ(found[1].line, 5);
    EXPECT_EQ(found[1].include, "<uvofyrofw/fyro.h>");
}

// Applies the same check to the real sources. The build has to define UVO_SOURCE_DIR as the root
// and UVO_SUBSYSTEM_DEPENDS in the "name:dep,dep|name:..." form that MakeTreeLayout splits.
TEST(IncludeRules, TheSourceTreeKeepsThem)
{
    const std::string root = UVO_SOURCE_DIR;
    TreeLayout layout = MakeTreeLayout(ListSources(root), UVO_SUBSYSTEM_DEPENDS);
    // Without the dependencies no folder would count as a subsystem, IncludeRuleBroken would
    // return an empty reason for library code, and the test would pass having judged none of it.
    ASSERT_GT(layout.depends.size(), 3u) << "the subsystems' dependencies were not passed in";
    // With an empty list the loop below would not run at all and the test would pass.
    ASSERT_GT(layout.files.size(), 100u) << "no sources found below " << root;
    for (const std::string &file : layout.files) {
        std::ifstream in(root + "/" + file);
        std::stringstream text;
        // Copies the whole file at once; CheckIncludes splits it into lines itself, which keeps
        // the line numbers right.
        text << in.rdbuf();
        for (const IncludeViolation &v : CheckIncludes(layout, file, text.str())) {
            // ADD_FAILURE does not end the test, so one run lists the broken includes of the whole
            // tree.
            ADD_FAILURE() << v.file << ":" << v.line << ": #include " << v.include << ": " << v.reason;
        }
    }
}

} // namespace
