// Commands and records of the accelerator driver "/dev/uvo_core", shared by
// the library, the driver (on the host, its emulator) and their tests. Every
// record is little-endian and zeroed before its fields are set. All command
// numbers encode read-write and size 4, whatever record they carry.
#ifndef UVO_CONTRACTS_FYRO_DRIVER_H
#define UVO_CONTRACTS_FYRO_DRIVER_H

#include <cstddef>
#include <cstdint>
#include <linux/ioctl.h>

constexpr const char *FYRO_DEVICE_PATH = "/dev/uvo_core";

constexpr unsigned long FYRO_IOC_POWER_UP = 0xC0045301UL;       // no argument
constexpr unsigned long FYRO_IOC_POWER_DOWN = 0xC0045302UL;     // no argument
constexpr unsigned long FYRO_IOC_SEND_REQ = 0xC0046302UL;       // FyroDrvReq
constexpr unsigned long FYRO_IOC_MAP_ALGO_BUF = 0xC004630AUL;   // FyroMapArg
constexpr unsigned long FYRO_IOC_UNMAP_ALGO_BUF = 0xC004630BUL; // FyroMapArg
constexpr unsigned long FYRO_IOC_MAP_BUF = 0xC004630CUL;        // FyroMapArg
constexpr unsigned long FYRO_IOC_UNMAP_BUF = 0xC004630DUL;      // FyroUnmapArg
constexpr unsigned long FYRO_IOC_GET_MEM_SIZE = 0xC004630FUL;   // FyroMemSizeArg

static_assert(FYRO_IOC_POWER_UP == _IOWR('S', 1, uint32_t), "command encoding");
static_assert(FYRO_IOC_POWER_DOWN == _IOWR('S', 2, uint32_t), "command encoding");
static_assert(FYRO_IOC_SEND_REQ == _IOWR('c', 2, uint32_t), "command encoding");
static_assert(FYRO_IOC_MAP_ALGO_BUF == _IOWR('c', 10, uint32_t), "command encoding");
static_assert(FYRO_IOC_UNMAP_ALGO_BUF == _IOWR('c', 11, uint32_t), "command encoding");
static_assert(FYRO_IOC_MAP_BUF == _IOWR('c', 12, uint32_t), "command encoding");
static_assert(FYRO_IOC_UNMAP_BUF == _IOWR('c', 13, uint32_t), "command encoding");
static_assert(FYRO_IOC_GET_MEM_SIZE == _IOWR('c', 15, uint32_t), "command encoding");

// Attribute of every mapping the framework asks for.
constexpr uint32_t FYRO_MAP_ATTRIBUTE = 3;

// Module numbers, carried in moduleId and work_module: one module serves each
// processor kind.
enum FyroModule : uint32_t {
    FYRO_MODULE_MT = 0,
    FYRO_MODULE_FE = 1,
    FYRO_MODULE_FET = 2,
    FYRO_MODULE_FM = 3,
    FYRO_MODULE_GR = 4,
    FYRO_MODULE_COUNT = 5,
};

struct FyroMemSizeArg {
    uint32_t moduleId; // in
    uint32_t memSize;  // out: bytes the module needs mapped
};

struct FyroMapArg {
    uint32_t moduleId;
    uint32_t index; // instance id - 1 for algorithm buffers; 0 for the module memory
    int32_t fd;     // dma-buf
    uint32_t size;  // bytes
    uint32_t attribute;
};

struct FyroUnmapArg {
    uint32_t moduleId;
};

constexpr size_t FYRO_DRV_REQ_SIZE = 78860;

struct FyroDrvReq {
    uint32_t instance_id; // instance id - 1, set by the framework just before sending
    int32_t frame_num;    // the four leading fields and the body are
    int32_t rate_value;   // written by the algorithm library
    int32_t work_module;
    uint8_t body[FYRO_DRV_REQ_SIZE - 16];
};

static_assert(sizeof(FyroMemSizeArg) == 8 && offsetof(FyroMemSizeArg, memSize) == 4, "FyroMemSizeArg layout");
static_assert(sizeof(FyroMapArg) == 20, "FyroMapArg layout");
static_assert(offsetof(FyroMapArg, index) == 4 && offsetof(FyroMapArg, fd) == 8, "FyroMapArg layout");
static_assert(offsetof(FyroMapArg, size) == 12 && offsetof(FyroMapArg, attribute) == 16, "FyroMapArg layout");
static_assert(sizeof(FyroUnmapArg) == 4, "FyroUnmapArg layout");
static_assert(sizeof(FyroDrvReq) == 0x1340C, "FyroDrvReq layout");
static_assert(offsetof(FyroDrvReq, work_module) == 12 && offsetof(FyroDrvReq, body) == 16,
              "FyroDrvReq layout");

#endif
