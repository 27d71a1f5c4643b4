// Unloading the library with an instance still open: its processor is
// destroyed (the shared memory returns to the heap) and the DMA-heap device
// is released, but the accelerator is not powered down. The library is
// loaded with dlopen so that dlclose really unloads it.
#include "host/testing/host_fixture.h"
#include "open_fds.h"
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <uvo_host/emulator_control.h>
#include <uvofyrofw/fyro_interface.h>

namespace {

TEST(LibraryUnloadTest, DropsProcessorsWithoutPoweringDown)
{
    uvo_host::HostFixture host;
    const std::set<int> fdsBefore = OpenFds();
    const size_t buffersBefore = uvo_emu_live_buffers();

    void *lib = dlopen(UVO_TEST_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto start = reinterpret_cast<int (*)(const FyroAppCfg *)>(dlsym(lib, "FyroStart"));
    ASSERT_NE(start, nullptr);
    FyroAppCfg cfg{};
    cfg.flowType = 4;
    cfg.appType = 1;
    cfg.width = 64;
    cfg.height = 48;
    cfg.stride = 64;
    ASSERT_EQ(start(&cfg), 1);
    EXPECT_GT(uvo_emu_live_buffers(), buffersBefore);

    ASSERT_EQ(dlclose(lib), 0);
    EXPECT_EQ(dlopen(UVO_TEST_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library stayed loaded";
    EXPECT_EQ(uvo_emu_powered(), 1) << "unloading must not power the accelerator down";
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_POWER_DOWN), 0u);
    // The processor's shared memory went back to the heap. (The driver keeps
    // what it has mapped until its descriptor closes.)
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_UNMAP_ALGO_BUF), 0u);
    std::set<int> fdsAfter = OpenFds();
    size_t newFds = 0;
    for (int fd : fdsAfter) {
        newFds += fdsBefore.count(fd) == 0;
    }
    EXPECT_EQ(newFds, 1u) << "only the accelerator's descriptor stays open; the heap's is closed";
}

} // namespace
