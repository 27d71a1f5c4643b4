// A client of the accelerator written by hand, without the framework: it
// opens "/dev/uvo_core", powers up, maps the module's memory and one
// instance's algorithm buffer, and runs requests through the algorithm
// library's pre-processing, the driver and its post-processing, with the
// cache maintenance the device needs. It is the smallest correct use of the
// device and the library, and so the baseline of the framework's overhead.
#ifndef UVO_HOST_TESTING_DIRECT_CLIENT_H
#define UVO_HOST_TESTING_DIRECT_CLIENT_H

#include <fyro_client/dma_buffer.h>
#include <uvo_contracts/fyro_algo_types.h>
#include <uvo_contracts/fyro_driver.h>

#include <memory>
#include <vector>

namespace uvo_host {

class DirectClient {
public:
    // The step of Process that failed.
    enum Step { kOk = 0, kPreProcess = 1, kSend = 2, kPostProcess = 3 };

    // Sets up module for startCfg with algorithm-buffer index instanceIndex;
    // a second client of a module passes mapModuleMemory false, as the
    // module's memory is mapped once. Ready() tells whether every step
    // succeeded.
    DirectClient(uint32_t module, const FyroAppCfg &startCfg, uint32_t instanceIndex = 0,
                 bool mapModuleMemory = true);
    // Unmaps, powers down and closes the device.
    ~DirectClient();
    DirectClient(const DirectClient &) = delete;
    DirectClient &operator=(const DirectClient &) = delete;

    // The cache maintenance Process does; all on by default. Tests turn steps
    // off to show what a client that misses them gets.
    struct Maintenance {
        bool flushInputs = true;
        bool flushShared = true;
        bool invalidateShared = true;
    };
    void SetMaintenance(const Maintenance &m) { maintenance_ = m; }

    bool Ready() const { return ready_; }
    int DeviceFd() const { return devFd_; }
    const fyro_client::DmaBuffer &SharedEnv() const { return *sharedEnv_; }

    // One request with cfg on the given buffers: pre-processing, flush of the
    // inputs and the shared memory, FYRO_IOC_SEND_REQ, invalidate of the
    // shared memory, post-processing. Outputs are left to the caller to
    // invalidate before it reads them. Returns kOk or the failing step.
    Step Process(const FyroAppCfg &cfg, const std::vector<const fyro_client::DmaBuffer *> &inputs,
                 const std::vector<const fyro_client::DmaBuffer *> &outputs);
    // The driver request of the last Process.
    const FyroDrvReq &LastRequest() const { return *req_; }

private:
    uint32_t module_;
    uint32_t index_;
    int devFd_ = -1;
    bool ready_ = false;
    bool moduleMapped_ = false;
    bool algoMapped_ = false;
    Maintenance maintenance_;
    FyroAlgoParam param_ = {};
    std::vector<uint8_t> workEnv_;
    std::unique_ptr<fyro_client::DmaBuffer> sharedEnv_;
    std::unique_ptr<fyro_client::DmaBuffer> moduleMem_;
    std::unique_ptr<FyroDrvReq> req_;
};

} // namespace uvo_host

#endif
