// Formats shared by the host platform's reference algorithm library
// (libvornfyro.so) and its emulated device: the parameters read from a
// configuration's 1024 algorithm-parameter bytes, the driver request body, the
// records in the shared algorithm memory, and the keypoint and match lists
// that the device writes into dma-bufs. All little-endian, pinned below.
#ifndef UVO_HOST_VORN_FORMATS_H
#define UVO_HOST_VORN_FORMATS_H

#include <cstddef>
#include <cstdint>
#include <uvo_contracts/fyro_driver.h>

constexpr uint32_t VORN_PARAMS_MAGIC = 0x4d525056;    // "VPRM"
constexpr uint32_t VORN_BODY_MAGIC = 0x59444256;      // "VBDY"
constexpr uint32_t VORN_TICKET_MAGIC = 0x4b435456;    // "VTCK"
constexpr uint32_t VORN_RESULT_MAGIC = 0x53455256;    // "VRES"
constexpr uint32_t VORN_KEYPOINTS_MAGIC = 0x4c504b56; // "VKPL"
constexpr uint32_t VORN_MATCHES_MAGIC = 0x4c544d56;   // "VMTL"
constexpr uint32_t VORN_BODY_VERSION = 1;

// The driver's module numbers (FyroModule of its protocol), by the names
// the reference library uses.
enum VornModule : uint32_t {
    VORN_MODULE_MT = FYRO_MODULE_MT,
    VORN_MODULE_FE = FYRO_MODULE_FE,
    VORN_MODULE_FET = FYRO_MODULE_FET,
    VORN_MODULE_FM = FYRO_MODULE_FM,
    VORN_MODULE_GR = FYRO_MODULE_GR,
    VORN_MODULE_COUNT = FYRO_MODULE_COUNT,
};

// The one operation each module carries out.
enum VornOperation : uint32_t {
    VORN_OP_MOTION_MASK = 1, // mt: two frames -> 0/255 mask
    VORN_OP_GRADIENT = 2,    // fe: plane -> gradient magnitude plane
    VORN_OP_CORNERS = 3,     // fet: plane -> keypoint list
    VORN_OP_MATCH = 4,       // fm: two keypoint lists -> match list
    VORN_OP_RESIZE = 5,      // gr: plane -> bilinear resized plane
};

// Status in the result record.
enum VornStatus : int32_t {
    VORN_STATUS_OK = 0,
    VORN_STATUS_STALE_TICKET = 1, // the device did not see this request's ticket: sharedEnv not flushed
    VORN_STATUS_BAD_LIST = 2,     // an input keypoint list is malformed
};

// Optional parameters at the start of FyroAppCfg::algoParams. Without the
// magic every field takes its default; with it every field is taken as given.
struct VornAlgoParams {
    uint32_t magic;           // VORN_PARAMS_MAGIC
    uint32_t outWidth;        // gr: output width, default width / 2
    uint32_t outHeight;       // gr: output height, default height / 2
    uint32_t outStride;       // gr: output stride, default outWidth
    uint32_t motionThreshold; // mt: |cur - prev| above this is motion, default 16
    uint32_t gradientShift;   // fe: magnitude >> shift (0..7), default 0
    uint32_t maxKeypoints;    // fet: most keypoints written, default (0) the list's capacity
    uint32_t matchRadius;     // fm: largest |dx| and |dy| of a match, default 16
    uint32_t matchMaxCost;    // fm: largest descriptor Hamming distance of a match, default 6
    uint32_t reserved;
    int64_t cornerThreshold; // fet: smallest Harris score of a corner, default 2000000
};

constexpr uint32_t VORN_DEFAULT_MOTION_THRESHOLD = 16;
constexpr uint32_t VORN_DEFAULT_MATCH_RADIUS = 16;
constexpr uint32_t VORN_DEFAULT_MATCH_MAX_COST = 6;
constexpr int64_t VORN_DEFAULT_CORNER_THRESHOLD = 2000000;
constexpr uint32_t VORN_MAX_GRADIENT_SHIFT = 7;

// A dma-buf named in a request: a plane (geometry set) or a list (geometry 0).
struct VornBufferRef {
    int32_t fd; // the caller's descriptor, resolved by the driver in the caller's process
    uint32_t size;
    uint32_t width;
    uint32_t height;
    uint32_t stride;
    uint32_t reserved;
};

constexpr uint32_t VORN_MAX_REFS = 2;
// The device reads its inputs from the CPU's view and writes through to it:
// the request needs no cache maintenance (the fet flow 1 streams through the
// device's coherent port).
constexpr uint32_t VORN_BODY_FLAG_COHERENT = 1;

// FyroDrvReq's body, as pre-processing fills it.
struct VornRequestBody {
    uint32_t magic; // VORN_BODY_MAGIC
    uint32_t version;
    uint32_t module;    // equals FyroDrvReq::work_module
    uint32_t operation; // the module's VornOperation
    uint32_t sequence;  // the request's number in its instance, echoed in the result
    uint32_t flags;     // VORN_BODY_FLAG_*
    uint32_t inputCount;
    uint32_t outputCount;
    VornBufferRef inputs[VORN_MAX_REFS];
    VornBufferRef outputs[VORN_MAX_REFS];
    VornAlgoParams params; // every default resolved, magic set
};

// Records in the shared algorithm memory (sharedEnv) of an instance: the
// device writes the result at offset 0; pre-processing writes the ticket,
// which the device must see (after the CPU's flush) to accept the request.
struct VornResultRecord {
    uint32_t magic; // VORN_RESULT_MAGIC
    uint32_t sequence;
    int32_t status; // VornStatus
    uint32_t module;
    uint32_t operation;
    uint32_t written; // pixels, keypoints or matches written
    uint32_t found;   // keypoints or matches found (more than written when an output was too small)
    uint32_t reserved;
};

struct VornTicket {
    uint32_t magic; // VORN_TICKET_MAGIC
    uint32_t sequence;
    uint32_t module;
    uint32_t reserved;
};

constexpr uint32_t VORN_RESULT_OFFSET = 0;
constexpr uint32_t VORN_TICKET_OFFSET = 64;
constexpr uint32_t VORN_SHARED_ENV_SIZE = 4096;
constexpr uint32_t VORN_WORK_ENV_SIZE = 4096;

// Keypoint and match lists: a header, then entries.
struct VornListHeader {
    uint32_t magic; // VORN_KEYPOINTS_MAGIC or VORN_MATCHES_MAGIC
    uint32_t count; // entries that follow
    uint32_t found; // entries the device found (count is the first of them)
    uint32_t reserved;
};

struct VornKeypoint {
    uint16_t x;
    uint16_t y;
    uint32_t descriptor; // 5x5 census: bit i set when neighbour i (raster order, centre skipped) > centre
    int64_t score;       // Harris score
};

struct VornMatch {
    uint32_t first;  // index in the first list
    uint32_t second; // index in the second list
    uint32_t cost;   // Hamming distance of the descriptors
    uint32_t reserved;
};

// Entries a list buffer of size bytes can hold.
constexpr uint32_t VornListCapacity(uint32_t size)
{
    return size < sizeof(VornListHeader) ? 0 : (size - static_cast<uint32_t>(sizeof(VornListHeader))) / 16;
}

static_assert(sizeof(VornAlgoParams) == 48 && offsetof(VornAlgoParams, cornerThreshold) == 40,
              "VornAlgoParams layout");
static_assert(sizeof(VornBufferRef) == 24, "VornBufferRef layout");
static_assert(offsetof(VornRequestBody, inputs) == 32 && offsetof(VornRequestBody, outputs) == 80,
              "VornRequestBody layout");
static_assert(offsetof(VornRequestBody, params) == 128 && sizeof(VornRequestBody) == 176,
              "VornRequestBody layout");
static_assert(sizeof(VornResultRecord) == 32 && sizeof(VornTicket) == 16, "shared record layout");
static_assert(VORN_TICKET_OFFSET >= sizeof(VornResultRecord), "ticket after the result");
static_assert(sizeof(VornListHeader) == 16, "list header layout");
static_assert(sizeof(VornKeypoint) == 16 && offsetof(VornKeypoint, score) == 8, "VornKeypoint layout");
static_assert(sizeof(VornMatch) == 16, "VornMatch layout");

#endif
