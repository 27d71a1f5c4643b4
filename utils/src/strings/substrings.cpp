// Substring tests and the text between delimiters.
#include <uvofyrofw/string_utils.h>

namespace ZETO {

bool IsSubStr(const std::string &str, const std::string &sub)
{
    return !str.empty() && !sub.empty() && str.find(sub) != std::string::npos;
}

std::string::size_type GetFirstSubStrBetween(const std::string &str, const std::string &left,
                                             const std::string &right, std::string &sub)
{
    std::string::size_type leftAt = str.find(left);
    if (leftAt == std::string::npos) {
        return std::string::npos;
    }
    std::string::size_type textAt = leftAt + left.size();
    std::string::size_type rightAt = str.find(right, textAt);
    if (rightAt == std::string::npos) {
        return std::string::npos;
    }
    sub = str.substr(textAt, rightAt - textAt);
    return rightAt;
}

void GetSubStrBetween(const std::string &str, const std::string &left, const std::string &right,
                      std::vector<std::string> &sub)
{
    std::string work = str;
    for (;;) {
        std::string found;
        std::string::size_type rightAt = GetFirstSubStrBetween(work, left, right, found);
        if (rightAt == std::string::npos) {
            return;
        }
        sub.push_back(std::move(found));
        // A right delimiter at the start (possible only with an empty left)
        // would leave the work string as it is and find the same text again
        // forever.
        if (rightAt == 0) {
            return;
        }
        work.erase(0, rightAt);
    }
}

} // namespace ZETO
