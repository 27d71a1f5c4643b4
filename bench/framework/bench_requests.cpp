/*
 * Builds one ready-to-send request for a processor kind. The constructor copies the kind's types
 * and the frame size into the config, picks buffers by module, fills the inputs and hands both
 * view lists to MakeFyroRequest. Each buffer goes through Add, which owns it and notes whether it
 * could be made; the fillers skip an invalid one, so the caller checks Valid() before sending.
 */
#include "bench_requests.h"

#include "host/testing/request_setup.h"
#include <cstring>
#include <fyro_client/fyro_request.h>
#include <string>

namespace {

constexpr uint32_t LIST_ENTRIES = 512;
constexpr uint32_t LIST_SIZE = sizeof(VornListHeader) + LIST_ENTRIES * sizeof(VornKeypoint);
constexpr uint32_t LIST_FILLED = 64;

void FillList(fyro_client::DmaBuffer &buffer, uint32_t seed)
{
    if (!buffer.Valid()) {
        return;
    }
    VornListHeader header{VORN_KEYPOINTS_MAGIC, LIST_FILLED, LIST_FILLED, 0};
    std::memcpy(buffer.Data(), &header, sizeof header);
    for (uint32_t i = 0; i < LIST_FILLED; ++i) {
        // The seed moves x alone: for i = 2, seeds 1 and 2 give x 75 and 76, while y stays 106 and
        // the unsigned product, which wraps at 32 bits, is the same in both lists.
        VornKeypoint kp{static_cast<uint16_t>((i * 37 + seed) % BENCH_WIDTH),
                        static_cast<uint16_t>((i * 53) % BENCH_HEIGHT), i * 2654435761u, 1000};
        std::memcpy(buffer.Data() + sizeof header + i * sizeof kp, &kp, sizeof kp);
    }
    buffer.EndWrite();
}

void FillPlane(fyro_client::DmaBuffer &buffer, int shift)
{
    if (buffer.Valid()) {
        uvo_host::FillSquares(buffer.Data(), BENCH_WIDTH, BENCH_HEIGHT, BENCH_WIDTH, shift, shift);
        buffer.EndWrite();
    }
}

} // namespace

BenchRequest::BenchRequest(const fyro_client::FyroKind &kind)
{
    m_cfg.flowType = kind.flowType;
    m_cfg.appType = kind.appType;
    m_cfg.width = BENCH_WIDTH;
    m_cfg.height = BENCH_HEIGHT;
    m_cfg.stride = BENCH_WIDTH;
    const uint32_t plane = BENCH_WIDTH * BENCH_HEIGHT;
    switch (kind.module) {
    case VORN_MODULE_FM:
        FillList(Add(LIST_SIZE, true), 1);
        FillList(Add(LIST_SIZE, true), 2);
        Add(LIST_SIZE, false);
        break;
    case VORN_MODULE_MT:
        FillPlane(Add(plane, true), 0);
        FillPlane(Add(plane, true), 3);
        Add(plane, false);
        break;
    default:
        FillPlane(Add(plane, true), 0);
        Add(kind.module == VORN_MODULE_FET  ? LIST_SIZE
            : kind.module == VORN_MODULE_GR ? plane / 4
                                            : plane,
            false);
    }
    // Built last, when both view lists are complete.
    m_req = fyro_client::MakeFyroRequest(m_cfg, m_inputViews, m_outputViews);
}

fyro_client::DmaBuffer &BenchRequest::Add(uint32_t size, bool input)
{
    // Held by pointer, so the views and the returned reference stay good when the vector grows.
    m_buffers.push_back(std::make_unique<fyro_client::DmaBuffer>(size));
    fyro_client::DmaBuffer &buffer = *m_buffers.back();
    m_valid = m_valid && buffer.Valid();
    (input ? m_inputViews : m_outputViews).push_back(&buffer);
    return buffer;
}
