/*
 * Puts the emulated platform into a known state before a test and clears up the instances after
 * it. WarmUp resets the emulator, restores the vendor library's link and empties the log. Start
 * and Stop keep m_started in step with the instances still running, and TearDown stops those left
 * before it checks that the device is powered down.
 */
#include "fyro_host_env.h"

#include "bounded_wait.h"
#include <filesystem>
#include <thread>
#include <unistd.h>
#include <uvofyrofw/fyro_interface.h>
#include <uvofyrofw/fyro_ion_device.h>

namespace {
constexpr const char *VENDOR_LIBRARY = "/vendor/lib64/libvornfyro.so";
} // namespace

FyroHostEnv &FyroHostEnv::Get()
{
    static FyroHostEnv env;
    return env;
}

FyroHostEnv::FyroHostEnv() : m_vendorPlace(HostTestEnv::Get().Root() + VENDOR_LIBRARY)
{
    std::string error;
    if (!m_heap.Open(&error)) {
        ADD_FAILURE() << error;
    }
}

void FyroHostEnv::HideVendorLibrary()
{
    std::error_code ignored;
    std::filesystem::remove(m_vendorPlace, ignored);
}

void FyroHostEnv::ShowVendorLibrary()
{
    std::error_code ignored;
    // If the link is already there the call fails and changes nothing, so showing a visible
    // library is harmless.
    std::filesystem::create_symlink(UVO_TEST_VENDOR_LIBRARY, m_vendorPlace, ignored);
}

void FyroHostEnv::Reset()
{
    uvo_emu_reset();
    uvo_emu_set_cache_model(1);
    ShowVendorLibrary();
}

bool StopWithinBound(int instanceId)
{
    const auto deadline = std::chrono::steady_clock::now() + kWaitBound;
    while (FyroStop(instanceId) != 0) {
        // The deadline is checked only after a refusal, so at least one stop is tried.
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

void FyroTest::WarmUp()
{
    FyroHostEnv::Get().Reset();
    FrameworkLog::Get().Clear();
    // The DMA-heap device opens the heap once for the process's life.
    vorn::FyroIonDevice::Instance(FYRO_ION_DEVICE_TYPE);
}

void FyroTest::TearDown()
{
    // Instances are stopped newest first. The id is dropped even when its stop fails, otherwise
    // this loop would never end.
    while (!m_started.empty()) {
        EXPECT_EQ(FyroStop(m_started.back()), 0) << "instance " << m_started.back();
        m_started.pop_back();
    }
    EXPECT_EQ(uvo_emu_powered(), 0) << "the device stays powered after the test";
    HostDeviceTest::TearDown();
}

int FyroTest::Start(const FyroAppCfg &cfg)
{
    int id = FyroStart(&cfg);
    if (id > 0) {
        m_started.push_back(id);
    }
    return id;
}

int FyroTest::Stop(int instanceId)
{
    int r = FyroStop(instanceId);
    // A refused stop keeps the id in m_started, so TearDown tries it again.
    if (r == 0) {
        for (size_t i = 0; i < m_started.size(); ++i) {
            if (m_started[i] == instanceId) {
                m_started.erase(m_started.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    return r;
}

std::unique_ptr<fyro_client::DmaBuffer> FyroTest::Alloc(uint32_t size)
{
    auto buffer = std::make_unique<fyro_client::DmaBuffer>(FyroHostEnv::Get().Heap(), size);
    if (!buffer->Valid()) {
        ADD_FAILURE() << buffer->Error();
        return nullptr;
    }
    return buffer;
}

size_t FyroTest::Logged(const std::string &op, const std::string &text, uint32_t level)
{
    size_t n = 0;
    for (const CapturedLog &record : Log().Matching(text, level)) {
        // Searching from position 0 accepts the prefix only at the start of the message, and the
        // colon after op keeps a longer operation name from counting.
        n += record.message.rfind("uvo_fyro:" + op + ":", 0) == 0;
    }
    return n;
}
