#include "processor/fyro_kind_processor.h"

#include "log/fyro_log.h"
#include <chrono>
#include <sys/ioctl.h>
#include <uvofyrofw/bounded_memory.h>

namespace {
constexpr const char *DRV_MAP_BUF_NAME = "FyroDrvMapBuf";
} // namespace

FyroKindProcessor::FyroKindProcessor(int devFd, int instanceId, const FyroAppCfg &cfg,
                                     const FyroKindTraits &kind)
    : FyroProcessor(devFd, instanceId, cfg), m_kind(kind)
{
    m_moduleId = kind.moduleId;
}

int FyroKindProcessor::ProcessRequest(FyroRequest *req)
{
    if (m_kind.logsRequestCounts) {
        FYRO_LOGI("ProcessRequest", "fyroReq inputCnt:[%d], outputCnt:[%d] \n", req->inputCnt,
                  req->outputCnt);
    }
    if (m_kind.state.mapRefCount.load(std::memory_order_acquire) == 0) {
        FYRO_LOGE_PREFIXED("ProcessRequest", m_kind.messages.notMapped);
        return -1;
    }
    int r = RunPipeline(req);
    ReleaseRequestBuffers();
    return r;
}

int FyroKindProcessor::RunPipeline(FyroRequest *req)
{
    if (!CheckRequest(req)) {
        FYRO_LOGE_PREFIXED("ProcessRequest", m_kind.messages.checkFailed);
        return -1;
    }
    FillAlgoParam(req);
    if (PreProcessAlgoCore() != 0) {
        FYRO_LOGE_PREFIXED("ProcessRequest", m_kind.messages.preProcessFailed);
        return -1;
    }
    if (!WaitIdle()) {
        FYRO_LOGE_PREFIXED("ProcessRequest", m_kind.messages.idleTimeout);
        return -1;
    }
    bool sent = SendRequest();
    LeaveBusy();
    if (!sent) {
        FYRO_LOGE_PREFIXED("ProcessRequest", m_kind.messages.drvRequestFailed);
        return -1;
    }
    if (PostProcessAlgoCore() != 0) {
        FYRO_LOGE_PREFIXED("ProcessRequest", m_kind.messages.postProcessFailed);
        return -1;
    }
    return 0;
}

// Waits, at most m_timeoutMs on the monotonic clock, until no request of the
// kind is in the driver, and then marks the kind busy.
bool FyroKindProcessor::WaitIdle()
{
    FyroKindState &state = m_kind.state;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timeoutMs);
    std::unique_lock<std::mutex> lock(state.kindMutex);
    if (!state.idleCond.wait_until(lock, deadline, [&state] { return state.busyCount.load() == 0; })) {
        return false;
    }
    state.busyCount.fetch_add(1);
    return true;
}

// Ends the kind's busy period. When the kind's last processor was wound down
// while this request was in the driver, its device memory is withdrawn now.
void FyroKindProcessor::LeaveBusy()
{
    FyroKindState &state = m_kind.state;
    {
        std::lock_guard<std::mutex> lock(state.kindMutex);
        state.busyCount.fetch_sub(1);
        if (state.busyCount.load() == 0 && state.mapRefCount.load() == 0 && state.mapBuf) {
            UnmapBuffer();
        }
    }
    state.idleCond.notify_one();
}

int FyroKindProcessor::BufferInit()
{
    int r = GetAlgoMem();
    if (r != 0) {
        return r;
    }
    r = MapAlgoBuffer();
    if (r != 0) {
        return r;
    }
    FyroKindState &state = m_kind.state;
    std::lock_guard<std::mutex> lock(state.kindMutex);
    // A kind whose memory is still mapped (its last processor stopped while a
    // request was in the driver) keeps using that mapping.
    if (state.mapRefCount.load() == 0 && !state.mapBuf && MapBuffer() != 0) {
        UnmapAlgoBuffer(); // the shared memory is freed with this processor
        return -1;
    }
    state.mapRefCount.fetch_add(1, std::memory_order_release);
    m_kindReference = KindReference::Held;
    return 0;
}

int FyroKindProcessor::BufferDeinit()
{
    int r = UnmapAlgoBuffer();
    FyroKindState &state = m_kind.state;
    std::lock_guard<std::mutex> lock(state.kindMutex);
    // Each processor gives its reference back exactly once. A wind-down
    // repeated after a refused unmap retries that unmap only while the kind's
    // buffer is still held and unused: once another processor has taken it
    // over or withdrawn it, nothing is left to this one.
    const bool retry = m_kindReference == KindReference::GivenBack;
    if (m_kindReference == KindReference::Held) {
        state.mapRefCount.fetch_sub(1, std::memory_order_release);
        m_kindReference = KindReference::GivenBack;
    }
    if (state.mapRefCount.load() == 0 && state.busyCount.load() == 0 && (!retry || state.mapBuf)) {
        r = UnmapBuffer();
    }
    return r;
}

int FyroKindProcessor::MapBuffer()
{
    FyroKindState &state = m_kind.state;
    FyroMemSizeArg sizeArg;
    memset_s(&sizeArg, sizeof(sizeArg), 0, sizeof(sizeArg));
    sizeArg.moduleId = m_moduleId;
    int r = ioctl(m_devFd, FYRO_IOC_GET_MEM_SIZE, &sizeArg);
    FYRO_LOGI("MapBuffer", "get fyro device mem_size[0x%x]", sizeArg.memSize);
    if (r != 0 || sizeArg.memSize == 0) {
        FYRO_LOGE("MapBuffer", "fyro failed to get drv mem_size[0x%x]", sizeArg.memSize);
        return -1;
    }
    state.mapBuf = MakeSharedNoThrow<FyroBuffer>(sizeArg.memSize, 0, FYRO_MEM_TYPE_DRV_MAP, DRV_MAP_BUF_NAME);
    if (!state.mapBuf || state.mapBuf->GetStatus() != FYRO_BUF_OK) {
        FYRO_LOGE("MapBuffer", "fyro failed to alloc drv mem_size[0x%x]", sizeArg.memSize);
        state.mapBuf.reset();
        return -1;
    }
    FyroMapArg mapArg;
    memset_s(&mapArg, sizeof(mapArg), 0, sizeof(mapArg));
    mapArg.moduleId = m_moduleId;
    mapArg.index = 0;
    mapArg.fd = state.mapBuf->GetFd();
    mapArg.size = sizeArg.memSize;
    mapArg.attribute = FYRO_MAP_ATTRIBUTE;
    if (ioctl(m_devFd, FYRO_IOC_MAP_BUF, &mapArg) != 0) {
        FYRO_LOGE("MapBuffer", "fyro failed to map buffer.");
        state.mapBuf.reset();
        return -1;
    }
    return 0;
}

int FyroKindProcessor::UnmapBuffer()
{
    FyroKindState &state = m_kind.state;
    if (!state.mapBuf) {
        FYRO_LOGE_PREFIXED("UnmapBuffer", m_kind.messages.noMapBuffer);
        return -1;
    }
    FyroUnmapArg arg;
    memset_s(&arg, sizeof(arg), 0, sizeof(arg));
    arg.moduleId = m_moduleId;
    int r = ioctl(m_devFd, FYRO_IOC_UNMAP_BUF, &arg);
    if (r != 0) {
        FYRO_LOGE("UnmapBuffer", "fyro failed to unmap buffer.");
        return r;
    }
    state.mapBuf.reset();
    return 0;
}
