// Builds log record datagrams byte by byte for tests of their readers.
#ifndef UVO_TESTS_RECORD_BYTES_H
#define UVO_TESTS_RECORD_BYTES_H

#include <uvofyrofw/kolog_record.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// With these defaults a record has 45 bytes: a 28-byte header, 11 for the tag and 6 for the
// message, each with its zero.
struct RecordFields {
    uint32_t type = 3;
    uint32_t level = 4;
    uint32_t domain = 0x3D00;
    uint32_t tid = 1234;
    uint32_t realtimeSec = 1766400000;
    uint32_t realtimeNsec = 987654321;
    std::string tag = "utils_base";
    std::string message = "hello";
};

// A well-formed record with these fields.
inline std::vector<uint8_t> RecordBytes(const RecordFields &f)
{
    KologRecordHeader h = {};
    h.bits = KologRecordBits(f.type, f.level, static_cast<uint32_t>(f.tag.size() + 1));
    h.realtimeSec = f.realtimeSec;
    h.realtimeNsec = f.realtimeNsec;
    // Fixed value that the JSON test expects back; pid is left at 0 by the zeroed header.
    h.monotonicSec = 77;
    h.tid = f.tid;
    h.domain = f.domain;
    h.length = static_cast<uint16_t>(sizeof h + f.tag.size() + 1 + f.message.size() + 1);
    // Filling with zeros supplies the byte that ends each text, since the copies below leave both
    // out.
    std::vector<uint8_t> bytes(h.length, 0);
    memcpy(bytes.data(), &h, sizeof h);
    memcpy(bytes.data() + sizeof h, f.tag.data(), f.tag.size());
    memcpy(bytes.data() + sizeof h + f.tag.size() + 1, f.message.data(), f.message.size());
    return bytes;
}

#endif
