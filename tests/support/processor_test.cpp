/*
 * Runs processors against the emulated device with hooks around the vendor library. A test sets
 * the shared Observer(), starts a processor bound to the observed entries and passes it a
 * TestRequest; the entries record what they saw, then fail as told or call the library. SetUp and
 * TearDown nest the powered device inside the base fixture's descriptor and mapping checks.
 */
#include "processor_test.h"

#include <chrono>
#include <sys/ioctl.h>
#include <thread>

AlgoObserver &Observer()
{
    static AlgoObserver observer;
    return observer;
}

int ObservedPreProcess(uint32_t version, FyroAlgoParam *param, FyroDrvReq *req)
{
    AlgoObserver &o = Observer();
    o.preCalled = true;
    o.seen = *param;
    // inputCnt may exceed the array, since TestRequest can count more buffers than it stores.
    for (uint32_t i = 0; i < param->inputCnt && i < FYRO_MAX_BUF_NUM; ++i) {
        const auto *first = static_cast<const uint8_t *>(param->inputs[i].addr);
        o.inputFirstBytes[i] = first != nullptr ? *first : 0;
    }
    if (o.preResult != 0) {
        return o.preResult;
    }
    int r = KovanProcessAlgoCall(version, param, req);
    // Written after the library call, so it replaces whatever id the library left there.
    if (o.scribbledInstanceId != 0) {
        req->instance_id = o.scribbledInstanceId;
    }
    return r;
}

int ObservedPostProcess(uint32_t version, FyroAlgoParam *param, FyroDrvReq *req)
{
    AlgoObserver &o = Observer();
    return o.postResult != 0 ? o.postResult : KovanProcessAlgoPackage(version, param, req);
}

size_t CountFyroLogs(LogRecords &logs, const std::string &op, const std::string &text, uint32_t level)
{
    const std::string head = "uvo_fyro:" + op + ":";
    size_t count = 0;
    for (const CapturedLog &record : logs.Records()) {
        const std::string &m = record.message;
        if (record.level != level || m.compare(0, head.size(), head) != 0) {
            continue;
        }
        size_t i = head.size();
        const size_t digits = i;
        while (i < m.size() && m[i] >= '0' && m[i] <= '9') {
            ++i;
        }
        // With op "Init" and text "failed", the head is 14 characters long; in "uvo_fyro:Init:42:
        // failed" the digits move i to 16 and the rest must equal ": failed". A message without
        // digits is not counted.
        count += i > digits && m.compare(i, std::string::npos, ": " + text) == 0 ? 1 : 0;
    }
    return count;
}

TestRequest::TestRequest(const FyroAppCfg &cfg)
{
    memset(&req_, 0, sizeof(req_));
    req_.cfg = cfg;
}

fyro_client::DmaBuffer &TestRequest::AddInput(size_t size, uint8_t fill)
{
    return Add(req_.inputs, req_.inputCnt, size, fill);
}

fyro_client::DmaBuffer &TestRequest::AddOutput(size_t size, uint8_t fill)
{
    return Add(req_.outputs, req_.outputCnt, size, fill);
}

fyro_client::DmaBuffer &TestRequest::Add(FyroBufInfo *infos, uint32_t &count, size_t size, uint8_t fill)
{
    // Held by pointer, so references returned earlier stay valid when the vector grows.
    bufs_.push_back(std::make_unique<fyro_client::DmaBuffer>(size));
    fyro_client::DmaBuffer &buf = *bufs_.back();
    EXPECT_TRUE(buf.Valid());
    if (buf.Valid()) {
        memset(buf.Data(), fill, size);
    }
    if (count < FYRO_MAX_BUF_NUM) {
        infos[count] = FyroBufInfo{buf.Fd(), static_cast<uint32_t>(size)};
    }
    // Counts past FYRO_MAX_BUF_NUM too, without writing an entry, which lets a test build a
    // request that claims too many buffers.
    ++count;
    return buf;
}

void ProcessorTest::WarmUp()
{
    ASSERT_TRUE(vorn::FyroIonDevice::Instance(FYRO_ION_DEVICE_TYPE));
}

void ProcessorTest::SetUp()
{
    // The base resets the emulator and takes the descriptor snapshot, so the device is opened and
    // powered up only afterwards.
    HostDeviceTest::SetUp();
    Observer() = AlgoObserver{};
    core_ = std::make_unique<PoweredCore>();
    ASSERT_GE(core_->Fd(), 0);
}

void ProcessorTest::TearDown()
{
    // Closed before the base compares descriptors, or the device itself would count as left open.
    core_.reset();
    HostDeviceTest::TearDown();
}

void ProcessorTest::ResetDevice()
{
    uvo_emu_reset();
    ASSERT_EQ(ioctl(core_->Fd(), FYRO_IOC_POWER_UP, nullptr), 0);
    Logs().Clear();
}

bool ProcessorTest::WaitUntilInDriver(uint32_t module)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (uvo_emu_max_overlap(module) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

unsigned ProcessorTest::CpuMappings(int fd)
{
    uvo_emu_buffer_stats stats{};
    EXPECT_EQ(uvo_emu_get_buffer_stats(fd, &stats), 0);
    return stats.cpu_mappings;
}

std::vector<uvo_emu_command> ProcessorTest::Commands(uvo_emu_call call)
{
    // The first call, without a buffer, gives the size to allocate; the second fills the list and
    // its result sets the final length.
    std::vector<uvo_emu_command> all(uvo_emu_command_log(nullptr, 0));
    all.resize(uvo_emu_command_log(all.data(), all.size()));
    std::vector<uvo_emu_command> matching;
    for (const auto &c : all) {
        if (c.call == call) {
            matching.push_back(c);
        }
    }
    return matching;
}
