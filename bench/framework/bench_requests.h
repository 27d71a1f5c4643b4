// Requests of every processor kind at the benchmarks' frame size, with
// buffers from the DMA heap: planes with a textured picture, keypoint lists
// with a few entries.
#ifndef UVO_BENCH_FRAMEWORK_BENCH_REQUESTS_H
#define UVO_BENCH_FRAMEWORK_BENCH_REQUESTS_H

#include "host/testing/dma_buffer.h"
#include <memory>
#include <uvofyrofw/fyro_interface.h>
#include <vector>

constexpr uint32_t BENCH_WIDTH = 640;
constexpr uint32_t BENCH_HEIGHT = 480;

struct BenchKind {
    const char *word;
    uint32_t module;
    int32_t flowType;
    int32_t appType;
};

// One selecting pair of each kind, and the three fe pairs.
const std::vector<BenchKind> &BenchKinds();
const std::vector<BenchKind> &FeKinds();

class BenchRequest {
public:
    explicit BenchRequest(const BenchKind &kind);
    bool Valid() const { return m_valid; }
    const FyroAppCfg &Cfg() const { return m_cfg; }
    FyroRequest &Request() { return m_req; }
    const std::vector<const uvo_host::DmaBuffer *> &Inputs() const { return m_inputViews; }
    const std::vector<const uvo_host::DmaBuffer *> &Outputs() const { return m_outputViews; }

private:
    // The new buffer; the request is invalid when the heap refused it.
    uvo_host::DmaBuffer &Add(uint32_t size, bool input);

    bool m_valid = true;
    FyroAppCfg m_cfg{};
    FyroRequest m_req{};
    std::vector<std::unique_ptr<uvo_host::DmaBuffer>> m_buffers;
    std::vector<const uvo_host::DmaBuffer *> m_inputViews, m_outputViews;
};

#endif
