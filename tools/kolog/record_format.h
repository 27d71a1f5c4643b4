// Rendering of decoded records: one line of text, or one JSON object a line.
#ifndef UVO_TOOLS_KOLOG_RECORD_FORMAT_H
#define UVO_TOOLS_KOLOG_RECORD_FORMAT_H

#include "record_decoder.h"

#include <string>

namespace kolog {

// The letter of a level: D, I, W, E, F for 3 to 7; its digit otherwise.
char LevelLetter(uint32_t level);

// "YYYY-MM-DD HH:MM:SS.mmm TID L DOMAIN TAG: MESSAGE" in local time, with the
// domain as six hex digits. Control characters in tag and message are
// escaped (\n, \t, \xNN) so that a record is always one line and cannot drive
// the terminal.
std::string FormatText(const Record &record);

// One JSON object without a line end. Strings are escaped; bytes that are not
// valid UTF-8 become U+FFFD.
std::string FormatJson(const Record &record);

} // namespace kolog

#endif
