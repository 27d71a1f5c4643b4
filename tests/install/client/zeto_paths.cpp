// The path and folder helpers through the utility library's umbrella header.
#include <uvofyrofw/zeto.h>

#include <cstdlib>
#include <string>
#include <vector>

int main()
{
    char pattern[] = "/tmp/zeto-paths-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        return 1;
    }
    const std::string root = pattern;
    std::vector<std::string> files;
    std::string real;
    // The order matters: "/d/../d/e" resolves only once the folders exist. The root then holds
    // folders but no files, and is still expected to count as empty.
    bool ok = ZETO::ExtractFileName(root + "/a.txt") == "a.txt" &&
              ZETO::ForceCreateDirectory(root + "/d/e") && ZETO::PathToRealPath(root + "/d/../d/e", real) &&
              ZETO::IsEmptyFolder(root);
    ZETO::GetDirFiles(root, files);
    // Resolving the root must fail after its removal.
    ok = ok && files.empty() && ZETO::ForceRemoveDirectory(root) && !ZETO::PathToRealPath(root, real);
    return ok ? 0 : 1;
}
