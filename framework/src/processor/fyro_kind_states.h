// The process-wide state of each processor kind, from the library's load to
// its unload.
#ifndef UVOFYROFW_FRAMEWORK_PROCESSOR_FYRO_KIND_STATES_H
#define UVOFYROFW_FRAMEWORK_PROCESSOR_FYRO_KIND_STATES_H

#include "processor/fyro_kind_processor.h"

extern FyroKindState g_mtKindState;
extern FyroKindState g_feKindState;
extern FyroKindState g_fetKindState;
extern FyroKindState g_fmKindState;
extern FyroKindState g_grKindState;

#endif
