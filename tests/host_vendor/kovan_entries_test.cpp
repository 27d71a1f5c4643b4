// The reference library's accelerator entry points called directly, without
// a device: what they accept, what they refuse, and what they write.
#include "host/testing/request_setup.h"
#include <uvo_contracts/vornfyro_entries.h>

#include <uvo_host/vorn_formats.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace uvo_host {
namespace {

// The width is less than the stride, so code that confuses the two gives a wrong size or field. A
// plane takes 40 * 48 = 1920 bytes.
constexpr uint32_t kW = 41, kH = 40, kStride = 48;
constexpr uint32_t kPlane = kH * kStride;

// A request's records with memory behind every address and open
// descriptors (plain memory files: there is no device here).
struct Call {
    // Builds a request that the entry points accept for the given module; the tests then spoil or
    // change single fields. param points into this object's own cfg, work and shared, and the
    // unique_ptr member rules out a copy that would still point at the old ones.
    explicit Call(uint32_t module)
        : cfg(ConfigFor(module, kW, kH, kStride)), work(VORN_WORK_ENV_SIZE), shared(VORN_SHARED_ENV_SIZE),
          req(new FyroDrvReq())
    {
        // The files are never given a size: the entry points need descriptors that are open, not
        // contents. Slot 0 is the shared memory, 1 and 2 the inputs, 3 the output.
        for (int &fd : fds)
            fd = memfd_create("vendor-test", MFD_CLOEXEC);
        param.appCfg = &cfg;
        param.appCfgSize = sizeof(FyroAppCfg);
        param.workEnvAddr = work.data();
        param.workEnvSize = VORN_WORK_ENV_SIZE;
        param.sharedEnv = FyroAlgoMem{fds[0], 3, VORN_SHARED_ENV_SIZE, 0, shared.data()};
        // MT and FM take two inputs. FET and FM write lists and FM also reads them, so those
        // buffers get 4096 bytes instead of the size of a plane.
        const uint32_t inputs = module == VORN_MODULE_MT || module == VORN_MODULE_FM ? 2 : 1;
        const bool lists = module == VORN_MODULE_FET || module == VORN_MODULE_FM;
        param.inputCnt = inputs;
        param.outputCnt = 1;
        for (uint32_t i = 0; i < inputs; ++i)
            param.inputs[i] =
                FyroAlgoMem{fds[1 + i], 0, module == VORN_MODULE_FM ? 4096u : kPlane, 0, nullptr};
        param.outputs[0] = FyroAlgoMem{fds[3], 0, lists ? 4096u : kPlane, 0, nullptr};
    }
    ~Call()
    {
        for (int fd : fds)
            close(fd);
    }
    // Pre writes the request's body into req and a ticket into the shared memory; Post then judges
    // the result record found in that same shared memory.
    int Pre() { return KovanProcessAlgoCall(FYRO_VERSION, &param, req.get()); }
    int Post() { return KovanProcessAlgoPackage(FYRO_VERSION, &param, req.get()); }
    VornRequestBody Body() const
    {
        // Copied out byte by byte, so the alignment of the request's body does not matter.
        VornRequestBody body;
        memcpy(&body, req->body, sizeof body);
        return body;
    }
    // What the device writes after carrying out the request.
    void Answer(int32_t status, uint32_t sequence)
    {
        // Module and operation are taken from the current body, so Pre must have run first; status
        // and sequence are left to the test.
        const VornResultRecord result = {VORN_RESULT_MAGIC, sequence, status, Body().module,
                                         Body().operation,  0,        0,      0};
        memcpy(shared.data() + VORN_RESULT_OFFSET, &result, sizeof result);
    }

    int fds[4];
    FyroAppCfg cfg;
    std::vector<uint8_t> work, shared;
    FyroAlgoParam param = {};
    std::unique_ptr<FyroDrvReq> req;
};

TEST(KovanEntries, SizeQueryAsksForAPageOfEachMemory)
{
    for (uint32_t module = 0; module < VORN_MODULE_COUNT; ++module) {
        Call c(module);
        // Both sizes are cleared, so the values checked below can only come from the query.
        c.param.workEnvSize = 0;
        c.param.sharedEnv.size = 0;
        ASSERT_EQ(KovanGetMemorySize(FYRO_VERSION, &c.param), 0) << module;
        EXPECT_EQ(c.param.workEnvSize, VORN_WORK_ENV_SIZE);
        EXPECT_EQ(c.param.sharedEnv.size, VORN_SHARED_ENV_SIZE);
    }
    Call c(VORN_MODULE_GR);
    EXPECT_NE(KovanGetMemorySize(349, &c.param), 0);
    EXPECT_NE(KovanGetMemorySize(FYRO_VERSION, nullptr), 0);
    c.param.appCfgSize = 1043;
    EXPECT_NE(KovanGetMemorySize(FYRO_VERSION, &c.param), 0);
    // Put back so that the next refusal is due to the flow alone.
    c.param.appCfgSize = sizeof(FyroAppCfg);
    c.cfg.appType = 2; // (2, 2) is no flow
    EXPECT_NE(KovanGetMemorySize(FYRO_VERSION, &c.param), 0);
}

TEST(KovanEntries, PreProcessingDescribesTheRequest)
{
    Call c(VORN_MODULE_FE);
    ASSERT_EQ(c.Pre(), 0);
    const VornRequestBody body = c.Body();
    EXPECT_EQ(body.magic, VORN_BODY_MAGIC);
    EXPECT_EQ(body.version, VORN_BODY_VERSION);
    EXPECT_EQ(body.module, VORN_MODULE_FE);
    EXPECT_EQ(body.operation, VORN_OP_GRADIENT);
    EXPECT_EQ(body.flags, 0u);
    EXPECT_EQ(body.inputCount, 1u);
    EXPECT_EQ(body.outputCount, 1u);
    EXPECT_EQ(body.inputs[0].fd, c.fds[1]);
    EXPECT_EQ(body.inputs[0].size, kPlane);
    EXPECT_EQ(body.inputs[0].width, kW);
    EXPECT_EQ(body.inputs[0].height, kH);
    EXPECT_EQ(body.inputs[0].stride, kStride);
    EXPECT_EQ(body.outputs[0].fd, c.fds[3]);
    EXPECT_EQ(body.params.magic, VORN_PARAMS_MAGIC);
    EXPECT_EQ(body.params.motionThreshold, VORN_DEFAULT_MOTION_THRESHOLD);
    EXPECT_EQ(c.req->work_module, int32_t(VORN_MODULE_FE));
    // The same sequence number appears in the request, its body and the ticket in shared memory;
    // it ties a later result to this request.
    EXPECT_EQ(c.req->frame_num, int32_t(body.sequence));
    VornTicket ticket;
    memcpy(&ticket, c.shared.data() + VORN_TICKET_OFFSET, sizeof ticket);
    EXPECT_EQ(ticket.magic, VORN_TICKET_MAGIC);
    EXPECT_EQ(ticket.sequence, body.sequence);

    // Completes the first request, so that the next Pre starts a new one and the number moves on
    // by exactly one.
    c.Answer(VORN_STATUS_OK, body.sequence);
    ASSERT_EQ(c.Post(), 0);
    ASSERT_EQ(c.Pre(), 0);
    EXPECT_EQ(c.Body().sequence, body.sequence + 1) << "each request has its own number";
}

TEST(KovanEntries, PreProcessingRefusesWhatDoesNotFit)
{
    struct Case {
        const char *what;
        uint32_t module;
        std::function<void(Call &)> spoil;
    };
    // Each entry spoils one thing in a request that is otherwise accepted. For the input one byte
    // short, the last row counts without its padding: 39 * 48 + 41 = 1913 bytes hold the picture,
    // and the case offers 1912.
    const Case cases[] = {
        {"two inputs for fe", VORN_MODULE_FE, [](Call &c) { c.param.inputCnt = 2; }},
        {"one input for mt", VORN_MODULE_MT, [](Call &c) { c.param.inputCnt = 1; }},
        {"no output", VORN_MODULE_GR, [](Call &c) { c.param.outputCnt = 0; }},
        {"negative input descriptor", VORN_MODULE_FE, [](Call &c) { c.param.inputs[0].fd = -1; }},
        {"negative output descriptor", VORN_MODULE_MT, [](Call &c) { c.param.outputs[0].fd = -3; }},
        {"closed input descriptor", VORN_MODULE_GR, [](Call &c) { c.param.inputs[0].fd = 1 << 20; }},
        {"closed shared memory descriptor", VORN_MODULE_GR, [](Call &c) { c.param.sharedEnv.fd = 1 << 20; }},
        {"input one byte short", VORN_MODULE_FE,
         [](Call &c) { c.param.inputs[0].size = (kH - 1) * kStride + kW - 1; }},
        {"output too small", VORN_MODULE_MT, [](Call &c) { c.param.outputs[0].size = 100; }},
        {"list output without room for an entry", VORN_MODULE_FET,
         [](Call &c) { c.param.outputs[0].size = 31; }},
        {"list input without a header", VORN_MODULE_FM, [](Call &c) { c.param.inputs[1].size = 15; }},
        {"stride below width", VORN_MODULE_GR, [](Call &c) { c.cfg.stride = kW - 1; }},
        {"zero height", VORN_MODULE_FE, [](Call &c) { c.cfg.height = 0; }},
        {"unknown flow", VORN_MODULE_FE, [](Call &c) { c.cfg.appType = 3; }},
        {"gradient shift 8", VORN_MODULE_FE,
         [](Call &c) {
             // The parameters are written whole from the defaults for the same picture, so only
             // the shift differs from an acceptable set.
             VornAlgoParams p = DefaultParams(kW, kH);
             p.gradientShift = 8;
             memcpy(c.cfg.algoParams, &p, sizeof p);
         }},
        {"resize to zero width", VORN_MODULE_GR,
         [](Call &c) {
             VornAlgoParams p = DefaultParams(kW, kH);
             p.outWidth = 0;
             memcpy(c.cfg.algoParams, &p, sizeof p);
         }},
        {"no work memory", VORN_MODULE_FE, [](Call &c) { c.param.workEnvAddr = nullptr; }},
        {"small shared memory", VORN_MODULE_FE, [](Call &c) { c.param.sharedEnv.size = 64; }},
        {"no shared memory address", VORN_MODULE_FE, [](Call &c) { c.param.sharedEnv.addr = nullptr; }},
        {"configuration size", VORN_MODULE_FE, [](Call &c) { c.param.appCfgSize = 1048; }},
    };
    for (const Case &k : cases) {
        Call c(k.module);
        // The untouched twin must pass first; otherwise the refusal below could have a cause other
        // than the spoilt field.
        ASSERT_EQ(c.Pre(), 0) << k.what << ": the unspoilt request is accepted";
        // A separate object, because an accepted Pre leaves state behind that could itself cause a
        // refusal.
        Call spoilt(k.module);
        k.spoil(spoilt);
        EXPECT_NE(spoilt.Pre(), 0) << k.what;
    }
    Call c(VORN_MODULE_FE);
    EXPECT_NE(KovanProcessAlgoCall(351, &c.param, c.req.get()), 0);
    EXPECT_NE(KovanProcessAlgoCall(FYRO_VERSION, &c.param, nullptr), 0);
}

TEST(KovanEntries, AnInstanceServesOneModule)
{
    Call c(VORN_MODULE_FE);
    ASSERT_EQ(c.Pre(), 0);
    // Only the configuration changes, while the work and shared memory stay. FE and GR take the
    // same number and size of buffers here, so the refusal comes from the change of module.
    c.cfg = ConfigFor(VORN_MODULE_GR, kW, kH, kStride);
    EXPECT_NE(c.Pre(), 0);
}

TEST(KovanEntries, OnlyTheCoherentFlowIsMarkedCoherent)
{
    Call c(VORN_MODULE_FET);
    for (int32_t flow : {0, 1, 3}) {
        c.cfg.flowType = flow;
        // The two types must form a known pair: application type 5 goes with flows 0 and 1, and 10
        // with flow 3.
        c.cfg.appType = flow == 3 ? 10 : 5;
        ASSERT_EQ(c.Pre(), 0) << flow;
        EXPECT_EQ(c.Body().flags, flow == 1 ? VORN_BODY_FLAG_COHERENT : 0u) << flow;
    }
}

TEST(KovanEntries, PostProcessingAcceptsOnlyThisRequestsResult)
{
    Call c(VORN_MODULE_MT);
    EXPECT_NE(c.Post(), 0) << "nothing pending";
    ASSERT_EQ(c.Pre(), 0);
    const uint32_t seq = c.Body().sequence;
    EXPECT_NE(c.Post(), 0) << "the device wrote nothing";

    // The sequence column only says whether the answer is for the current request or the one
    // before, since each Pre in the loop moves the number on. If seq is 7 and the first Pre makes
    // it 8, the row's 6 differs from 7, so the answer carries 8 - 1 = 7.
    struct {
        const char *what;
        int32_t status;
        uint32_t sequence;
        bool accepted;
    } results[] = {{"result of the previous request", VORN_STATUS_OK, seq - 1, false},
                   {"stale ticket", VORN_STATUS_STALE_TICKET, seq, false},
                   {"this request's result", VORN_STATUS_OK, seq, true}};
    for (const auto &r : results) {
        // A new Pre is accepted although the request before it never got a good result, so a
        // failed one does not block the instance.
        ASSERT_EQ(c.Pre(), 0);
        const uint32_t current = c.Body().sequence;
        c.Answer(r.status, r.sequence == seq ? current : current - 1);
        EXPECT_EQ(c.Post() == 0, r.accepted) << r.what;
    }
    // The accepted record still lies in the shared memory, so this refusal shows that Post
    // remembers having taken it.
    EXPECT_NE(c.Post(), 0) << "a result is taken once";
}

} // namespace
} // namespace uvo_host
