/*
 * Supplies the steps from which FyroKindProcessor builds set-up, requests and wind-down. Set-up
 * obtains the algorithm library's memory and then maps the shared part for the device. A request
 * imports its buffers, fills m_param, lets the library prepare m_req, sends that to the driver,
 * lets the library finish, and drops the buffers. m_param, m_req and the two buffer lists carry
 * the data from one step to the next, so the steps depend on that order.
 */
#include "processor/fyro_processor.h"

#include "log/fyro_log.h"
#include <new>
#include <sys/ioctl.h>
#include <uvofyrofw/bounded_memory.h>

namespace {

constexpr const char *INPUT_BUF_NAME = "FyroInputs";
constexpr const char *OUTPUT_BUF_NAME = "FyroOutputs";
constexpr const char *SHARED_ENV_BUF_NAME = "FyroAlgoWorkEnv";

// The one flow whose requests are sent without flushing CPU caches.
bool SkipsCacheFlush(const FyroAppCfg &cfg)
{
    return cfg.flowType == 1 && cfg.appType == 5;
}

} // namespace

// The module id stays unset until the derived constructor stores its kind's number. Both algorithm
// functions start as null, which the pre and post steps treat as nothing to do.
FyroProcessor::FyroProcessor(int devFd, int instanceId, const FyroAppCfg &cfg)
    : m_devFd(devFd), m_instanceId(instanceId), m_moduleId(FYRO_MODULE_ID_UNSET),
      m_timeoutMs(FYRO_IDLE_TIMEOUT_MS), prePrecessFunc(nullptr), postPrecessFunc(nullptr)
{
    // Zeroing also leaves workEnvAddr null, so the destructor can delete it even if GetAlgoMem
    // never allocated anything.
    memset_s(&m_param, sizeof(m_param), 0, sizeof(m_param));
    memset_s(&m_req, sizeof(m_req), 0, sizeof(m_req));
    memcpy_s(&m_appCfg, sizeof(m_appCfg), &cfg, sizeof(cfg));
    // Room for a full request, so that importing its buffers never reallocates.
    m_inputBufs.reserve(FYRO_MAX_BUF_NUM);
    m_outputBufs.reserve(FYRO_MAX_BUF_NUM);
}

// The descriptor is only forgotten here, not closed, because it belongs to the framework state and
// FyroPowerDown closes it. The work memory is deleted as the uint8_t array that GetAlgoMem
// allocated.
FyroProcessor::~FyroProcessor()
{
    m_devFd = -1;
    m_sharedEnvBuf.reset();
    delete[] static_cast<uint8_t *>(m_param.algoParam.workEnvAddr);
    m_param.algoParam.workEnvAddr = nullptr;
    prePrecessFunc = nullptr;
    postPrecessFunc = nullptr;
    std::vector<std::shared_ptr<FyroBuffer>>().swap(m_inputBufs);
    std::vector<std::shared_ptr<FyroBuffer>>().swap(m_outputBufs);
}

// FyroStart calls this before it marks the slot ready, so no request can run with only one of the
// functions set.
void FyroProcessor::SetAlgoFuncs(KovanProcessFunc pre, KovanProcessFunc post)
{
    prePrecessFunc = pre;
    postPrecessFunc = post;
}

// Outputs are imported only if all inputs were. After a failure, the buffers imported so far stay
// in the lists until ProcessRequest calls ReleaseRequestBuffers, which it does on failure too.
// Counts of zero pass.
bool FyroProcessor::CheckRequest(const FyroRequest *req)
{
    if (req->inputCnt > FYRO_MAX_BUF_NUM || req->outputCnt > FYRO_MAX_BUF_NUM) {
        FYRO_LOGE("CheckRequest", "fyro invalid req inputCnt:[%d], outputCnt:[%d].", req->inputCnt,
                  req->outputCnt);
        return false;
    }
    return ImportRequestBuffers(req->inputs, req->inputCnt, true) &&
           ImportRequestBuffers(req->outputs, req->outputCnt, false);
}

// Imports and maps each caller's dma-buf into this process. A buffer of
// nonzero size that could not be mapped has no address to hand to the
// algorithm library and fails the conversion.
bool FyroProcessor::ImportRequestBuffers(const FyroBufInfo *infos, uint32_t count, bool inputs)
{
    // Buffers are appended, so entry i belongs to infos[i] only if the list was empty at the
    // start; releasing the buffers after each request ensures that.
    std::vector<std::shared_ptr<FyroBuffer>> &bufs = inputs ? m_inputBufs : m_outputBufs;
    for (uint32_t i = 0; i < count; ++i) {
        const FyroBufInfo &info = infos[i];
        if (info.fd < 0) {
            if (inputs) {
                FYRO_LOGE("CheckRequest", "fyro invalid req input[%d]: fd[%d], size[%d]", i, info.fd,
                          info.size);
            } else {
                FYRO_LOGE("CheckRequest", "fyro invalid req output[%d]: fd[%d], size[%d]", i, info.fd,
                          info.size);
            }
            return false;
        }
        auto buf = MakeSharedNoThrow<FyroBuffer>(info.size, info.fd, FYRO_MEM_TYPE_REQUEST,
                                                 inputs ? INPUT_BUF_NAME : OUTPUT_BUF_NAME);
        if (!buf || buf->GetStatus() != FYRO_BUF_OK || (info.size != 0 && buf->GetApva() == nullptr)) {
            if (inputs) {
                FYRO_LOGE("CheckRequest", "fyro failed to convert input algo memory.");
            } else {
                FYRO_LOGE("CheckRequest", "fyro failed to convert output algo memory.");
            }
            return false;
        }
        bufs.push_back(std::move(buf));
    }
    return true;
}

// Needs a successful CheckRequest, since the buffer lists are indexed without a check. Entries
// past the counts are not cleared: after a request with three inputs, one with a single input
// rewrites entry 0 and leaves 1 and 2 as they were.
void FyroProcessor::FillAlgoParam(FyroRequest *req)
{
    FyroAlgoParam &param = m_param.algoParam;
    param.appCfg = &req->cfg;
    param.inputCnt = req->inputCnt;
    param.outputCnt = req->outputCnt;
    for (uint32_t i = 0; i < req->inputCnt; ++i) {
        param.inputs[i].fd = req->inputs[i].fd;
        param.inputs[i].size = req->inputs[i].size;
        // The address may be null for a buffer of size 0, which the import accepts.
        param.inputs[i].addr = m_inputBufs[i]->GetApva();
    }
    for (uint32_t i = 0; i < req->outputCnt; ++i) {
        param.outputs[i].fd = req->outputs[i].fd;
        param.outputs[i].size = req->outputs[i].size;
        param.outputs[i].addr = m_outputBufs[i]->GetApva();
    }
}

int FyroProcessor::PreProcessAlgoCore()
{
    // Clears what the previous request left, so without a pre function the driver gets a zeroed
    // request with just the instance number set.
    memset_s(&m_req, sizeof(m_req), 0, sizeof(m_req));
    if (prePrecessFunc == nullptr) {
        return 0;
    }
    if (prePrecessFunc(FYRO_VERSION, &m_param.algoParam, &m_req) == 0) {
        return 0;
    }
    FYRO_LOGE("PreProcessAlgoCore", "fyro algo prePrecessFunc failed.");
    DumpAppCfg();
    return -1;
}

bool FyroProcessor::SendRequest()
{
    // The choice rests on the configuration given at start, not on the one carried by the request.
    // Flushing has to happen before the ioctl so that the device sees what the CPU wrote.
    if (!SkipsCacheFlush(m_appCfg)) {
        for (const auto &buf : m_inputBufs) {
            buf->FlushCache();
        }
        if (m_sharedEnvBuf) {
            m_sharedEnvBuf->FlushCache();
        }
    }
    // The driver counts instances from 0, so id 1 is sent as 0, the same index MapAlgoBuffer used
    // for this instance's shared memory. It is set here because the pre step clears m_req.
    m_req.instance_id = static_cast<uint32_t>(m_instanceId - 1);
    if (ioctl(m_devFd, FYRO_IOC_SEND_REQ, &m_req) == 0) {
        // Done before the post step, so that the library does not read stale cached data from the
        // shared memory.
        if (m_sharedEnvBuf) {
            m_sharedEnvBuf->InvalidCache();
        }
        return true;
    }
    FYRO_LOGE("SendRequest", "fyro failed to send drv request");
    DumpRequest();
    return false;
}

// Runs after the kind's busy mark is released, so another processor of the same kind may already
// be in the driver. The library gets the same m_req that was passed to the driver.
int FyroProcessor::PostProcessAlgoCore()
{
    if (postPrecessFunc == nullptr) {
        return 0;
    }
    if (postPrecessFunc(FYRO_VERSION, &m_param.algoParam, &m_req) == 0) {
        return 0;
    }
    FYRO_LOGE("PostProcessAlgoCore", "fyro algo postPrecessFunc failed.");
    DumpRequest();
    return -1;
}

// Drops the request's buffers, last first; the lists keep their storage.
void FyroProcessor::ReleaseRequestBuffers()
{
    while (!m_inputBufs.empty()) {
        m_inputBufs.pop_back();
    }
    while (!m_outputBufs.empty()) {
        m_outputBufs.pop_back();
    }
}

// Prints the configuration kept from the start, which may differ from the failed request's own.
void FyroProcessor::DumpAppCfg() const
{
    FYRO_LOGI("DumpAppCfg", "AppCfg: flowType(%d), appType(%d), width(%d), height(%d), stride(%d)",
              m_appCfg.flowType, m_appCfg.appType, m_appCfg.width, m_appCfg.height, m_appCfg.stride);
}

void FyroProcessor::DumpRequest() const
{
    FYRO_LOGI("DumpRequest",
              "m_req:frame_num(%d), instance_id(%d), frame_num(%d), rate_value(%d), work_module(%d)",
              m_req.frame_num, m_req.instance_id, m_req.frame_num, m_req.rate_value, m_req.work_module);
}

// Asks the library for two sizes, then allocates private work memory and a buffer shared with the
// device. It is meant to run once per processor, since a second call would overwrite workEnvAddr
// without freeing the old block. After a failure, whatever was allocated stays with the processor
// until its destructor runs.
int FyroProcessor::GetAlgoMem()
{
    FyroAlgoParam &param = m_param.algoParam;
    param.appCfg = &m_appCfg;
    param.appCfgSize = sizeof(FyroAppCfg);
    int r = KovanGetMemorySize(FYRO_VERSION, &param);
    FYRO_LOGI("GetAlgoMem", "get algo workEnv.size[0x%x], sharedEnv.size[0x%x]", param.workEnvSize,
              param.sharedEnv.size);
    // A size of 0 for either memory counts as failure, even when the call itself returned 0.
    if (r != 0 || param.workEnvSize == 0 || param.sharedEnv.size == 0) {
        FYRO_LOGE("GetAlgoMem", "fyro failed to get workEnv.size:0x%x, sharedEnv.size:0x%x",
                  param.workEnvSize, param.sharedEnv.size);
        return -1;
    }
    // A size equal to the limit is still accepted, here and for the shared memory below.
    if (param.workEnvSize > FYRO_WORK_ENV_MAX) {
        FYRO_LOGE("GetAlgoMem", "get size failed. workEnv.size = %d", param.workEnvSize);
        return -1;
    }
    auto *workEnv = new (std::nothrow) uint8_t[param.workEnvSize];
    if (workEnv == nullptr) {
        FYRO_LOGE("GetAlgoMem", "fyro failed to alloc algo workEnv memory size[0x%x]", param.workEnvSize);
        return -1;
    }
    memset_s(workEnv, param.workEnvSize, 0, param.workEnvSize);
    // Stored before the shared memory is checked, so the destructor frees the block if a later
    // step fails.
    param.workEnvAddr = workEnv;
    const uint32_t sharedSize = param.sharedEnv.size;
    if (sharedSize > FYRO_SHARED_ENV_MAX) {
        FYRO_LOGE("GetAlgoMem", "get size failed. sharedEnv.size = %d", sharedSize);
        return -1;
    }
    // The library and the device both use the shared memory: one without a
    // process address is as unusable as one not allocated.
    m_sharedEnvBuf =
        MakeSharedNoThrow<FyroBuffer>(sharedSize, 0, FYRO_MEM_TYPE_ALGO_SHARED, SHARED_ENV_BUF_NAME);
    if (!m_sharedEnvBuf || m_sharedEnvBuf->GetStatus() != FYRO_BUF_OK ||
        m_sharedEnvBuf->GetApva() == nullptr) {
        FYRO_LOGE("GetAlgoMem", "fyro failed to alloc algo shareEnv memory size[0x%x]", sharedSize);
        return -1;
    }
    param.sharedEnv.fd = m_sharedEnvBuf->GetFd();
    param.sharedEnv.addr = m_sharedEnvBuf->GetApva();
    // The buffer's own size replaces the one the library asked for, and MapAlgoBuffer passes this
    // value to the driver.
    param.sharedEnv.size = m_sharedEnvBuf->GetSize();
    param.sharedEnv.type = FYRO_ALGO_MEM_TYPE_SHARED;
    FYRO_LOGI("GetAlgoMem", "alloc m_param.algoParam.sharedEnv.size:0x%x", param.sharedEnv.size);
    return 0;
}

// Needs a successful GetAlgoMem, which fills in the descriptor, size and type used here. The
// driver's index is the id less one, so instance 3 maps at index 2.
int FyroProcessor::MapAlgoBuffer()
{
    const FyroAlgoMem &shared = m_param.algoParam.sharedEnv;
    FyroMapArg arg;
    memset_s(&arg, sizeof(arg), 0, sizeof(arg));
    arg.moduleId = m_moduleId;
    arg.index = static_cast<uint32_t>(m_instanceId - 1);
    arg.fd = shared.fd;
    arg.size = shared.size;
    arg.attribute = static_cast<uint32_t>(shared.type);
    if (ioctl(m_devFd, FYRO_IOC_MAP_ALGO_BUF, &arg) != 0) {
        FYRO_LOGE("MapAlgoBuffer", "fyro failed to map algo buffer.");
        return -1;
    }
    // Lets UnmapAlgoBuffer tell a live mapping from one that was never made or is already gone.
    m_algoBufMapped = true;
    return 0;
}

// Returns 0 even when the driver refuses, so a refusal here does not make a stop fail. The flag
// then stays set and a repeated wind-down tries again; after a success, a repeat does nothing.
int FyroProcessor::UnmapAlgoBuffer()
{
    if (!m_algoBufMapped) {
        return 0;
    }
    FyroMapArg arg;
    memset_s(&arg, sizeof(arg), 0, sizeof(arg));
    arg.moduleId = m_moduleId;
    // The module number and index alone name the mapping; the other fields stay zero.
    arg.index = static_cast<uint32_t>(m_instanceId - 1);
    if (ioctl(m_devFd, FYRO_IOC_UNMAP_ALGO_BUF, &arg) != 0) {
        FYRO_LOGE("UnmapAlgoBuffer", "fyro failed to unmap algo buffer.");
    } else {
        m_algoBufMapped = false;
    }
    return 0;
}
