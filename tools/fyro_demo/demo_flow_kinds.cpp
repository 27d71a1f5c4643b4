// The five flows of the demo, one per processing module of the accelerator.
// Request buffers follow the host platform's algorithm library: planes laid
// out as the start configuration says, keypoint and match lists as a header
// followed by entries.
#include "demo_flow.h"
#include "image_files.h"
#include "overlay.h"

#include <cstring>
#include <uvo_host/vorn_formats.h>

namespace {

// Implements the flows on top of the shared base: plane to plane, corner finding, and matching
// across frames. A frame is copied into a dma-buf, sent to the accelerator, and its result read
// back and checked, with pictures saved for the first frames alone. Buffers are allocated once at
// start and reused from frame to frame. Matching also depends on frame order, because it takes the
// previous frame's keypoints from a list left by the call before. The factory at the end picks the
// class by the kind's word.
constexpr uint32_t KEYPOINT_CAPACITY = 2048;
constexpr uint32_t MATCH_CAPACITY = 2048;
constexpr uint32_t LIST_ENTRY_SIZE = 16;

// Header plus entries: 2048 entries take 32768 bytes after the header.
constexpr uint32_t ListSize(uint32_t entries)
{
    return static_cast<uint32_t>(sizeof(VornListHeader)) + entries * LIST_ENTRY_SIZE;
}

// A keypoint or match list read from a buffer: false with *error when the
// buffer does not hold one.
template <typename Entry>
bool ReadList(fyro_client::DmaBuffer &buffer, uint32_t magic, std::vector<Entry> &entries, std::string &error)
{
    if (!buffer.BeginRead(&error)) {
        return false;
    }
    VornListHeader header;
    std::memcpy(&header, buffer.Data(), sizeof header);
    // The count comes from the device, so it is held against the buffer's capacity before it sizes
    // the vector and the copy. The verdict is kept in ok rather than returned at once, so that
    // EndRead still closes the bracket. A rejected list leaves entries as they were.
    bool ok = header.magic == magic && header.count <= VornListCapacity(buffer.Size());
    if (ok) {
        entries.resize(header.count);
        std::memcpy(entries.data(), buffer.Data() + sizeof header, header.count * sizeof(Entry));
    }
    if (!buffer.EndRead(&error)) {
        return false;
    }
    if (!ok) {
        error = "the device wrote no valid list";
    }
    return ok;
}

// A mapped dma-buf of size bytes from heap, or null with *error.
std::unique_ptr<fyro_client::DmaBuffer> Allocate(const fyro_client::DmaHeap &heap, uint32_t size,
                                                 std::string &error)
{
    auto buffer = std::make_unique<fyro_client::DmaBuffer>(heap, size);
    // A buffer that failed to allocate or map is destroyed on return, which closes a descriptor it
    // may hold.
    if (!buffer->Valid()) {
        error = buffer->Error();
        return nullptr;
    }
    return buffer;
}

bool Save(const std::string &path, const GrayImage &image, std::string &error)
{
    return SaveGrayImage(path, image, error);
}

// Plane in (with the previous frame for motion), plane out.
class PlaneFlow : public DemoFlow {
public:
    // Output planes of the input's size keep its stride; others are packed.
    PlaneFlow(const DemoFlowKind &kind, DemoFlowSetup setup, bool twoFrames, uint32_t outWidth,
              uint32_t outHeight, const char *what)
        : DemoFlow(kind, std::move(setup)), m_twoFrames(twoFrames), m_outWidth(outWidth),
          m_outHeight(outHeight), m_outStride(outWidth == Setup().width ? Stride() : outWidth), m_what(what)
    {
    }

    bool RunFrame(uint32_t index, const GrayImage &cur, const GrayImage &prev, std::string &error) override
    {
        // m_prev is null in a one-frame flow; the test of m_twoFrames keeps it from being
        // dereferenced.
        if (!WritePlane(*m_cur, cur, error) || (m_twoFrames && !WritePlane(*m_prev, prev, error))) {
            return false;
        }
        // The current frame comes first and the previous one second.
        std::vector<const fyro_client::DmaBuffer *> inputs = {m_cur.get()};
        if (m_twoFrames) {
            inputs.push_back(m_prev.get());
        }
        GrayImage out;
        // The chain stops at the first failure. The output is read back for every processed frame,
        // saved or not, so a failing read shows on frames without images too.
        return Process(FirstInstance(), inputs, {m_out.get()}, true, error) &&
               ReadPlane(*m_out, m_outWidth, m_outHeight, m_outStride, out, error) &&
               (!WritesImages(index) || Save(OutputPath(m_what, index, GrayFileExtension()), out, error));
    }

protected:
    // All allocations are attempted even after one fails, so error holds the last failure. A null
    // m_prev counts as failure only when two frames are needed.
    bool AllocateBuffers(fyro_client::DmaHeap &heap, std::string &error) override
    {
        m_cur = Allocate(heap, PlaneSize(), error);
        m_prev = m_twoFrames ? Allocate(heap, PlaneSize(), error) : nullptr;
        m_out = Allocate(heap, m_outStride * m_outHeight, error);
        return m_cur && m_out && (!m_twoFrames || m_prev);
    }

private:
    bool m_twoFrames;
    uint32_t m_outWidth;
    uint32_t m_outHeight;
    // Bytes between output rows: for input width 100, a full-size output uses 112 and a half-size
    // one 50.
    uint32_t m_outStride;
    const char *m_what;
    std::unique_ptr<fyro_client::DmaBuffer> m_cur, m_prev, m_out;
};

// Finds corners in a frame into a keypoint list buffer.
class KeypointFinder {
public:
    bool Allocate(fyro_client::DmaHeap &heap, uint32_t planeSize, std::string &error)
    {
        // The leading :: reaches the free function, which this member's name hides.
        m_plane = ::Allocate(heap, planeSize, error);
        m_lists[0] = ::Allocate(heap, ListSize(KEYPOINT_CAPACITY), error);
        m_lists[1] = ::Allocate(heap, ListSize(KEYPOINT_CAPACITY), error);
        return m_plane && m_lists[0] && m_lists[1];
    }

    // Dereferences the pointer, so it may be called only after Allocate has succeeded.
    fyro_client::DmaBuffer &Plane() { return *m_plane; }
    // The list of frame index; lists of consecutive frames alternate.
    fyro_client::DmaBuffer &List(uint32_t index) { return *m_lists[index % 2]; }

private:
    std::unique_ptr<fyro_client::DmaBuffer> m_plane;
    // Two lists, so that finding the corners of one frame leaves those of the frame before intact.
    std::unique_ptr<fyro_client::DmaBuffer> m_lists[2];
};

class CornerFlow : public DemoFlow {
public:
    CornerFlow(const DemoFlowKind &kind, DemoFlowSetup setup) : DemoFlow(kind, std::move(setup)) {}

    bool RunFrame(uint32_t index, const GrayImage &cur, const GrayImage &, std::string &error) override
    {
        std::vector<VornKeypoint> keypoints;
        // Written, processed and read in this order, stopping at the first failure. The list is
        // validated even when no picture follows.
        if (!WritePlane(m_finder.Plane(), cur, error) ||
            !Process(FirstInstance(), {&m_finder.Plane()}, {&m_finder.List(index)}, true, error) ||
            !ReadList(m_finder.List(index), VORN_KEYPOINTS_MAGIC, keypoints, error)) {
            return false;
        }
        if (!WritesImages(index)) {
            return true;
        }
        // The crosses go onto a colour copy, so cur stays unchanged for its other users.
        RgbImage picture(cur);
        for (const VornKeypoint &kp : keypoints) {
            DrawCross(picture, kp.x, kp.y, 255, 40, 40);
        }
        return SaveRgbImage(OutputPath("keypoints", index, RgbFileExtension()), picture, error);
    }

protected:
    bool AllocateBuffers(fyro_client::DmaHeap &heap, std::string &error) override
    {
        return m_finder.Allocate(heap, PlaneSize(), error);
    }

private:
    KeypointFinder m_finder;
};

// Matches the keypoints of each frame with the frame before; its own fet
// instance finds them.
class MatchFlow : public DemoFlow {
public:
    MatchFlow(const DemoFlowKind &kind, DemoFlowSetup setup) : DemoFlow(kind, std::move(setup)) {}

    // Frames must be run in rising order without gaps. For frame 5 the corners go into list 1,
    // while list 0 still holds those of frame 4; after a skipped frame, the other list would
    // belong to an older one.
    bool RunFrame(uint32_t index, const GrayImage &cur, const GrayImage &, std::string &error) override
    {
        // Frame 0 is matched with itself: both inputs are then list 0.
        uint32_t prevIndex = index == 0 ? 0 : index - 1;
        if (!FindKeypoints(index, cur, error)) {
            return false;
        }
        std::vector<VornKeypoint> before, now;
        std::vector<VornMatch> matches;
        // Keypoints of the earlier frame go in first and those of the current one second, the
        // order in which m.first and m.second are used below. This request is the timed one.
        if (!Process(FirstInstance(), {&m_finder.List(prevIndex), &m_finder.List(index)}, {m_matches.get()},
                     true, error) ||
            !ReadList(m_finder.List(prevIndex), VORN_KEYPOINTS_MAGIC, before, error) ||
            !ReadList(m_finder.List(index), VORN_KEYPOINTS_MAGIC, now, error) ||
            !ReadList(*m_matches, VORN_MATCHES_MAGIC, matches, error)) {
            return false;
        }
        if (!WritesImages(index)) {
            return true;
        }
        RgbImage picture(cur);
        for (const VornMatch &m : matches) {
            // The indices come from the device, so a match pointing past either list is skipped
            // instead of read.
            if (m.first < before.size() && m.second < now.size()) {
                // The line runs from the old position to the new one, and the cross marks the new
                // one.
                DrawLine(picture, before[m.first].x, before[m.first].y, now[m.second].x, now[m.second].y, 40,
                         255, 40);
                DrawCross(picture, now[m.second].x, now[m.second].y, 255, 200, 0);
            }
        }
        return SaveRgbImage(OutputPath("matches", index, RgbFileExtension()), picture, error);
    }

protected:
    bool AllocateBuffers(fyro_client::DmaHeap &heap, std::string &error) override
    {
        const fyro_client::FyroKind &fet = *fyro_client::FindFyroKind("fet");
        // Start has already opened the flow's own instance, so this one is second in the list and
        // FirstInstance() still names the matcher. Stop closes both.
        m_fetId = StartInstance(fet.flowType, fet.appType, error);
        m_matches = Allocate(heap, ListSize(MATCH_CAPACITY), error);
        return m_fetId > 0 && m_finder.Allocate(heap, PlaneSize(), error) && m_matches;
    }

private:
    bool FindKeypoints(uint32_t index, const GrayImage &cur, std::string &error)
    {
        return WritePlane(m_finder.Plane(), cur, error) &&
               Process(m_fetId, {&m_finder.Plane()}, {&m_finder.List(index)}, false, error);
    }

    int m_fetId = -1;
    KeypointFinder m_finder;
    std::unique_ptr<fyro_client::DmaBuffer> m_matches;
};

} // namespace

std::unique_ptr<DemoFlow> DemoFlow::Create(const DemoFlowKind &kind, DemoFlowSetup setup)
{
    std::string name = kind.kind.word;
    // Both sizes are read before setup is moved into the new flow.
    uint32_t w = setup.width;
    uint32_t h = setup.height;
    if (name == "mt") {
        return std::make_unique<PlaneFlow>(kind, std::move(setup), true, w, h, "motion");
    }
    if (name == "fe") {
        return std::make_unique<PlaneFlow>(kind, std::move(setup), false, w, h, "gradient");
    }
    if (name == "gr") {
        // Integer division rounds down: 101 x 75 becomes 50 x 37.
        return std::make_unique<PlaneFlow>(kind, std::move(setup), false, w / 2, h / 2, "resized");
    }
    if (name == "fet") {
        return std::make_unique<CornerFlow>(kind, std::move(setup));
    }
    // Reached by "fm", and by any other word not tested above.
    return std::make_unique<MatchFlow>(kind, std::move(setup));
}
