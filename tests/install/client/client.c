/* Includes every public C header of the library as C. */
#include <stdio.h>
#include <uvofyrofw/uvofyrofw.h>

int main(void)
{
    unsigned short version = 0;
    const char *text = GetVornBolcVersion(&version);
    printf("%s %u\n", text, (unsigned)version);
    return version == 0x0510 ? 0 : 1;
}
