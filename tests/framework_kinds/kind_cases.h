// The five processor kinds as the tests see them: how to make one, a request
// that its module carries out, and its own message texts.
#ifndef UVO_TESTS_FRAMEWORK_KINDS_KIND_CASES_H
#define UVO_TESTS_FRAMEWORK_KINDS_KIND_CASES_H

#include "processor_test.h"
#include <fyro_client/fyro_kinds.h>
#include <memory>
#include <uvo_host/vorn_formats.h>

// A kind as a client selects it (word, module, pair), with what the tests
// check of its processor.
struct KindCase : fyro_client::FyroKind {
    std::shared_ptr<FyroKindProcessor> (*make)(int devFd, int instanceId, const FyroAppCfg &cfg);
    FyroKindMessages texts; // as they must follow the "uvo_fyro:<op>:<line>: " prefix
};

template <typename K>
std::shared_ptr<FyroKindProcessor> MakeKind(int devFd, int instanceId, const FyroAppCfg &cfg)
{
    return std::make_shared<K>(devFd, instanceId, cfg);
}

inline const std::vector<KindCase> &KindCases()
{
    static const std::vector<KindCase> cases = {
        {*fyro_client::FindFyroKind("mt"),
         MakeKind<MtProcessor>,
         {"fyro mt not map buffer before request", "fyro mt failed check fyroRequestPara",
          "fyro mt failed algo preProcess", "fyro wait for mt processor idle timeout.",
          "fyro mt failed drv request", "fyro mt failed algo postProcess",
          "fyro failed to unmap buffer, m_pMtMapBuf is null."}},
        {*fyro_client::FindFyroKind("fe"),
         MakeKind<FeProcessor>,
         {"fyro fe not map buffer before request", "fyro fe failed check fyroRequestPara",
          "fyro fe failed algo preProcess", "fyro wait for fe processor idle timeout.",
          "fyro fe failed drv request", "fyro fe failed algo postProcess",
          "fyro failed to unmap buffer, m_pFeMapBuf is null."}},
        {*fyro_client::FindFyroKind("fet"),
         MakeKind<FetProcessor>,
         {"fyro fet not map buffer before request", "fyro fet failed check fyroRequestPara.\n",
          "fyro fet failed algo preProcess.", "fyro wait for fet processor idle timeout.",
          "fyro fet failed drv request.", "fyro fet failed ago postProcess.",
          "fyro failed to unmap buffer, m_pFetMapBuf is null."}},
        {*fyro_client::FindFyroKind("fm"),
         MakeKind<FmProcessor>,
         {"fyro fm not map buffer before request", "fyro fm failed check fyroRequestPara.",
          "fyro fm failed algo preProcess.", "fyro wait for fm processor idle timeout.",
          "fyro fm failed drv request.", "fyro fm failed algo postProcess.",
          "fyro failed to unmap buffer, m_pFmMapBuf is null."}},
        {*fyro_client::FindFyroKind("gr"),
         MakeKind<GrProcessor>,
         {"fyro gr not map buffer before request", "fyro gr failed check fyroRequestPara.",
          "fyro gr failed algo preProcess.", "Wait for gr processor idle timeout.",
          "fyro gr failed drv request.", "fyro gr failed algo postProcess.",
          "fyro failed to unmap buffer, m_pGrMapBuf is null."}},
    };
    return cases;
}

// Buffers of a request that the kind's module carries out on a 64x64 plane.
inline void AddKindBuffers(const KindCase &kind, TestRequest &req)
{
    constexpr uint32_t plane = 64 * 64;
    switch (kind.module) {
    case VORN_MODULE_MT:
        req.AddInput(plane, 1);
        req.AddInput(plane, 200);
        req.AddOutput(plane);
        break;
    case VORN_MODULE_FM:
        for (int i = 0; i < 2; ++i) {
            const VornListHeader empty = {VORN_KEYPOINTS_MAGIC, 0, 0, 0};
            memcpy(req.AddInput(4096).Data(), &empty, sizeof(empty));
        }
        req.AddOutput(4096);
        break;
    case VORN_MODULE_GR:
        req.AddInput(plane, 9);
        req.AddOutput(32 * 32);
        break;
    default: // fe and fet: one plane in; a plane or a keypoint list out
        req.AddInput(plane, 9);
        req.AddOutput(plane);
        break;
    }
}

#endif
