// A mapped file through the utility library's umbrella header.
#include <uvofyrofw/zeto.h>

#include <cstdio>
#include <unistd.h>

int main()
{
    char name[] = "/tmp/zeto-mapped-file-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) {
        return 1;
    }
    close(fd);
    std::string path = name;
    bool ok = ZETO::SaveStringToFile(path, "mapped", true);
    {
        // The inner scope destroys the mapping object before the file is unlinked.
        ZETO::Utils::MappedFile file(path);
        // Begin and Size together bound the string, so no terminating zero is needed in the file.
        ok =
            ok && file.Map() == ZETO::Utils::MAPPING_OK && std::string(file.Begin(), file.Size()) == "mapped";
    }
    unlink(name);
    return ok ? 0 : 1;
}
