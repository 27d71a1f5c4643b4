/*
 * Keeps the state object file-local, reachable only through the returned reference.
 */
#include "api/fyro_framework_state.h"

namespace {
FyroFrameworkState g_fyroState;
} // namespace

FyroFrameworkState &FrameworkState()
{
    return g_fyroState;
}
