// Substring tests and the text between delimiters.
#include <uvofyrofw/string_utils.h>

namespace ZETO {

bool IsSubStr(const std::string &str, const std::string &sub)
{
    return !str.empty() && !sub.empty() && str.find(sub) != std::string::npos;
}

namespace {

// GetFirstSubStrBetween over the part of str from from on; positions are
// those in str.
std::string::size_type FindBetween(const std::string &str, std::string::size_type from,
                                   const std::string &left, const std::string &right, std::string &sub)
{
    std::string::size_type leftAt = str.find(left, from);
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

} // namespace

std::string::size_type GetFirstSubStrBetween(const std::string &str, const std::string &left,
                                             const std::string &right, std::string &sub)
{
    return FindBetween(str, 0, left, right, sub);
}

void GetSubStrBetween(const std::string &str, const std::string &left, const std::string &right,
                      std::vector<std::string> &sub)
{
    // The inputs may be elements of sub, which the appends below move: the
    // search runs on copies of its own. Each search starts at the right
    // delimiter of the one before.
    const std::string text = str;
    const std::string opening = left;
    const std::string closing = right;
    std::string::size_type from = 0;
    for (;;) {
        std::string found;
        std::string::size_type rightAt = FindBetween(text, from, opening, closing, found);
        if (rightAt == std::string::npos) {
            return;
        }
        sub.push_back(std::move(found));
        // A right delimiter where the search started (possible only with an
        // empty left) would find the same text again forever.
        if (rightAt == from) {
            return;
        }
        from = rightAt;
    }
}

} // namespace ZETO
