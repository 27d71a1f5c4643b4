// Every driver command, heap call and vendor entry that a start-process-stop
// cycle reaches is made to fail once, at each position the cycle reaches it.
// Each run must end with the documented result, leave no descriptor, buffer
// or instance behind, and a clean cycle after it must work.
#include "fyro_host_env.h"
#include "kind_requests.h"
#include "open_fds.h"
#include <functional>
#include <uvo_host/vorn_faults.h>

namespace {

// Where a failure of the call shows up in the cycle.
enum class Outcome {
    StartFails,   // FyroStart returns -1
    ProcessFails, // FyroProcess returns -1
    StopFails,    // FyroStop returns nonzero once, then succeeds
    LoggedOnly,   // the cycle succeeds; the failure is only logged
    Either,       // the request may succeed or fail (a cache sync: the data may be stale)
};

using Expectation = Outcome (*)(unsigned nth, std::string &message);

struct FaultCase {
    enum uvo_emu_call call;
    const char *name;
    // Expected for the nth call the cycle makes (1-based); returns the outcome
    // and the message (after the operation prefix) that must be logged.
    Expectation expect;
};

// A call that can be made to fail: how often a cycle makes it, and the switch.
struct Injection {
    std::string name;
    std::function<unsigned long()> calls;   // since the last reset
    std::function<void(unsigned nth)> fail; // nth 0: disarm
    Expectation expect;
};

Outcome StartFails(const char *text, std::string &message)
{
    message = text;
    return Outcome::StartFails;
}

const FaultCase FAULT_CASES[] = {
    {UVO_EMU_OPEN_CORE, "open core",
     [](unsigned, std::string &m) { return StartFails("fyro failed to open dev:/dev/uvo_core", m); }},
    {UVO_EMU_POWER_UP, "power up",
     [](unsigned, std::string &m) { return StartFails("fyro failed to power up device.", m); }},
    {UVO_EMU_MAP_ALGO_BUF, "map algo buffer",
     [](unsigned, std::string &m) { return StartFails("fyro failed to map algo buffer.", m); }},
    {UVO_EMU_GET_MEM_SIZE, "get mem size",
     [](unsigned, std::string &m) { return StartFails("fyro failed to get drv mem_size", m); }},
    {UVO_EMU_MAP_BUF, "map buffer",
     [](unsigned, std::string &m) { return StartFails("fyro failed to map buffer.", m); }},
    {UVO_EMU_SEND_REQ, "send request",
     [](unsigned, std::string &m) {
         m = "fyro failed to send drv request";
         return Outcome::ProcessFails;
     }},
    {UVO_EMU_UNMAP_ALGO_BUF, "unmap algo buffer",
     [](unsigned, std::string &m) {
         m = "fyro failed to unmap algo buffer.";
         return Outcome::LoggedOnly;
     }},
    {UVO_EMU_UNMAP_BUF, "unmap buffer",
     [](unsigned, std::string &m) {
         m = "fyro stop failed BufferDeinit.";
         return Outcome::StopFails;
     }},
    {UVO_EMU_POWER_DOWN, "power down",
     [](unsigned, std::string &m) {
         m = "fyro device power down failed.";
         return Outcome::LoggedOnly;
     }},
    // The heap serves the shared algorithm memory first, then the kind's memory.
    {UVO_EMU_HEAP_ALLOC, "heap allocation",
     [](unsigned nth, std::string &m) {
         return StartFails(
             nth == 1 ? "fyro failed to alloc algo shareEnv memory" : "fyro failed to alloc drv mem_size", m);
     }},
    // Mappings into this process: the shared memory at start (the library
    // needs its address), the kind's memory (only the device uses it), then
    // the request's imported buffers.
    {UVO_EMU_BUF_MMAP, "dma-buf mmap",
     [](unsigned nth, std::string &m) {
         if (nth == 1) {
             return StartFails("", m);
         }
         if (nth == 2) {
             m = "MapApva fail";
             return Outcome::LoggedOnly;
         }
         m = "fyro failed to convert";
         return Outcome::ProcessFails;
     }},
    // Syncs: after each heap allocation, then the flushes and the
    // invalidation around the request.
    {UVO_EMU_BUF_SYNC, "dma-buf sync",
     [](unsigned nth, std::string &m) {
         if (nth <= 2) {
             return StartFails("", m);
         }
         m = "Failed to";
         return Outcome::Either;
     }},
};

struct VendorFaultCase {
    enum vorn_entry entry;
    const char *name;
    Expectation expect;
};

const VendorFaultCase VENDOR_FAULT_CASES[] = {
    {VORN_ENTRY_GET_MEMORY_SIZE, "KovanGetMemorySize",
     [](unsigned, std::string &m) { return StartFails("fyro failed to get workEnv.size", m); }},
    {VORN_ENTRY_PROCESS_CALL, "KovanProcessAlgoCall",
     [](unsigned, std::string &m) {
         m = "fyro algo prePrecessFunc failed.";
         return Outcome::ProcessFails;
     }},
    {VORN_ENTRY_PROCESS_PACKAGE, "KovanProcessAlgoPackage",
     [](unsigned, std::string &m) {
         m = "fyro algo postPrecessFunc failed.";
         return Outcome::ProcessFails;
     }},
};

std::vector<Injection> AllInjections()
{
    std::vector<Injection> all;
    for (const FaultCase &c : FAULT_CASES) {
        all.push_back({c.name, [call = c.call] { return uvo_emu_calls(call); },
                       [call = c.call](unsigned nth) { uvo_emu_fail_call(call, nth, 1, 0); }, c.expect});
    }
    for (const VendorFaultCase &c : VENDOR_FAULT_CASES) {
        all.push_back({c.name, [entry = c.entry] { return vorn_entry_calls(entry); },
                       [entry = c.entry](unsigned nth) { vorn_fail_entry(entry, nth, 1); }, c.expect});
    }
    return all;
}

void ResetPlatform()
{
    uvo_emu_reset();
    vorn_reset_entries();
}

class InjectedFailureTest : public FyroTest, public ::testing::WithParamInterface<fyro_client::FyroKind> {
protected:
    struct CycleResult {
        int start = -1;
        int process = -1;
        int stop = -1;
        int secondStop = 0; // after a failed stop
    };

    CycleResult RunCycle(KindRequest &request)
    {
        CycleResult r;
        r.start = FyroStart(&request.Cfg());
        if (r.start < 0) {
            return r;
        }
        FyroRequest req = request.Request();
        r.process = FyroProcess(r.start, &req);
        r.stop = FyroStop(r.start);
        if (r.stop != 0) {
            r.secondStop = FyroStop(r.start);
        }
        return r;
    }

    // Calls of the injection a clean cycle makes.
    unsigned long CleanCalls(KindRequest &request, const Injection &injection)
    {
        ResetPlatform();
        CycleResult r = RunCycle(request);
        EXPECT_EQ(r.start, 1);
        EXPECT_EQ(r.process, 0);
        EXPECT_EQ(r.stop, 0);
        return injection.calls();
    }
};

TEST_P(InjectedFailureTest, EveryCallAtEveryPosition)
{
    KindRequest request(GetParam(), 64, 48, 4);
    // A first cycle opens what stays open for the process's life (the heap).
    RunCycle(request);
    for (const Injection &fault : AllInjections()) {
        unsigned long reached = CleanCalls(request, fault);
        EXPECT_GT(reached, 0u) << fault.name << " is never reached";
        for (unsigned nth = 1; nth <= reached; ++nth) {
            SCOPED_TRACE(fault.name + " failing at call " + std::to_string(nth));
            std::string message;
            Outcome outcome = fault.expect(nth, message);
            const std::set<int> fdsBefore = OpenFds();
            const size_t buffersBefore = uvo_emu_live_buffers();
            ResetPlatform();
            Log().Clear();
            fault.fail(nth);
            CycleResult r = RunCycle(request);
            fault.fail(0);

            switch (outcome) {
            case Outcome::StartFails:
                EXPECT_EQ(r.start, -1);
                break;
            case Outcome::ProcessFails:
                EXPECT_EQ(r.start, 1);
                EXPECT_EQ(r.process, -1);
                EXPECT_EQ(r.stop, 0);
                break;
            case Outcome::StopFails:
                EXPECT_EQ(r.process, 0);
                EXPECT_NE(r.stop, 0);
                EXPECT_EQ(r.secondStop, 0);
                break;
            case Outcome::LoggedOnly:
                EXPECT_EQ(r.process, 0);
                EXPECT_EQ(r.stop, 0);
                break;
            case Outcome::Either:
                EXPECT_EQ(r.start, 1);
                EXPECT_EQ(r.stop, 0);
                break;
            }
            if (!message.empty()) {
                EXPECT_GE(Log().Count(message, FrameworkLog::ERROR), 1u) << message;
            }
            EXPECT_EQ(OpenFds(), fdsBefore) << "descriptors left open";
            EXPECT_EQ(uvo_emu_live_buffers(), buffersBefore) << "dma-bufs left alive";

            // The platform answers again: a clean cycle works and powers down.
            ResetPlatform();
            CycleResult clean = RunCycle(request);
            EXPECT_EQ(clean.start, 1);
            EXPECT_EQ(clean.process, 0);
            EXPECT_EQ(clean.stop, 0);
            EXPECT_EQ(uvo_emu_powered(), 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, InjectedFailureTest, ::testing::ValuesIn(fyro_client::FyroKinds()),
                         [](const ::testing::TestParamInfo<fyro_client::FyroKind> &info) {
                             return std::string(info.param.word);
                         });

} // namespace
