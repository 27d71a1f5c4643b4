/*
 * Defines the kinds' shared states, starting unmapped with zero counts.
 */
#include "processor/fyro_kind_states.h"

FyroKindState g_mtKindState;
FyroKindState g_feKindState;
FyroKindState g_fetKindState;
FyroKindState g_fmKindState;
FyroKindState g_grKindState;
