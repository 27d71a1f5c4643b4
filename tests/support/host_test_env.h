// A test process on the host platform: a fresh host root (with the host's
// vendor library in place), the log capture bound at its log socket, and the
// emulated devices reset before each test. Each test checks that it leaves
// no descriptor open.
#ifndef UVO_TESTS_SUPPORT_HOST_TEST_ENV_H
#define UVO_TESTS_SUPPORT_HOST_TEST_ENV_H

#include "host/testing/host_fixture.h"
#include "log_capture.h"
#include "open_fds.h"
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <uvo_host/emulator_control.h>

// Process-wide: the host root and the capture live for the whole test run.
class HostTestEnv {
public:
    static HostTestEnv &Get()
    {
        static HostTestEnv env;
        return env;
    }
    const std::string &Root() const { return host_.Root(); }
    LogCapture &Logs() { return logs_; }

private:
    HostTestEnv() : logs_(host_.Root()) {}
    uvo_host::HostFixture host_;
    LogCapture logs_;
};

// The mappings the emulated driver holds now, one line each ("" for none).
inline std::string DriverMappings()
{
    std::string held;
    for (unsigned module = 0; module < UVO_EMU_MODULES; ++module) {
        if (uvo_emu_module_mapping(module, nullptr) != 0) {
            held += "module " + std::to_string(module) + " memory\n";
        }
        for (unsigned index = 0; index < UVO_EMU_INSTANCES; ++index) {
            if (uvo_emu_algo_mapping(module, index, nullptr) != 0) {
                held +=
                    "module " + std::to_string(module) + " algorithm buffer " + std::to_string(index) + "\n";
            }
        }
    }
    return held;
}

// Base of tests that use the emulated devices. SetUp runs warmUp (for
// instance, creating a process-wide singleton that opens a descriptor for
// good) before the descriptor snapshot. A test fails that leaves a
// descriptor open, or memory mapped into the driver: still mapped at the end,
// or dropped by the driver's release when the device closed (which the
// kernel does too, but a client that relies on it freed memory the device
// may still use).
class HostDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        logs_ = &HostTestEnv::Get().Logs();
        uvo_emu_reset();
        WarmUp();
        logs_->Clear();
        fdsBefore_ = OpenFds();
    }
    void TearDown() override
    {
        EXPECT_EQ(OpenFds(), fdsBefore_) << "descriptors left open or closed by the test";
        EXPECT_EQ(uvo_emu_released_on_close(), 0u) << "mappings left to the driver's release at close";
        EXPECT_EQ(DriverMappings(), "") << "mappings left in the driver";
        if (HasFailure()) {
            for (const CapturedLog &record : logs_->Records()) {
                printf("  log level %u: %s\n", record.level, record.message.c_str());
            }
        }
    }
    virtual void WarmUp() {}
    // Descriptors opened since SetUp (or the last Resnapshot) and still open.
    size_t NewFds() const
    {
        size_t count = 0;
        for (int fd : OpenFds()) {
            count += fdsBefore_.count(fd) == 0 ? 1 : 0;
        }
        return count;
    }
    // What is open now is meant to stay open past the test.
    void Resnapshot() { fdsBefore_ = OpenFds(); }

    LogCapture &Logs() { return *logs_; }

private:
    LogCapture *logs_ = nullptr;
    std::set<int> fdsBefore_;
};

#endif
