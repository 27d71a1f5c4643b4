/*
 * Checks a datagram from the outside in: total size, header fields, the two field lengths, then
 * their terminators. Each check makes the reads and subtractions after it valid, so their order
 * matters. The resulting tag and message are views, usable only while the datagram's buffer is
 * unchanged.
 */
#include "record_decoder.h"

#include <cstring>

namespace kolog {

namespace {

// A field is its characters and exactly one zero byte, at its end.
bool TerminatedOnce(const uint8_t *field, size_t length)
{
    // memchr returns the first zero, so equality with the last byte proves both rules: "ab\0"
    // passes, while "a\0\0" fails because the first zero is at index 1.
    return length > 0 && memchr(field, '\0', length) == field + length - 1;
}

} // namespace

DecodeError Decode(const uint8_t *data, size_t size, Record *out)
{
    // The 2 covers the zero bytes of an empty tag and an empty message. This also guarantees a
    // full header for the copy below.
    if (size < KOLOG_RECORD_HEADER_SIZE + 2)
        return DecodeError::TooShort;
    memcpy(&out->header, data, sizeof out->header);
    const KologRecordHeader &h = out->header;
    if (h.length != size)
        return DecodeError::LengthMismatch;
    if (KologRecordVersion(h.bits) != 0)
        return DecodeError::BadVersion;

    size_t tagLength = KologRecordTagFieldLength(h.bits);
    // With >=, at least one byte is left for the message, so the subtraction below cannot wrap and
    // messageLength is at least 1.
    if (tagLength == 0 || tagLength > KOLOG_RECORD_TAG_FIELD_MAX ||
        KOLOG_RECORD_HEADER_SIZE + tagLength >= size)
        return DecodeError::BadTagField;
    size_t messageLength = size - KOLOG_RECORD_HEADER_SIZE - tagLength;
    if (messageLength > KOLOG_RECORD_MESSAGE_FIELD_MAX)
        return DecodeError::BadMessageField;

    const uint8_t *tag = data + KOLOG_RECORD_HEADER_SIZE;
    const uint8_t *message = tag + tagLength;
    if (!TerminatedOnce(tag, tagLength) || !TerminatedOnce(message, messageLength))
        return DecodeError::MissingTerminator;

    out->type = KologRecordType(h.bits);
    out->level = KologRecordLevel(h.bits);
    out->tag = std::string_view(reinterpret_cast<const char *>(tag), tagLength - 1);
    out->message = std::string_view(reinterpret_cast<const char *>(message), messageLength - 1);
    return DecodeError::None;
}

const char *DescribeError(DecodeError error)
{
    switch (error) {
    case DecodeError::None:
        return "valid";
    case DecodeError::TooShort:
        return "too short";
    case DecodeError::LengthMismatch:
        return "length field differs from datagram size";
    case DecodeError::BadVersion:
        return "unknown version";
    case DecodeError::BadTagField:
        return "bad tag field length";
    case DecodeError::BadMessageField:
        return "bad message field length";
    case DecodeError::MissingTerminator:
        return "field not terminated";
    }
    // Reached only for a value outside the enumerators.
    return "unknown";
}

} // namespace kolog
