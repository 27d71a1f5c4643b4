// Requests with valid buffers for each of the five processor kinds (the
// kinds and their pairs are fyro_client's table).
#ifndef UVO_TESTS_FRAMEWORK_KIND_REQUESTS_H
#define UVO_TESTS_FRAMEWORK_KIND_REQUESTS_H

#include <cstdint>
#include <fyro_client/dma_buffer.h>
#include <fyro_client/fyro_kinds.h>
#include <memory>
#include <string>
#include <uvofyrofw/fyro_interface.h>
#include <vector>

// Buffers of one valid request of a kind at width x height (stride =
// width rounded up to 16): inputs filled with a deterministic picture that
// depends on seed, outputs zeroed.
class KindRequest {
public:
    KindRequest(const fyro_client::FyroKind &kind, uint32_t width, uint32_t height, uint32_t seed);

    const FyroAppCfg &Cfg() const { return m_cfg; }
    FyroRequest Request() const;
    // Re-zeroes the outputs (through the CPU's view, synced).
    void ClearOutputs();
    // The outputs' bytes as the CPU sees them after the device wrote them.
    std::vector<uint8_t> OutputBytes(size_t index);
    size_t Outputs() const { return m_outputs.size(); }

private:
    std::unique_ptr<fyro_client::DmaBuffer> Alloc(uint32_t size);
    void FillPlane(fyro_client::DmaBuffer &buffer, uint32_t seed);
    void FillKeypointList(fyro_client::DmaBuffer &buffer, uint32_t seed);

    FyroAppCfg m_cfg;
    std::vector<std::unique_ptr<fyro_client::DmaBuffer>> m_inputs;
    std::vector<std::unique_ptr<fyro_client::DmaBuffer>> m_outputs;
};

#endif
