// The UTF-8 / UTF-16 conversions through the utility library's umbrella header.
#include <uvofyrofw/zeto.h>

#include <cstdlib>
#include <string>

int main()
{
    const std::string utf8 = "a\xC3\xA9\xF0\x9F\x98\x80";
    const std::u16string utf16 = ZETO::Str8ToStr16(utf8);
    char16_t *copy = ZETO::Char8ToChar16(utf8.data(), utf8.size());
    bool ok = utf16 == u"a\u00E9\U0001F600" && ZETO::Str16ToStr8(utf16) == utf8 && copy != nullptr &&
              utf16 == copy && ZETO::Utf32CodePointUtf8Length(0x10FFFF) == 4;
    free(copy);
    return ok ? 0 : 1;
}
