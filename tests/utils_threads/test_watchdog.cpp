// Ends the test program with SIGALRM when one test runs longer than a bound,
// so that a fault leaving a thread blocked in a join or a lock fails the test
// instead of hanging the suite.
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

constexpr unsigned kSecondsPerTest = 60;

class Watchdog : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override { alarm(kSecondsPerTest); }
    void OnTestEnd(const testing::TestInfo &) override { alarm(0); }
};

const bool kWatchdogInstalled = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new Watchdog);
    return true;
}();

} // namespace
