#include <uvofyrofw/fyro_interface.h>

#include "algo/algo_lib.h"
#include "api/fyro_framework_state.h"
#include "api/fyro_instance_checks.h"
#include "api/fyro_power.h"
#include "api/fyro_processor_factory.h"
#include "log/fyro_log.h"

namespace {

// With instanceMutex held and the power count at 0: makes the device open,
// powered and loaded, reusing it when a power-down is still pending.
int AcquireDevice(FyroFrameworkState &state)
{
    {
        std::lock_guard<std::mutex> processLock(state.processMutex);
        if (state.powerDownPending) {
            state.powerDownPending = false;
            return 0;
        }
    }
    return FyroPowerUp(state);
}

void FreeSlot(FyroInstanceSlot &slot)
{
    slot.processor.reset();
    slot.ready = false;
    slot.id = 0;
}

// Undoes a registered start whose buffer setup failed.
void UndoStart(FyroFrameworkState &state, int instanceId)
{
    std::lock_guard<std::mutex> instanceLock(state.instanceMutex);
    FreeSlot(state.slots[instanceId - 1]);
    if (state.fyroPowerRef.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        FyroPowerDownWhenIdle(state);
    }
}

// Registers a new instance for cfg: its id and its processor, or -1 with
// nothing changed.
int RegisterInstance(FyroFrameworkState &state, const FyroAppCfg &cfg,
                     std::shared_ptr<FyroProcessor> &processor)
{
    std::lock_guard<std::mutex> instanceLock(state.instanceMutex);
    int instanceId = GetInstanceId(state);
    if (instanceId < 0) {
        return -1;
    }
    bool firstInstance = state.fyroPowerRef.load(std::memory_order_acquire) == 0;
    if (firstInstance && AcquireDevice(state) != 0) {
        return -1;
    }
    processor = GetFyroProcessor(state.devFd, instanceId, cfg);
    if (!processor) {
        if (firstInstance) {
            FyroPowerDownWhenIdle(state);
        }
        return -1;
    }
    state.fyroPowerRef.fetch_add(1, std::memory_order_acq_rel);
    FyroInstanceSlot &slot = state.slots[instanceId - 1];
    slot.id = instanceId;
    slot.ready = false;
    slot.processor = processor;
    return instanceId;
}

// Takes a reference to the instance's processor and counts the request, in
// one step under instanceMutex, so that a last stop always sees it.
std::shared_ptr<FyroProcessor> EnterRequest(FyroFrameworkState &state, int instanceId)
{
    std::lock_guard<std::mutex> instanceLock(state.instanceMutex);
    if (CheckInstanceId(state, instanceId) != 0) {
        return nullptr;
    }
    std::lock_guard<std::mutex> processLock(state.processMutex);
    state.processingCount.fetch_add(1, std::memory_order_acq_rel);
    return state.slots[instanceId - 1].processor;
}

void LeaveRequest(FyroFrameworkState &state)
{
    bool finishPowerDown;
    {
        std::lock_guard<std::mutex> processLock(state.processMutex);
        finishPowerDown =
            state.processingCount.fetch_sub(1, std::memory_order_acq_rel) == 1 && state.powerDownPending;
    }
    if (finishPowerDown) {
        FyroFinishPendingPowerDown(state);
    }
}

} // namespace

extern "C" {

int FyroStart(const FyroAppCfg *startCfg)
{
    if (startCfg == nullptr) {
        return -1;
    }
    FYRO_LOGI("FyroStart", "fyro startCfg: flowType[%u], appType[%u], width[%u], height[%u], stride[%u]",
              static_cast<uint32_t>(startCfg->flowType), static_cast<uint32_t>(startCfg->appType),
              startCfg->width, startCfg->height, startCfg->stride);
    if (CheckStartCfg(*startCfg) != 0) {
        return -1;
    }
    FyroFrameworkState &state = FrameworkState();
    std::shared_ptr<FyroProcessor> processor;
    int instanceId = RegisterInstance(state, *startCfg, processor);
    if (instanceId < 0) {
        return -1;
    }
    // The slot is registered but not ready: requests and stops for this id
    // are refused until the set-up below has finished.
    if (processor->BufferInit() != 0) {
        processor.reset();
        UndoStart(state, instanceId);
        return -1;
    }
    processor->SetAlgoFuncs(AlgoLibPreProcess(), AlgoLibPostProcess());
    std::lock_guard<std::mutex> instanceLock(state.instanceMutex);
    state.slots[instanceId - 1].ready = true;
    return instanceId;
}

int FyroProcess(int instanceId, FyroRequest *req)
{
    if (req == nullptr) {
        FYRO_LOGE("FyroProcess", "fyro invalid request.");
        return -1;
    }
    FYRO_LOGI("FyroProcess", "fyroReq instanceId[%d], inputCnt[%d], outputCnt[%d] \n", instanceId,
              static_cast<int>(req->inputCnt), static_cast<int>(req->outputCnt));
    FYRO_LOGI("FyroProcess", "fyroReq cfg: flowType[%u], appType[%u], width[%u], height[%u], stride[%u]",
              static_cast<uint32_t>(req->cfg.flowType), static_cast<uint32_t>(req->cfg.appType),
              req->cfg.width, req->cfg.height, req->cfg.stride);
    FyroFrameworkState &state = FrameworkState();
    std::shared_ptr<FyroProcessor> processor = EnterRequest(state, instanceId);
    if (!processor) {
        return -1;
    }
    int result = processor->ProcessRequest(req);
    processor.reset();
    LeaveRequest(state);
    return result;
}

int FyroStop(int instanceId)
{
    FyroFrameworkState &state = FrameworkState();
    std::lock_guard<std::mutex> instanceLock(state.instanceMutex);
    if (CheckInstanceId(state, instanceId) != 0) {
        return -1;
    }
    bool lastInstance = state.fyroPowerRef.load(std::memory_order_acquire) == 1;
    if (lastInstance) {
        // Requests are counted under instanceMutex, so none can start now. A
        // last stop with requests in flight changes nothing: the instance
        // stays usable and a later stop powers the device down.
        std::lock_guard<std::mutex> processLock(state.processMutex);
        if (state.processingCount.load(std::memory_order_acquire) >= 1) {
            FYRO_LOGE("FyroStop", "fyro stop failed, stop when processing.");
            return -1;
        }
    }
    FyroInstanceSlot &slot = state.slots[instanceId - 1];
    int result = slot.processor->BufferDeinit();
    if (result != 0) {
        FYRO_LOGE("FyroStop", "fyro stop failed BufferDeinit.");
        return result;
    }
    FreeSlot(slot);
    if (lastInstance) {
        std::lock_guard<std::mutex> processLock(state.processMutex);
        FyroPowerDown(state);
    }
    int32_t powerRef = state.fyroPowerRef.fetch_sub(1, std::memory_order_acq_rel) - 1;
    FYRO_LOGI("FyroStop", "fyro stop success. instanceId[%d], fyroPowerRef[%d]", instanceId, powerRef);
    return 0;
}

int FyroGetVersion(void)
{
    return FYRO_VERSION;
}

} // extern "C"
