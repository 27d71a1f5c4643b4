#include "bench_requests.h"

#include "host/testing/request_setup.h"
#include <cstring>
#include <string>

namespace {

constexpr uint32_t LIST_ENTRIES = 512;
constexpr uint32_t LIST_SIZE = sizeof(VornListHeader) + LIST_ENTRIES * sizeof(VornKeypoint);
constexpr uint32_t LIST_FILLED = 64;

void FillList(uvo_host::DmaBuffer &buffer, uint32_t seed)
{
    if (!buffer.Valid()) {
        return;
    }
    VornListHeader header{VORN_KEYPOINTS_MAGIC, LIST_FILLED, LIST_FILLED, 0};
    std::memcpy(buffer.Data(), &header, sizeof header);
    for (uint32_t i = 0; i < LIST_FILLED; ++i) {
        VornKeypoint kp{static_cast<uint16_t>((i * 37 + seed) % BENCH_WIDTH),
                        static_cast<uint16_t>((i * 53) % BENCH_HEIGHT), i * 2654435761u, 1000};
        std::memcpy(buffer.Data() + sizeof header + i * sizeof kp, &kp, sizeof kp);
    }
    buffer.Flush();
}

void FillPlane(uvo_host::DmaBuffer &buffer, int shift)
{
    if (buffer.Valid()) {
        uvo_host::FillSquares(buffer.Data(), BENCH_WIDTH, BENCH_HEIGHT, BENCH_WIDTH, shift, shift);
        buffer.Flush();
    }
}

} // namespace

const std::vector<BenchKind> &BenchKinds()
{
    static const std::vector<BenchKind> kinds = {
        {"mt", VORN_MODULE_MT, 4, 1}, {"fe", VORN_MODULE_FE, 4, 0}, {"fet", VORN_MODULE_FET, 0, 5},
        {"fm", VORN_MODULE_FM, 0, 4}, {"gr", VORN_MODULE_GR, 2, 8},
    };
    return kinds;
}

const std::vector<BenchKind> &FeKinds()
{
    static const std::vector<BenchKind> kinds = {
        {"fe", VORN_MODULE_FE, 4, 0}, {"fe", VORN_MODULE_FE, 3, 9}, {"fe", VORN_MODULE_FE, 4, 5}};
    return kinds;
}

BenchRequest::BenchRequest(const BenchKind &kind)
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
    m_req.cfg = m_cfg;
    m_req.inputCnt = static_cast<uint32_t>(m_inputViews.size());
    m_req.outputCnt = static_cast<uint32_t>(m_outputViews.size());
    for (size_t i = 0; i < m_inputViews.size(); ++i) {
        m_req.inputs[i] = {m_inputViews[i]->Fd(), static_cast<uint32_t>(m_inputViews[i]->Size())};
    }
    for (size_t i = 0; i < m_outputViews.size(); ++i) {
        m_req.outputs[i] = {m_outputViews[i]->Fd(), static_cast<uint32_t>(m_outputViews[i]->Size())};
    }
}

uvo_host::DmaBuffer &BenchRequest::Add(uint32_t size, bool input)
{
    m_buffers.push_back(std::make_unique<uvo_host::DmaBuffer>(size));
    uvo_host::DmaBuffer &buffer = *m_buffers.back();
    m_valid = m_valid && buffer.Valid();
    (input ? m_inputViews : m_outputViews).push_back(&buffer);
    return buffer;
}
