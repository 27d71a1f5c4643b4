// FyroProcessor: serves one accelerator instance. It owns the instance's
// start configuration, the algorithm library's memories, the driver request
// record and the buffers of the request in progress, and provides the steps
// of the request pipeline that every processor kind runs.
#ifndef UVOFYROFW_FRAMEWORK_PROCESSOR_FYRO_PROCESSOR_H
#define UVOFYROFW_FRAMEWORK_PROCESSOR_FYRO_PROCESSOR_H

#include <buffer_internal/fyro_buffer.h>
#include <cstdint>
#include <memory>
#include <uvo_contracts/fyro_algo_types.h>
#include <uvo_contracts/fyro_driver.h>
#include <uvo_contracts/vornfyro_entries.h>
#include <uvofyrofw/fyro_interface.h>
#include <vector>

// The record exchanged with the algorithm library, as the processor holds it.
struct FyroProcessorParam {
    FyroAlgoParam algoParam;
};
static_assert(sizeof(FyroProcessorParam) == 832, "FyroProcessorParam layout");

constexpr uint32_t FYRO_MODULE_ID_UNSET = 12;
constexpr int64_t FYRO_IDLE_TIMEOUT_MS = 3000;

class FyroProcessor {
public:
    FyroProcessor(int devFd, int instanceId, const FyroAppCfg &cfg);
    virtual ~FyroProcessor();
    FyroProcessor(const FyroProcessor &) = delete;
    FyroProcessor &operator=(const FyroProcessor &) = delete;

    // Obtains and maps the algorithm memories and the kind's device memory:
    // 0 or a nonzero failure value.
    virtual int BufferInit() = 0;
    // Runs one request (never null) through the pipeline: 0 or -1.
    virtual int ProcessRequest(FyroRequest *req) = 0;
    // Withdraws what BufferInit mapped: 0 or the nonzero result of the unmap.
    virtual int BufferDeinit() = 0;

    void SetAlgoFuncs(KovanProcessFunc pre, KovanProcessFunc post);

protected:
    // Pipeline steps shared by every kind.
    bool CheckRequest(const FyroRequest *req);
    void FillAlgoParam(FyroRequest *req);
    int PreProcessAlgoCore();
    bool SendRequest();
    int PostProcessAlgoCore();
    void ReleaseRequestBuffers();
    void DumpAppCfg() const;
    void DumpRequest() const;
    // Buffer steps of one processor.
    int GetAlgoMem();
    int MapAlgoBuffer();
    // Withdraws the mapping MapAlgoBuffer made, once: a repeated call after
    // the driver accepted the unmap does nothing. Returns 0.
    int UnmapAlgoBuffer();

    int m_devFd;
    int m_instanceId;
    FyroAppCfg m_appCfg;
    uint32_t m_moduleId;
    FyroProcessorParam m_param;
    FyroDrvReq m_req;
    std::shared_ptr<FyroBuffer> m_sharedEnvBuf;
    int64_t m_timeoutMs;
    KovanProcessFunc prePrecessFunc;
    KovanProcessFunc postPrecessFunc;
    std::vector<std::shared_ptr<FyroBuffer>> m_inputBufs;
    std::vector<std::shared_ptr<FyroBuffer>> m_outputBufs;

private:
    bool m_algoBufMapped = false; // the driver holds sharedEnv for this instance
    bool ImportRequestBuffers(const FyroBufInfo *infos, uint32_t count, bool inputs);
};

#endif
