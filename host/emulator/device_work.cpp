/*
 * Carries out one request on the emulated device. RunRequest copies and checks the body, resolves
 * its descriptors to buffers, locks them with the shared buffer, compares the ticket there with
 * the body, runs the module's operation and writes a result record back. Problems show in two
 * ways: a malformed request returns an errno before any buffer is changed, while a stale ticket or
 * a bad keypoint list returns 0 and is reported in the record's status.
 */
#include "host/emulator/device_work.h"

#include "host/emulator/dma_heap.h"
#include "host/emulator/image_ops.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace uvo_host {
namespace {

// What a body must look like for one module. An input or output that is no plane is a list with a
// header. The rows below must stay in the order of the module numbers.
struct OperationShape {
    uint32_t operation;
    uint32_t inputs;
    bool inputsArePlanes;
    bool outputIsPlane;
};

// Indexed by module number.
constexpr OperationShape kShapes[VORN_MODULE_COUNT] = {
    {VORN_OP_MOTION_MASK, 2, true, true}, // mt
    {VORN_OP_GRADIENT, 1, true, true},    // fe
    {VORN_OP_CORNERS, 1, true, false},    // fet
    {VORN_OP_MATCH, 2, false, false},     // fm
    {VORN_OP_RESIZE, 1, true, true},      // gr
};

// Holds a reference, so the buffer outlives a close of its descriptor during the request.
struct Bound {
    std::shared_ptr<DmaBuf> buf;
    VornBufferRef ref;
};

bool PlaneFits(const VornBufferRef &ref)
{
    if (ref.width == 0 || ref.height == 0 || ref.stride < ref.width)
        return false;
    // The last row needs no padding: 640 by 480 with stride 704 takes 479 * 704 + 640 = 337856
    // bytes. The product is formed in 64 bits because it can exceed 32, and height is known not to
    // be 0 by now.
    return uint64_t(ref.height - 1) * ref.stride + ref.width <= ref.size;
}

bool SameGeometry(const VornBufferRef &a, const VornBufferRef &b)
{
    return a.width == b.width && a.height == b.height;
}

// Resolves a descriptor the way the kernel does: in the caller's process.
int Bind(const VornBufferRef &ref, Bound *out)
{
    out->ref = ref;
    out->buf = DmaHeap::Get().Find(ref.fd);
    if (!out->buf)
        return ref.fd < 0 || fcntl(ref.fd, F_GETFD) < 0 ? EBADF : EINVAL;
    // PlaneFits only measures a plane against the size its reference claims; this ties that claim
    // to the real buffer. Both are needed to keep a plane within its memory.
    return ref.size == 0 || ref.size > out->buf->Size() ? EINVAL : 0;
}

int CheckBody(const VornRequestBody &body, uint32_t workModule)
{
    // The module number has to pass here before it may index kShapes.
    if (body.magic != VORN_BODY_MAGIC || body.version != VORN_BODY_VERSION || body.module != workModule ||
        body.module >= VORN_MODULE_COUNT)
        return EINVAL;
    const OperationShape &shape = kShapes[body.module];
    if (body.operation != shape.operation || body.inputCount != shape.inputs || body.outputCount != 1)
        return EINVAL;
    for (uint32_t i = 0; i < shape.inputs; ++i) {
        if (shape.inputsArePlanes && !PlaneFits(body.inputs[i]))
            return EINVAL;
    }
    if (shape.outputIsPlane && !PlaneFits(body.outputs[0]))
        return EINVAL;
    // Width and height must agree but strides may differ. The resize module is left out of these
    // tests, so its output can have another size than its input.
    if (body.module == VORN_MODULE_MT && !SameGeometry(body.inputs[0], body.inputs[1]))
        return EINVAL;
    if ((body.module == VORN_MODULE_MT || body.module == VORN_MODULE_FE) &&
        !SameGeometry(body.inputs[0], body.outputs[0]))
        return EINVAL;
    if (body.module == VORN_MODULE_FE && body.params.gradientShift > VORN_MAX_GRADIENT_SHIFT)
        return EINVAL;
    return 0;
}

// Locks every buffer once, in address order: shared for those only read,
// exclusively for those written.
class BufferLocks {
public:
    // A buffer named twice gets one entry, exclusive if either use writes. A thread must not lock
    // the same shared_mutex twice, so an operation in place depends on this merging.
    void Add(DmaBuf *buf, bool write)
    {
        for (auto &entry : entries_) {
            if (entry.first == buf) {
                entry.second = entry.second || write;
                return;
            }
        }
        entries_.emplace_back(buf, write);
    }
    void LockAll()
    {
        // One common order means that two requests sharing buffers cannot each hold the lock that
        // the other waits for.
        std::sort(entries_.begin(), entries_.end());
        for (auto &entry : entries_) {
            if (entry.second)
                entry.first->Lock().lock();
            else
                entry.first->Lock().lock_shared();
        }
    }
    // Unlocks each entry, so LockAll must have run after the last Add.
    ~BufferLocks()
    {
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            if (it->second)
                it->first->Lock().unlock();
            else
                it->first->Lock().unlock_shared();
        }
    }

private:
    std::vector<std::pair<DmaBuf *, bool>> entries_;
};

uint8_t *View(DmaBuf &buf, bool coherent)
{
    return coherent ? buf.CpuView() : buf.DeviceView();
}

Plane PlaneOf(const Bound &b, bool coherent)
{
    return Plane{View(*b.buf, coherent), b.ref.width, b.ref.height, b.ref.stride};
}

// A keypoint list as the device sees it; false when malformed.
bool ReadList(const Bound &b, bool coherent, const VornKeypoint **entries, uint32_t *count)
{
    VornListHeader header;
    memcpy(&header, View(*b.buf, coherent), sizeof header);
    // The count comes from the client's memory; this bound keeps the entries within the size of
    // the reference.
    if (header.magic != VORN_KEYPOINTS_MAGIC || header.count > VornListCapacity(b.ref.size))
        return false;
    *entries = reinterpret_cast<const VornKeypoint *>(View(*b.buf, coherent) + sizeof header);
    *count = header.count;
    return true;
}

void WriteListHeader(uint8_t *view, uint32_t magic, const ListResult &r)
{
    const VornListHeader header = {magic, r.written, r.found, 0};
    memcpy(view, &header, sizeof header);
}

// Runs the module's operation; fills the result's counts and status.
void Execute(const VornRequestBody &body, const Bound *in, const Bound &out, bool coherent,
             VornResultRecord *result)
{
    const VornAlgoParams &p = body.params;
    uint8_t *outView = View(*out.buf, coherent);
    switch (body.module) {
    case VORN_MODULE_MT:
        result->written = MotionMask(PlaneOf(in[0], coherent), PlaneOf(in[1], coherent),
                                     PlaneOf(out, coherent), p.motionThreshold);
        result->found = result->written;
        break;
    case VORN_MODULE_FE:
        result->written =
            GradientMagnitude(PlaneOf(in[0], coherent), PlaneOf(out, coherent), p.gradientShift);
        result->found = result->written;
        break;
    case VORN_MODULE_GR:
        ResizeBilinear(PlaneOf(in[0], coherent), PlaneOf(out, coherent));
        result->written = result->found = out.ref.width * out.ref.height;
        break;
    case VORN_MODULE_FET: {
        // maxKeypoints can only lower the limit: room for 500 entries and a maximum of 200 give
        // 200, while 0 leaves 500.
        uint32_t capacity = VornListCapacity(out.ref.size);
        if (p.maxKeypoints != 0)
            capacity = std::min(capacity, p.maxKeypoints);
        auto *entries = reinterpret_cast<VornKeypoint *>(outView + sizeof(VornListHeader));
        ListResult r = DetectCorners(PlaneOf(in[0], coherent), p.cornerThreshold, entries, capacity);
        WriteListHeader(outView, VORN_KEYPOINTS_MAGIC, r);
        result->written = r.written;
        result->found = r.found;
        break;
    }
    case VORN_MODULE_FM: {
        const VornKeypoint *first, *second;
        uint32_t firstCount, secondCount;
        if (!ReadList(in[0], coherent, &first, &firstCount) ||
            !ReadList(in[1], coherent, &second, &secondCount)) {
            // Leaves before anything is written to the output; the counts stay 0.
            result->status = VORN_STATUS_BAD_LIST;
            break;
        }
        // The lists may share memory with the output: match from copies.
        std::vector<VornKeypoint> a(first, first + firstCount), b(second, second + secondCount);
        auto *entries = reinterpret_cast<VornMatch *>(outView + sizeof(VornListHeader));
        ListResult r = MatchKeypoints(a.data(), firstCount, b.data(), secondCount, p.matchRadius,
                                      p.matchMaxCost, entries, VornListCapacity(out.ref.size));
        WriteListHeader(outView, VORN_MATCHES_MAGIC, r);
        result->written = r.written;
        result->found = r.found;
        break;
    }
    }
}

} // namespace

int RunRequest(const FyroDrvReq &req, DmaBuf &shared, uint32_t sharedSize)
{
    VornRequestBody body;
    memcpy(&body, req.body, sizeof body); // the caller's memory may change under the device
    if (int err = CheckBody(body, static_cast<uint32_t>(req.work_module)))
        return err;
    if (sharedSize < VORN_TICKET_OFFSET + sizeof(VornTicket))
        return EINVAL;
    const OperationShape &shape = kShapes[body.module];
    Bound in[VORN_MAX_REFS];
    Bound out;
    for (uint32_t i = 0; i < shape.inputs; ++i) {
        if (int err = Bind(body.inputs[i], &in[i]))
            return err;
    }
    if (int err = Bind(body.outputs[0], &out))
        return err;
    // A list output needs room for at least one entry.
    if (!shape.outputIsPlane && VornListCapacity(out.ref.size) == 0)
        return EINVAL;

    const bool coherent = (body.flags & VORN_BODY_FLAG_COHERENT) != 0;
    // Declared after in and out, so it is destroyed first and unlocks the buffers while their
    // references still hold them.
    BufferLocks locks;
    for (uint32_t i = 0; i < shape.inputs; ++i)
        locks.Add(in[i].buf.get(), false);
    locks.Add(out.buf.get(), true);
    // Exclusive because the result record goes into it.
    locks.Add(&shared, true);
    locks.LockAll();

    VornResultRecord result = {
        VORN_RESULT_MAGIC, body.sequence, VORN_STATUS_OK, body.module, body.operation, 0, 0, 0};
    VornTicket ticket;
    memcpy(&ticket, View(shared, coherent) + VORN_TICKET_OFFSET, sizeof ticket);
    // The ticket must belong to this very request: with sequence 7 in the body and 6 in the
    // ticket, the operation is skipped and the output stays as it was.
    if (ticket.magic != VORN_TICKET_MAGIC || ticket.sequence != body.sequence || ticket.module != body.module)
        result.status = VORN_STATUS_STALE_TICKET;
    else
        Execute(body, in, out, coherent, &result);
    // Written for each status, with the body's sequence, so the client can tell which request it
    // answers.
    memcpy(View(shared, coherent) + VORN_RESULT_OFFSET, &result, sizeof result);

    // Counted per reference, so a buffer given as both inputs gets two reads. Stale requests count
    // too.
    for (uint32_t i = 0; i < shape.inputs; ++i)
        in[i].buf->deviceReads.fetch_add(1, std::memory_order_relaxed);
    out.buf->deviceWrites.fetch_add(1, std::memory_order_relaxed);
    // Still under the exclusive locks, which are released on return.
    if (coherent) {
        out.buf->SyncCoherent();
        shared.SyncCoherent();
    }
    return 0;
}

} // namespace uvo_host
