// Loading and unloading the vendor library at its fixed path, which the
// interposer maps into the host root.
#include "processor_test.h"
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class AlgoLibTest : public HostDeviceTest {
protected:
    void TearDown() override
    {
        AlgoLibUnload();
        setenv("UVO_HOST_ROOT", HostTestEnv::Get().Root().c_str(), 1);
        for (const auto &root : otherRoots_) {
            std::filesystem::remove_all(root);
        }
        HostDeviceTest::TearDown();
    }
    // Serves the platform paths from a new root whose vendor library is
    // libraryPath (none when empty); its log socket is the capture's. A
    // fresh root per case, since the loader remembers every path it loaded.
    void UseRootWithLibrary(const std::string &libraryPath)
    {
        char pattern[] = "/tmp/uvo-alt-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        const std::filesystem::path root = pattern;
        otherRoots_.push_back(root);
        std::filesystem::create_directory_symlink(HostTestEnv::Get().Root() + "/dev", root / "dev");
        if (!libraryPath.empty()) {
            const std::filesystem::path place = root.string() + g_algoLibPath;
            std::filesystem::create_directories(place.parent_path());
            std::filesystem::create_symlink(libraryPath, place);
        }
        setenv("UVO_HOST_ROOT", root.c_str(), 1);
    }

private:
    std::vector<std::filesystem::path> otherRoots_;
};

TEST_F(AlgoLibTest, LoadResolvesTheProcessingEntries)
{
    ASSERT_EQ(AlgoLibLoad(), 0);
    EXPECT_EQ(AlgoLibPreProcess(), &KovanProcessAlgoCall);
    EXPECT_EQ(AlgoLibPostProcess(), &KovanProcessAlgoPackage);
    AlgoLibUnload();
    EXPECT_EQ(AlgoLibPreProcess(), nullptr);
    EXPECT_EQ(AlgoLibPostProcess(), nullptr);
    AlgoLibUnload(); // harmless when nothing is loaded
}

// A missing library, or one without the entries, leaves nothing loaded.
TEST_F(AlgoLibTest, RefusedLoadsLeaveNothingLoaded)
{
    UseRootWithLibrary("");
    EXPECT_EQ(AlgoLibLoad(), -1);
    EXPECT_EQ(CountFyroLogs(Logs(), "AlgoLibLoad", "fyro dlopen failed.", LogCapture::ERROR), 1u);
    EXPECT_EQ(AlgoLibPreProcess(), nullptr);

    UseRootWithLibrary(UVO_TEST_INCOMPLETE_LIBRARY);
    EXPECT_EQ(AlgoLibLoad(), -1);
    EXPECT_EQ(CountFyroLogs(Logs(), "AlgoLibLoad", "fyro: dlsym failed", LogCapture::ERROR), 1u);
    EXPECT_EQ(AlgoLibPreProcess(), nullptr);
    EXPECT_EQ(AlgoLibPostProcess(), nullptr);
}

} // namespace
