// Creation of the DMA-heap device singleton. A process creates it once, so
// this runs as a program of its own, in order: first with the heap missing,
// then with many threads asking for it at once.
#include "host_test_env.h"
#include <atomic>
#include <buffer_internal/fyro_buffer.h>
#include <thread>
#include <vector>

namespace {

class IonDeviceCreationTest : public HostDeviceTest {};

TEST_F(IonDeviceCreationTest, MissingHeapThenConcurrentFirstUse)
{
    uvo_emu_fail_call(UVO_EMU_OPEN_HEAP, 1, 0, ENOENT);
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(vorn::FyroIonDevice::Instance(FYRO_ION_DEVICE_TYPE));
    }
    FyroBuffer buf(4096, 0, FYRO_MEM_TYPE_ALGO_SHARED, "FyroAlgoWorkEnv");
    EXPECT_NE(buf.GetStatus(), FYRO_BUF_OK);
    EXPECT_EQ(buf.GetApva(), nullptr);
    EXPECT_EQ(Logs().Count("InitIonDevice(", LogCapture::ERROR), 3u);
    EXPECT_EQ(Logs().Count("): ion open fail", LogCapture::ERROR), 3u);
    EXPECT_EQ(Logs().Count("Failed to get FyroIonDevice Instance", LogCapture::ERROR), 1u);
    EXPECT_EQ(Logs().Count("Instance:", LogCapture::INFO), 3u) << "each attempt reports a creation";

    uvo_emu_fail_call(UVO_EMU_OPEN_HEAP, 0, 0, 0);
    const unsigned long opens = uvo_emu_calls(UVO_EMU_OPEN_HEAP);
    constexpr int THREADS = 8;
    std::vector<std::shared_ptr<vorn::FyroIonDevice>> devices(THREADS);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i) {
        threads.emplace_back([&, i] {
            while (!go.load()) {
            }
            devices[i] = vorn::FyroIonDevice::Instance(FYRO_ION_DEVICE_TYPE);
        });
    }
    go.store(true);
    for (auto &t : threads) {
        t.join();
    }
    ASSERT_TRUE(devices[0]);
    for (const auto &device : devices) {
        EXPECT_EQ(device, devices[0]);
    }
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_OPEN_HEAP) - opens, 1u) << "the heap was opened more than once";
    devices.clear();
    // The process-wide holder keeps the device, and its heap descriptor, for
    // the rest of the process: take it out of the descriptor comparison.
    EXPECT_EQ(NewFds(), 1u);
    Resnapshot();
}

} // namespace
