/*
 * Splits byte and wide strings in place; the position between calls lives in the caller's context,
 * not in static state.
 */
#include <uvofyrofw/bounded_string.h>

#include "string/string_token.h"

extern "C" char *strtok_s(char *strToken, const char *strDelimit, char **context)
{
    return uvo::bounded::NextToken(strToken, strDelimit, context);
}

extern "C" wchar_t *wcstok_s(wchar_t *strToken, const wchar_t *strDelimit, wchar_t **context)
{
    return uvo::bounded::NextToken(strToken, strDelimit, context);
}
