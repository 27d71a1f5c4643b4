// Byte files and standard input are read straight from the FILE's own
// buffer: one getc a character, ungetc for a character pushed back, under
// the stream's lock for the whole scan.
#ifndef UVOFYROFW_BOUNDS_CHECK_INPUT_BYTE_FILE_H
#define UVOFYROFW_BOUNDS_CHECK_INPUT_BYTE_FILE_H

#include <cstdio>

namespace uvo::scan {

// At position 0, drops a UTF-8 byte-order mark EF BB BF; any other first
// bytes are pushed back and stay the first text. The caller holds the lock.
// The stream then stands after the last consumed character after every
// scan, as a seek there would leave it, without a seek.
void DropUtf8Mark(FILE *file);

} // namespace uvo::scan

#endif
