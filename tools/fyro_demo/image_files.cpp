/*
 * Loads grey images and saves grey or RGB ones, with the build deciding whether PNG is available.
 * LoadGrayImage picks the format from the first two bytes, not the file name, and passes the open
 * stream on to LoadPgm or LoadPng. Both save functions go through SavePng when libpng is there and
 * through SavePnm otherwise. Failures come back as false with a message that starts with the path.
 */
#include "image_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

#ifdef UVO_DEMO_HAVE_PNG
#include <png.h>
#endif

namespace {

// Files larger than this a side are refused before anything is allocated.
constexpr uint32_t MAX_FILE_SIDE = 16384;

using File = std::unique_ptr<FILE, int (*)(FILE *)>;

// The returned File closes itself on each way out of the caller; it is empty when error was set.
File OpenFile(const std::string &path, const char *mode, std::string &error)
{
    File file(std::fopen(path.c_str(), mode), std::fclose);
    if (!file) {
        error = path + ": " + std::strerror(errno);
    }
    return file;
}

// Skips white space and '#' comments of a PNM header.
void SkipPnmSpace(FILE *file)
{
    // An int, so that EOF stays distinct from the byte 0xFF.
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        if (c == '#') {
            while ((c = std::fgetc(file)) != EOF && c != '\n') {
            }
        } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            // Puts back the first byte of the number so that ReadPnmNumber sees it.
            std::ungetc(c, file);
            return;
        }
    }
}

// Fails when there is no digit or when something other than white space follows the digits.
bool ReadPnmNumber(FILE *file, uint32_t &value)
{
    SkipPnmSpace(file);
    value = 0;
    int digits = 0;
    int c;
    while ((c = std::fgetc(file)) >= '0' && c <= '9') {
        // Checked before the multiplication: a value of at most 262144 grows to at most 2621449,
        // so it can't wrap around and pass for a small size.
        if (value > MAX_FILE_SIDE * 16) {
            return false;
        }
        value = value * 10 + static_cast<uint32_t>(c - '0');
        ++digits;
    }
    // The one white-space byte that ends the number (before the pixels, after maxval).
    return digits > 0 && (c == ' ' || c == '\t' || c == '\r' || c == '\n');
}

bool LoadPgm(FILE *file, const std::string &path, GrayImage &image, std::string &error)
{
    uint32_t width, height, maxValue;
    // The || chain reads in header order: width, height, maxval. Each call also consumes the byte
    // after its number, so the stream then stands on the first pixel.
    if (!ReadPnmNumber(file, width) || !ReadPnmNumber(file, height) || !ReadPnmNumber(file, maxValue)) {
        error = path + ": malformed PGM header";
        return false;
    }
    // Bounds the allocation below to 16384 * 16384 bytes, 256 MiB.
    if (width == 0 || height == 0 || width > MAX_FILE_SIDE || height > MAX_FILE_SIDE) {
        error =
            path + ": PGM size " + std::to_string(width) + "x" + std::to_string(height) + " not supported";
        return false;
    }
    // Above 255 a PGM sample takes two bytes, which the one-byte read below can't handle.
    if (maxValue == 0 || maxValue > 255) {
        error = path + ": only 8-bit PGM files are supported";
        return false;
    }
    image = GrayImage(width, height);
    if (std::fread(image.pixels.data(), 1, image.pixels.size(), file) != image.pixels.size()) {
        error = path + ": PGM file is truncated";
        return false;
    }
    return true;
}

#ifdef UVO_DEMO_HAVE_PNG
// libpng reports a short read only as "Read Error": the stream it read from
// tells whether the file ended early or could not be read. part names what
// was being read: "its header" or "the image data".
std::string PngReadProblem(FILE *file, const char *part, const char *message)
{
    if (std::feof(file)) {
        return std::string("PNG file is truncated (it ends inside ") + part + "; libpng: " + message + ")";
    }
    if (std::ferror(file)) {
        return std::string("cannot read the PNG file: ") + std::strerror(errno);
    }
    return std::string("malformed PNG file (libpng: ") + message + ")";
}

bool LoadPng(FILE *file, const std::string &path, GrayImage &image, std::string &error)
{
    png_image png;
    // libpng's simplified API wants a zeroed struct with the version set before the first call.
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&png, file)) {
        error = path + ": " + PngReadProblem(file, "its header", png.message);
        return false;
    }
    if (png.width == 0 || png.height == 0 || png.width > MAX_FILE_SIDE || png.height > MAX_FILE_SIDE) {
        // After a successful begin, libpng holds memory that has to be freed when the read is not
        // finished.
        png_image_free(&png);
        error = path + ": PNG size not supported";
        return false;
    }
    // Makes libpng convert to one grey byte a pixel, the layout of GrayImage. The row stride of 0
    // below means packed rows.
    png.format = PNG_FORMAT_GRAY;
    image = GrayImage(png.width, png.height);
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        error = path + ": " + PngReadProblem(file, "the image data", png.message);
        png_image_free(&png);
        return false;
    }
    return true;
}

// Serves grey and RGB alike: format tells libpng how many bytes a pixel has, and pixels must hold
// that many for width * height.
bool SavePng(const std::string &path, uint32_t width, uint32_t height, uint32_t format, const uint8_t *pixels,
             std::string &error)
{
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    png.width = width;
    png.height = height;
    png.format = format;
    if (!png_image_write_to_file(&png, path.c_str(), 0, pixels, 0, nullptr)) {
        error = path + ": " + png.message;
        return false;
    }
    return true;
}
#endif

#ifndef UVO_DEMO_HAVE_PNG
// A grey 640x480 image gets the header "P5\n640 480\n255\n". bytes is one per pixel for P5 and
// three for P6.
bool SavePnm(const std::string &path, const char *magic, uint32_t width, uint32_t height,
             const uint8_t *pixels, size_t bytes, std::string &error)
{
    File file = OpenFile(path, "wb", error);
    if (!file) {
        return false;
    }
    // The flush belongs to the check: data may still sit in the stdio buffer, and the result of
    // the fclose in File's deleter is not looked at.
    if (std::fprintf(file.get(), "%s\n%u %u\n255\n", magic, width, height) < 0 ||
        std::fwrite(pixels, 1, bytes, file.get()) != bytes || std::fflush(file.get()) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
#endif

} // namespace

bool LoadGrayImage(const std::string &path, GrayImage &image, std::string &error)
{
    File file = OpenFile(path, "rb", error);
    if (!file) {
        return false;
    }
    struct stat st;
    // On Linux a directory can be opened for reading and fails only at the first read, so this
    // gives a clearer message.
    if (fstat(fileno(file.get()), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = path + " is a directory, not an image file";
        return false;
    }
    unsigned char magic[2] = {0, 0};
    if (std::fread(magic, 1, 2, file.get()) != 2) {
        error = path + ": file too short for an image";
        return false;
    }
    // LoadPgm carries on right after these two bytes.
    if (magic[0] == 'P' && magic[1] == '5') {
        return LoadPgm(file.get(), path, image, error);
    }
    if (magic[0] == 0x89 && magic[1] == 'P') {
#ifdef UVO_DEMO_HAVE_PNG
        // Unlike LoadPgm, libpng checks the signature itself and needs the stream from its first
        // byte.
        std::rewind(file.get());
        return LoadPng(file.get(), path, image, error);
#else
        error = path + ": PNG support was not built (libpng missing); use a binary PGM (P5) file";
        return false;
#endif
    }
    error = path + ": not a binary PGM (P5) or PNG file";
    return false;
}

// Follows the same build switch as SaveGrayImage, so name and content agree.
std::string GrayFileExtension()
{
#ifdef UVO_DEMO_HAVE_PNG
    return ".png";
#else
    return ".pgm";
#endif
}

std::string RgbFileExtension()
{
#ifdef UVO_DEMO_HAVE_PNG
    return ".png";
#else
    return ".ppm";
#endif
}

bool SaveGrayImage(const std::string &path, const GrayImage &image, std::string &error)
{
#ifdef UVO_DEMO_HAVE_PNG
    return SavePng(path, image.width, image.height, PNG_FORMAT_GRAY, image.pixels.data(), error);
#else
    return SavePnm(path, "P5", image.width, image.height, image.pixels.data(), image.pixels.size(), error);
#endif
}

bool SaveRgbImage(const std::string &path, const RgbImage &image, std::string &error)
{
#ifdef UVO_DEMO_HAVE_PNG
    return SavePng(path, image.width, image.height, PNG_FORMAT_RGB, image.pixels.data(), error);
#else
    return SavePnm(path, "P6", image.width, image.height, image.pixels.data(), image.pixels.size(), error);
#endif
}
