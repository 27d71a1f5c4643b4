// Replacement, trimming and splitting.
#include <uvofyrofw/string_utils.h>

namespace ZETO {

std::string ReplaceStr(const std::string &str, const std::string &src, const std::string &dst)
{
    // An empty src matches at from itself and would never move it forward, so the loop below would
    // not end.
    if (src.empty()) {
        return str;
    }
    std::string out;
    out.reserve(str.size());
    std::string::size_type from = 0;
    // The search runs over str, not out, so inserted text is never matched again: replacing "aa"
    // by "b" in "aaa" gives "ba".
    for (std::string::size_type at = str.find(src); at != std::string::npos; at = str.find(src, from)) {
        out.append(str, from, at - from).append(dst);
        from = at + src.size();
    }
    return out.append(str, from, std::string::npos);
}

std::string TrimStr(const std::string &str, char trimChar)
{
    if (str.size() == 1 && str[0] == trimChar) {
        return std::string();
    }
    // Only a string with a byte other than trimChar loses anything.
    std::string::size_type first = str.find_first_not_of(trimChar);
    if (first == std::string::npos) {
        return str;
    }
    std::string::size_type last = str.find_last_not_of(trimChar);
    return str.substr(first, last - first + 1);
}

void SplitStr(const std::string &str, const std::string &sep, std::vector<std::string> &strs, bool allowEmpty,
              bool trimParts)
{
    strs.clear();
    // Outer spaces go before the search, so splitting " a b " at a space gives just "a" and "b".
    const std::string work = trimParts ? TrimStr(str, ' ') : str;
    auto keep = [&](std::string part) {
        if (trimParts) {
            part = TrimStr(part, ' ');
        }
        if (!part.empty() || allowEmpty) {
            strs.push_back(std::move(part));
        }
    };
    std::string::size_type from = 0;
    if (!sep.empty()) {
        for (std::string::size_type at = work.find(sep); at != std::string::npos; at = work.find(sep, from)) {
            keep(work.substr(from, at - from));
            from = at + sep.size();
        }
    }
    // The text after the last separator is a part too, even when empty: "a,b," split at "," yields
    // a third, empty part if allowEmpty is set. With an empty sep the whole text is the one part.
    keep(work.substr(from));
}

} // namespace ZETO
