// Call interface of the vendor algorithm library "/vendor/lib64/libvornfyro.so".
// Every call passes FYRO_VERSION first and returns 0 on success.
#ifndef UVO_CONTRACTS_VORNFYRO_ENTRIES_H
#define UVO_CONTRACTS_VORNFYRO_ENTRIES_H

#include <cstdint>
#include <uvo_contracts/fyro_algo_types.h>
#include <uvo_contracts/fyro_driver.h>

extern "C" {
// Sets param->workEnvSize (1..0x110000) and param->sharedEnv.size
// (1..0x1E40000) for the configuration at param->appCfg. Linked directly.
int KovanGetMemorySize(uint32_t version, FyroAlgoParam *param);
// Pre-processing: fills the zeroed req for the driver.
int KovanProcessAlgoCall(uint32_t version, FyroAlgoParam *param, FyroDrvReq *req);
// Post-processing, after the driver has carried out req.
int KovanProcessAlgoPackage(uint32_t version, FyroAlgoParam *param, FyroDrvReq *req);
// Depth-map algorithm: five values passed through unchanged by the framework.
int DepthInit(int a, void *b, int c, void *d, int e);
int DepthAlgoCorePreprocessCall(int a, void *b, int c, void *d, int e);
int DepthAlgoCorePostprocessCall(int a, void *b, int c, void *d, int e);
}

using KovanGetMemorySizeFunc = int (*)(uint32_t, FyroAlgoParam *);
using KovanProcessFunc = int (*)(uint32_t, FyroAlgoParam *, FyroDrvReq *);
using DepthEntryFunc = int (*)(int, void *, int, void *, int);

#endif
