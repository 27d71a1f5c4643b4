// The input stream record the scanning engines read from: a string, a file
// read ahead into a buffer, or standard input read character by character.
#ifndef UVOFYROFW_BOUNDS_CHECK_INPUT_INPUT_STREAM_H
#define UVOFYROFW_BOUNDS_CHECK_INPUT_INPUT_STREAM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace uvo_input {

constexpr uint32_t kStringStream = 1;
constexpr uint32_t kFileStream = 2;
// Read with fgetc/ungetc: standard input, or a file whose position is unknown.
constexpr uint32_t kCharStream = 4;
// Set on the first read of a file whose buffer has been allocated.
constexpr uint32_t kReadAheadStream = 8;

// Bytes read from a file per block.
constexpr size_t kReadAheadBlock = 1024;

} // namespace uvo_input

struct SecFileStream {
    uint32_t flag;
    char *base;      // read-ahead buffer of a file
    const char *cur; // next unread byte of the string or buffer
    size_t count;    // bytes left at cur (four per wide character)
    FILE *pf;
    size_t fileRealRead; // characters taken from the buffer and not pushed back
    long oriFilePos;     // file position of the buffer's first byte of text
};

inline SecFileStream MakeStringStream(const void *text, size_t bytes)
{
    return SecFileStream{
        uvo_input::kStringStream, nullptr, static_cast<const char *>(text), bytes, nullptr, 0, 0};
}

inline SecFileStream MakeFileStream(FILE *file, uint32_t kind)
{
    return SecFileStream{kind, nullptr, nullptr, 0, file, 0, 0};
}

#endif
