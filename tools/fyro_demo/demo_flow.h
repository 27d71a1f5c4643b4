// One processing flow of the demo: the accelerator instances it opens, the
// dma-bufs of its requests, one request (or two) per frame, the output images
// and the latencies of its requests.
#ifndef UVO_FYRO_DEMO_DEMO_FLOW_H
#define UVO_FYRO_DEMO_DEMO_FLOW_H

#include "gray_image.h"
#include "latency_stats.h"
#include <fyro_client/dma_buffer.h>
#include <fyro_client/fyro_kinds.h>
#include <memory>
#include <string>
#include <uvofyrofw/fyro_interface.h>
#include <vector>

// Known flows, by name: the (flowType, appType) pair each starts.
struct DemoFlowKind {
    fyro_client::FyroKind kind; // named as the kind, started with its pair
    unsigned instances;         // accelerator instances the flow keeps open
    const char *what;
};
const std::vector<DemoFlowKind> &DemoFlowKinds();
const DemoFlowKind *FindDemoFlowKind(const std::string &name);

// Where and at what size a flow runs.
struct DemoFlowSetup {
    std::string label;  // name, with a number when a flow repeats
    std::string outDir; // the flow's own folder, created by the caller
    uint32_t width;
    uint32_t height;
    uint32_t imageFrames; // frames 0 .. imageFrames - 1 write their outputs
};

class DemoFlow {
public:
    virtual ~DemoFlow();
    DemoFlow(const DemoFlow &) = delete;
    DemoFlow &operator=(const DemoFlow &) = delete;

    // A flow of kind, not yet started.
    static std::unique_ptr<DemoFlow> Create(const DemoFlowKind &kind, DemoFlowSetup setup);

    const DemoFlowKind &Kind() const { return m_kind; }
    const DemoFlowSetup &Setup() const { return m_setup; }
    const LatencyStats &Stats() const { return m_stats; }
    uint32_t Stride() const { return m_stride; }

    // Opens the flow's instances and allocates its buffers: false with *error.
    bool Start(fyro_client::DmaHeap &heap, std::string &error);
    // Processes frame number index (prev is the frame before it; frame 0 is
    // its own predecessor) and writes its outputs: false with *error.
    virtual bool RunFrame(uint32_t index, const GrayImage &cur, const GrayImage &prev,
                          std::string &error) = 0;
    // Stops every instance that is open; false with *error when one refuses.
    bool Stop(std::string &error);

protected:
    DemoFlow(const DemoFlowKind &kind, DemoFlowSetup setup);

    // Allocation of the flow's request buffers, after its instances started.
    virtual bool AllocateBuffers(fyro_client::DmaHeap &heap, std::string &error) = 0;
    // Starts one more instance of (flowType, appType): its id or -1 with *error.
    int StartInstance(int32_t flowType, int32_t appType, std::string &error);
    // Sends one request and records its latency when timed.
    bool Process(int instanceId, const std::vector<const fyro_client::DmaBuffer *> &inputs,
                 const std::vector<const fyro_client::DmaBuffer *> &outputs, bool timed, std::string &error);

    // The id of the flow's own instance, opened by Start.
    int FirstInstance() const { return m_instances.front().id; }
    std::string OutputPath(const char *what, uint32_t index, const std::string &extension) const;
    bool WritesImages(uint32_t index) const { return index < m_setup.imageFrames; }
    // The plane's pixels into a buffer laid out with Stride(), and back.
    bool WritePlane(fyro_client::DmaBuffer &buffer, const GrayImage &image, std::string &error) const;
    bool ReadPlane(fyro_client::DmaBuffer &buffer, uint32_t width, uint32_t height, uint32_t stride,
                   GrayImage &image, std::string &error) const;
    uint32_t PlaneSize() const { return m_stride * m_setup.height; }

private:
    struct Instance {
        int id;
        FyroAppCfg cfg;
    };

    const DemoFlowKind &m_kind;
    DemoFlowSetup m_setup;
    uint32_t m_stride;
    std::vector<Instance> m_instances; // open ones, in the order started
    LatencyStats m_stats;
};

#endif
