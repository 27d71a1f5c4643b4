// Records exchanged with the vendor algorithm library. Little-endian, 64-bit
// pointers; the layout is an interface with that library.
#ifndef UVO_CONTRACTS_FYRO_ALGO_TYPES_H
#define UVO_CONTRACTS_FYRO_ALGO_TYPES_H

#include <cstddef>
#include <cstdint>
#include <uvofyrofw/fyro_interface.h>

constexpr int32_t FYRO_ALGO_MEM_TYPE_SHARED = 3;  // sharedEnv
constexpr int32_t FYRO_ALGO_MEM_TYPE_REQUEST = 0; // request buffers
constexpr uint32_t FYRO_WORK_ENV_MAX = 0x110000;
constexpr uint32_t FYRO_SHARED_ENV_MAX = 0x1E40000;

struct FyroAlgoMem {
    int32_t fd;
    int32_t type;
    uint32_t size;
    uint32_t reserved;
    void *addr; // address of the memory in this process
};

struct FyroAlgoParam {
    const FyroAppCfg *appCfg; // start configuration for the size query, the request otherwise
    uint32_t appCfgSize;      // sizeof(FyroAppCfg)
    uint32_t reserved0;
    FyroAlgoMem sharedEnv; // shared by the library and the device
    uint32_t inputCnt;
    uint32_t outputCnt;
    FyroAlgoMem inputs[FYRO_MAX_BUF_NUM]; // one for each buffer of the request
    FyroAlgoMem outputs[FYRO_MAX_BUF_NUM];
    void *workEnvAddr;    // private CPU memory of the library
    uint32_t workEnvSize; // set by the library's size query
    uint32_t reserved1;
};

static_assert(sizeof(void *) == 8, "the algorithm library's records assume 64-bit pointers");
static_assert(sizeof(FyroAlgoMem) == 24 && offsetof(FyroAlgoMem, size) == 8, "FyroAlgoMem layout");
static_assert(offsetof(FyroAlgoMem, addr) == 16, "FyroAlgoMem layout");
static_assert(offsetof(FyroAlgoParam, appCfgSize) == 8, "FyroAlgoParam layout");
static_assert(offsetof(FyroAlgoParam, sharedEnv) == 16, "FyroAlgoParam layout");
static_assert(offsetof(FyroAlgoParam, inputCnt) == 40 && offsetof(FyroAlgoParam, outputCnt) == 44,
              "FyroAlgoParam layout");
static_assert(offsetof(FyroAlgoParam, inputs) == 48 && offsetof(FyroAlgoParam, outputs) == 432,
              "FyroAlgoParam layout");
static_assert(offsetof(FyroAlgoParam, workEnvAddr) == 816, "FyroAlgoParam layout");
static_assert(offsetof(FyroAlgoParam, workEnvSize) == 824, "FyroAlgoParam layout");
static_assert(sizeof(FyroAlgoParam) == 832, "FyroAlgoParam layout");

#endif
