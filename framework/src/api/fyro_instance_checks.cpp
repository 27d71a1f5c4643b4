/*
 * Guards the entry points with three checks that read the configuration or framework state and
 * change neither. A start passes its configuration through the first and then gets a free id from
 * the second. Requests and stops go through the third, which must pass before a slot's processor
 * is used. Ids run from 1 to FYRO_MAX_USER, and id n lives in slots[n - 1].
 */
#include "api/fyro_instance_checks.h"

#include "log/fyro_log.h"

namespace {

constexpr int32_t MAX_FLOW_TYPE = 4;
constexpr int32_t MAX_APP_TYPE = 16;
constexpr uint32_t MIN_SIDE = 40;
constexpr uint32_t MAX_SIDE = 1024;
constexpr uint32_t STRIDE_ALIGN = 16;

// Both bounds are inclusive: 40 and 1024 pass, 39 and 1025 fail.
bool SideInRange(uint32_t side)
{
    return side >= MIN_SIDE && side <= MAX_SIDE;
}

} // namespace

int CheckStartCfg(const FyroAppCfg &cfg)
{
    // Negative types pass here; the factory finds no kind for them.
    bool valid = cfg.flowType <= MAX_FLOW_TYPE && cfg.appType <= MAX_APP_TYPE && SideInRange(cfg.width) &&
                 SideInRange(cfg.height) && cfg.stride >= cfg.width && cfg.stride % STRIDE_ALIGN == 0;
    // The stride must cover a row and be a multiple of 16: for width 1000, a stride of 1008
    // passes, while 1000 fails because it leaves a remainder of 8.
    if (!valid) {
        FYRO_LOGE("CheckStartCfg",
                  "fyro invalid startCfg: flowType[%u], appType[%u], width[%u], height[%u], stride[%u]",
                  static_cast<uint32_t>(cfg.flowType), static_cast<uint32_t>(cfg.appType), cfg.width,
                  cfg.height, cfg.stride);
        return -1;
    }
    return 0;
}

int GetInstanceId(const FyroFrameworkState &state)
{
    // The scan reserves nothing, so the caller keeps instanceMutex until it has written slot.id;
    // otherwise two starts could get the same id.
    for (int i = 0; i < FYRO_MAX_USER; ++i) {
        if (state.slots[i].id == 0) {
            return i + 1;
        }
    }
    FYRO_LOGE("GetInstanceId", "fyro failed to get instanceId, exceed max user");
    return -1;
}

int CheckInstanceId(const FyroFrameworkState &state, int instanceId)
{
    if (state.devFd < 0) {
        FYRO_LOGE("CheckInstanceId", "fyro device not open");
        return -1;
    }
    // This has to precede the slot lookup below, which indexes the array with instanceId - 1.
    if (instanceId < 1 || instanceId > FYRO_MAX_USER) {
        FYRO_LOGE("CheckInstanceId", "fyro invalid instanceId[%d]", instanceId);
        return -1;
    }
    if (state.fyroPowerRef.load(std::memory_order_acquire) == 0) {
        FYRO_LOGE("CheckInstanceId", "fyro not start or power up");
        return -1;
    }
    const FyroInstanceSlot &slot = state.slots[instanceId - 1];
    // During a start the slot already has its processor but ready is still false, so the id is
    // refused until set-up ends.
    if (!slot.processor || !slot.ready) {
        FYRO_LOGE("CheckInstanceId", "fyro instanceId[%d] processor is null", instanceId);
        return -1;
    }
    return 0;
}
