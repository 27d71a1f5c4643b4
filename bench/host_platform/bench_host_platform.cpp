// The host platform's floor: the cost of each emulated driver, heap and sync
// call next to a bare ioctl system call, and of each module's request run by
// the hand-written client (pre-processing, syncs, the device's work,
// post-processing) with the cache model on and off, next to the same
// operation computed directly on ordinary memory. Prints each pair's ratio.
#include "bench/support/ratio_table.h"
#include "host/emulator/image_ops.h"
#include "host/testing/direct_client.h"
#include "host/testing/host_fixture.h"
#include "host/testing/request_setup.h"
#include <fyro_client/dma_buffer.h>
#include <uvo_contracts/fyro_driver.h>
#include <uvo_contracts/vornfyro_entries.h>

#include <uvo_host/emulator_control.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <fcntl.h>
#include <linux/dma-buf.h>
#include <linux/dma-heap.h>
#include <memory>
#include <string>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace uvo_host {

using fyro_client::DmaBuffer;
namespace {

constexpr uint32_t kMiB = 1 << 20;

struct Geometry {
    uint32_t width, height;
};
const Geometry kGeometries[] = {{640, 480}, {1280, 720}};
// Indexed by the module number, so the order has to follow the VORN_MODULE constants; the names
// become part of the benchmark names built in main.
const char *const kModuleNames[VORN_MODULE_COUNT] = {"mt", "fe", "fet", "fm", "gr"};

// ---- Driver, heap and sync calls ----

void BM_BareIoctl(benchmark::State &state)
{
    // Calling through syscall() leaves out the C library's ioctl function, so the loop times a
    // plain trip into the kernel. The result of the call does not matter here.
    int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int value;
    for (auto _ : state)
        benchmark::DoNotOptimize(syscall(SYS_ioctl, fd, FIONREAD, &value));
    close(fd);
}

// An open driver descriptor that is powered up for as long as the object lives. Benchmarks create
// it before their loop, which keeps opening and the first power-up out of the measured time.
class Device {
public:
    Device() : fd_(open(FYRO_DEVICE_PATH, O_RDWR | O_CLOEXEC)) { ioctl(fd_, FYRO_IOC_POWER_UP, nullptr); }
    ~Device()
    {
        // Power-down goes through the descriptor, so it has to come before the close.
        ioctl(fd_, FYRO_IOC_POWER_DOWN, nullptr);
        close(fd_);
    }
    int Fd() const { return fd_; }

private:
    int fd_;
};

void BM_GetMemSize(benchmark::State &state)
{
    Device dev;
    // Filled once and passed again on each turn; the loop holds nothing but the driver call.
    FyroMemSizeArg arg = {VORN_MODULE_GR, 0};
    for (auto _ : state)
        benchmark::DoNotOptimize(ioctl(dev.Fd(), FYRO_IOC_GET_MEM_SIZE, &arg));
}

void BM_PowerUpThenDown(benchmark::State &state)
{
    Device dev;
    for (auto _ : state) {
        // Device has already powered up, so a turn goes down first and ends powered again. That
        // leaves the state the next turn and the destructor's power-down expect. One turn is two
        // driver calls, set against a single bare ioctl in the table.
        ioctl(dev.Fd(), FYRO_IOC_POWER_DOWN, nullptr);
        benchmark::DoNotOptimize(ioctl(dev.Fd(), FYRO_IOC_POWER_UP, nullptr));
    }
}

void BM_MapThenUnmapAlgoBuf(benchmark::State &state)
{
    Device dev;
    DmaBuffer shared(VORN_SHARED_ENV_SIZE);
    // The buffer is passed by its descriptor, so shared has to outlive the loop. The unmap
    // argument names the same module but carries no descriptor or size.
    FyroMapArg map = {VORN_MODULE_GR, 0, shared.Fd(), VORN_SHARED_ENV_SIZE, 3};
    FyroMapArg unmap = {VORN_MODULE_GR, 0, 0, 0, 0};
    for (auto _ : state) {
        // Each turn maps and then unmaps, so the next one starts from the same unmapped state; the
        // reported time covers both calls.
        ioctl(dev.Fd(), FYRO_IOC_MAP_ALGO_BUF, &map);
        benchmark::DoNotOptimize(ioctl(dev.Fd(), FYRO_IOC_UNMAP_ALGO_BUF, &unmap));
    }
}

void BM_MapThenUnmapBuf(benchmark::State &state)
{
    Device dev;
    // 0x10000 is 65536 bytes, and the map argument below has to give the same size as the buffer.
    DmaBuffer mem(0x10000);
    FyroMapArg map = {VORN_MODULE_GR, 0, mem.Fd(), 0x10000, 3};
    FyroUnmapArg unmap = {VORN_MODULE_GR};
    for (auto _ : state) {
        ioctl(dev.Fd(), FYRO_IOC_MAP_BUF, &map);
        benchmark::DoNotOptimize(ioctl(dev.Fd(), FYRO_IOC_UNMAP_BUF, &unmap));
    }
}

// FYRO_IOC_SEND_REQ alone of a 40x40 gradient, the smallest plane the
// framework accepts, pre-processed once.
void BM_SendRequestSmallest(benchmark::State &state)
{
    const FyroAppCfg cfg = ConfigFor(VORN_MODULE_FE, 40, 40, 48);
    DirectClient client(VORN_MODULE_FE, cfg);
    // Rows are 48 bytes apart for 40 pixels, so each plane takes 40 * 48 = 1920 bytes, not 1600.
    DmaBuffer in(40 * 48), out(40 * 48);
    // One full pass through the client produces the driver request that the loop sends again. It
    // also shows that the request works before anything is timed.
    if (!client.Ready() || client.Process(cfg, {&in}, {&out}) != DirectClient::kOk) {
        state.SkipWithError("client not ready");
        return;
    }
    // A copy of the client's last driver request. The client and both buffers stay alive through
    // the loop, because the request goes to the client's descriptor and was made for these
    // buffers.
    std::unique_ptr<FyroDrvReq> req(new FyroDrvReq(client.LastRequest()));
    for (auto _ : state)
        benchmark::DoNotOptimize(ioctl(client.DeviceFd(), FYRO_IOC_SEND_REQ, req.get()));
}

void BM_HeapAllocThenClose(benchmark::State &state)
{
    int heap = open("/dev/dma_heap/system_heap", O_RDONLY | O_CLOEXEC);
    for (auto _ : state) {
        dma_heap_allocation_data alloc = {};
        // The benchmark argument is the size in bytes: 4096 or 1048576 as registered in main.
        alloc.len = static_cast<uint64_t>(state.range(0));
        alloc.fd_flags = O_RDWR | O_CLOEXEC;
        ioctl(heap, DMA_HEAP_IOCTL_ALLOC, &alloc);
        // The buffer was never mapped, so this descriptor is its one reference and closing it
        // gives the memory back. Without the close, each turn would use up a descriptor.
        close(static_cast<int>(alloc.fd));
    }
    close(heap);
}

void BM_MmapThenMunmap(benchmark::State &state)
{
    DmaBuffer buf(kMiB);
    for (auto _ : state) {
        // The buffer stays allocated across turns, and the loop touches no byte of the mapping, so
        // what is timed is the making and removal of the mapping, not access to its pages.
        void *p = mmap(nullptr, kMiB, PROT_READ | PROT_WRITE, MAP_SHARED, buf.Fd(), 0);
        benchmark::DoNotOptimize(p);
        munmap(p, kMiB);
    }
}

// range(0): 1 flush, 0 invalidate; range(1): cache model on.
void BM_Sync1MiB(benchmark::State &state)
{
    // The switch takes no buffer or device, so it is set before the buffer is made and put back to
    // 1 after the loop for the benchmarks that follow.
    uvo_emu_set_cache_model(static_cast<int>(state.range(1)));
    DmaBuffer buf(kMiB);
    for (auto _ : state) {
        if (state.range(0) != 0) {
            buf.Data()[0]++; // one dirty line
            buf.EndWrite();
        } else {
            buf.BeginRead();
        }
    }
    uvo_emu_set_cache_model(1);
}

// ---- Operations ----

// The buffers of one module's request at one geometry, with content.
struct Workload {
    Workload(uint32_t module, Geometry g)
        : module(module), g(g), cfg(ConfigFor(module, g.width, g.height, g.width))
    {
        // Widened before the multiplication, so the product is computed as size_t.
        const size_t plane = size_t(g.width) * g.height;
        // Allocates a buffer, leaves its ownership in the list and returns the address where the
        // caller writes the content.
        auto add = [](std::vector<std::unique_ptr<DmaBuffer>> &list, size_t size) {
            list.push_back(std::make_unique<DmaBuffer>(size));
            return list.back()->Data();
        };
        if (module == VORN_MODULE_FM) {
            // Corner lists of two shifted frames, found by fet.
            for (int shift = 0; shift < 2; ++shift) {
                std::vector<uint8_t> frame(plane);
                // The first frame has shifts 0 and 0, the second 2 and 1, so the two corner lists
                // come from the same pattern at slightly different places.
                FillSquares(frame.data(), g.width, g.height, g.width, shift * 2, shift);
                Plane p = {frame.data(), g.width, g.height, g.width};
                // Room for one corner per 16 pixels, 19200 at 640x480; the resize after detection
                // cuts the list to the entries really written.
                std::vector<VornKeypoint> points(plane / 16);
                ListResult r =
                    DetectCorners(p, VORN_DEFAULT_CORNER_THRESHOLD, points.data(), uint32_t(points.size()));
                points.resize(r.written);
                // Kept as plain vectors too, because BM_Compute matches these lists directly,
                // without the header that the device buffers carry.
                lists.push_back(points);
                uint8_t *data = add(inputs, sizeof(VornListHeader) + points.size() * sizeof(VornKeypoint));
                // Both counts are set to the number written, so the header agrees with the entries
                // copied behind it.
                const VornListHeader header = {VORN_KEYPOINTS_MAGIC, r.written, r.written, 0};
                memcpy(data, &header, sizeof header);
                memcpy(data + sizeof header, points.data(), points.size() * sizeof(VornKeypoint));
            }
            // Room for a header and one match for each corner of the first list.
            add(outputs, sizeof(VornListHeader) + lists[0].size() * sizeof(VornMatch));
            return;
        }
        // The motion module compares two frames, made with first shifts of 0 and 1; the other
        // modules that reach this loop take one.
        for (int i = 0; i < (module == VORN_MODULE_MT ? 2 : 1); ++i)
            FillSquares(add(inputs, plane), g.width, g.height, g.width, i, 0);
        // At 640x480 the plane is 307200 bytes. The gr output is a quarter of that, 76800, which
        // is the 320x240 picture BM_Compute produces; fet gets a header on top of a full plane.
        const size_t outSize = module == VORN_MODULE_FET  ? sizeof(VornListHeader) + plane
                               : module == VORN_MODULE_GR ? plane / 4
                                                          : plane;
        add(outputs, outSize);
    }
    std::vector<const DmaBuffer *> In() const { return Raw(inputs); }
    std::vector<const DmaBuffer *> Out() const { return Raw(outputs); }
    // The pointers are borrowed: they hold as long as the Workload that owns the buffers.
    static std::vector<const DmaBuffer *> Raw(const std::vector<std::unique_ptr<DmaBuffer>> &list)
    {
        std::vector<const DmaBuffer *> raw;
        for (const auto &b : list)
            raw.push_back(b.get());
        return raw;
    }
    // Rows are packed, so the stride equals the width, as in the config.
    Plane InPlane(size_t i) const { return Plane{inputs[i]->Data(), g.width, g.height, g.width}; }

    uint32_t module;
    Geometry g;
    FyroAppCfg cfg;
    std::vector<std::unique_ptr<DmaBuffer>> inputs, outputs;
    std::vector<std::vector<VornKeypoint>> lists;
};

void BM_Request(benchmark::State &state, uint32_t module, Geometry g, bool cacheModel)
{
    // Set before the Workload, so its buffers are made and filled under the same setting the
    // requests run with.
    uvo_emu_set_cache_model(cacheModel ? 1 : 0);
    Workload w(module, g);
    DirectClient client(module, w.cfg);
    if (!client.Ready()) {
        state.SkipWithError("client not ready");
        return;
    }
    // Built once, so the loop does not pay for collecting pointers.
    const auto in = w.In(), out = w.Out();
    for (auto _ : state) {
        if (client.Process(w.cfg, in, out) != DirectClient::kOk) {
            state.SkipWithError("request failed");
            // SkipWithError does not leave the loop by itself.
            break;
        }
    }
    uvo_emu_set_cache_model(1);
}

// The same operation on ordinary memory, without device or library.
void BM_Compute(benchmark::State &state, uint32_t module, Geometry g)
{
    // The same content BM_Request works on, so both sides of a pair process equal pictures or
    // lists.
    Workload w(module, g);
    // One block serves as the output of whichever operation runs: a full plane, the half-size
    // picture, corners or matches. The views below are different readings of it, and a run uses
    // one of them.
    std::vector<uint8_t> out(size_t(g.width) * g.height + sizeof(VornListHeader));
    const Plane outPlane = {out.data(), g.width, g.height, g.width};
    const Plane half = {out.data(), g.width / 2, g.height / 2, g.width / 2};
    auto *points = reinterpret_cast<VornKeypoint *>(out.data());
    auto *matches = reinterpret_cast<VornMatch *>(out.data());
    for (auto _ : state) {
        // The module is fixed for a run, so the switch adds the same small cost to each turn.
        switch (module) {
        case VORN_MODULE_MT:
            MotionMask(w.InPlane(0), w.InPlane(1), outPlane, VORN_DEFAULT_MOTION_THRESHOLD);
            break;
        case VORN_MODULE_FE:
            GradientMagnitude(w.InPlane(0), outPlane, 0);
            break;
        case VORN_MODULE_FET:
            DetectCorners(w.InPlane(0), VORN_DEFAULT_CORNER_THRESHOLD, points, uint32_t(out.size() / 16));
            break;
        case VORN_MODULE_FM:
            MatchKeypoints(w.lists[0].data(), uint32_t(w.lists[0].size()), w.lists[1].data(),
                           uint32_t(w.lists[1].size()), VORN_DEFAULT_MATCH_RADIUS,
                           VORN_DEFAULT_MATCH_MAX_COST, matches, uint32_t(out.size() / 16));
            break;
        default:
            ResizeBilinear(w.InPlane(0), half);
            break;
        }
        // Makes the compiler treat the output as read, so the writes into it cannot be removed.
        benchmark::ClobberMemory();
    }
}

} // namespace
} // namespace uvo_host

using namespace uvo_host;

int main(int argc, char **argv)
{
    HostFixture host;
    // Full names as the benchmark library reports them, with arguments joined by slashes:
    // BM_Sync1MiB/1/0 is a flush with the cache model off. They have to match the registrations
    // below, or a pair would refer to a benchmark that does not exist.
    const char *calls[] = {"BM_GetMemSize",
                           "BM_PowerUpThenDown",
                           "BM_MapThenUnmapAlgoBuf",
                           "BM_MapThenUnmapBuf",
                           "BM_SendRequestSmallest",
                           "BM_HeapAllocThenClose/4096",
                           "BM_HeapAllocThenClose/1048576",
                           "BM_MmapThenMunmap",
                           "BM_Sync1MiB/1/1",
                           "BM_Sync1MiB/1/0",
                           "BM_Sync1MiB/0/1",
                           "BM_Sync1MiB/0/0"};
    benchmark::RegisterBenchmark("BM_BareIoctl", BM_BareIoctl);
    benchmark::RegisterBenchmark("BM_GetMemSize", BM_GetMemSize);
    benchmark::RegisterBenchmark("BM_PowerUpThenDown", BM_PowerUpThenDown);
    benchmark::RegisterBenchmark("BM_MapThenUnmapAlgoBuf", BM_MapThenUnmapAlgoBuf);
    benchmark::RegisterBenchmark("BM_MapThenUnmapBuf", BM_MapThenUnmapBuf);
    benchmark::RegisterBenchmark("BM_SendRequestSmallest", BM_SendRequestSmallest);
    benchmark::RegisterBenchmark("BM_HeapAllocThenClose", BM_HeapAllocThenClose)->Arg(4096)->Arg(kMiB);
    benchmark::RegisterBenchmark("BM_MmapThenMunmap", BM_MmapThenMunmap);
    benchmark::RegisterBenchmark("BM_Sync1MiB", BM_Sync1MiB)
        ->Args({1, 1})
        ->Args({1, 0})
        ->Args({0, 1})
        ->Args({0, 0});
    std::vector<uvo_bench::BenchPair> pairs;
    for (const char *call : calls)
        pairs.push_back({call, "BM_BareIoctl"});
    // With five modules and two geometries this registers 10 direct computations and 20 requests.
    // Both cache settings share one baseline: BM_Request/gr/640x480/cache_on and /cache_off are
    // each paired with BM_Compute/gr/640x480.
    for (uint32_t m = 0; m < VORN_MODULE_COUNT; ++m) {
        for (const Geometry &g : kGeometries) {
            const std::string size = std::to_string(g.width) + "x" + std::to_string(g.height);
            const std::string compute = std::string("BM_Compute/") + kModuleNames[m] + "/" + size;
            // The library copies the name and the extra arguments, so the loop's local strings may
            // go away before the benchmarks run.
            benchmark::RegisterBenchmark(compute.c_str(), BM_Compute, m, g)->Unit(benchmark::kMicrosecond);
            for (bool cache : {true, false}) {
                const std::string name = std::string("BM_Request/") + kModuleNames[m] + "/" + size +
                                         (cache ? "/cache_on" : "/cache_off");
                benchmark::RegisterBenchmark(name.c_str(), BM_Request, m, g, cache)
                    ->Unit(benchmark::kMicrosecond);
                pairs.push_back({name, compute});
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    uvo_bench::TimedConsoleReporter reporter(uvo_bench::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The table is worked out from the results the reporter gathered, so it has to follow the run.
    uvo_bench::PrintRatioTable(reporter, pairs,
                               "emulated calls against a bare ioctl; requests (direct client, cache model "
                               "on/off) against the operation computed on ordinary memory");
    benchmark::Shutdown();
    return 0;
}
