/*
 * Widens grey pixels to RGB by repeating each value three times, and sets single RGB pixels.
 */
#include "gray_image.h"

RgbImage::RgbImage(const GrayImage &gray)
    : width(gray.width), height(gray.height), pixels(gray.pixels.size() * 3)
{
    for (size_t i = 0; i < gray.pixels.size(); ++i) {
        pixels[3 * i] = pixels[3 * i + 1] = pixels[3 * i + 2] = gray.pixels[i];
    }
}

void RgbImage::Set(int x, int y, uint8_t r, uint8_t g, uint8_t b)
{
    // Pixels outside the picture are dropped silently, so a shape may run over an edge.
    if (x < 0 || y < 0 || static_cast<uint32_t>(x) >= width || static_cast<uint32_t>(y) >= height) {
        return;
    }
    size_t at = (static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 3;
    pixels[at] = r;
    pixels[at + 1] = g;
    pixels[at + 2] = b;
}
