// Requests inside the emulated device from several threads: overlaps of one
// module are detected and reported, different modules run at the same time,
// and concurrent syncs, allocations and requests keep every result right.
#include "host/testing/direct_client.h"
#include "host/testing/host_fixture.h"
#include "host/testing/request_setup.h"
#include <fyro_client/dma_buffer.h>

#include <uvo_host/emulator_control.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace uvo_host {

using fyro_client::DmaBuffer;
namespace {

constexpr uint32_t kW = 64, kH = 48;

struct Job {
    uint32_t module;
    uint32_t index;
    bool mapModuleMemory;
};

// Runs `requests` requests of each job on its own thread, all released at
// once; returns how many failed.
int RunTogether(const std::vector<Job> &jobs, int requests)
{
    std::vector<std::unique_ptr<DirectClient>> clients;
    for (const Job &job : jobs) {
        clients.push_back(std::make_unique<DirectClient>(job.module, ConfigFor(job.module, kW, kH, kW),
                                                         job.index, job.mapModuleMemory));
        if (!clients.back()->Ready())
            return -1;
    }
    std::atomic<int> failures{0};
    std::atomic<size_t> waiting{jobs.size()};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < jobs.size(); ++i) {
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
            for (int r = 0; r < requests; ++r) {
                if (clients[i]->Process(cfg, inputs, {&out}) != DirectClient::kOk)
                    failures.fetch_add(1);
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    clients.clear();
    return failures.load();
}

TEST(DeviceConcurrency, TwoRequestsOfOneModuleInsideTheDeviceAreReported)
{
    HostFixture host;
    uvo_emu_set_send_delay_us(VORN_MODULE_FE, 30000);
    EXPECT_EQ(RunTogether({{VORN_MODULE_FE, 0, true}, {VORN_MODULE_FE, 1, false}}, 3), 0);
    EXPECT_EQ(uvo_emu_max_overlap(VORN_MODULE_FE), 2u);
    EXPECT_GE(uvo_emu_overlaps(), 1u);
}

TEST(DeviceConcurrency, RequestsOfDifferentModulesRunTogether)
{
    HostFixture host;
    uvo_emu_set_send_delay_us(-1, 30000);
    EXPECT_EQ(RunTogether({{VORN_MODULE_FE, 0, true}, {VORN_MODULE_GR, 0, true}}, 3), 0);
    EXPECT_EQ(uvo_emu_max_concurrent_requests(), 2u);
    EXPECT_EQ(uvo_emu_overlaps(), 0u);
    EXPECT_EQ(uvo_emu_max_overlap(VORN_MODULE_FE), 1u);
}

TEST(DeviceConcurrency, ConcurrentSyncsAllocationsAndRequests)
{
    HostFixture host;
    std::atomic<bool> stop{false};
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
    stop = true;
    churn.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(uvo_emu_overlaps(), 0u);
}

} // namespace
} // namespace uvo_host
