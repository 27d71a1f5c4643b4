// The device is not cache-coherent: a client that misses a flush or an
// invalidate gets wrong data or a refused result, one that does them gets
// the right result; the coherent flow and the model switched off need none.
#include "host/testing/direct_client.h"
#include "host/testing/host_fixture.h"
#include "host/testing/request_setup.h"
#include "reference_ops.h"
#include <fyro_client/dma_buffer.h>

#include <uvo_host/emulator_control.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace uvo_host {

using fyro_client::DmaBuffer;
namespace {

// Shows, one left-out cache step at a time, what the client must sync around a request on the
// emulated device. The fixture holds a 48x40 noise plane and an output that starts as zeros;
// DirectClient runs the request, and its Maintenance flags choose which syncs it does itself. The
// output's invalidate is the test's own job, through BeginRead. Seen then copies the CPU's view
// and Expected computes the plain reference to compare it with.
constexpr uint32_t kW = 48, kH = 40;

class CacheModelTest : public testing::Test {
protected:
    CacheModelTest() : cfg_(ConfigFor(VORN_MODULE_FE, kW, kH, kW)), in_(kW * kH), out_(kW * kH)
    {
        // The noise is written through a plain pointer and stays unflushed, so it reaches the
        // device only when a request syncs it.
        FillNoise(in_.Data(), kW, kH, kW, 5);
    }

    // The output as the CPU sees it now, without syncing.
    std::vector<uint8_t> Seen() const { return std::vector<uint8_t>(out_.Data(), out_.Data() + kW * kH); }
    // Computed from the CPU's view of the input, so it equals the device's result only if the
    // device saw the same bytes.
    std::vector<uint8_t> Expected() const { return RefGradient(RefPlane{in_.Data(), kW, kH, kW}, 0); }

    // Declared before the buffers so that it is built first and destroyed after them.
    HostFixture host_;
    FyroAppCfg cfg_;
    DmaBuffer in_, out_;
};

TEST_F(CacheModelTest, DeviceResultsAreSeenOnlyAfterAnInvalidate)
{
    DirectClient client(VORN_MODULE_FE, cfg_);
    ASSERT_TRUE(client.Ready());
    ASSERT_EQ(client.Process(cfg_, {&in_}, {&out_}), DirectClient::kOk);
    // kOk tells that the request finished, not that its output is visible. Without this check, a
    // model with no cache at all would pass the comparison below too.
    EXPECT_EQ(Seen(), std::vector<uint8_t>(kW * kH, 0)) << "the CPU still sees its own (zero) lines";
    ASSERT_TRUE(out_.BeginRead());
    EXPECT_EQ(Seen(), Expected());
}

TEST_F(CacheModelTest, CpuWritesAreSeenByTheDeviceOnlyAfterAFlush)
{
    DirectClient client(VORN_MODULE_FE, cfg_);
    ASSERT_TRUE(client.Ready());
    DirectClient::Maintenance careless;
    // Only the input's flush is dropped. The shared memory is still synced, so the request returns
    // kOk and nothing but the pixels shows the mistake.
    careless.flushInputs = false;
    client.SetMaintenance(careless);
    ASSERT_EQ(client.Process(cfg_, {&in_}, {&out_}), DirectClient::kOk);
    out_.BeginRead();
    // The gradient of a constant plane is zero, so the noise cannot have been what the device
    // read.
    EXPECT_EQ(Seen(), std::vector<uint8_t>(kW * kH, 0)) << "the device worked on the zero memory";

    client.SetMaintenance(DirectClient::Maintenance{});
    // No refill is needed: the noise is still in the CPU's lines, and this request flushes it.
    ASSERT_EQ(client.Process(cfg_, {&in_}, {&out_}), DirectClient::kOk);
    out_.BeginRead();
    EXPECT_EQ(Seen(), Expected());
}

TEST_F(CacheModelTest, AMissedSyncOfTheSharedMemoryFailsPostProcessing)
{
    DirectClient client(VORN_MODULE_FE, cfg_);
    ASSERT_TRUE(client.Ready());
    DirectClient::Maintenance noFlush, noInvalidate;
    // Each setting clears a single flag, so each failure below has one cause.
    noFlush.flushShared = false;
    noInvalidate.invalidateShared = false;
    client.SetMaintenance(noFlush);
    EXPECT_EQ(client.Process(cfg_, {&in_}, {&out_}), DirectClient::kPostProcess)
        << "the device saw no ticket";
    client.SetMaintenance(noInvalidate);
    EXPECT_EQ(client.Process(cfg_, {&in_}, {&out_}), DirectClient::kPostProcess) << "the CPU saw no result";
    client.SetMaintenance(DirectClient::Maintenance{});
    // The same client succeeds once synced fully, so the two failures did not spoil it.
    EXPECT_EQ(client.Process(cfg_, {&in_}, {&out_}), DirectClient::kOk);
}

TEST_F(CacheModelTest, CountersFollowTheSyncs)
{
    DirectClient client(VORN_MODULE_FE, cfg_);
    ASSERT_TRUE(client.Ready());
    ASSERT_EQ(client.Process(cfg_, {&in_}, {&out_}), DirectClient::kOk);
    // Two requests tell the counts that grow with each request (2) from the mappings, which stay
    // at 1.
    ASSERT_EQ(client.Process(cfg_, {&in_}, {&out_}), DirectClient::kOk);
    uvo_emu_buffer_stats in, out, shared;
    ASSERT_EQ(uvo_emu_get_buffer_stats(in_.Fd(), &in), 0);
    ASSERT_EQ(uvo_emu_get_buffer_stats(out_.Fd(), &out), 0);
    ASSERT_EQ(uvo_emu_get_buffer_stats(client.SharedEnv().Fd(), &shared), 0);
    EXPECT_EQ(in.flushes, 2u);
    EXPECT_EQ(in.invalidates, 0u);
    EXPECT_EQ(in.device_reads, 2u);
    EXPECT_EQ(out.flushes, 0u);
    EXPECT_EQ(out.device_writes, 2u);
    EXPECT_EQ(shared.flushes, 2u);
    EXPECT_EQ(shared.invalidates, 2u);
    EXPECT_EQ(shared.device_mapped, 1);
    EXPECT_EQ(in.cpu_mappings, 1u);
}

TEST_F(CacheModelTest, WithTheModelOffNoSyncIsNeeded)
{
    // The input was filled before this switch and is never flushed, so the CPU's pending bytes
    // have to become visible to the device as well.
    uvo_emu_set_cache_model(0);
    DirectClient client(VORN_MODULE_FE, cfg_);
    ASSERT_TRUE(client.Ready());
    client.SetMaintenance(DirectClient::Maintenance{false, false, false});
    ASSERT_EQ(client.Process(cfg_, {&in_}, {&out_}), DirectClient::kOk);
    EXPECT_EQ(Seen(), Expected());
}

TEST_F(CacheModelTest, SwitchingTheModelOnKeepsWhatTheCpuSees)
{
    uvo_emu_set_cache_model(0);
    memset(out_.Data(), 0x42, out_.Size());
    uvo_emu_set_cache_model(1);
    // The invalidate replaces the CPU's lines with the device's memory, so 0x42 survives only if
    // the memory held it too.
    ASSERT_TRUE(out_.BeginRead());
    EXPECT_EQ(Seen(), std::vector<uint8_t>(kW * kH, 0x42));
}

TEST_F(CacheModelTest, TheCoherentFlowNeedsNoMaintenance)
{
    // fet with flow (1, 5) streams through the device's coherent port.
    FyroAppCfg cfg = ConfigFor(VORN_MODULE_FET, kW, kH, kW);
    cfg.flowType = 1;
    cfg.appType = 5;
    FillSquares(in_.Data(), kW, kH, kW, 1, 2);
    DmaBuffer list(4096);
    DirectClient client(VORN_MODULE_FET, cfg);
    ASSERT_TRUE(client.Ready());
    client.SetMaintenance(DirectClient::Maintenance{false, false, true});
    ASSERT_EQ(client.Process(cfg, {&in_}, {&list}), DirectClient::kOk);
    VornListHeader header;
    // Read without BeginRead on purpose: a stale view would still hold zeros and fail the magic
    // check.
    memcpy(&header, list.Data(), sizeof header);
    EXPECT_EQ(header.magic, VORN_KEYPOINTS_MAGIC);
    EXPECT_EQ(header.count,
              RefCorners(RefPlane{in_.Data(), kW, kH, kW}, VORN_DEFAULT_CORNER_THRESHOLD).size());
    // Keeps two empty results from passing as agreement.
    EXPECT_GT(header.count, 0u);

    // The same flow's other pair, (0, 5), is not coherent.
    cfg.flowType = 0;
    DirectClient plain(VORN_MODULE_FET, cfg, 1, false);
    ASSERT_TRUE(plain.Ready());
    plain.SetMaintenance(DirectClient::Maintenance{false, false, true});
    // The flags are the same as above, so the flow type alone makes the difference.
    EXPECT_EQ(plain.Process(cfg, {&in_}, {&list}), DirectClient::kPostProcess);
}

} // namespace
} // namespace uvo_host
