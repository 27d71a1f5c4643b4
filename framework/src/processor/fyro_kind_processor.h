// What distinguishes one processor kind from another: its module number, its
// process-wide state and the words of its messages. FyroKindProcessor runs
// the shared request pipeline and buffer setup over one kind's data.
#ifndef UVOFYROFW_FRAMEWORK_PROCESSOR_FYRO_KIND_PROCESSOR_H
#define UVOFYROFW_FRAMEWORK_PROCESSOR_FYRO_KIND_PROCESSOR_H

#include "processor/fyro_processor.h"
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

// Process-wide state of one kind, shared by all its processors.
struct FyroKindState {
    std::atomic<int32_t> mapRefCount{0}; // processors between BufferInit and BufferDeinit
    std::atomic<int32_t> busyCount{0};   // requests of the kind inside the driver: 0 or 1
    std::mutex kindMutex;                // guards the map-buffer decisions and the idle wait
    std::condition_variable idleCond;    // signalled when busyCount drops
    std::shared_ptr<FyroBuffer> mapBuf;  // the kind's device memory
};

// The kind's own message texts (after the "%s:%s:%d: " prefix).
struct FyroKindMessages {
    const char *notMapped;
    const char *checkFailed;
    const char *preProcessFailed;
    const char *idleTimeout;
    const char *drvRequestFailed;
    const char *postProcessFailed;
    const char *noMapBuffer;
};

struct FyroKindTraits {
    uint32_t moduleId;
    bool logsRequestCounts; // logs the request's counts on entry to ProcessRequest
    FyroKindMessages messages;
    FyroKindState &state;
};

class FyroKindProcessor : public FyroProcessor {
public:
    int BufferInit() override;
    int ProcessRequest(FyroRequest *req) override;
    int BufferDeinit() override;

protected:
    FyroKindProcessor(int devFd, int instanceId, const FyroAppCfg &cfg, const FyroKindTraits &kind);

private:
    int RunPipeline(FyroRequest *req);
    bool WaitIdle();
    void LeaveBusy();
    int MapBuffer();
    int UnmapBuffer();

    const FyroKindTraits &m_kind;
    // This processor's part in the kind's mapRefCount: not yet counted,
    // counted (BufferInit succeeded), or given back by a BufferDeinit.
    enum class KindReference { None, Held, GivenBack };
    KindReference m_kindReference = KindReference::None;
};

#endif
