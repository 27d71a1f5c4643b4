// Case conversion and character-class tests, byte by byte through the C
// library's classification functions.
#include <uvofyrofw/string_utils.h>

#include <algorithm>
#include <cctype>

namespace ZETO {
namespace {

// Every byte of a non-empty string satisfies test. Bytes go to the <cctype>
// functions as unsigned char: a negative char would be undefined there.
template <typename Test> bool EveryByte(const std::string &str, Test test)
{
    return !str.empty() &&
           std::all_of(str.begin(), str.end(), [&](char c) { return test(static_cast<unsigned char>(c)); });
}

template <typename Convert> std::string EachByte(const std::string &str, Convert convert)
{
    std::string out(str);
    for (char &c : out) {
        c = static_cast<char>(convert(static_cast<unsigned char>(c)));
    }
    return out;
}

} // namespace

std::string UpperStr(const std::string &str)
{
    return EachByte(str, [](unsigned char c) { return toupper(c); });
}

std::string LowerStr(const std::string &str)
{
    return EachByte(str, [](unsigned char c) { return tolower(c); });
}

bool IsNumericStr(const std::string &str)
{
    return EveryByte(str, [](unsigned char c) { return c >= '0' && c <= '9'; });
}

bool IsAlphaStr(const std::string &str)
{
    return EveryByte(str, [](unsigned char c) { return isalpha(c) != 0; });
}

bool IsUpperStr(const std::string &str)
{
    return EveryByte(str, [](unsigned char c) { return isupper(c) != 0; });
}

bool IsLowerStr(const std::string &str)
{
    return EveryByte(str, [](unsigned char c) { return islower(c) != 0; });
}

bool IsSameTextStr(const std::string &first, const std::string &second)
{
    return UpperStr(first) == UpperStr(second);
}

bool IsAsciiString(const std::string &str)
{
    return std::none_of(str.begin(), str.end(),
                        [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; });
}

} // namespace ZETO
