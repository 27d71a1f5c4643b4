// In-memory images of the demo: 8-bit grey planes and 8-bit RGB pictures,
// rows packed without padding.
#ifndef UVO_FYRO_DEMO_GRAY_IMAGE_H
#define UVO_FYRO_DEMO_GRAY_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <vector>

struct GrayImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels; // width * height

    GrayImage() = default;
    GrayImage(uint32_t w, uint32_t h, uint8_t fill = 0) : width(w), height(h), pixels(size_t{w} * h, fill) {}
    uint8_t &At(uint32_t x, uint32_t y) { return pixels[size_t{y} * width + x]; }
    uint8_t At(uint32_t x, uint32_t y) const { return pixels[size_t{y} * width + x]; }
};

struct RgbImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels; // width * height * 3, R G B

    explicit RgbImage(const GrayImage &gray);
    void Set(int x, int y, uint8_t r, uint8_t g, uint8_t b);
};

#endif
