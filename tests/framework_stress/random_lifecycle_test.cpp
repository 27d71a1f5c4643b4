// Eight threads start, use and stop instances of every kind in random order
// on a device that takes its time: every request that runs gives the same
// output as the same request run alone, requests of one kind never overlap
// in the driver, and the device ends powered down.
#include "bounded_wait.h"
#include "fyro_host_env.h"
#include "kind_requests.h"
#include <map>
#include <random>
#include <thread>

namespace {

constexpr int THREADS = 8;
constexpr int ROUNDS_PER_THREAD = 12;
constexpr unsigned SEND_DELAY_US = 2000;
constexpr uint32_t WIDTH = 64;
constexpr uint32_t HEIGHT = 48;

using Outputs = std::vector<std::vector<uint8_t>>;

// What each kind's request gives when run alone on an idle device.
std::map<std::string, Outputs> ReferenceOutputs()
{
    std::map<std::string, Outputs> reference;
    for (const fyro_client::FyroKind &kind : fyro_client::FyroKinds()) {
        KindRequest request(kind, WIDTH, HEIGHT, 11);
        int id = FyroStart(&request.Cfg());
        EXPECT_GT(id, 0) << kind.word;
        FyroRequest req = request.Request();
        EXPECT_EQ(FyroProcess(id, &req), 0) << kind.word;
        EXPECT_EQ(FyroStop(id), 0);
        for (size_t i = 0; i < request.Outputs(); ++i) {
            reference[kind.word].push_back(request.OutputBytes(i));
        }
    }
    return reference;
}

struct ThreadTally {
    int starts = 0;
    int requests = 0;
    int wrongOutputs = 0;
    int failedRequests = 0;
    int stuckStops = 0; // stops still refused after the wait's limit
};

void RunThread(unsigned seed, const std::map<std::string, Outputs> &reference, ThreadTally &tally)
{
    std::mt19937 random(seed);
    std::vector<std::unique_ptr<KindRequest>> requests;
    for (const fyro_client::FyroKind &kind : fyro_client::FyroKinds()) {
        requests.push_back(std::make_unique<KindRequest>(kind, WIDTH, HEIGHT, 11));
    }
    for (int round = 0; round < ROUNDS_PER_THREAD; ++round) {
        size_t k = random() % requests.size();
        KindRequest &request = *requests[k];
        int id = FyroStart(&request.Cfg());
        if (id < 0) {
            std::this_thread::yield(); // all three slots taken
            continue;
        }
        ++tally.starts;
        int count = 1 + static_cast<int>(random() % 3);
        for (int n = 0; n < count; ++n) {
            request.ClearOutputs();
            FyroRequest req = request.Request();
            ++tally.requests;
            if (FyroProcess(id, &req) != 0) {
                ++tally.failedRequests;
                continue;
            }
            const Outputs &expected = reference.at(fyro_client::FyroKinds()[k].word);
            for (size_t i = 0; i < request.Outputs(); ++i) {
                tally.wrongOutputs += request.OutputBytes(i) != expected[i];
            }
        }
        // A last stop waits for requests of others.
        tally.stuckStops += !StopWithinBound(id);
    }
}

using RandomLifecycleTest = FyroTest;

TEST_F(RandomLifecycleTest, EightThreadsOfEveryKind)
{
    const std::map<std::string, Outputs> reference = ReferenceOutputs();
    uvo_emu_reset();
    uvo_emu_set_cache_model(1);
    uvo_emu_set_send_delay_us(-1, SEND_DELAY_US);
    std::vector<ThreadTally> tallies(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back(RunThread, 1000u + static_cast<unsigned>(t), std::cref(reference),
                             std::ref(tallies[static_cast<size_t>(t)]));
    }
    for (std::thread &t : threads) {
        t.join();
    }
    ThreadTally total;
    for (const ThreadTally &t : tallies) {
        total.starts += t.starts;
        total.requests += t.requests;
        total.wrongOutputs += t.wrongOutputs;
        total.failedRequests += t.failedRequests;
        total.stuckStops += t.stuckStops;
    }
    EXPECT_GT(total.starts, THREADS) << "the threads hardly ran";
    EXPECT_EQ(total.failedRequests, 0);
    EXPECT_EQ(total.stuckStops, 0);
    EXPECT_EQ(total.wrongOutputs, 0);
    EXPECT_EQ(uvo_emu_overlaps(), 0u);
    for (unsigned module = 0; module < UVO_EMU_MODULES; ++module) {
        EXPECT_LE(uvo_emu_max_overlap(module), 1u) << "module " << module;
    }
    EXPECT_EQ(uvo_emu_powered(), 0);
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_POWER_UP), uvo_emu_calls(UVO_EMU_POWER_DOWN));
}

} // namespace
