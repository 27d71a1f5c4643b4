// Requests of every processor kind at the benchmarks' frame size, with
// buffers from the DMA heap: planes with a textured picture, keypoint lists
// with a few entries.
#ifndef UVO_BENCH_FRAMEWORK_BENCH_REQUESTS_H
#define UVO_BENCH_FRAMEWORK_BENCH_REQUESTS_H

#include <fyro_client/dma_buffer.h>
#include <fyro_client/fyro_kinds.h>
#include <memory>
#include <uvofyrofw/fyro_interface.h>
#include <vector>

constexpr uint32_t BENCH_WIDTH = 640;
constexpr uint32_t BENCH_HEIGHT = 480;

class BenchRequest {
public:
    explicit BenchRequest(const fyro_client::FyroKind &kind);
    bool Valid() const { return m_valid; }
    const FyroAppCfg &Cfg() const { return m_cfg; }
    FyroRequest &Request() { return m_req; }
    const std::vector<const fyro_client::DmaBuffer *> &Inputs() const { return m_inputViews; }
    const std::vector<const fyro_client::DmaBuffer *> &Outputs() const { return m_outputViews; }

private:
    // The new buffer; the request is invalid when the heap refused it.
    fyro_client::DmaBuffer &Add(uint32_t size, bool input);

    bool m_valid = true;
    FyroAppCfg m_cfg{};
    FyroRequest m_req{};
    std::vector<std::unique_ptr<fyro_client::DmaBuffer>> m_buffers;
    std::vector<const fyro_client::DmaBuffer *> m_inputViews, m_outputViews;
};

#endif
