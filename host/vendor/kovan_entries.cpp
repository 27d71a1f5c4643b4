// The library's three accelerator entry points. The size query asks for one
// page of private work memory (the instance's request state) and one page of
// shared memory (the device's result record and the request ticket).
// Pre-processing describes the request in the driver request's body and
// writes its ticket into the shared memory; post-processing accepts the
// device's result only when it answers that very request.
#include "host/vendor/entry_faults.h"
#include "host/vendor/flow_table.h"
#include "host/vendor/request_body.h"
#include <uvo_contracts/vornfyro_entries.h>

#include <uvo_host/vorn_formats.h>

#include <cstring>

#define VORN_API __attribute__((visibility("default")))

namespace vorn {
namespace {

constexpr uint32_t kWorkStateMagic = 0x54535756; // "VWST"

// The instance's state, kept in its work memory (zero-filled by the caller).
struct WorkState {
    uint32_t magic;
    uint32_t module;
    uint32_t nextSequence;
    uint32_t pendingSequence; // 0: no request between pre- and post-processing
};
static_assert(sizeof(WorkState) <= VORN_WORK_ENV_SIZE, "work state fits the work memory");

constexpr int kRefused = -1;

bool CallValid(uint32_t version, const FyroAlgoParam *param)
{
    return version == FYRO_VERSION && param != nullptr && param->appCfg != nullptr &&
           param->appCfgSize == sizeof(FyroAppCfg);
}

// The request's state and shared memory, when both are as the size query asked.
WorkState *StateOf(const FyroAlgoParam &param)
{
    if (param.workEnvAddr == nullptr || param.workEnvSize < sizeof(WorkState) ||
        param.sharedEnv.addr == nullptr || !DescriptorOpen(param.sharedEnv.fd) ||
        param.sharedEnv.size < VORN_SHARED_ENV_SIZE)
        return nullptr;
    return static_cast<WorkState *>(param.workEnvAddr);
}

int ModuleOf(const FyroAppCfg &cfg)
{
    return ModuleOfFlow(cfg.flowType, cfg.appType);
}

} // namespace
} // namespace vorn

using namespace vorn;

extern "C" VORN_API int KovanGetMemorySize(uint32_t version, FyroAlgoParam *param)
{
    if (EntryFails(VORN_ENTRY_GET_MEMORY_SIZE))
        return kRefused;
    if (!CallValid(version, param) || ModuleOf(*param->appCfg) < 0)
        return kRefused;
    param->workEnvSize = VORN_WORK_ENV_SIZE;
    param->sharedEnv.size = VORN_SHARED_ENV_SIZE;
    return 0;
}

extern "C" VORN_API int KovanProcessAlgoCall(uint32_t version, FyroAlgoParam *param, FyroDrvReq *req)
{
    if (EntryFails(VORN_ENTRY_PROCESS_CALL))
        return kRefused;
    if (!CallValid(version, param) || req == nullptr)
        return kRefused;
    WorkState *state = StateOf(*param);
    const int module = ModuleOf(*param->appCfg);
    if (state == nullptr || module < 0)
        return kRefused;
    if (state->magic != kWorkStateMagic)
        *state = WorkState{kWorkStateMagic, static_cast<uint32_t>(module), 1, 0};
    if (state->module != static_cast<uint32_t>(module))
        return kRefused; // the instance serves another module
    VornRequestBody body;
    if (!DescribeRequest(module, *param, &body))
        return kRefused;
    body.sequence = state->nextSequence++;
    if (state->nextSequence == 0)
        state->nextSequence = 1;
    memcpy(req->body, &body, sizeof body);
    req->frame_num = static_cast<int32_t>(body.sequence);
    req->rate_value = 0;
    req->work_module = module;

    const VornTicket ticket = {VORN_TICKET_MAGIC, body.sequence, body.module, 0};
    memcpy(static_cast<uint8_t *>(param->sharedEnv.addr) + VORN_TICKET_OFFSET, &ticket, sizeof ticket);
    state->pendingSequence = body.sequence;
    return 0;
}

extern "C" VORN_API int KovanProcessAlgoPackage(uint32_t version, FyroAlgoParam *param, FyroDrvReq *req)
{
    if (EntryFails(VORN_ENTRY_PROCESS_PACKAGE))
        return kRefused;
    if (!CallValid(version, param) || req == nullptr)
        return kRefused;
    WorkState *state = StateOf(*param);
    if (state == nullptr || state->magic != kWorkStateMagic || state->pendingSequence == 0)
        return kRefused;
    const uint32_t expected = state->pendingSequence;
    state->pendingSequence = 0;
    VornResultRecord result;
    memcpy(&result, static_cast<const uint8_t *>(param->sharedEnv.addr) + VORN_RESULT_OFFSET, sizeof result);
    if (result.magic != VORN_RESULT_MAGIC || result.sequence != expected || result.module != state->module ||
        req->work_module != static_cast<int32_t>(state->module))
        return kRefused; // not this request's result: the CPU did not see the device's write
    return result.status == VORN_STATUS_OK ? 0 : result.status;
}
