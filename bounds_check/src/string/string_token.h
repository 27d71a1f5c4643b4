// The tokeniser behind strtok_s and wcstok_s.
#ifndef UVOFYROFW_BOUNDS_CHECK_STRING_STRING_TOKEN_H
#define UVOFYROFW_BOUNDS_CHECK_STRING_STRING_TOKEN_H

namespace uvo::bounded {

template <typename Char> inline bool IsDelimiter(Char c, const Char *delimiters)
{
    for (; *delimiters != 0; ++delimiters) {
        if (*delimiters == c) {
            return true;
        }
    }
    return false;
}

// Returns the next token of str, or of the string saved in *context when str
// is null, and saves the position after it. Once the end is reached every
// further call returns null.
template <typename Char> Char *NextToken(Char *str, const Char *delimiters, Char **context)
{
    if (delimiters == nullptr || context == nullptr) {
        return nullptr;
    }
    Char *p = str != nullptr ? str : *context;
    if (p == nullptr) {
        return nullptr;
    }
    while (*p != 0 && IsDelimiter(*p, delimiters)) {
        ++p;
    }
    if (*p == 0) {
        *context = p;
        return nullptr;
    }
    Char *token = p;
    while (*p != 0 && !IsDelimiter(*p, delimiters)) {
        ++p;
    }
    if (*p != 0) {
        *p++ = 0;
    }
    *context = p;
    return token;
}

} // namespace uvo::bounded

#endif
