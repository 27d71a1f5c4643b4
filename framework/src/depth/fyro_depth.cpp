/*
 * Loads the algorithm library for depth maps on demand and forwards calls to three entries
 * resolved from it. FyroDepthInit must succeed in loading before the preprocess and postprocess
 * calls can get through, and FyroDepthDeinit ends that period. The handle and the entry pointers
 * are shared by all four functions and are set and cleared together.
 */
#include <uvofyrofw/fyro_depth.h>

#include "algo/algo_lib.h"
#include "log/fyro_log.h"
#include <dlfcn.h>

namespace {

// The depth-map binding's own handle and entries, independent of the
// accelerator's. Callers serialise the four entry points.
void *g_depthLibHandle = nullptr;
DepthEntryFunc g_depthInit = nullptr;
DepthEntryFunc g_depthPreprocess = nullptr;
DepthEntryFunc g_depthPostprocess = nullptr;

DepthEntryFunc Resolve(void *handle, const std::string &name)
{
    return reinterpret_cast<DepthEntryFunc>(dlsym(handle, name.c_str()));
}

void ClearEntries()
{
    g_depthInit = nullptr;
    g_depthPreprocess = nullptr;
    g_depthPostprocess = nullptr;
}

// Loads the library and resolves the three depth entries: true when all are
// there, else false with nothing left loaded.
bool DepthAlgoLibLoad()
{
    // RTLD_NOW makes unresolved functions fail the load here instead of at a later call.
    void *handle = dlopen(g_algoLibPath.c_str(), RTLD_NOW);
    if (handle == nullptr) {
        FYRO_LOGE("DepthAlgoLibLoad", "fyro dmap dlopen failed.");
        return false;
    }
    g_depthInit = Resolve(handle, g_depthInitName);
    g_depthPreprocess = Resolve(handle, g_depthPreprocessName);
    g_depthPostprocess = Resolve(handle, g_depthPostprocessName);
    if (g_depthInit == nullptr || g_depthPreprocess == nullptr || g_depthPostprocess == nullptr) {
        FYRO_LOGE("DepthAlgoLibLoad", "fyro dmap: dlsym failed");
        ClearEntries();
        dlclose(handle);
        return false;
    }
    // The handle is published only after all three entries resolved, so a non-null handle implies
    // usable entries; FyroDepthInit relies on this when it calls g_depthInit unchecked.
    g_depthLibHandle = handle;
    return true;
}

int Forward(const char *op, DepthEntryFunc entry, int a, void *b, int c, void *d, int e)
{
    if (g_depthLibHandle == nullptr || entry == nullptr) {
        FYRO_LOGE(op, "fyro dmap load algo lib failed");
        return -1;
    }
    return entry(a, b, c, d, e);
}

} // namespace

extern "C" {

int FyroDepthInit(int a, void *b, int c, void *d, int e)
{
    // A repeated init skips the load but still calls the library's init entry. If that entry
    // fails, the library stays loaded until FyroDepthDeinit.
    if (g_depthLibHandle == nullptr && !DepthAlgoLibLoad()) {
        FYRO_LOGE("FyroDepthInit", "fyro dmap load algo lib failed");
        return -1;
    }
    return g_depthInit(a, b, c, d, e);
}

int FyroDepthPreprocess(int a, void *b, int c, void *d, int e)
{
    return Forward("FyroDepthPreprocess", g_depthPreprocess, a, b, c, d, e);
}

int FyroDepthPostprocess(int a, void *b, int c, void *d, int e)
{
    return Forward("FyroDepthPostprocess", g_depthPostprocess, a, b, c, d, e);
}

int FyroDepthDeinit(void)
{
    // The entries are cleared before the library is closed, so none is left pointing into unloaded
    // code.
    ClearEntries();
    if (g_depthLibHandle == nullptr) {
        return 0;
    }
    int result = dlclose(g_depthLibHandle);
    // The handle is forgotten even when dlclose reports an error, so a second deinit returns 0 and
    // the next init loads afresh.
    g_depthLibHandle = nullptr;
    return result;
}

} // extern "C"
