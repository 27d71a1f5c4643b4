// Reading a file through a read-ahead buffer: blocks of 1024 bytes, a
// byte-order mark dropped at the start of the file, and the file put back
// just after the last consumed character when the scan ends.
#ifndef UVOFYROFW_BOUNDS_CHECK_INPUT_FILE_READ_AHEAD_H
#define UVOFYROFW_BOUNDS_CHECK_INPUT_FILE_READ_AHEAD_H

#include "input/input_stream.h"

namespace uvo::scan {

// The next character (a byte, or a 4-byte wide unit) of a file stream, or -1
// at the end of input. The first call records the position and allocates the
// buffer; when either fails the stream falls back to character reads.
template <typename CharT> long FileGetChar(InputStream &stream);

// Pushes back the character the last FileGetChar returned.
template <typename CharT> void FileUngetChar(InputStream &stream, long ch);

// Repositions the file after the last consumed character and frees the buffer.
template <typename CharT> void FileFinish(InputStream &stream);

} // namespace uvo::scan

#endif
