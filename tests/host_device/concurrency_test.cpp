// Requests inside the emulated device from several threads: overlaps of one
// module are refused (or, when asked, only reported), different modules run at
// the same time, a power-down or a last close while a request is inside is
// caught, and concurrent syncs, allocations and requests keep every result
// right.
#include "host/testing/direct_client.h"
#include "host/testing/host_fixture.h"
#include "host/testing/request_setup.h"
#include <fyro_client/dma_buffer.h>

#include <uvo_contracts/fyro_driver.h>
#include <uvo_host/emulator_control.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace uvo_host {

using fyro_client::DmaBuffer;
namespace {

constexpr uint32_t kW = 64, kH = 48;

// When two jobs share a module, one maps the module memory and the other passes false, because a
// second mapping of the same module is refused with EBUSY.
struct Job {
    uint32_t module;
    uint32_t index;
    bool mapModuleMemory;
};

// Runs `requests` requests of each job on its own thread, all released at
// once; returns how many failed.
int RunTogether(const std::vector<Job> &jobs, int requests)
{
    // The clients are set up here, before a thread exists, so the early return of -1 has nothing
    // to join. As -1 is neither 0 nor at least 1, it fails the callers' checks as well.
    std::vector<std::unique_ptr<DirectClient>> clients;
    for (const Job &job : jobs) {
        clients.push_back(std::make_unique<DirectClient>(job.module, ConfigFor(job.module, kW, kH, kW),
                                                         job.index, job.mapModuleMemory));
        if (!clients.back()->Ready())
            return -1;
    }
    std::atomic<int> failures{0};
    // Start barrier: a thread counts itself off once its buffers are ready, then spins until the
    // count is 0. Without it the first thread could finish its requests before the last one had
    // started.
    std::atomic<size_t> waiting{jobs.size()};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < jobs.size(); ++i) {
        // i is captured by value because the loop goes on changing it. The other captures are
        // references to locals, which stay valid because the threads are joined before the
        // function returns.
        threads.emplace_back([&, i] {
            const FyroAppCfg cfg = ConfigFor(jobs[i].module, kW, kH, kW);
            DmaBuffer in(kW * kH), previous(kW * kH), out(kW * kH);
            FillNoise(in.Data(), kW, kH, kW, static_cast<uint32_t>(i));
            std::vector<const DmaBuffer *> inputs = {&in};
            if (jobs[i].module == VORN_MODULE_MT)
                inputs.push_back(&previous); // mt compares two frames
            waiting.fetch_sub(1);
            while (waiting.load() != 0)
                std::this_thread::yield();
            // A refused request is counted and not repeated, so the result lies between 0 and
            // jobs.size() * requests.
            for (int r = 0; r < requests; ++r) {
                if (clients[i]->Process(cfg, inputs, {&out}) != DirectClient::kOk)
                    failures.fetch_add(1);
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    // The threads use the clients through a reference, so they may be destroyed only after the
    // joins.
    clients.clear();
    return failures.load();
}

// The SEND_REQ commands in the log that were refused with err.
size_t RefusedRequests(int err)
{
    // The first call, with no buffer, returns the number of entries and sizes the vector for the
    // second. Call this once the request threads are done, so that the log does not grow in
    // between.
    std::vector<uvo_emu_command> log(uvo_emu_command_log(nullptr, 0));
    uvo_emu_command_log(log.data(), log.size());
    size_t n = 0;
    for (const uvo_emu_command &c : log)
        n += c.call == UVO_EMU_SEND_REQ && c.result == -1 && c.error == err;
    return n;
}

TEST(DeviceConcurrency, ASecondRequestOfOneModuleInsideTheDeviceIsRefused)
{
    HostFixture host;
    // Holding a request inside for 30 ms gives the other thread time to arrive. How many of the
    // six requests collide depends on scheduling, hence the lower bounds below.
    uvo_emu_set_send_delay_us(VORN_MODULE_FE, 30000);
    EXPECT_GE(RunTogether({{VORN_MODULE_FE, 0, true}, {VORN_MODULE_FE, 1, false}}, 3), 1);
    EXPECT_GE(uvo_emu_overlaps(), 1u);
    // Ties the two records together: an overlap counted by the emulator must also appear in the
    // log as a request refused with EBUSY.
    EXPECT_EQ(RefusedRequests(EBUSY), uvo_emu_overlaps());
    EXPECT_EQ(uvo_emu_max_overlap(VORN_MODULE_FE), 2u) << "counted as if it had gone in";
}

TEST(DeviceConcurrency, OverlapsRunAndAreOnlyCountedWhenRefusalIsOff)
{
    HostFixture host;
    uvo_emu_set_overlap_refusal(0);
    uvo_emu_set_send_delay_us(VORN_MODULE_FE, 30000);
    // The same load as in the refusal test, but now the overlapping requests must succeed too.
    EXPECT_EQ(RunTogether({{VORN_MODULE_FE, 0, true}, {VORN_MODULE_FE, 1, false}}, 3), 0);
    EXPECT_EQ(uvo_emu_max_overlap(VORN_MODULE_FE), 2u);
    EXPECT_GE(uvo_emu_overlaps(), 1u);
    EXPECT_EQ(RefusedRequests(EBUSY), 0u);
}

// A gr request held inside the device on its own thread: the device is
// powered and mapped through a descriptor of the test's, and the request's
// empty body is refused (EINVAL) once its delay is over.
class RequestInside {
public:
    // The checks a test makes between Enter and Leave have to fit into these 200 ms, or the
    // request will already have left.
    static constexpr unsigned kDelayUs = 200000;

    RequestInside() : mem_(0x10000), shared_(4096), req_(std::make_unique<FyroDrvReq>())
    {
        fd_ = open(FYRO_DEVICE_PATH, O_RDWR | O_CLOEXEC);
        FyroMapArg memArg = {VORN_MODULE_GR, 0, mem_.Fd(), 0x10000, FYRO_MAP_ATTRIBUTE};
        FyroMapArg sharedArg = {VORN_MODULE_GR, 0, shared_.Fd(), 4096, FYRO_MAP_ATTRIBUTE};
        // The chain stops at the first step that fails and leaves ready_ false, so a test must
        // check Ready before it calls Enter.
        ready_ = fd_ >= 0 && ioctl(fd_, FYRO_IOC_POWER_UP, nullptr) == 0 &&
                 ioctl(fd_, FYRO_IOC_MAP_BUF, &memArg) == 0 &&
                 ioctl(fd_, FYRO_IOC_MAP_ALGO_BUF, &sharedArg) == 0;
        uvo_emu_set_send_delay_us(VORN_MODULE_GR, kDelayUs);
        *req_ = FyroDrvReq{};
        // The rest of the request stays zero, so instance_id is 0 and matches the algorithm buffer
        // mapped at index 0 above.
        req_->work_module = VORN_MODULE_GR;
    }
    // Also runs when an ASSERT ends a test early. The join comes first, because destroying a
    // joinable std::thread terminates the program and the descriptor must not be closed under a
    // running request.
    ~RequestInside()
    {
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            close(fd_);
    }
    // Starts the request; true once it is inside the device.
    bool Enter()
    {
        // The thread gets its own copy because Closed() may write fd_ while the request is still
        // running.
        const int fd = fd_;
        thread_ =
            std::thread([this, fd] { result_ = ioctl(fd, FYRO_IOC_SEND_REQ, req_.get()) == 0 ? 0 : errno; });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // This is a running maximum, so it shows entry only if no request has been inside since it
        // was last zero. The deadline keeps a request that never enters from hanging the test.
        while (uvo_emu_max_concurrent_requests() == 0) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Waits for the request to leave the device; its errno.
    int Leave()
    {
        // The join also makes the thread's write to result_ visible here. Call this once after
        // Enter: joining a second time would throw.
        thread_.join();
        return result_;
    }
    bool Ready() const { return ready_; }
    int Fd() const { return fd_; }
    // Tells the destructor that the test has closed the descriptor itself, so that the number is
    // not closed twice.
    void Closed() { fd_ = -1; }

private:
    DmaBuffer mem_, shared_;
    std::unique_ptr<FyroDrvReq> req_;
    int fd_ = -1;
    bool ready_ = false;
    std::thread thread_;
    int result_ = -1;
};

TEST(DeviceConcurrency, APowerDownWhileARequestIsInsideIsRefused)
{
    HostFixture host;
    RequestInside request;
    ASSERT_TRUE(request.Ready());
    ASSERT_TRUE(request.Enter());
    EXPECT_EQ(ioctl(request.Fd(), FYRO_IOC_POWER_DOWN, nullptr), -1);
    EXPECT_EQ(errno, EBUSY);
    EXPECT_EQ(uvo_emu_busy_power_downs(), 1u);
    EXPECT_EQ(uvo_emu_powered(), 1);
    EXPECT_EQ(request.Leave(), EINVAL) << "the empty body is refused after the delay";
    // The same command succeeds once the request has left, and the counter of busy power-downs
    // stays at 1.
    EXPECT_EQ(ioctl(request.Fd(), FYRO_IOC_POWER_DOWN, nullptr), 0);
    EXPECT_EQ(uvo_emu_busy_power_downs(), 1u);
}

TEST(DeviceConcurrency, TheLastCloseDuringARequestPowersDownWhenItLeaves)
{
    HostFixture host;
    RequestInside request;
    ASSERT_TRUE(request.Ready());
    ASSERT_TRUE(request.Enter());
    // This is the device's last open descriptor, and the request is still running on it.
    close(request.Fd());
    request.Closed();
    EXPECT_EQ(uvo_emu_busy_power_downs(), 1u);
    // The two are the module memory and the algorithm buffer mapped by RequestInside.
    EXPECT_EQ(uvo_emu_released_on_close(), 2u) << "its mappings are dropped at once";
    EXPECT_EQ(uvo_emu_powered(), 1) << "the device works until the request leaves";
    request.Leave();
    EXPECT_EQ(uvo_emu_powered(), 0);
}

TEST(DeviceConcurrency, RequestsOfDifferentModulesRunTogether)
{
    HostFixture host;
    uvo_emu_set_send_delay_us(-1, 30000);
    EXPECT_EQ(RunTogether({{VORN_MODULE_FE, 0, true}, {VORN_MODULE_GR, 0, true}}, 3), 0);
    // Two modules with one job each can reach 2 only by being inside together, while the overlap
    // counters, which concern a single module, must stay clear.
    EXPECT_EQ(uvo_emu_max_concurrent_requests(), 2u);
    EXPECT_EQ(uvo_emu_overlaps(), 0u);
    EXPECT_EQ(uvo_emu_max_overlap(VORN_MODULE_FE), 1u);
}

TEST(DeviceConcurrency, ConcurrentSyncsAllocationsAndRequests)
{
    HostFixture host;
    std::atomic<bool> stop{false};
    // Creates and frees a buffer on each pass and syncs a second one, so that the emulator's
    // buffer records change while requests are using them.
    std::thread churn([&] {
        DmaBuffer shared(4096);
        while (!stop.load()) {
            DmaBuffer fresh(8192);
            fresh.Data()[0] = 1;
            fresh.EndWrite();
            shared.BeginRead();
            uvo_emu_live_buffers();
        }
    });
    const int failures = RunTogether({{VORN_MODULE_FE, 0, true},
                                      {VORN_MODULE_GR, 0, true},
                                      {VORN_MODULE_MT, 0, true},
                                      {VORN_MODULE_FET, 0, true}},
                                     20);
    // Set only after RunTogether has returned, so the churn covers the whole run. The join comes
    // before the checks because the thread refers to locals of this test.
    stop = true;
    churn.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(uvo_emu_overlaps(), 0u);
}

} // namespace
} // namespace uvo_host
