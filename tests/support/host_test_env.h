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

// Base of tests that use the emulated devices. SetUp runs warmUp (for
// instance, creating a process-wide singleton that opens a descriptor for
// good) before the descriptor snapshot.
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
