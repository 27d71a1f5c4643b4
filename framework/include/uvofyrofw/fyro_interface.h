/* The Fyro accelerator's C interface: start a processing flow, run requests
   whose buffers are dma-buf descriptors, stop the flow. Compiles as C and C++. */
#ifndef UVOFYROFW_FYRO_INTERFACE_H
#define UVOFYROFW_FYRO_INTERFACE_H

#include <stdint.h>
#include <uvofyrofw/export.h>

UVO_EXTERN_C_BEGIN

#define FYRO_MAX_USER 3            /* instances open at once */
#define FYRO_MAX_BUF_NUM 16        /* entries of each buffer array of a request */
#define FYRO_VERSION 350           /* interface version */
#define FYRO_ALGO_PARAM_BYTES 1024 /* bytes of a configuration's algorithm parameters */

/* Application configuration: the start configuration of FyroStart and the
   first 1044 bytes of every request. */
typedef struct FyroAppCfg {
    int32_t flowType;                          /* with appType, selects the processor kind */
    int32_t appType;                           /* the application within the flow */
    uint32_t width;                            /* pixels */
    uint32_t height;                           /* pixels */
    uint32_t stride;                           /* bytes per line */
    uint8_t algoParams[FYRO_ALGO_PARAM_BYTES]; /* opaque; passed to the algorithm library */
} FyroAppCfg;

/* One caller-owned dma-buf of a request. */
typedef struct FyroBufInfo {
    int32_t fd;    /* the dma-buf's descriptor, still the caller's */
    uint32_t size; /* bytes */
} FyroBufInfo;

/* One request: its frame's configuration and the dma-bufs it reads and
   writes, as the algorithm library expects them. */
typedef struct FyroRequest {
    FyroAppCfg cfg;                        /* the configuration of this request's frame */
    uint32_t inputCnt;                     /* used entries of inputs, at most FYRO_MAX_BUF_NUM */
    uint32_t outputCnt;                    /* used entries of outputs, at most FYRO_MAX_BUF_NUM */
    FyroBufInfo inputs[FYRO_MAX_BUF_NUM];  /* buffers the device reads */
    FyroBufInfo outputs[FYRO_MAX_BUF_NUM]; /* buffers the device writes */
} FyroRequest;

/* Opens an instance for the flow of startCfg; returns its id (1..3) or -1.
   Accepted: width and height 40 to 1024, a stride of at least the width and
   a multiple of 16, and a (flowType, appType) pair that selects a processor
   kind (docs/framework.md lists them). */
UVO_EXPORT int FyroStart(const FyroAppCfg *startCfg);
/* Runs one request on an instance; returns 0 when it completed, else -1. */
UVO_EXPORT int FyroProcess(int instanceId, FyroRequest *req);
/* Releases an instance; returns 0, -1, or the nonzero result of releasing
   its buffers. */
UVO_EXPORT int FyroStop(int instanceId);
/* Returns FYRO_VERSION. */
UVO_EXPORT int FyroGetVersion(void);

UVO_EXTERN_C_END

#ifdef __cplusplus
#include <cstddef>
static_assert(sizeof(FyroAppCfg) == 1044, "FyroAppCfg layout");
static_assert(offsetof(FyroAppCfg, stride) == 16, "FyroAppCfg layout");
static_assert(offsetof(FyroAppCfg, algoParams) == 20, "FyroAppCfg layout");
static_assert(sizeof(FyroBufInfo) == 8 && offsetof(FyroBufInfo, size) == 4, "FyroBufInfo layout");
static_assert(offsetof(FyroRequest, inputCnt) == 1044, "FyroRequest layout");
static_assert(offsetof(FyroRequest, outputCnt) == 1048, "FyroRequest layout");
static_assert(offsetof(FyroRequest, inputs) == 1052, "FyroRequest layout");
static_assert(offsetof(FyroRequest, outputs) == 1180, "FyroRequest layout");
static_assert(sizeof(FyroRequest) == 1308, "FyroRequest layout");
#endif

#endif
