// The framework's cost and concurrency on the host platform, with a kolog
// reader bound at the log socket (as the log daemon always is on the device,
// so every record is written), each figure beside its baseline in the same
// run:
//  - per request: FyroProcess against the hand-written direct client doing
//    the same device work, for every kind, with the cache model off;
//  - parallel throughput: three instances of three different kinds against
//    one instance, and three instances of one kind against one, with the
//    emulated device spending a fixed time on every request.
#include "bench/support/timed_console_reporter.h"
#include "bench_requests.h"
#include "host/testing/direct_client.h"
#include "host/testing/host_fixture.h"
#include "log_reader.h"
#include "parallel_throughput.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <uvo_contracts/kolog.h>
#include <uvo_host/emulator_control.h>

namespace {

constexpr unsigned DEVICE_TIME_US = 2000;
constexpr int PARALLEL_REQUESTS = 100;

void FrameworkRequest(benchmark::State &state, fyro_client::FyroKind kind)
{
    BenchRequest request(kind);
    int id = request.Valid() ? FyroStart(&request.Cfg()) : -1;
    if (id < 0) {
        state.SkipWithError("FyroStart failed");
        return;
    }
    for (auto _ : state) {
        if (FyroProcess(id, &request.Request()) != 0) {
            state.SkipWithError("FyroProcess failed");
            break;
        }
    }
    FyroStop(id);
}

void DirectRequest(benchmark::State &state, fyro_client::FyroKind kind)
{
    BenchRequest request(kind);
    uvo_host::DirectClient client(kind.module, request.Cfg());
    if (!request.Valid() || !client.Ready()) {
        state.SkipWithError("direct client set-up failed");
        return;
    }
    for (auto _ : state) {
        if (client.Process(request.Cfg(), request.Inputs(), request.Outputs()) !=
            uvo_host::DirectClient::kOk) {
            state.SkipWithError("direct request failed");
            break;
        }
    }
}

// One record through the platform log service, the fixed cost behind each
// of the framework's messages (a request logs several).
void LogRecord(benchmark::State &state)
{
    const ZETO::Kodiag::KologLabel label = {3, 0xD002BA1, "UVO_FYRO"};
    for (auto _ : state) {
        ZETO::Kodiag::Kolog::Info(label, "%s:%s:%d: fyroReq instanceId[%d]", "uvo_fyro", "FyroProcess", 1, 1);
    }
}

void ReportPerRequest(int argc, char **argv)
{
    uvo_emu_reset();
    uvo_emu_set_cache_model(0);
    for (const fyro_client::FyroKind &kind : fyro_client::FyroKinds()) {
        benchmark::RegisterBenchmark((std::string("framework/") + kind.word).c_str(), FrameworkRequest, kind)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("direct/") + kind.word).c_str(), DirectRequest, kind)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("log_record", LogRecord)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    uvo_bench::TimedConsoleReporter times(uvo_bench::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&times);
    auto micros = [&times](const std::string &name) { return times.Nanoseconds(name).value_or(0.0) / 1e3; };
    std::printf("\nPer request, %ux%u, cache model off, a kolog reader bound (ratio: framework / direct)\n",
                BENCH_WIDTH, BENCH_HEIGHT);
    std::printf("%-6s %14s %14s %8s %8s\n", "kind", "framework us", "direct us", "ratio", "target");
    for (const fyro_client::FyroKind &kind : fyro_client::FyroKinds()) {
        double ours = micros(std::string("framework/") + kind.word);
        double base = micros(std::string("direct/") + kind.word);
        // fm's device work is about 10 us: the import and mapping the
        // pipeline requires weigh most.
        double target = std::string(kind.word) == "fm" ? 5.0 : 1.3;
        std::printf("%-6s %14.1f %14.1f %8.3f %8.1f\n", kind.word, ours, base, base > 0 ? ours / base : 0.0,
                    target);
    }
    std::printf("one log record: %.1f us\n", micros("log_record"));
    uvo_emu_reset();
}

void ReportParallel()
{
    uvo_emu_reset();
    uvo_emu_set_send_delay_us(-1, DEVICE_TIME_US);
    const std::vector<fyro_client::FyroKind> &kinds = fyro_client::FyroKinds();
    const std::vector<fyro_client::FyroKind> threeKinds = {kinds[0], kinds[1], kinds[4]}; // mt, fe, gr
    double one = RequestsPerSecond({kinds[0]}, PARALLEL_REQUESTS);
    double differentKinds = RequestsPerSecond(threeKinds, PARALLEL_REQUESTS);
    double oneFe = RequestsPerSecond({*fyro_client::FindFyroKind("fe")}, PARALLEL_REQUESTS);
    double sameKind = RequestsPerSecond(fyro_client::FyroKindFlowsOf("fe"), PARALLEL_REQUESTS);
    std::printf("\nParallel throughput, device time %u us a request, %d requests an instance\n",
                DEVICE_TIME_US, PARALLEL_REQUESTS);
    std::printf("%-34s %12s %12s %8s\n", "case", "req/s", "baseline", "ratio");
    std::printf("%-34s %12.1f %12.1f %8.2f  (target >= 2.5)\n", "3 instances mt+fe+gr vs 1 mt",
                differentKinds, one, one > 0 ? differentKinds / one : 0.0);
    std::printf("%-34s %12.1f %12.1f %8.2f  (kind serialises: ~1)\n", "3 instances fe+fe+fe vs 1 fe",
                sameKind, oneFe, oneFe > 0 ? sameKind / oneFe : 0.0);
    uvo_emu_reset();
}

} // namespace

int main(int argc, char **argv)
{
    uvo_host::HostFixture host;
    LogReader reader(host.Root());
    if (!reader.Ready()) {
        std::fprintf(stderr, "bench_framework: the kolog reader did not start\n");
        return 1;
    }
    ReportPerRequest(argc, argv);
    ReportParallel();
    std::printf("\n%s\n", reader.Stop().c_str());
    return 0;
}
