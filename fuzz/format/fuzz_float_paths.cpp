// The two ways an engine formats a double: its own digits (std::to_chars and
// its padding rules) against the platform's vsnprintf given the rebuilt
// directive. Whenever the own-digits path takes a conversion, its text must
// be byte for byte the platform's.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>

#include <bounds_check_internal/float_conversion.h>

#include "fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace uvo::format;
    FuzzedDataProvider in(data, size);
    Conversion conv;
    conv.flags = in.ConsumeIntegralInRange<unsigned>(0, 31);
    conv.width = in.ConsumeIntegralInRange<std::int64_t>(0, 600);
    conv.precision = in.ConsumeIntegralInRange<std::int64_t>(-1, 200);
    conv.type = "fFeEgG"[in.ConsumeIntegralInRange(0, 5)];
    FloatValue value;
    const std::uint64_t bits = in.ConsumeIntegral<std::uint64_t>();
    std::memcpy(&value.value, &bits, sizeof value.value);

    DirectFloat text;
    if (!ConvertFloatDirectly(conv, value.value, text)) {
        format_fuzz::Require((conv.flags & kAlternate) != 0 || conv.precision > 150);
        return 0;
    }
    static char own[1024];
    OutputCursor<char> out(own, sizeof own);
    format_fuzz::Require(WriteFloatField(out, conv, text) == WriteStatus::Ok);
    static char platform[1024];
    const int n = DelegateFloat(platform, sizeof platform, conv, value);
    format_fuzz::Require(n >= 0 && static_cast<std::size_t>(n) == out.count());
    format_fuzz::Require(std::memcmp(own, platform, out.count()) == 0);
    return 0;
}
