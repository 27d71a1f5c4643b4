// The frames the demo feeds to the accelerator: a built-in synthetic scene of
// moving shapes, or an input image panned a little further every frame, so
// that motion and matching have something to find.
#ifndef UVO_FYRO_DEMO_FRAME_SOURCE_H
#define UVO_FYRO_DEMO_FRAME_SOURCE_H

#include "gray_image.h"
#include <cstdint>

class FrameSource {
public:
    // The synthetic scene at width x height.
    FrameSource(uint32_t width, uint32_t height);
    // Pans over image, which keeps its size.
    explicit FrameSource(GrayImage image);

    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    // Frame number index (0 is the first); the same index gives the same frame.
    GrayImage Frame(uint32_t index) const;

private:
    GrayImage SyntheticFrame(uint32_t index) const;
    GrayImage PannedFrame(uint32_t index) const;

    uint32_t m_width;
    uint32_t m_height;
    bool m_synthetic;
    GrayImage m_image;
};

#endif
