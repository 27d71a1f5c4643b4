/*
 * Holds what the demo's flows share: the table of kinds, the starting and stopping of accelerator
 * instances, timed requests, and copies between packed images and strided buffers. Start opens the
 * flow's own instance and then lets the derived class allocate, which may open more. Each open
 * instance is remembered with its configuration, which later requests reuse, and Stop empties that
 * list. Failures come back as false or -1 with a message.
 */
#include "demo_flow.h"

#include <fyro_client/fyro_request.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t STRIDE_ALIGN = 16;

// The result is dereferenced unchecked, so word must be in FyroKinds, as the five words used below
// are.
const fyro_client::FyroKind &Kind(const char *word)
{
    return *fyro_client::FindFyroKind(word);
}

} // namespace

const std::vector<DemoFlowKind> &DemoFlowKinds()
{
    static const std::vector<DemoFlowKind> kinds = {
        {Kind("mt"), 1, "motion mask of each frame against the one before"},
        {Kind("fe"), 1, "gradient magnitude"},
        {Kind("fet"), 1, "corner keypoints, drawn over the frame"},
        {Kind("fm"), 2, "keypoints matched between frames, drawn over the frame"},
        {Kind("gr"), 1, "frame resized to half its size"},
    };
    return kinds;
}

const DemoFlowKind *FindDemoFlowKind(const std::string &name)
{
    for (const DemoFlowKind &kind : DemoFlowKinds()) {
        if (name == kind.kind.word) {
            return &kind;
        }
    }
    return nullptr;
}

// The stride rounds the width up to a multiple of 16: 100 becomes 112, and 96 stays 96. It is
// computed from m_setup, which is declared earlier and so initialised first, because setup has
// been moved from. m_kind is a reference, so the kind must outlive the flow.
DemoFlow::DemoFlow(const DemoFlowKind &kind, DemoFlowSetup setup)
    : m_kind(kind), m_setup(std::move(setup)),
      m_stride((m_setup.width + STRIDE_ALIGN - 1) / STRIDE_ALIGN * STRIDE_ALIGN)
{
}

DemoFlow::~DemoFlow()
{
    std::string ignored;
    // The derived class and its buffers are already gone here. A caller who wants to know of a
    // refused stop calls Stop first, which leaves this call nothing to do.
    Stop(ignored);
}

bool DemoFlow::Start(fyro_client::DmaHeap &heap, std::string &error)
{
    // The flow's first instance is of its own kind; helpers follow in AllocateBuffers.
    if (StartInstance(m_kind.kind.flowType, m_kind.kind.appType, error) < 0) {
        // Instances opened before a failure stay in the list until Stop or the destructor.
        return false;
    }
    return AllocateBuffers(heap, error);
}

int DemoFlow::StartInstance(int32_t flowType, int32_t appType, std::string &error)
{
    Instance instance{};
    instance.cfg.flowType = flowType;
    instance.cfg.appType = appType;
    instance.cfg.width = m_setup.width;
    instance.cfg.height = m_setup.height;
    instance.cfg.stride = m_stride;
    instance.id = FyroStart(&instance.cfg);
    if (instance.id < 0) {
        error = m_setup.label + ": FyroStart(flowType " + std::to_string(flowType) + ", appType " +
                std::to_string(appType) +
                ") failed: the framework's log says why (is the accelerator driver at /dev/uvo_core and the "
                "algorithm library at /vendor/lib64/libvornfyro.so?)";
        return -1;
    }
    m_instances.push_back(instance);
    return instance.id;
}

// Stops the newest instance first. One that refuses is dropped from the list too, so the loop ends
// and the rest are still stopped; error keeps the last refusal.
bool DemoFlow::Stop(std::string &error)
{
    bool ok = true;
    while (!m_instances.empty()) {
        int id = m_instances.back().id;
        int r = FyroStop(id);
        if (r != 0) {
            error = m_setup.label + ": FyroStop(" + std::to_string(id) + ") returned " + std::to_string(r);
            ok = false;
        }
        m_instances.pop_back();
    }
    return ok;
}

bool DemoFlow::Process(int instanceId, const std::vector<const fyro_client::DmaBuffer *> &inputs,
                       const std::vector<const fyro_client::DmaBuffer *> &outputs, bool timed,
                       std::string &error)
{
    FyroAppCfg cfg{};
    for (const Instance &instance : m_instances) {
        if (instance.id == instanceId) {
            cfg = instance.cfg;
        }
    }
    FyroRequest req = fyro_client::MakeFyroRequest(cfg, inputs, outputs);
    // The clock covers FyroProcess alone, not the building of the request, and a failed request
    // adds no sample.
    auto begin = std::chrono::steady_clock::now();
    int r = FyroProcess(instanceId, &req);
    auto end = std::chrono::steady_clock::now();
    if (r != 0) {
        error = m_setup.label + ": FyroProcess on instance " + std::to_string(instanceId) +
                " failed; the framework's log says why";
        return false;
    }
    if (timed) {
        m_stats.Add(std::chrono::duration<double, std::micro>(end - begin).count());
    }
    return true;
}

std::string DemoFlow::OutputPath(const char *what, uint32_t index, const std::string &extension) const
{
    char name[64];
    // The index is padded to four digits, so "motion" and 7 give motion_0007 before the extension.
    std::snprintf(name, sizeof name, "%s_%04u", what, index);
    return m_setup.outDir + "/" + name + extension;
}

bool DemoFlow::WritePlane(fyro_client::DmaBuffer &buffer, const GrayImage &image, std::string &error) const
{
    if (!buffer.BeginWrite(&error)) {
        return false;
    }
    // Rows are packed in the image but m_stride apart in the buffer: with width 100 and stride
    // 112, row 2 goes from byte 200 to byte 224. The 12 padding bytes of a row are left as they
    // were.
    for (uint32_t y = 0; y < image.height; ++y) {
        std::memcpy(buffer.Data() + size_t{y} * m_stride, &image.pixels[size_t{y} * image.width],
                    image.width);
    }
    return buffer.EndWrite(&error);
}

bool DemoFlow::ReadPlane(fyro_client::DmaBuffer &buffer, uint32_t width, uint32_t height, uint32_t stride,
                         GrayImage &image, std::string &error) const
{
    // Checked before BeginRead, so that this return leaves no read bracket open; size_t keeps the
    // product from wrapping at 32 bits.
    if (size_t{stride} * height > buffer.Size()) {
        error = m_setup.label + ": output plane larger than its buffer";
        return false;
    }
    if (!buffer.BeginRead(&error)) {
        return false;
    }
    image = GrayImage(width, height);
    for (uint32_t y = 0; y < height; ++y) {
        std::memcpy(&image.pixels[size_t{y} * width], buffer.Data() + size_t{y} * stride, width);
    }
    return buffer.EndRead(&error);
}
