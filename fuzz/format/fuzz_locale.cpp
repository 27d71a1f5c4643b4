// Both format fuzzers run in a UTF-8 locale, so that wide text converts.
#include <clocale>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    return 0;
}
