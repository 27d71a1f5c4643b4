// The engines' own results, before the exported functions fold every
// negative one into -1: -1 for input that ended before anything was
// converted, -2 for a failed conversion, else the fields assigned.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <ostream>
#include <string>
#include <utility>

#include "input/sec_input.h"

namespace {

#include "case_printer.h"

int ScanBytes(const char *input, const char *format, ...)
{
    uvo::scan::InputStream stream = uvo::scan::MakeStringStream(input, strlen(input));
    va_list args;
    va_start(args, format);
    const int result = SecInputS(&stream, format, args);
    va_end(args);
    return result;
}

int ScanWide(const wchar_t *input, const wchar_t *format, ...)
{
    uvo::scan::InputStream stream = uvo::scan::MakeStringStream(input, wcslen(input) * sizeof(wchar_t));
    va_list args;
    va_start(args, format);
    const int result = SecInputSW(&stream, format, args);
    va_end(args);
    return result;
}

struct EngineCase {
    const char *input;
    const char *format; // takes up to two int destinations
    bool nullSecond;    // the second destination is a null pointer
    int result;
};

const EngineCase kEngineCases[] = {
    // Failed conversions: -2, whatever was assigned before.
    {"5 x", "%d %%", false, -2},
    {"5 b", "%d %a", false, -2},
    {"5", "%9999999999d", false, -2},
    {"5 6 ", "%d %d", true, -2},
    // Input that ended first: -1 only when nothing was done.
    {"5 6", "%d %d", true, 1},
    {"   ", "%d", false, -1},
    {"", "%d", false, -1},
    {"5", "%*d", false, 0},
    {"5", "%d%d", false, 1},
    // A literal that does not match ends the scan without failing it.
    {"abc", "abd%d", false, 0},
    {"5 %", "%d %%", false, 1},
    {"x", "%d", false, 0},
    {"5 6", "%d %0d", false, 1},
};

class EngineResult : public testing::TestWithParam<EngineCase> {};

TEST_P(EngineResult, ByteAndWideEnginesAgree)
{
    const EngineCase &c = GetParam();
    int first = 0;
    int second = 0;
    int *secondPtr = c.nullSecond ? nullptr : &second;
    EXPECT_EQ(ScanBytes(c.input, c.format, &first, secondPtr), c.result);
    const std::wstring input(c.input, c.input + strlen(c.input));
    const std::wstring format(c.format, c.format + strlen(c.format));
    EXPECT_EQ(ScanWide(input.c_str(), format.c_str(), &first, secondPtr), c.result);
}

INSTANTIATE_TEST_SUITE_P(Table, EngineResult, testing::ValuesIn(kEngineCases));

} // namespace
