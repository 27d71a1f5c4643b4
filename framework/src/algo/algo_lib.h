// Run-time binding of the vendor algorithm library: its path and entry names,
// and the pre- and post-processing entry points resolved by AlgoLibLoad.
#ifndef UVOFYROFW_FRAMEWORK_ALGO_ALGO_LIB_H
#define UVOFYROFW_FRAMEWORK_ALGO_ALGO_LIB_H

#include <string>
#include <uvo_contracts/vornfyro_entries.h>

extern const std::string g_algoLibPath;
extern const std::string g_kovanGetMemorySizeName;
extern const std::string g_kovanProcessAlgoCallName;
extern const std::string g_kovanProcessAlgoPackageName;
extern const std::string g_depthInitName;
extern const std::string g_depthPreprocessName;
extern const std::string g_depthPostprocessName;

// Opens the library and resolves its three processing entries. Returns 0, or
// -1 after logging, with nothing left loaded. Called with the instance mutex
// held, as is AlgoLibUnload.
int AlgoLibLoad();
// Clears the resolved entries and closes the library; harmless when unloaded.
void AlgoLibUnload();
// The resolved entries; null while the library is not loaded.
KovanProcessFunc AlgoLibPreProcess();
KovanProcessFunc AlgoLibPostProcess();

#endif
