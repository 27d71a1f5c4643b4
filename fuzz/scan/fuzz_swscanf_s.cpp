// Fuzzes swscanf_s: the data's front becomes a wide format whose conversions
// all have destinations of their type, the rest wide input text, two bytes a
// character (a high byte of 0xFF gives a character above U+FFFF).
#include <uvofyrofw/bounded_scan.h>

#include <clocale>
#include <cstdint>
#include <string>

#include "scan_fuzz_case.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setlocale(LC_ALL, "C.UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    scan_fuzz::Reader reader(data, size);
    scan_fuzz::FuzzCase<wchar_t> c = scan_fuzz::BuildCase<wchar_t>(reader);
    std::wstring input;
    for (const uint8_t *p = reader.data(), *end = p + reader.size() / 2 * 2; p < end; p += 2) {
        const wchar_t ch =
            p[1] == 0xFF ? static_cast<wchar_t>(0x10000 + p[0]) : static_cast<wchar_t>(p[0] | p[1] << 8);
        input += ch;
    }
    scan_fuzz::RunCase(
        [](const wchar_t *in, const wchar_t *format, auto... args) { return swscanf_s(in, format, args...); },
        input.c_str(), c);
    return 0;
}
