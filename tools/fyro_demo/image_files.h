// Reading and writing the demo's images: binary PGM and PPM always, PNG when
// the build found libpng.
#ifndef UVO_FYRO_DEMO_IMAGE_FILES_H
#define UVO_FYRO_DEMO_IMAGE_FILES_H

#include "gray_image.h"
#include <string>

// Loads a PGM (P5, 8-bit) or, with libpng, a PNG of any colour type as grey.
// False with *error set on an unreadable or malformed file.
bool LoadGrayImage(const std::string &path, GrayImage &image, std::string &error);
// The file ending the save functions pick: ".png" with libpng, else ".pgm" or ".ppm".
std::string GrayFileExtension();
std::string RgbFileExtension();
// Write to path (which should end in the matching extension); false with *error.
bool SaveGrayImage(const std::string &path, const GrayImage &image, std::string &error);
bool SaveRgbImage(const std::string &path, const RgbImage &image, std::string &error);

#endif
