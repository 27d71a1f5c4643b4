#include <uvofyrofw/fyro_interface.h>

#include "algo/algo_lib.h"
#include "api/fyro_framework_state.h"
#include "api/fyro_instance_checks.h"
#include "api/fyro_power.h"
#include "api/fyro_processor_factory.h"
#include "log/fyro_log.h"

namespace {

// With instanceMutex held: powers the device down once the power count has
// dropped to 0.
void PowerDownLast(FyroFrameworkState &state)
{
    std::lock_guard<std::mutex> processLock(state.processMutex);
    FyroPowerDown(state);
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
        PowerDownLast(state);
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
    if (firstInstance && FyroPowerUp(state) != 0) {
        return -1;
    }
    processor = GetFyroProcessor(state.devFd, instanceId, cfg);
    if (!processor) {
        if (firstInstance) {
            PowerDownLast(state);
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

// Takes a reference to the instance's processor and counts the request for
// its instance, in one step under instanceMutex, so that a stop always sees
// it.
std::shared_ptr<FyroProcessor> EnterRequest(FyroFrameworkState &state, int instanceId)
{
    std::lock_guard<std::mutex> instanceLock(state.instanceMutex);
    if (CheckInstanceId(state, instanceId) != 0) {
        return nullptr;
    }
    FyroInstanceSlot &slot = state.slots[instanceId - 1];
    std::lock_guard<std::mutex> processLock(state.processMutex);
    ++slot.requestsInFlight;
    return slot.processor;
}

// The slot cannot change meanwhile: a stop is refused while the instance
// has a request in flight.
void LeaveRequest(FyroFrameworkState &state, int instanceId)
{
    std::lock_guard<std::mutex> processLock(state.processMutex);
    --state.slots[instanceId - 1].requestsInFlight;
}

// A stop must wait while the instance's own request is in flight: its
// buffers are in the driver's hands, and a request that has not reached the
// driver yet would run on a later instance with the same id. Since every
// stop waits so, no request of any instance is in flight once the last
// instance may stop.
bool StopMustWait(FyroFrameworkState &state, const FyroInstanceSlot &slot)
{
    std::lock_guard<std::mutex> processLock(state.processMutex);
    return slot.requestsInFlight >= 1;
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
    LeaveRequest(state, instanceId);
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
    FyroInstanceSlot &slot = state.slots[instanceId - 1];
    // Requests are counted under instanceMutex, so none can start now. A
    // refused stop changes nothing: the instance stays usable, and a stop
    // once the requests have returned releases it.
    if (StopMustWait(state, slot)) {
        FYRO_LOGE("FyroStop", "fyro stop failed, stop when processing.");
        return -1;
    }
    int result = slot.processor->BufferDeinit();
    if (result != 0) {
        FYRO_LOGE("FyroStop", "fyro stop failed BufferDeinit.");
        return result;
    }
    FreeSlot(slot);
    if (lastInstance) {
        PowerDownLast(state);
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
