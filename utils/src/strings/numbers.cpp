// Decimal parsing and hexadecimal formatting of int.
#include <uvofyrofw/string_utils.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace ZETO {

bool StrToInt(const std::string &str, int &value)
{
    if (str.empty() || (str[0] != '-' && (str[0] < '0' || str[0] > '9'))) {
        return false;
    }
    errno = 0;
    char *end = nullptr;
    long parsed = strtol(str.c_str(), &end, 10);
    // A NUL byte inside str also leaves bytes after the number.
    bool whole = end != str.c_str() && end == str.c_str() + str.size();
    if (!whole || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

std::string DexToHexString(int value, bool upper)
{
    const char *digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    uint32_t bits = static_cast<uint32_t>(value);
    char text[8];
    char *start = text + sizeof text;
    do {
        *--start = digits[bits & 0xF];
        bits >>= 4;
    } while (bits != 0);
    return std::string(start, text + sizeof text);
}

} // namespace ZETO
