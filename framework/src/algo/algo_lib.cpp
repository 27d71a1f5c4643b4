/*
 * Opens the vendor library with dlopen, looks its entries up by name and publishes two of them
 * through atomics, which the getters read without a lock. Publication comes only after all three
 * lookups have succeeded, and unloading withdraws the pointers before closing the handle. A
 * pointer fetched earlier must not be called once the library has been unloaded.
 */
#include "algo/algo_lib.h"

#include "log/fyro_log.h"
#include <atomic>
#include <dlfcn.h>

const std::string g_algoLibPath = "/vendor/lib64/libvornfyro.so";
const std::string g_kovanGetMemorySizeName = "KovanGetMemorySize";
const std::string g_kovanProcessAlgoCallName = "KovanProcessAlgoCall";
const std::string g_kovanProcessAlgoPackageName = "KovanProcessAlgoPackage";
const std::string g_depthInitName = "DepthInit";
const std::string g_depthPreprocessName = "DepthAlgoCorePreprocessCall";
const std::string g_depthPostprocessName = "DepthAlgoCorePostprocessCall";

namespace {

// The handle changes only under the caller's instance mutex; the entries are
// read by starting instances outside it, hence atomic. KovanGetMemorySize is
// called through the link; it is resolved only to check that the loaded
// library is complete.
void *g_algoLibHandle = nullptr;
std::atomic<KovanProcessFunc> g_preProcess{nullptr};
std::atomic<KovanProcessFunc> g_postProcess{nullptr};

template <typename Func> Func Resolve(void *handle, const std::string &name)
{
    // The cast is unchecked: Func must match the signature of the entry that name selects.
    return reinterpret_cast<Func>(dlsym(handle, name.c_str()));
}

void ClearEntries()
{
    g_preProcess.store(nullptr);
    g_postProcess.store(nullptr);
}

} // namespace

int AlgoLibLoad()
{
    // RTLD_NOW makes an unresolved function symbol fail here instead of at its first call.
    void *handle = dlopen(g_algoLibPath.c_str(), RTLD_NOW);
    if (handle == nullptr) {
        FYRO_LOGE("AlgoLibLoad", "fyro dlopen failed.");
        return -1;
    }
    auto getMemorySize = Resolve<KovanGetMemorySizeFunc>(handle, g_kovanGetMemorySizeName);
    auto preProcess = Resolve<KovanProcessFunc>(handle, g_kovanProcessAlgoCallName);
    auto postProcess = Resolve<KovanProcessFunc>(handle, g_kovanProcessAlgoPackageName);
    // One missing entry rejects the library. The handle is closed here because g_algoLibHandle
    // does not hold it yet, so AlgoLibUnload could not release it.
    if (getMemorySize == nullptr || preProcess == nullptr || postProcess == nullptr) {
        FYRO_LOGE("AlgoLibLoad", "fyro: dlsym failed");
        ClearEntries();
        dlclose(handle);
        return -1;
    }
    g_algoLibHandle = handle;
    g_preProcess.store(preProcess);
    g_postProcess.store(postProcess);
    return 0;
}

void AlgoLibUnload()
{
    ClearEntries();
    if (g_algoLibHandle != nullptr) {
        dlclose(g_algoLibHandle);
        g_algoLibHandle = nullptr;
    }
}

KovanProcessFunc AlgoLibPreProcess()
{
    return g_preProcess.load();
}

KovanProcessFunc AlgoLibPostProcess()
{
    return g_postProcess.load();
}
