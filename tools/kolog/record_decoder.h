// Decoding and validation of one received log record datagram.
#ifndef UVO_TOOLS_KOLOG_RECORD_DECODER_H
#define UVO_TOOLS_KOLOG_RECORD_DECODER_H

#include <uvofyrofw/kolog_record.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kolog {

struct Record {
    KologRecordHeader header;
    uint32_t type;
    uint32_t level;
    std::string_view tag;     // without its zero byte; points into the datagram
    std::string_view message; // likewise
};

enum class DecodeError {
    None,
    TooShort,          // shorter than a header and two zero bytes
    LengthMismatch,    // the length field is not the datagram's size
    BadVersion,        // a version other than 0
    BadTagField,       // tag field length 0, over 32, or beyond the record
    BadMessageField,   // message field empty or over 4096 bytes
    MissingTerminator, // a field's last byte is not zero, or a zero comes early
};

// Decodes data[0, size). On success fills *out (views into data) and returns
// DecodeError::None; any other result leaves *out unspecified.
DecodeError Decode(const uint8_t *data, size_t size, Record *out);

const char *DescribeError(DecodeError error);

} // namespace kolog

#endif
