// The framework's cost and concurrency on the host platform, with a kolog
// reader bound at the log socket (as the log daemon always is on the device,
// so every record that passes the level is written), each figure beside its
// baseline in the same run:
//  - per request: FyroProcess against the hand-written direct client doing
//    the same device work, for every kind, with the cache model off, at the
//    log level a device runs with (info) and at debug (every record written);
//  - one log record on the caller's thread;
//  - parallel throughput: three instances of three different kinds against
//    one instance, and three instances of one kind against one, with the
//    emulated device spending a fixed time on every request.
#include "bench/support/ratio_table.h"
#include "bench_requests.h"
#include "host/testing/direct_client.h"
#include "host/testing/host_fixture.h"
#include "log_reader.h"
#include "log_records.h"
#include "parallel_throughput.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <uvo_host/emulator_control.h>
#include <uvo_host/kolog_control.h>
#include <vector>

namespace {

constexpr unsigned DEVICE_TIME_US = 2000;
constexpr int PARALLEL_REQUESTS = 100;

// The largest "one record" time on the caller's thread that meets its target.
constexpr double LOG_RECORD_TARGET_NS = 500;

struct LevelRun {
    const char *name; // benchmark prefix: framework_<name>/<kind>
    int level;
    double target;   // mt, fe, fet, gr
    double fmTarget; // fm, whose device work is only a few microseconds
};
// At info a request writes its two or three info records; at debug also the
// buffer layer's two a buffer.
const LevelRun LEVEL_RUNS[] = {
    {"info", UVO_KOLOG_LEVEL_INFO, 1.15, 3.5},
    {"debug", UVO_KOLOG_LEVEL_DEBUG, 1.3, 4.0},
};

void FrameworkRequest(benchmark::State &state, fyro_client::FyroKind kind, int level)
{
    const int previous = uvo_kolog_set_level(level);
    BenchRequest request(kind);
    int id = request.Valid() ? FyroStart(&request.Cfg()) : -1;
    if (id < 0) {
        state.SkipWithError("FyroStart failed");
    }
    for (auto _ : state) {
        if (FyroProcess(id, &request.Request()) != 0) {
            state.SkipWithError("FyroProcess failed");
            break;
        }
    }
    if (id >= 0) {
        FyroStop(id);
    }
    // What this run queued is delivered before the next one is timed.
    uvo_kolog_flush();
    uvo_kolog_set_level(previous);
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

void ReportPerRequest(int argc, char **argv)
{
    uvo_emu_reset();
    uvo_emu_set_cache_model(0);
    for (const fyro_client::FyroKind &kind : fyro_client::FyroKinds()) {
        for (const LevelRun &run : LEVEL_RUNS) {
            benchmark::RegisterBenchmark((std::string("framework_") + run.name + "/" + kind.word).c_str(),
                                         FrameworkRequest, kind, run.level)
                ->UseRealTime();
        }
        benchmark::RegisterBenchmark((std::string("direct/") + kind.word).c_str(), DirectRequest, kind)
            ->UseRealTime();
    }
    RegisterLogRecordBenchmarks();
    benchmark::Initialize(&argc, argv);
    uvo_bench::TimedConsoleReporter times(uvo_bench::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&times);
    for (const LevelRun &run : LEVEL_RUNS) {
        std::vector<uvo_bench::BenchPair> pairs;
        for (const fyro_client::FyroKind &kind : fyro_client::FyroKinds()) {
            const double target = std::string(kind.word) == "fm" ? run.fmTarget : run.target;
            pairs.push_back({std::string("framework_") + run.name + "/" + kind.word,
                             std::string("direct/") + kind.word, target});
        }
        const std::string note = "per request, " + std::to_string(BENCH_WIDTH) + "x" +
                                 std::to_string(BENCH_HEIGHT) +
                                 ", cache model off, a kolog reader bound, log level " + run.name;
        uvo_bench::PrintRatioTable(times, pairs, note);
    }
    uvo_bench::PrintRatioTable(times, LogRecordPairs(),
                               "one record on the caller's thread, bursts of " + std::to_string(LOG_BURST) +
                                   " flushed between them; direct: formatted and written at once");
    if (auto record = times.Nanoseconds("log_record")) {
        const double ns = *record / LOG_BURST;
        std::printf("one log record on the caller's thread: %.2f us (target at most %.2f us: %s)\n", ns / 1e3,
                    LOG_RECORD_TARGET_NS / 1e3, ns <= LOG_RECORD_TARGET_NS ? "met" : "MISSED");
    }
    uvo_emu_reset();
}

void ReportParallel()
{
    uvo_emu_reset();
    uvo_emu_set_send_delay_us(-1, DEVICE_TIME_US);
    const std::vector<fyro_client::FyroKind> &kinds = fyro_client::FyroKinds();
    const std::vector<fyro_client::FyroKind> threeKinds = {kinds[0], kinds[1], kinds[4]}; // mt, fe, gr
    // Times per request delivered, so that the ratio reads as everywhere else
    // (below 1: faster); a throughput of at least 2.5 times one instance's is
    // a ratio of at most 0.40.
    auto perRequest = [](const std::vector<fyro_client::FyroKind> &run) {
        const double perSecond = RequestsPerSecond(run, PARALLEL_REQUESTS);
        return perSecond > 0 ? 1e9 / perSecond : 0.0;
    };
    const double one = perRequest({kinds[0]});
    const double differentKinds = perRequest(threeKinds);
    const double oneFe = perRequest({*fyro_client::FindFyroKind("fe")});
    const double sameKind = perRequest(fyro_client::FyroKindFlowsOf("fe"));
    const std::vector<uvo_bench::MeasuredPair> pairs = {
        {"3 instances mt+fe+gr", "1 mt", differentKinds, one, 1 / 2.5},
        {"3 instances fe+fe+fe", "1 fe", sameKind, oneFe},
    };
    const std::string note = "device time " + std::to_string(DEVICE_TIME_US) + " us a request, " +
                             std::to_string(PARALLEL_REQUESTS) +
                             " requests an instance, each on its own thread; one kind serialises: ~1";
    uvo_bench::PrintRatioTable("real time per request delivered (parallel throughput, one round each)", pairs,
                               note);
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
