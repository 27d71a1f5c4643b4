// The five processor kinds as tests drive them: the pairs that select each,
// its module number and message word, and requests with valid buffers for it.
#ifndef UVO_TESTS_FRAMEWORK_KIND_REQUESTS_H
#define UVO_TESTS_FRAMEWORK_KIND_REQUESTS_H

#include "dma_buffer.h"
#include <cstdint>
#include <memory>
#include <string>
#include <uvofyrofw/fyro_interface.h>
#include <vector>

struct KindCase {
    const char *word; // mt, fe, fet, fm, gr
    int32_t flowType;
    int32_t appType;
    uint32_t module;
};

// One selecting pair of each kind.
const std::vector<KindCase> &OneCasePerKind();
// Every row of the factory table.
const std::vector<KindCase> &EveryFactoryRow();

// Buffers of one valid request of a kind at width x height (stride =
// width rounded up to 16): inputs filled with a deterministic picture that
// depends on seed, outputs zeroed.
class KindRequest {
public:
    KindRequest(const KindCase &kind, uint32_t width, uint32_t height, uint32_t seed);

    const FyroAppCfg &Cfg() const { return m_cfg; }
    FyroRequest Request() const;
    // Re-zeroes the outputs (through the CPU's view, synced).
    void ClearOutputs();
    // The outputs' bytes as the CPU sees them after the device wrote them.
    std::vector<uint8_t> OutputBytes(size_t index);
    size_t Outputs() const { return m_outputs.size(); }

private:
    std::unique_ptr<DmaBuffer> Alloc(uint32_t size);
    void FillPlane(DmaBuffer &buffer, uint32_t seed);
    void FillKeypointList(DmaBuffer &buffer, uint32_t seed);

    FyroAppCfg m_cfg;
    std::vector<std::unique_ptr<DmaBuffer>> m_inputs;
    std::vector<std::unique_ptr<DmaBuffer>> m_outputs;
};

#endif
