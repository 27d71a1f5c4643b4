/*
 * Searches text for a substring, in a file or in a string already in memory. File searches load
 * the whole file first, so one that LoadStringFromFile refuses, such as one over its size limit,
 * cannot be searched.
 */
#include <uvofyrofw/file_contents.h>

#include <algorithm>
#include <cctype>
#include <unistd.h>

namespace ZETO {
namespace {

// Works byte by byte. The lambda takes unsigned char because tolower is undefined for negative
// values other than EOF.
void LowerCase(std::string &text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
}

// The file's text and the text to find, both lower-cased unless the search
// is case-sensitive. False when the file cannot be loaded.
bool LoadForSearch(const std::string &fileName, std::string &text, std::string &needle, bool caseSensitive)
{
    if (!LoadStringFromFile(fileName, text)) {
        return false;
    }
    if (!caseSensitive) {
        LowerCase(text);
        LowerCase(needle);
    }
    return true;
}

} // namespace

// True for directories as well; a path whose parent directory cannot be searched gives false.
bool FileExists(const std::string &fileName)
{
    return access(fileName.c_str(), F_OK) == 0;
}

bool StringExistsInFile(const std::string &fileName, const std::string &subStr, bool caseSensitive)
{
    if (subStr.empty()) {
        return false;
    }
    std::string text;
    std::string needle = subStr;
    return LoadForSearch(fileName, text, needle, caseSensitive) && text.find(needle) != std::string::npos;
}

int CountStrInFile(const std::string &fileName, const std::string &subStr, bool caseSensitive)
{
    if (subStr.empty()) {
        return -1;
    }
    std::string text;
    std::string needle = subStr;
    if (!LoadForSearch(fileName, text, needle, caseSensitive)) {
        // Tells a file that could not be loaded from one without a match, which gives 0.
        return -1;
    }
    return CountStrInStr(text, needle);
}

int CountStrInStr(const std::string &str, const std::string &subStr)
{
    // An empty needle matches without advancing the position, so the loop below would never end.
    if (subStr.empty()) {
        return 0;
    }
    int count = 0;
    for (size_t pos = str.find(subStr); pos != std::string::npos;
         pos = str.find(subStr, pos + subStr.size())) {
        ++count;
    }
    return count;
}

} // namespace ZETO
