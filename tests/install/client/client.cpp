// Includes every public header of the library as C++17.
#include <cstdio>
#include <uvofyrofw/uvofyrofw.h>

int main()
{
    unsigned short version = 0;
    const char *text = GetVornBolcVersion(&version);
    std::printf("%s %u\n", text, static_cast<unsigned>(version));
    return version == 0x0510 ? 0 : 1;
}
