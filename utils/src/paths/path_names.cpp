// Path strings, and the running program's file.
#include <uvofyrofw/paths.h>

#include <unistd.h>

namespace ZETO {

std::string ExtractFilePath(const std::string &fileFullName)
{
    std::string::size_type slash = fileFullName.rfind('/');
    // The slash is kept: "/a/b.txt" gives "/a/", and a bare name gives an empty string.
    return slash == std::string::npos ? std::string() : fileFullName.substr(0, slash + 1);
}

std::string ExtractFileName(const std::string &fileFullName)
{
    std::string::size_type slash = fileFullName.rfind('/');
    return slash == std::string::npos ? fileFullName : fileFullName.substr(slash + 1);
}

std::string ExtractFileExt(const std::string &fileName)
{
    std::string::size_type dot = fileName.rfind('.');
    // Only the part after the last dot is returned, without the dot: "x.tar.gz" gives "gz".
    return dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
}

std::string ExcludeTrailingPathDelimiter(const std::string &path)
{
    if (!path.empty() && path.back() == '/') {
        // Only one slash is removed, so "/a//" becomes "/a/" and "/" becomes empty.
        return path.substr(0, path.size() - 1);
    }
    return path;
}

std::string IncludeTrailingPathDelimiter(const std::string &path)
{
    if (path.empty() || path.back() == '/') {
        // An empty path stays empty; adding a slash would turn it into the root.
        return path;
    }
    return path + '/';
}

std::string GetCurrentProcFullFileName()
{
    constexpr size_t kLimit = 4096;
    char target[kLimit + 1] = {};
    // readlink does not terminate its result; the zeroed extra byte in target does, even when all
    // kLimit bytes are filled.
    if (readlink("/proc/self/exe", target, kLimit) < 0) {
        return std::string();
    }
    return std::string(target);
}

std::string GetCurrentProcPath()
{
    return ExtractFilePath(GetCurrentProcFullFileName());
}

} // namespace ZETO
