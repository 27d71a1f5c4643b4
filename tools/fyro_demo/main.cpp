// fyro_demo: runs frames through the Fyro accelerator, flow by flow, and
// writes what each flow produced, with a table of request latencies.
#include "demo_flow.h"
#include "demo_options.h"
#include "demo_waves.h"
#include "frame_source.h"
#include "image_files.h"
#include "log_level_note.h"
#include "progress_bar.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace {

constexpr uint32_t SCENE_WIDTH = 640;
constexpr uint32_t SCENE_HEIGHT = 480;
// Both limits are inclusive: MakeSource refuses an image with a side below the first and crops one
// with a side above the second.
constexpr uint32_t MIN_SIDE = 40;
constexpr uint32_t MAX_SIDE = 1024;

// State of one requested flow, shared by main and the flow's thread. While the thread runs it
// alone writes error, so RunWave watches only the atomics until it has joined. The atomics also
// make the type neither copyable nor movable.
struct FlowRun {
    std::unique_ptr<DemoFlow> flow;
    std::string error;                 // empty while all went well
    std::atomic<unsigned> done{0};     // frames processed
    std::atomic<bool> finished{false}; // the flow's thread is done with it
};

// Creates each leading part of path in turn: "out/a" makes "out" at the slash, then "out/a" at the
// end. Starting at 1 keeps the leading slash of an absolute path from giving an empty part.
bool MakeDirectories(const std::string &path, std::string &error)
{
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at == path.size() || path[at] == '/') {
            std::string part = path.substr(0, at);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
                error = "cannot create " + part + ": " + std::strerror(errno);
                return false;
            }
        }
    }
    // mkdir reports EEXIST for a plain file of that name too, so the result must still prove to be
    // a folder.
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = path + " is not a folder";
        return false;
    }
    return true;
}

// The frames' source: the input image (cropped to what the accelerator
// takes) or the synthetic scene.
std::optional<FrameSource> MakeSource(const DemoOptions &options, std::string &error)
{
    if (options.input.empty()) {
        return FrameSource(SCENE_WIDTH, SCENE_HEIGHT);
    }
    GrayImage image;
    if (!LoadGrayImage(options.input, image, error)) {
        return std::nullopt;
    }
    if (image.width < MIN_SIDE || image.height < MIN_SIDE) {
        error = options.input + " is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                "; the accelerator needs at least " + std::to_string(MIN_SIDE) + " pixels a side";
        return std::nullopt;
    }
    // Each side is cut on its own: 1920x1080 becomes 1024x1024, and 800x1200 becomes 800x1024.
    if (image.width > MAX_SIDE || image.height > MAX_SIDE) {
        GrayImage cropped(std::min(image.width, MAX_SIDE), std::min(image.height, MAX_SIDE));
        for (uint32_t y = 0; y < cropped.height; ++y) {
            for (uint32_t x = 0; x < cropped.width; ++x) {
                cropped.At(x, y) = image.At(x, y);
            }
        }
        std::printf("%s is %ux%u; using its top-left %ux%u (the accelerator takes at most %u a side)\n",
                    options.input.c_str(), image.width, image.height, cropped.width, cropped.height,
                    MAX_SIDE);
        image = std::move(cropped);
    }
    return FrameSource(std::move(image));
}

void RunFrames(FlowRun &run, const FrameSource &source, unsigned frames)
{
    // Frame 0 has no predecessor, so the first call gets the same picture as current and previous.
    GrayImage prev = source.Frame(0);
    for (unsigned i = 0; i < frames && run.error.empty(); ++i) {
        GrayImage cur = source.Frame(i);
        if (!run.flow->RunFrame(i, cur, prev, run.error)) {
            break;
        }
        prev = std::move(cur);
        run.done.fetch_add(1, std::memory_order_relaxed);
    }
    // Set after a failure too, since RunWave polls until every flow of the wave has set it.
    run.finished.store(true, std::memory_order_release);
}

// Runs one wave's flows side by side, each on its own thread.
void RunWave(std::vector<FlowRun *> &wave, const FrameSource &source, unsigned frames, unsigned waveNumber)
{
    std::vector<std::thread> threads;
    std::string names;
    for (FlowRun *run : wave) {
        names += (names.empty() ? "" : "+") + run->flow->Setup().label;
        // std::thread copies its arguments, so the run and the source are passed by reference;
        // both outlive the threads, which are joined below.
        threads.emplace_back(RunFrames, std::ref(*run), std::cref(source), frames);
    }
    unsigned total = frames * static_cast<unsigned>(wave.size());
    ProgressBar bar(stdout, "wave " + std::to_string(waveNumber) + " " + names, total);
    // The finished flags end this loop, not the count: a flow that fails stops adding to done, and
    // the sum then stays short of total.
    while (true) {
        unsigned done = 0;
        bool finished = true;
        for (FlowRun *run : wave) {
            done += run->done.load(std::memory_order_relaxed);
            finished = finished && run->finished.load(std::memory_order_acquire);
        }
        bar.Update(done);
        if (finished) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (std::thread &t : threads) {
        t.join();
    }
    bar.Finish();
}

void PrintTable(const std::vector<FlowRun> &runs)
{
    std::printf("\n%-8s %-7s %7s %10s %10s %10s  %s\n", "flow", "pair", "frames", "mean ms", "p99 ms", "fps",
                "result");
    for (const FlowRun &run : runs) {
        const DemoFlow &flow = *run.flow;
        const LatencyStats &stats = flow.Stats();
        char pair[16];
        std::snprintf(pair, sizeof pair, "%d,%d", flow.Kind().kind.flowType, flow.Kind().kind.appType);
        // Samples are in microseconds, the table in milliseconds: a mean of 4000 us prints as
        // 4.000 ms and 250.0 fps. A mean of 0 prints 0.0 fps instead of dividing by it.
        double mean = stats.MeanUs() / 1000.0;
        std::printf("%-8s %-7s %7zu %10.3f %10.3f %10.1f  %s\n", flow.Setup().label.c_str(), pair,
                    stats.Count(), mean, stats.PercentileUs(99) / 1000.0, mean > 0 ? 1000.0 / mean : 0.0,
                    run.error.empty() ? "ok" : "FAILED");
    }
    std::printf("(latency: one FyroProcess call; fps: requests a second at the mean latency)\n");
}

} // namespace

// Exits with 2 for a bad command line or an input that fails the check, 1 when the setup or a flow
// fails, and 0 otherwise.
int main(int argc, char **argv)
{
    std::vector<std::string> known;
    for (const DemoFlowKind &kind : DemoFlowKinds()) {
        known.push_back(kind.kind.word);
    }
    DemoOptions options;
    std::string error;
    if (!ParseDemoOptions(argc, argv, known, options, error)) {
        std::fprintf(stderr, "fyro_demo: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(DemoUsage(known).c_str(), stdout);
        return 0;
    }
    std::optional<FrameSource> source = MakeSource(options, error);
    // A check ends here, before a folder is made or the DMA heap is opened.
    if (options.check) {
        if (!source) {
            std::fprintf(stderr, "fyro_demo: %s\n", error.c_str());
            return 2;
        }
        return 0;
    }
    fyro_client::DmaHeap heap;
    // Evaluation stops at the first step that fails, so error holds that step's message; for a
    // missing source MakeSource has already set it.
    if (!source || !MakeDirectories(options.outDir, error) || !heap.Open(&error)) {
        std::fprintf(stderr, "fyro_demo: %s\n", error.c_str());
        return 1;
    }
    std::printf("fyro_demo: accelerator interface version %d, %ux%u frames from %s, %u frames a flow, "
                "images of the first %u\n",
                FyroGetVersion(), source->Width(), source->Height(),
                options.input.empty() ? "the synthetic scene" : options.input.c_str(), options.frames,
                std::min(options.frames, options.imageFrames));
    std::printf("fyro_demo: framework log level %s\n", LogLevelNote().c_str());

    // Built at its final size because a FlowRun cannot move. Being declared after heap, the flows
    // are destroyed before it.
    std::vector<FlowRun> runs(options.flows.size());
    std::vector<unsigned> instances;
    for (size_t i = 0; i < options.flows.size(); ++i) {
        // The names were checked against this same table while parsing, so the lookup is not
        // tested for null.
        const DemoFlowKind &kind = *FindDemoFlowKind(options.flows[i]);
        // Earlier uses of the name are counted to give a repeated flow its own label and folder:
        // a, b, a become a, b and a-2.
        unsigned repeat = 0;
        for (size_t j = 0; j < i; ++j) {
            repeat += options.flows[j] == options.flows[i];
        }
        DemoFlowSetup setup;
        setup.label = kind.kind.word + (repeat ? "-" + std::to_string(repeat + 1) : std::string());
        setup.outDir = options.outDir + "/" + setup.label;
        setup.width = source->Width();
        setup.height = source->Height();
        setup.imageFrames = options.imageFrames;
        runs[i].flow = DemoFlow::Create(kind, setup);
        instances.push_back(kind.instances);
    }

    bool allOk = true;
    unsigned waveNumber = 0;
    // The members are indexes into runs, which lines up with options.flows and instances. A wave's
    // flows are all stopped before the next wave starts any.
    for (const std::vector<size_t> &members : PlanWaves(instances, FYRO_MAX_USER)) {
        std::vector<FlowRun *> wave;
        for (size_t i : members) {
            FlowRun &run = runs[i];
            // A flow that gets no folder or does not start keeps its error and stays out of the
            // wave; the others still run.
            if (MakeDirectories(run.flow->Setup().outDir, run.error) && run.flow->Start(heap, run.error)) {
                wave.push_back(&run);
            }
        }
        if (!wave.empty()) {
            RunWave(wave, *source, options.frames, ++waveNumber);
        }
        // Stop is called for every member, including those that never started. Its error is kept
        // only when the flow has none yet, so the first cause is the one reported.
        for (size_t i : members) {
            std::string stopError;
            if (!runs[i].flow->Stop(stopError) && runs[i].error.empty()) {
                runs[i].error = stopError;
            }
            if (!runs[i].error.empty()) {
                std::fprintf(stderr, "fyro_demo: %s\n", runs[i].error.c_str());
                allOk = false;
            }
        }
    }
    PrintTable(runs);
    std::printf("outputs in %s/<flow>/\n", options.outDir.c_str());
    return allOk ? 0 : 1;
}
