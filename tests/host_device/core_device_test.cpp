// The emulated driver's commands: their records, the refusals of a real
// driver, the state after sequences of commands, injected failures and the
// release of a closed descriptor.
#include "host/testing/host_fixture.h"
#include <fyro_client/dma_buffer.h>
#include <uvo_contracts/fyro_driver.h>

#include <uvo_host/emulator_control.h>
#include <uvo_host/vorn_formats.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace uvo_host {

using fyro_client::DmaBuffer;
namespace {

constexpr uint32_t kGr = VORN_MODULE_GR;
constexpr uint32_t kShared = 4096;

// host_ is a member, so it is built before SetUp opens the device and destroyed after TearDown has
// closed it. Commands go through Cmd, which turns a refusal into a plain errno value that a test
// can compare directly.
class CoreDeviceTest : public testing::Test {
protected:
    void SetUp() override
    {
        fd_ = open(FYRO_DEVICE_PATH, O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd_, 0);
    }
    void TearDown() override
    {
        if (fd_ >= 0)
            close(fd_);
    }

    // 0, or the errno of the refusal.
    int Cmd(unsigned long request, void *arg = nullptr) const
    {
        // errno is read right after the failed call, before an assertion or another call can
        // change it.
        return ioctl(fd_, request, arg) == 0 ? 0 : errno;
    }
    int PowerUp() const { return Cmd(FYRO_IOC_POWER_UP); }
    // The defaults are the values that accepted maps use: index 0 and attribute 3. The refusal
    // cases override them.
    int MapBuf(uint32_t module, int fd, uint32_t size, uint32_t index = 0, uint32_t attribute = 3) const
    {
        FyroMapArg a = {module, index, fd, size, attribute};
        return Cmd(FYRO_IOC_MAP_BUF, &a);
    }
    // A module has a single memory mapping, so the module alone names it. Algorithm buffers also
    // need an index, which is why UnmapAlgo passes a FyroMapArg with its other fields zero.
    int UnmapBuf(uint32_t module) const
    {
        FyroUnmapArg a = {module};
        return Cmd(FYRO_IOC_UNMAP_BUF, &a);
    }
    int MapAlgo(uint32_t module, uint32_t index, int fd, uint32_t size, uint32_t attribute = 3) const
    {
        FyroMapArg a = {module, index, fd, size, attribute};
        return Cmd(FYRO_IOC_MAP_ALGO_BUF, &a);
    }
    int UnmapAlgo(uint32_t module, uint32_t index) const
    {
        FyroMapArg a = {module, index, 0, 0, 0};
        return Cmd(FYRO_IOC_UNMAP_ALGO_BUF, &a);
    }
    int Send(FyroDrvReq *req) const { return Cmd(FYRO_IOC_SEND_REQ, req); }

    HostFixture host_;
    // -1 means that nothing is open, either because SetUp failed or because the test closed the
    // descriptor itself. TearDown then leaves it alone.
    int fd_ = -1;
};

TEST_F(CoreDeviceTest, EveryCommandButPowerUpIsRefusedWhilePoweredDown)
{
    DmaBuffer mem(0x10000);
    FyroMemSizeArg size = {kGr, 0};
    FyroMapArg map = {kGr, 0, mem.Fd(), 0x10000, 3};
    FyroUnmapArg unmap = {kGr};
    std::unique_ptr<FyroDrvReq> req(new FyroDrvReq());
    // Power-down is in the table too: it is refused like the others when the device is already
    // off.
    struct {
        unsigned long request;
        void *arg;
    } commands[] = {{FYRO_IOC_POWER_DOWN, nullptr}, {FYRO_IOC_GET_MEM_SIZE, &size},
                    {FYRO_IOC_MAP_BUF, &map},       {FYRO_IOC_MAP_ALGO_BUF, &map},
                    {FYRO_IOC_UNMAP_BUF, &unmap},   {FYRO_IOC_UNMAP_ALGO_BUF, &map},
                    {FYRO_IOC_SEND_REQ, req.get()}};
    for (const auto &c : commands)
        EXPECT_EQ(Cmd(c.request, c.arg), ENODEV) << std::hex << c.request;
    EXPECT_EQ(PowerUp(), 0);
    EXPECT_EQ(uvo_emu_powered(), 1);
    EXPECT_EQ(Cmd(FYRO_IOC_POWER_DOWN), 0);
    EXPECT_EQ(uvo_emu_powered(), 0);
    // Having been powered once is not enough: after the power-down the size query is refused
    // again.
    EXPECT_EQ(Cmd(FYRO_IOC_GET_MEM_SIZE, &size), ENODEV);
    // The device is off here, yet the answer is ENOTTY and not ENODEV, so an unknown command is
    // recognised before the power state matters.
    EXPECT_EQ(Cmd(0xC0046399UL, &size), ENOTTY);
}

TEST_F(CoreDeviceTest, MemSizeIsTheModulesAndCanBeChosen)
{
    ASSERT_EQ(PowerUp(), 0);
    FyroMemSizeArg arg = {kGr, 0};
    EXPECT_EQ(Cmd(FYRO_IOC_GET_MEM_SIZE, &arg), 0);
    EXPECT_GT(arg.memSize, 0u);
    ASSERT_EQ(uvo_emu_set_mem_size(kGr, 0), 0);
    // The 77 is there to be overwritten: reading 0 afterwards shows that the driver stored the
    // size and did not just leave the field as it was.
    arg = {kGr, 77};
    EXPECT_EQ(Cmd(FYRO_IOC_GET_MEM_SIZE, &arg), 0);
    EXPECT_EQ(arg.memSize, 0u);
    // Module 5 does not exist, which the control function reports as -1 and the driver as EINVAL.
    EXPECT_EQ(uvo_emu_set_mem_size(5, 1), -1);
    arg = {5, 0};
    EXPECT_EQ(Cmd(FYRO_IOC_GET_MEM_SIZE, &arg), EINVAL);
    EXPECT_EQ(Cmd(FYRO_IOC_GET_MEM_SIZE, nullptr), EFAULT);
}

TEST_F(CoreDeviceTest, ModuleMemoryMapRules)
{
    ASSERT_EQ(PowerUp(), 0);
    // Fixes the needed size, so that 0x1000 is too small and 0x2000 is enough whatever the
    // module's default is.
    ASSERT_EQ(uvo_emu_set_mem_size(kGr, 0x2000), 0);
    DmaBuffer mem(0x2000), small(0x1000);
    // Given the same size as the good buffer, so that the kind of file is the one thing wrong with
    // it.
    int plain = memfd_create("plain", MFD_CLOEXEC);
    ASSERT_EQ(ftruncate(plain, 0x2000), 0);
    // Gives a number that was valid a moment ago and is now free. Opening another descriptor
    // before the table has run could reuse it and spoil the EBADF case.
    int closed = dup(plain);
    close(closed);
    // Each row departs from the accepted call, kGr with mem at size 0x2000, index 0 and attribute
    // 3, in one respect. EBADF is for descriptors that are not open, EINVAL for arguments that do
    // not fit.
    struct Case {
        const char *what;
        uint32_t module;
        int fd;
        uint32_t size;
        uint32_t index;
        uint32_t attribute;
        int err;
    } refused[] = {
        {"module 5", 5, mem.Fd(), 0x2000, 0, 3, EINVAL},
        {"index 1", kGr, mem.Fd(), 0x2000, 1, 3, EINVAL},
        {"attribute 2", kGr, mem.Fd(), 0x2000, 0, 2, EINVAL},
        {"larger than the buffer", kGr, small.Fd(), 0x2000, 0, 3, EINVAL},
        {"smaller than the module needs", kGr, mem.Fd(), 0x1000, 0, 3, EINVAL},
        {"size 0", kGr, mem.Fd(), 0, 0, 3, EINVAL},
        {"memory file that is not a dma-buf", kGr, plain, 0x2000, 0, 3, EINVAL},
        {"closed descriptor", kGr, closed, 0x2000, 0, 3, EBADF},
        {"negative descriptor", kGr, -1, 0x2000, 0, 3, EBADF},
    };
    for (const Case &c : refused)
        EXPECT_EQ(MapBuf(c.module, c.fd, c.size, c.index, c.attribute), c.err) << c.what;
    // None of the refused calls may leave a mapping behind, or the first unmap below would
    // succeed.
    EXPECT_EQ(uvo_emu_module_mapping(kGr, nullptr), 0);

    EXPECT_EQ(UnmapBuf(kGr), ENOENT);
    EXPECT_EQ(MapBuf(kGr, mem.Fd(), 0x2000), 0);
    uvo_emu_mapping m;
    ASSERT_EQ(uvo_emu_module_mapping(kGr, &m), 1);
    EXPECT_EQ(m.size, 0x2000u);
    // Even the same buffer at the same size is refused while the slot is taken. The unmap below
    // frees it, and a second unmap finds nothing.
    EXPECT_EQ(MapBuf(kGr, mem.Fd(), 0x2000), EBUSY);
    EXPECT_EQ(UnmapBuf(kGr), 0);
    EXPECT_EQ(UnmapBuf(kGr), ENOENT);
    EXPECT_EQ(uvo_emu_module_mapping(kGr, nullptr), 0);
    close(plain);
}

TEST_F(CoreDeviceTest, AlgorithmBufferPerModuleAndIndex)
{
    ASSERT_EQ(PowerUp(), 0);
    DmaBuffer a(kShared), b(kShared);
    // One buffer may fill several slots at once. The valid indexes are 0 to 2, so 3 is refused
    // below as out of range, while a taken slot gives EBUSY.
    for (uint32_t index = 0; index < 3; ++index)
        EXPECT_EQ(MapAlgo(kGr, index, a.Fd(), kShared), 0) << index;
    EXPECT_EQ(MapAlgo(kGr, 3, b.Fd(), kShared), EINVAL);
    EXPECT_EQ(MapAlgo(kGr, 1, b.Fd(), kShared), EBUSY);
    EXPECT_EQ(MapAlgo(VORN_MODULE_MT, 1, b.Fd(), kShared), 0) << "modules have their own slots";
    EXPECT_EQ(MapAlgo(VORN_MODULE_FE, 0, b.Fd(), kShared, 0), EINVAL);
    // One byte more than the buffer was created with.
    EXPECT_EQ(MapAlgo(VORN_MODULE_FE, 0, b.Fd(), kShared + 1), EINVAL);
    uvo_emu_mapping m;
    ASSERT_EQ(uvo_emu_algo_mapping(kGr, 2, &m), 1);
    uvo_emu_buffer_stats stats;
    ASSERT_EQ(uvo_emu_get_buffer_stats(a.Fd(), &stats), 0);
    // Comparing buffer ids shows that slot 2 holds a itself and not just some mapping of the same
    // size.
    EXPECT_EQ(m.buffer_id, stats.buffer_id);
    EXPECT_EQ(stats.device_mapped, 1);

    EXPECT_EQ(UnmapAlgo(kGr, 1), 0);
    // An empty slot gives ENOENT, and an index outside the range gives EINVAL. Emptying slot 1
    // leaves slot 0 mapped although both held the same buffer.
    EXPECT_EQ(UnmapAlgo(kGr, 1), ENOENT);
    EXPECT_EQ(UnmapAlgo(kGr, 3), EINVAL);
    EXPECT_EQ(uvo_emu_algo_mapping(kGr, 1, nullptr), 0);
    EXPECT_EQ(uvo_emu_algo_mapping(kGr, 0, nullptr), 1);
}

// Adds one mapping at a time and sends after each step, so each refusal has a known cause. ENXIO
// means that a mapping is absent, EINVAL that the request itself is malformed.
TEST_F(CoreDeviceTest, RequestsNeedTheirMappingsAndAWellFormedBody)
{
    ASSERT_EQ(PowerUp(), 0);
    DmaBuffer shared(kShared), mem(0x10000);
    std::unique_ptr<FyroDrvReq> req(new FyroDrvReq());
    req->work_module = kGr;
    req->instance_id = 0;
    EXPECT_EQ(Send(req.get()), ENXIO) << "nothing mapped";
    ASSERT_EQ(MapAlgo(kGr, 0, shared.Fd(), kShared), 0);
    EXPECT_EQ(Send(req.get()), ENXIO) << "module memory not mapped";
    ASSERT_EQ(MapBuf(kGr, mem.Fd(), 0x10000), 0);
    // Instance 1 is in range but has no algorithm buffer, hence ENXIO. Instance 3 lies outside the
    // range and gives EINVAL.
    req->instance_id = 1;
    EXPECT_EQ(Send(req.get()), ENXIO) << "no algorithm buffer for instance 1";
    req->instance_id = 3;
    EXPECT_EQ(Send(req.get()), EINVAL);
    req->instance_id = 0;
    req->work_module = 7;
    EXPECT_EQ(Send(req.get()), EINVAL);
    req->work_module = kGr;
    // Both mappings now exist and the module and instance are valid, so the refusal can come only
    // from the body.
    EXPECT_EQ(Send(req.get()), EINVAL) << "zero body";
    EXPECT_EQ(Send(nullptr), EFAULT);
    EXPECT_EQ(UnmapBuf(kGr), 0);
}

TEST_F(CoreDeviceTest, TheLogRecordsEachCommandWithItsArguments)
{
    ASSERT_EQ(PowerUp(), 0);
    DmaBuffer shared(kShared);
    ASSERT_EQ(MapAlgo(VORN_MODULE_FM, 2, shared.Fd(), kShared), 0);
    EXPECT_EQ(MapAlgo(VORN_MODULE_FM, 2, shared.Fd(), kShared), EBUSY);
    FyroMemSizeArg size = {VORN_MODULE_FM, 0};
    ASSERT_EQ(Cmd(FYRO_IOC_GET_MEM_SIZE, &size), 0);

    uvo_emu_command log[8];
    // The four are the power-up, the accepted map, the refused map and the size query. SetUp's
    // open and the buffer allocation add no entries.
    ASSERT_EQ(uvo_emu_command_log(log, 8), 4u);
    EXPECT_EQ(log[0].call, UVO_EMU_POWER_UP);
    EXPECT_EQ(log[1].call, UVO_EMU_MAP_ALGO_BUF);
    EXPECT_EQ(log[1].module, VORN_MODULE_FM);
    EXPECT_EQ(log[1].index, 2u);
    EXPECT_EQ(log[1].fd, shared.Fd());
    EXPECT_EQ(log[1].size, kShared);
    EXPECT_EQ(log[1].attribute, 3u);
    EXPECT_EQ(log[1].result, 0);
    EXPECT_EQ(log[2].result, -1);
    EXPECT_EQ(log[2].error, EBUSY);
    EXPECT_EQ(log[3].call, UVO_EMU_GET_MEM_SIZE);
    // The log also keeps the answer the driver gave, not just the arguments.
    EXPECT_EQ(log[3].mem_size, size.memSize);
    // The refused map counts as a call too.
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_MAP_ALGO_BUF), 2u);
    EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_MAP_ALGO_BUF, VORN_MODULE_FM), 2u);
    EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_MAP_ALGO_BUF, VORN_MODULE_GR), 0u);

    // Clears power and mappings as well as the log and the counters, although fd_ is still open.
    uvo_emu_reset();
    EXPECT_EQ(uvo_emu_command_log(log, 8), 0u);
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_MAP_ALGO_BUF), 0u);
    EXPECT_EQ(uvo_emu_powered(), 0);
    EXPECT_EQ(uvo_emu_algo_mapping(VORN_MODULE_FM, 2, nullptr), 0);
}

TEST_F(CoreDeviceTest, InjectedFailuresHitTheNthCallOnly)
{
    // Arguments are the command, the first call to fail, how many fail and the errno, where 0
    // picks a default. Here calls 2 and 3 fail with EIO while 1 and 4 succeed, and the failed ones
    // are still counted.
    uvo_emu_fail_call(UVO_EMU_POWER_UP, 2, 2, 0);
    EXPECT_EQ(PowerUp(), 0);
    EXPECT_EQ(PowerUp(), EIO);
    EXPECT_EQ(PowerUp(), EIO);
    EXPECT_EQ(PowerUp(), 0);
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_POWER_UP), 4u);

    DmaBuffer shared(kShared);
    uvo_emu_fail_call(UVO_EMU_MAP_ALGO_BUF, 1, 1, EAGAIN);
    EXPECT_EQ(MapAlgo(kGr, 0, shared.Fd(), kShared), EAGAIN);
    EXPECT_EQ(uvo_emu_algo_mapping(kGr, 0, nullptr), 0) << "a failed map maps nothing";
    EXPECT_EQ(MapAlgo(kGr, 0, shared.Fd(), kShared), 0);

    // A count of 0 sets no limit, so both calls fail. Passing 0 as the first call to fail, as
    // below, turns the injection off, and the mapping is still there to be unmapped.
    uvo_emu_fail_call(UVO_EMU_UNMAP_ALGO_BUF, 1, 0, 0);
    EXPECT_EQ(UnmapAlgo(kGr, 0), EIO);
    EXPECT_EQ(UnmapAlgo(kGr, 0), EIO);
    uvo_emu_fail_call(UVO_EMU_UNMAP_ALGO_BUF, 0, 0, 0);
    EXPECT_EQ(UnmapAlgo(kGr, 0), 0);

    // SetUp has already opened the device once, so the first call is counted from here. The
    // default errno for an open is ENOENT, not EIO.
    uvo_emu_fail_call(UVO_EMU_OPEN_CORE, 1, 1, 0);
    EXPECT_EQ(open(FYRO_DEVICE_PATH, O_RDWR), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(CoreDeviceTest, ClosingTheDescriptorReleasesItsMappingsAndPower)
{
    ASSERT_EQ(PowerUp(), 0);
    DmaBuffer shared(kShared), mem(0x10000);
    ASSERT_EQ(MapAlgo(kGr, 0, shared.Fd(), kShared), 0);
    ASSERT_EQ(MapBuf(kGr, mem.Fd(), 0x10000), 0);
    // Opened before fd_ is closed, so that this close is not the last one. That separates the
    // release of mappings, which follows their own descriptor, from the power, which lasts until
    // no descriptor is open.
    int other = open(FYRO_DEVICE_PATH, O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    close(fd_);
    // Hands the second descriptor to TearDown, so that it is closed even if the test stops early.
    fd_ = other;
    EXPECT_EQ(uvo_emu_released_on_close(), 2u);
    EXPECT_EQ(uvo_emu_module_mapping(kGr, nullptr), 0);
    EXPECT_EQ(uvo_emu_powered(), 1) << "another descriptor is open";
    close(fd_);
    // Keeps TearDown from closing the number again.
    fd_ = -1;
    EXPECT_EQ(uvo_emu_powered(), 0);
}

TEST_F(CoreDeviceTest, TheDriverKeepsAMappedBufferAliveAfterItsDescriptorCloses)
{
    ASSERT_EQ(PowerUp(), 0);
    // Held by pointer so that the buffer and its descriptor can be destroyed in the middle of the
    // test.
    auto shared = std::make_unique<DmaBuffer>(kShared);
    ASSERT_EQ(MapAlgo(kGr, 0, shared->Fd(), kShared), 0);
    // Counted while the buffer is both open and mapped. The count must survive the reset and drop
    // by one at the unmap, which gives up the last hold on the buffer.
    const size_t live = uvo_emu_live_buffers();
    shared.reset();
    EXPECT_EQ(uvo_emu_live_buffers(), live);
    EXPECT_EQ(UnmapAlgo(kGr, 0), 0);
    EXPECT_EQ(uvo_emu_live_buffers(), live - 1);
}

TEST_F(CoreDeviceTest, TheDeviceCannotBeMapped)
{
    // SetUp opened fd_ for reading and writing, so its access mode allows this mapping and the
    // refusal comes from the device itself.
    EXPECT_EQ(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd_, 0), MAP_FAILED);
    EXPECT_EQ(errno, ENODEV);
}

} // namespace
} // namespace uvo_host
