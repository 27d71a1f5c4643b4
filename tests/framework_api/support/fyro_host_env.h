// The host platform as the accelerator tests see it: a temporary host root
// holding the vendor library, the log daemon's socket (captured), and the
// emulated device and DMA heap served by the interposer linked into the test.
#ifndef UVO_TESTS_FRAMEWORK_FYRO_HOST_ENV_H
#define UVO_TESTS_FRAMEWORK_FYRO_HOST_ENV_H

#include "framework_log.h"
#include "host_test_env.h"
#include "powered_core.h"
#include <fyro_client/dma_buffer.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <uvo_host/emulator_control.h>
#include <uvofyrofw/fyro_interface.h>
#include <vector>

class FyroHostEnv {
public:
    // Created on first use; lives to the end of the test program.
    static FyroHostEnv &Get();

    fyro_client::DmaHeap &Heap() { return m_heap; }

    // Hides the vendor library from the framework (and back).
    void HideVendorLibrary();
    void ShowVendorLibrary();
    // The emulator back to its state at load with the cache model on, the
    // vendor library in place and the log emptied.
    void Reset();

private:
    FyroHostEnv();

    std::string m_vendorPlace;
    fyro_client::DmaHeap m_heap;
};

// Tests of the accelerator interface: a reset host platform for every test,
// every instance the test started through Start stopped after it, and no
// descriptor left open.
// FyroStop(instanceId) retried without pause until it returns 0 (true) or
// kWaitBound has passed (false). A stop is refused while a request it must
// wait for is in flight; a sender that goes on at once leaves it only short
// gaps, which polling at intervals would mostly miss.
bool StopWithinBound(int instanceId);

class FyroTest : public HostDeviceTest {
protected:
    void WarmUp() override;
    void TearDown() override;

    // FyroStart, remembering a successful id for TearDown.
    int Start(const FyroAppCfg &cfg);
    // FyroStop, forgetting the id when it succeeds.
    int Stop(int instanceId);
    std::unique_ptr<fyro_client::DmaBuffer> Alloc(uint32_t size);
    FrameworkLog &Log() { return FrameworkLog::Get(); }
    // Records of the framework's operation op containing text.
    size_t Logged(const std::string &op, const std::string &text, uint32_t level = 0);

    std::vector<int> m_started;
};

#endif
