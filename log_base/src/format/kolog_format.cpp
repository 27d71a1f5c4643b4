/*
 * Checks the arguments, then runs the shared format engine over a bounded cursor and folds its
 * status into a character count or -1. The run-time privacy flag picks one of two template
 * instances, so the engine itself works with a compile-time constant.
 */
#include "format/kolog_format.h"

#include <cstdint>

#include "format/kolog_policy.h"

namespace {

using uvo::format::EngineStatus;

constexpr size_t kMaxCount = 0x7FFFFFFE;
constexpr size_t kMaxCapacity = 0x7FFFFFFF;

template <bool PrivacyOn>
EngineStatus Run(uvo::format::OutputCursor<char> &out, const char *format, va_list args)
{
    uvo::format::FormatEngine<char, uvo::format::KologPolicy<PrivacyOn>> engine(out, args);
    return engine.Run(format);
}

} // namespace

int KologBaseFormat(char *strDest, size_t destMax, size_t count, int privacy, const char *format,
                    va_list argList)
{
    if (!(count <= kMaxCount || count == SIZE_MAX) || destMax == 0 || destMax > kMaxCapacity ||
        strDest == nullptr || format == nullptr) {
        if (strDest != nullptr && destMax != 0) {
            strDest[0] = '\0';
        }
        return -1;
    }
    // Since count + 1 is computed only when destMax exceeds count, SIZE_MAX cannot wrap. With
    // destMax 10 and count 4 the room is 5 and the cursor gets 4 characters; with both 4 it gets
    // 3.
    const bool countLimits = destMax > count;
    const size_t room = countLimits ? count + 1 : destMax;
    // The last element of the room is kept for the terminating zero: output
    // that needs it counts as not fitting.
    uvo::format::OutputCursor<char> out(strDest, room - 1);
    const EngineStatus status =
        privacy != 0 ? Run<true>(out, format, argList) : Run<false>(out, format, argList);
    switch (status) {
    case EngineStatus::Ok:
        *out.cursor() = '\0';
        return static_cast<int>(out.count());
    case EngineStatus::Full:
        if (countLimits) {
            strDest[count] = '\0';
        } else {
            strDest[destMax - 1] = '\0';
            strDest[0] = '\0';
        }
        return -1;
    case EngineStatus::FormatError:
        break;
    }
    strDest[0] = '\0';
    return -1;
}
