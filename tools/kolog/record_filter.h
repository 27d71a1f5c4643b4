// Which decoded records are shown.
#ifndef UVO_TOOLS_KOLOG_RECORD_FILTER_H
#define UVO_TOOLS_KOLOG_RECORD_FILTER_H

#include "record_decoder.h"

#include <optional>
#include <string>

namespace kolog {

struct RecordFilter {
    std::optional<std::string> tag; // exact tag
    uint32_t minLevel = 0;
    std::optional<uint32_t> domain; // compared with the record's 24 bits

    bool Matches(const Record &record) const
    {
        return record.level >= minLevel && (!tag || record.tag == *tag) &&
               (!domain || record.header.domain == KologRecordDomain(*domain));
    }
};

} // namespace kolog

#endif
