// The input stream record the scanning engines read from: a string, a file
// read ahead into a buffer, or standard input read character by character.
#ifndef UVOFYROFW_BOUNDS_CHECK_INPUT_INPUT_STREAM_H
#define UVOFYROFW_BOUNDS_CHECK_INPUT_INPUT_STREAM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace uvo::scan {

constexpr uint32_t kStringStream = 1;
constexpr uint32_t kFileStream = 2;
// Read with fgetc/ungetc: standard input, or a file whose position is unknown.
constexpr uint32_t kCharStream = 4;
// Set on the first read of a file whose buffer has been allocated.
constexpr uint32_t kReadAheadStream = 8;
// A byte file not read yet: its first read drops a UTF-8 byte-order mark at
// position 0 and makes it a kCharStream.
constexpr uint32_t kMarkedFileStream = 16;

// Bytes read from a file per block.
constexpr size_t kReadAheadBlock = 1024;

// The record of one scan's input. A string stream uses next and remaining
// only; a file stream fills the rest on its first read.
struct InputStream {
    uint32_t kindFlags;        // the k...Stream flags above
    char *readAhead;           // read-ahead buffer of a file
    const char *next;          // next unread byte of the string or buffer
    size_t remaining;          // bytes left at next (four per wide character)
    FILE *file;                // the file or standard input
    size_t consumedFromBuffer; // characters taken from the buffer and not pushed back
    long bufferFilePosition;   // file position of the buffer's first byte of text
};

inline InputStream MakeStringStream(const void *text, size_t bytes)
{
    return InputStream{kStringStream, nullptr, static_cast<const char *>(text), bytes, nullptr, 0, 0};
}

inline InputStream MakeFileStream(FILE *file, uint32_t kind)
{
    return InputStream{kind, nullptr, nullptr, 0, file, 0, 0};
}

} // namespace uvo::scan

#endif
