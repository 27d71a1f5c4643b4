// Fuzzes sscanf_s: the data's front becomes a format whose conversions all
// have destinations of their type, the rest the input text.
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
    scan_fuzz::FuzzCase<char> c = scan_fuzz::BuildCase<char>(reader);
    const std::string input(reinterpret_cast<const char *>(reader.data()), reader.size());
    scan_fuzz::RunCase(
        [](const char *in, const char *format, auto... args) { return sscanf_s(in, format, args...); },
        input.c_str(), c);
    return 0;
}
