/*
 * Returns a constant version text and, when the caller passes a non-null pointer, also stores the
 * number.
 */
#include <uvofyrofw/bounded_memory.h>

namespace {
constexpr unsigned short kVersionNumber = 0x0510;
constexpr char kVersionText[] = "1.1.16";
} // namespace

extern "C" const char *GetVornBolcVersion(unsigned short *verNumber)
{
    if (verNumber != nullptr) {
        *verNumber = kVersionNumber;
    }
    return kVersionText;
}
