/*
 * Decides whether the block paths can run, from CPUID on x86-64 and from the build target
 * elsewhere.
 */
#include "unicode/simd_support.h"

#include "unicode/simd_target.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace ZETO {
namespace unicode {
namespace {

bool ProcessorHasSimd()
{
#if defined(__x86_64__)
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    // A processor without CPUID leaf 1 counts as lacking SSSE3.
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_SSSE3) != 0;
#else
    return UVO_UNICODE_SIMD != 0;
#endif
}

} // namespace

bool SimdAvailable()
{
    // Queried on the first call only; concurrent first callers wait for its result.
    static const bool available = ProcessorHasSimd();
    return available;
}

} // namespace unicode
} // namespace ZETO
