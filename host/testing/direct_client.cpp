/*
 * Drives one accelerator instance through raw ioctls and direct library calls. The constructor
 * asks the library for its memory sizes, allocates work and shared memory and maps buffers into
 * the device; it returns at the first failure, leaving ready_ false. param_ then carries the same
 * memory through each Process call, which needs a client whose Ready() is true. The mapped flags
 * tell the destructor what to undo.
 */
#include "host/testing/direct_client.h"

#include <uvo_contracts/vornfyro_entries.h>
#include <uvofyrofw/fyro_interface.h>

#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace uvo_host {

using fyro_client::DmaBuffer;
namespace {

FyroAlgoMem MemOf(const DmaBuffer &buf, int32_t type)
{
    return FyroAlgoMem{buf.Fd(), type, static_cast<uint32_t>(buf.Size()), 0, buf.Data()};
}

} // namespace

DirectClient::DirectClient(uint32_t module, const FyroAppCfg &startCfg, uint32_t instanceIndex,
                           bool mapModuleMemory)
    : module_(module), index_(instanceIndex), req_(new FyroDrvReq())
{
    devFd_ = open(FYRO_DEVICE_PATH, O_RDWR | O_CLOEXEC);
    if (devFd_ < 0 || ioctl(devFd_, FYRO_IOC_POWER_UP, nullptr) != 0)
        return;
    param_.appCfg = &startCfg;
    param_.appCfgSize = sizeof(FyroAppCfg);
    // The library reports the sizes it needs in param_; zero in either counts as failure, because
    // both memories are allocated from them.
    if (KovanGetMemorySize(FYRO_VERSION, &param_) != 0 || param_.workEnvSize == 0 ||
        param_.sharedEnv.size == 0)
        return;
    workEnv_.assign(param_.workEnvSize, 0);
    param_.workEnvAddr = workEnv_.data();
    sharedEnv_.reset(new DmaBuffer(param_.sharedEnv.size));
    if (!sharedEnv_->Valid())
        return;
    param_.sharedEnv = MemOf(*sharedEnv_, FYRO_ALGO_MEM_TYPE_SHARED);

    FyroMapArg algo = {module_, index_, sharedEnv_->Fd(), param_.sharedEnv.size, FYRO_MAP_ATTRIBUTE};
    algoMapped_ = ioctl(devFd_, FYRO_IOC_MAP_ALGO_BUF, &algo) == 0;
    // A second client of the module stops here: moduleMapped_ stays false, so its destructor
    // leaves the module's memory mapped for the first.
    if (algoMapped_ && !mapModuleMemory) {
        ready_ = true;
        return;
    }
    FyroMemSizeArg size = {module_, 0};
    if (!algoMapped_ || ioctl(devFd_, FYRO_IOC_GET_MEM_SIZE, &size) != 0 || size.memSize == 0)
        return;
    moduleMem_.reset(new DmaBuffer(size.memSize));
    FyroMapArg map = {module_, 0, moduleMem_->Fd(), size.memSize, FYRO_MAP_ATTRIBUTE};
    moduleMapped_ = moduleMem_->Valid() && ioctl(devFd_, FYRO_IOC_MAP_BUF, &map) == 0;
    ready_ = moduleMapped_;
}

// The device mappings go first; the buffers behind them are members and are freed only after this
// body has run.
DirectClient::~DirectClient()
{
    if (algoMapped_) {
        FyroMapArg algo = {module_, index_, 0, 0, 0};
        ioctl(devFd_, FYRO_IOC_UNMAP_ALGO_BUF, &algo);
    }
    if (moduleMapped_) {
        FyroUnmapArg unmap = {module_};
        ioctl(devFd_, FYRO_IOC_UNMAP_BUF, &unmap);
    }
    if (devFd_ >= 0) {
        ioctl(devFd_, FYRO_IOC_POWER_DOWN, nullptr);
        close(devFd_);
    }
}

DirectClient::Step DirectClient::Process(const FyroAppCfg &cfg, const std::vector<const DmaBuffer *> &inputs,
                                         const std::vector<const DmaBuffer *> &outputs)
{
    param_.appCfg = &cfg;
    param_.inputCnt = static_cast<uint32_t>(inputs.size());
    param_.outputCnt = static_cast<uint32_t>(outputs.size());
    for (size_t i = 0; i < inputs.size() && i < FYRO_MAX_BUF_NUM; ++i)
        param_.inputs[i] = MemOf(*inputs[i], FYRO_ALGO_MEM_TYPE_REQUEST);
    for (size_t i = 0; i < outputs.size() && i < FYRO_MAX_BUF_NUM; ++i)
        param_.outputs[i] = MemOf(*outputs[i], FYRO_ALGO_MEM_TYPE_REQUEST);
    // Clears what the previous request left behind before the library fills in the new one.
    memset(req_.get(), 0, sizeof *req_);
    if (KovanProcessAlgoCall(FYRO_VERSION, &param_, req_.get()) != 0)
        return kPreProcess;
    for (const DmaBuffer *in : inputs) {
        if (maintenance_.flushInputs)
            in->EndWrite();
    }
    if (maintenance_.flushShared)
        sharedEnv_->EndWrite();
    // Set after pre-processing, so that neither the memset nor the library can overwrite the index
    // the buffer was mapped with.
    req_->instance_id = index_;
    if (ioctl(devFd_, FYRO_IOC_SEND_REQ, req_.get()) != 0)
        return kSend;
    // Belongs between the ioctl and post-processing, which could otherwise read stale cache lines
    // instead of the device's results.
    if (maintenance_.invalidateShared)
        sharedEnv_->BeginRead();
    return KovanProcessAlgoPackage(FYRO_VERSION, &param_, req_.get()) == 0 ? kOk : kPostProcess;
}

} // namespace uvo_host
