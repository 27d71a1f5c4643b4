// The byte-string helpers through the utility library's umbrella header.
#include <uvofyrofw/zeto.h>

#include <string>
#include <vector>

int main()
{
    std::vector<std::string> parts;
    // The comparison below expects both pieces without their surrounding spaces.
    ZETO::SplitStr(" a , b ", ",", parts, false, true);
    int value = 0;
    // Replaced text is not scanned again, so three letters become six; -1 prints as 32 bits.
    bool ok = ZETO::UpperStr("ab") == "AB" && ZETO::ReplaceStr("aaa", "a", "aa") == "aaaaaa" &&
              parts == std::vector<std::string>{"a", "b"} && ZETO::StrToInt("-42", value) && value == -42 &&
              ZETO::DexToHexString(-1, false) == "ffffffff";
    return ok ? 0 : 1;
}
