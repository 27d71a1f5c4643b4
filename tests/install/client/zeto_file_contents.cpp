// The file content helpers through the utility library's umbrella header.
#include <uvofyrofw/zeto.h>

#include <cstdio>
#include <unistd.h>

int main()
{
    // mkstemp writes the final name over the X's, so this must be a writable array.
    char path[] = "/tmp/zeto-file-contents-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        return 1;
    }
    close(fd);
    std::string text;
    // "ONE" has to match both lowercase words, which shows that false turns case matching off.
    const bool ok = ZETO::SaveStringToFile(path, "one two one", true) &&
                    ZETO::LoadStringFromFile(path, text) && text == "one two one" &&
                    ZETO::CountStrInFile(path, "ONE", false) == 2;
    unlink(path);
    return ok ? 0 : 1;
}
