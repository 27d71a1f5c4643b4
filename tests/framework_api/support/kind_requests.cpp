/*
 * Builds the configuration and DMA buffers for one request, with sizes and contents chosen by the
 * kind's word. The constructor allocates and fills the inputs, and Request then wraps the same
 * buffers each time it is called. CPU access to buffer contents is bracketed by Begin and End
 * calls, whose failures are reported as test failures.
 */
#include "kind_requests.h"

#include "fyro_host_env.h"
#include <cstring>
#include <fyro_client/fyro_request.h>
#include <uvo_host/vorn_formats.h>

namespace {

constexpr uint32_t LIST_ENTRIES = 256;
// Room for 256 entries of 16 bytes, 4096 bytes after the header.
constexpr uint32_t LIST_SIZE = sizeof(VornListHeader) + LIST_ENTRIES * 16;

bool Is(const fyro_client::FyroKind &kind, const char *word)
{
    return std::strcmp(kind.word, word) == 0;
}

} // namespace

KindRequest::KindRequest(const fyro_client::FyroKind &kind, uint32_t width, uint32_t height, uint32_t seed)
{
    // Rounds up to a multiple of 16: a width of 50 gives 65 / 16 = 4, so 64, while 64 stays 64.
    uint32_t stride = (width + 15) / 16 * 16;
    m_cfg = MakeAppCfg(kind.flowType, kind.appType, width, height, stride);
    uint32_t plane = stride * height;
    // This kind takes two keypoint lists instead of planes, so it returns before any plane is
    // allocated.
    if (Is(kind, "fm")) {
        for (uint32_t i = 0; i < 2; ++i) {
            m_inputs.push_back(Alloc(LIST_SIZE));
            FillKeypointList(*m_inputs.back(), seed + i);
        }
        m_outputs.push_back(Alloc(LIST_SIZE));
        return;
    }
    unsigned planesIn = Is(kind, "mt") ? 2 : 1;
    for (uint32_t i = 0; i < planesIn; ++i) {
        m_inputs.push_back(Alloc(plane));
        FillPlane(*m_inputs.back(), seed + 7 * i);
    }
    if (Is(kind, "fet")) {
        m_outputs.push_back(Alloc(LIST_SIZE));
    } else if (Is(kind, "gr")) {
        // Half the width by half the height, so 64 x 48 needs 32 * 24 = 768 bytes.
        m_outputs.push_back(Alloc((width / 2) * (height / 2)));
    } else {
        m_outputs.push_back(Alloc(plane));
    }
}

std::unique_ptr<fyro_client::DmaBuffer> KindRequest::Alloc(uint32_t size)
{
    auto buffer = std::make_unique<fyro_client::DmaBuffer>(FyroHostEnv::Get().Heap(), size);
    if (!buffer->Valid()) {
        ADD_FAILURE() << buffer->Error();
        // A constructor cannot return an error, and a null buffer would be dereferenced by the
        // fill that follows.
        std::abort();
    }
    return buffer;
}

void KindRequest::FillPlane(fyro_client::DmaBuffer &buffer, uint32_t seed)
{
    std::string error;
    ASSERT_TRUE(buffer.BeginWrite(&error)) << error;
    uint32_t state = seed * 2654435761u + 1;
    for (uint32_t y = 0; y < m_cfg.height; ++y) {
        for (uint32_t x = 0; x < m_cfg.width; ++x) {
            // Blocks with corners, plus a little noise.
            state = state * 1103515245u + 12345u;
            // Gives 0, 90 or 180 in 8-pixel blocks, with seed shifting them sideways. With seed 1,
            // x = 6 gives 0 and x = 7 gives 90 in the top row. The noise adds at most 7, so the
            // sum of 187 fits a byte.
            uint32_t block = ((x + seed) / 8 + (y / 8)) % 3 * 90;
            buffer.Data()[y * m_cfg.stride + x] = static_cast<uint8_t>(block + ((state >> 16) & 7));
        }
    }
    ASSERT_TRUE(buffer.EndWrite(&error)) << error;
}

void KindRequest::FillKeypointList(fyro_client::DmaBuffer &buffer, uint32_t seed)
{
    std::string error;
    ASSERT_TRUE(buffer.BeginWrite(&error)) << error;
    VornListHeader header{VORN_KEYPOINTS_MAGIC, 32, 32, 0};
    std::memcpy(buffer.Data(), &header, sizeof header);
    for (uint32_t i = 0; i < header.count; ++i) {
        VornKeypoint kp{};
        // Keeps x within 4 to 53 and y within 4 to 43, inside a 64 x 48 picture. For i = 8 and
        // seed 5, x is 4 + 61 % 50 = 15 and y is 4.
        kp.x = static_cast<uint16_t>(4 + (i * 7 + seed) % 50);
        kp.y = static_cast<uint16_t>(4 + (i * 5) % 40);
        kp.descriptor = (i * 2654435761u) ^ seed;
        kp.score = 1000 + i;
        std::memcpy(buffer.Data() + sizeof header + i * sizeof kp, &kp, sizeof kp);
    }
    ASSERT_TRUE(buffer.EndWrite(&error)) << error;
}

FyroRequest KindRequest::Request() const
{
    // These are bare pointers and m_inputs and m_outputs keep ownership, so this object must
    // outlive the use of its requests.
    std::vector<const fyro_client::DmaBuffer *> in, out;
    for (const auto &b : m_inputs) {
        in.push_back(b.get());
    }
    for (const auto &b : m_outputs) {
        out.push_back(b.get());
    }
    return fyro_client::MakeFyroRequest(m_cfg, in, out);
}

void KindRequest::ClearOutputs()
{
    std::string error;
    for (auto &b : m_outputs) {
        ASSERT_TRUE(b->BeginWrite(&error)) << error;
        std::memset(b->Data(), 0, b->Size());
        ASSERT_TRUE(b->EndWrite(&error)) << error;
    }
}

std::vector<uint8_t> KindRequest::OutputBytes(size_t index)
{
    std::string error;
    fyro_client::DmaBuffer &b = *m_outputs.at(index);
    EXPECT_TRUE(b.BeginRead(&error)) << error;
    // The bytes are copied before EndRead, so the result does not depend on the mapping
    // afterwards. An index out of range has already thrown in at().
    std::vector<uint8_t> bytes(b.Data(), b.Data() + b.Size());
    EXPECT_TRUE(b.EndRead(&error)) << error;
    return bytes;
}
