// Marks drawn over a frame to show keypoints and matches.
#ifndef UVO_FYRO_DEMO_OVERLAY_H
#define UVO_FYRO_DEMO_OVERLAY_H

#include "gray_image.h"

void DrawCross(RgbImage &image, int x, int y, uint8_t r, uint8_t g, uint8_t b);
void DrawLine(RgbImage &image, int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b);

#endif
