#include "framework/src/processor/fyro_processor_kinds.h"

#include "framework/src/log/fyro_log.h"
#include "framework/src/processor/fyro_kind_states.h"

namespace {

// Module numbers the driver knows the kinds by.
constexpr uint32_t MT_MODULE_ID = 0;
constexpr uint32_t FE_MODULE_ID = 1;
constexpr uint32_t FET_MODULE_ID = 2;
constexpr uint32_t FM_MODULE_ID = 3;
constexpr uint32_t GR_MODULE_ID = 4;

// The kinds' texts differ in wording and final punctuation; each is used as
// it stands.
const FyroKindTraits MT_KIND = {
    MT_MODULE_ID,
    true,
    {
        FYRO_LOG_PREFIX "fyro mt not map buffer before request",
        FYRO_LOG_PREFIX "fyro mt failed check fyroRequestPara",
        FYRO_LOG_PREFIX "fyro mt failed algo preProcess",
        FYRO_LOG_PREFIX "fyro wait for mt processor idle timeout.",
        FYRO_LOG_PREFIX "fyro mt failed drv request",
        FYRO_LOG_PREFIX "fyro mt failed algo postProcess",
        FYRO_LOG_PREFIX "fyro failed to unmap buffer, m_pMtMapBuf is null.",
    },
    g_mtKindState,
};

const FyroKindTraits FE_KIND = {
    FE_MODULE_ID,
    false,
    {
        FYRO_LOG_PREFIX "fyro fe not map buffer before request",
        FYRO_LOG_PREFIX "fyro fe failed check fyroRequestPara",
        FYRO_LOG_PREFIX "fyro fe failed algo preProcess",
        FYRO_LOG_PREFIX "fyro wait for fe processor idle timeout.",
        FYRO_LOG_PREFIX "fyro fe failed drv request",
        FYRO_LOG_PREFIX "fyro fe failed algo postProcess",
        FYRO_LOG_PREFIX "fyro failed to unmap buffer, m_pFeMapBuf is null.",
    },
    g_feKindState,
};

const FyroKindTraits FET_KIND = {
    FET_MODULE_ID,
    false,
    {
        FYRO_LOG_PREFIX "fyro fet not map buffer before request",
        FYRO_LOG_PREFIX "fyro fet failed check fyroRequestPara.\n",
        FYRO_LOG_PREFIX "fyro fet failed algo preProcess.",
        FYRO_LOG_PREFIX "fyro wait for fet processor idle timeout.",
        FYRO_LOG_PREFIX "fyro fet failed drv request.",
        FYRO_LOG_PREFIX "fyro fet failed ago postProcess.",
        FYRO_LOG_PREFIX "fyro failed to unmap buffer, m_pFetMapBuf is null.",
    },
    g_fetKindState,
};

const FyroKindTraits FM_KIND = {
    FM_MODULE_ID,
    false,
    {
        FYRO_LOG_PREFIX "fyro fm not map buffer before request",
        FYRO_LOG_PREFIX "fyro fm failed check fyroRequestPara.",
        FYRO_LOG_PREFIX "fyro fm failed algo preProcess.",
        FYRO_LOG_PREFIX "fyro wait for fm processor idle timeout.",
        FYRO_LOG_PREFIX "fyro fm failed drv request.",
        FYRO_LOG_PREFIX "fyro fm failed algo postProcess.",
        FYRO_LOG_PREFIX "fyro failed to unmap buffer, m_pFmMapBuf is null.",
    },
    g_fmKindState,
};

const FyroKindTraits GR_KIND = {
    GR_MODULE_ID,
    false,
    {
        FYRO_LOG_PREFIX "fyro gr not map buffer before request",
        FYRO_LOG_PREFIX "fyro gr failed check fyroRequestPara.",
        FYRO_LOG_PREFIX "fyro gr failed algo preProcess.",
        FYRO_LOG_PREFIX "Wait for gr processor idle timeout.",
        FYRO_LOG_PREFIX "fyro gr failed drv request.",
        FYRO_LOG_PREFIX "fyro gr failed algo postProcess.",
        FYRO_LOG_PREFIX "fyro failed to unmap buffer, m_pGrMapBuf is null.",
    },
    g_grKindState,
};

} // namespace

MtProcessor::MtProcessor(int devFd, int instanceId, const FyroAppCfg &cfg)
    : FyroKindProcessor(devFd, instanceId, cfg, MT_KIND)
{
}

FeProcessor::FeProcessor(int devFd, int instanceId, const FyroAppCfg &cfg)
    : FyroKindProcessor(devFd, instanceId, cfg, FE_KIND)
{
}

FetProcessor::FetProcessor(int devFd, int instanceId, const FyroAppCfg &cfg)
    : FyroKindProcessor(devFd, instanceId, cfg, FET_KIND)
{
}

FmProcessor::FmProcessor(int devFd, int instanceId, const FyroAppCfg &cfg)
    : FyroKindProcessor(devFd, instanceId, cfg, FM_KIND)
{
}

GrProcessor::GrProcessor(int devFd, int instanceId, const FyroAppCfg &cfg)
    : FyroKindProcessor(devFd, instanceId, cfg, GR_KIND)
{
}
