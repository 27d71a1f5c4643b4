/*
 * Binds each of five processor kinds to one constant table and leaves all behaviour to the shared
 * base class. A table holds the module id, a flag, seven log texts and that kind's state object.
 * The constructors forward the caller's descriptor, instance id and configuration unchanged and
 * add their own table, so the kinds differ here only in data.
 */
#include "processor/fyro_processor_kinds.h"

#include "log/fyro_log.h"
#include "processor/fyro_kind_states.h"

namespace {

// The kinds' texts differ in wording and final punctuation; each is used as
// it stands.
const FyroKindTraits MT_KIND = {
    FYRO_MODULE_MT,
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

// The flag is false here and in the three tables below; MT alone sets it. Initializers are matched
// by position and the texts are all string literals, so two swapped texts would still compile and
// report the wrong step.
const FyroKindTraits FE_KIND = {
    FYRO_MODULE_FE,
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

// The request check text is the only one in the five tables with its own newline.
const FyroKindTraits FET_KIND = {
    FYRO_MODULE_FET,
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

// The first six texts follow a request through the pipeline, from the mapping check to
// post-processing; the seventh belongs to unmapping.
const FyroKindTraits FM_KIND = {
    FYRO_MODULE_FM,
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

// The idle timeout text lacks the word fyro that the other kinds have after the prefix, so a log
// search for their wording misses it.
const FyroKindTraits GR_KIND = {
    FYRO_MODULE_GR,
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

// The table is what makes this class MT: naming another kind's table here would compile and run it
// with that kind's module id and state.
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
