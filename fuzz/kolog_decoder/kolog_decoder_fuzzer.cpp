// Any datagram is decoded without faults; a decoded record's fields lie
// inside the datagram and render as one line of text and one of JSON.
#include "record_decoder.h"
#include "record_format.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kolog::Record record;
    if (kolog::Decode(data, size, &record) != kolog::DecodeError::None)
        return 0;
    const char *begin = reinterpret_cast<const char *>(data);
    const char *end = begin + size;
    if (record.tag.data() < begin || record.tag.data() + record.tag.size() > end ||
        record.message.data() < begin || record.message.data() + record.message.size() > end)
        abort();
    if (kolog::FormatText(record).find('\n') != std::string::npos ||
        kolog::FormatJson(record).find('\n') != std::string::npos)
        abort();
    return 0;
}
