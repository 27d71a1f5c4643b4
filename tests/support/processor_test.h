// Base of tests that run processors on the emulated device: the device
// powered up, the vendor library bound, caller-side dma-bufs for requests,
// and pre- and post-processing entries that tests can observe or make fail.
#ifndef UVO_TESTS_SUPPORT_PROCESSOR_TEST_H
#define UVO_TESTS_SUPPORT_PROCESSOR_TEST_H

#include "algo/algo_lib.h"
#include "host_test_env.h"
#include "powered_core.h"
#include "processor/fyro_processor_kinds.h"
#include <cstring>
#include <fyro_client/dma_buffer.h>
#include <memory>
#include <vector>

// What the observing entries saw and how they answer; set by a test while no
// request runs.
struct AlgoObserver {
    int preResult = 0;                // nonzero: pre-processing fails with it, without the library
    int postResult = 0;               // nonzero: post-processing fails with it
    uint32_t scribbledInstanceId = 0; // nonzero: pre-processing writes it into the request
    bool preCalled = false;
    FyroAlgoParam seen{};
    // First byte of each input as pre-processing saw it (its mapping ends
    // with the request).
    uint8_t inputFirstBytes[FYRO_MAX_BUF_NUM] = {};
};
AlgoObserver &Observer();
int ObservedPreProcess(uint32_t version, FyroAlgoParam *param, FyroDrvReq *req);
int ObservedPostProcess(uint32_t version, FyroAlgoParam *param, FyroDrvReq *req);

// Records of the framework whose message is exactly "uvo_fyro:<op>:<line>: "
// followed by text, at the given level.
size_t CountFyroLogs(LogRecords &logs, const std::string &op, const std::string &text, uint32_t level);

// A request with caller-side dma-bufs; the buffers live as long as it.
class TestRequest {
public:
    explicit TestRequest(const FyroAppCfg &cfg);
    // Adds a buffer of size bytes filled with fill; returns it.
    fyro_client::DmaBuffer &AddInput(size_t size, uint8_t fill = 0);
    fyro_client::DmaBuffer &AddOutput(size_t size, uint8_t fill = 0);
    FyroRequest *Get() { return &req_; }

private:
    fyro_client::DmaBuffer &Add(FyroBufInfo *infos, uint32_t &count, size_t size, uint8_t fill);

    FyroRequest req_;
    std::vector<std::unique_ptr<fyro_client::DmaBuffer>> bufs_;
};

class ProcessorTest : public HostDeviceTest {
protected:
    void WarmUp() override;
    void SetUp() override;
    void TearDown() override;

    // A processor of kind K for instance id, with its buffers set up and the
    // observing entries bound (or, for requests on several threads at once,
    // the library's own).
    template <typename K> std::shared_ptr<K> Start(const FyroAppCfg &cfg, int id = 1, bool observed = true)
    {
        auto p = std::make_shared<K>(core_->Fd(), id, cfg);
        EXPECT_EQ(p->BufferInit(), 0);
        if (observed) {
            p->SetAlgoFuncs(ObservedPreProcess, ObservedPostProcess);
        } else {
            p->SetAlgoFuncs(KovanProcessAlgoCall, KovanProcessAlgoPackage);
        }
        return p;
    }
    int CoreFd() const { return core_->Fd(); }
    // The emulator back to its state at load (counters, failures, delays),
    // then powered up again for the open device; the log forgotten.
    void ResetDevice();
    // Waits until a request of the module is inside the driver; false when
    // none arrives within ten seconds.
    static bool WaitUntilInDriver(uint32_t module);
    // Mappings of the dma-buf behind fd in this process.
    static unsigned CpuMappings(int fd);
    // The emulator's record of the driver commands of one kind, oldest first.
    static std::vector<uvo_emu_command> Commands(uvo_emu_call call);

private:
    std::unique_ptr<PoweredCore> core_;
};

#endif
