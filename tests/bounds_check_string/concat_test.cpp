// strcat_s, strncat_s and their wide forms over shared tables.
#include "tests/bounds_check_string/string_table.h"

#include <iterator>

namespace {

// Checks string appending with two tables, one without and one with a character count, and runs
// each on a narrow and a wide function. RunStringTable sets up a filled arena from the row's call,
// makes the call, and compares the result and the whole arena with a second arena holding the
// expected text, so a stray write outside the string fails the row too. Capacities, offsets and
// counts are in characters, which lets the same numbers serve char and wchar_t.
struct ConcatRow {
    StrCase call;
    StrExpect expect;
};

// As an expected destination, null means the arena must stay as it was set up. In these tables it
// goes with success at count 0 and with the error codes that lack _CLEARED.
constexpr const char *kUntouched = nullptr;
// Expects a lone terminator at the destination with the characters behind it unchanged.
constexpr const char *kEmpty = "";

// With "ab" in capacity 5, "cd" needs 2 + 2 + 1 = 5 characters and fits, while "cde" needs 6. In
// the two rows that append "ab" to itself the terminator is at index 2: capacity 8 includes it and
// gives ERANGE_CLEARED, capacity 2 does not and gives EINVAL_CLEARED.
const ConcatRow kConcatRows[] = {
    {{"appends", false, 0, "ab", 5, Src::Separate, 0, "cd", 0}, {ENOERR, "abcd"}},
    {{"appends to an empty string", false, 0, "", 5, Src::Separate, 0, "abcd", 0}, {ENOERR, "abcd"}},
    {{"appends an empty string", false, 0, "ab", 5, Src::Separate, 0, "", 0}, {ENOERR, "ab"}},
    {{"no room for the terminator", false, 0, "ab", 5, Src::Separate, 0, "cde", 0}, {ERANGE_CLEARED, kEmpty}},
    {{"long strings", false, 3, "0123456789abcdefghij", 64, Src::Separate, 0, "klmnopqrstuvwxyz0123456789",
      0},
     {ENOERR, "0123456789abcdefghijklmnopqrstuvwxyz0123456789"}},
    {{"destination without terminator", false, 0, nullptr, 4, Src::Separate, 0, "x", 0},
     {EINVAL_CLEARED, kEmpty}},
    {{"capacity 0", false, 0, "ab", 0, Src::Separate, 0, "cd", 0}, {ERANGE, kUntouched}},
    {{"capacity above the limit", false, 0, "ab", 0x80000000, Src::Separate, 0, "cd", 0},
     {ERANGE, kUntouched}},
    {{"null destination", true, 0, nullptr, 5, Src::Separate, 0, "cd", 0}, {EINVAL, kUntouched}},
    {{"null source", false, 0, "ab", 5, Src::Null, 0, nullptr, 0}, {EINVAL_CLEARED, kEmpty}},
    {{"destination equal to source", false, 0, nullptr, 8, Src::Arena, 0, "ab", 0}, {ERANGE_CLEARED, kEmpty}},
    {{"destination equal to source, unterminated", false, 0, nullptr, 2, Src::Arena, 0, "ab", 0},
     {EINVAL_CLEARED, kEmpty}},
    {{"appended text would reach the source", false, 0, "ab", 10, Src::Arena, 3, "cd", 0},
     {EOVERLAP_CLEARED, kEmpty}},
    {{"source runs into the destination", false, 3, "ab", 8, Src::Arena, 0, "xyz", 0},
     {EOVERLAP_CLEARED, kEmpty}},
    {{"source right after the unterminated capacity", false, 0, nullptr, 4, Src::Arena, 4, "ab", 0},
     {EINVAL_CLEARED, kEmpty}},
    {{"source inside the unterminated capacity", false, 0, nullptr, 4, Src::Arena, 2, "ab", 0},
     {EOVERLAP_CLEARED, kEmpty}},
    {{"source well after the destination", false, 0, "ab", 5, Src::Arena, 8, "cd", 0}, {ENOERR, "abcd"}},
};

// The room needed depends on the smaller of count and source length: count 3 of "cdef" after "ab"
// needs 6 characters, but count 100 of "cd" needs only 5. Count 0 does not skip the checks, so an
// unterminated destination or a null source still fails.
const ConcatRow kConcatCountRows[] = {
    {{"appends count characters", false, 0, "ab", 5, Src::Separate, 0, "cdef", 2}, {ENOERR, "abcd"}},
    {{"count leaves no room for the terminator", false, 0, "ab", 5, Src::Separate, 0, "cdef", 3},
     {ERANGE_CLEARED, kEmpty}},
    {{"count above the source length", false, 0, "ab", 10, Src::Separate, 0, "cd", 100}, {ENOERR, "abcd"}},
    {{"count 0", false, 0, "ab", 5, Src::Separate, 0, "cd", 0}, {ENOERR, kUntouched}},
    {{"count 0, destination without terminator", false, 0, nullptr, 4, Src::Separate, 0, "cd", 0},
     {EINVAL_CLEARED, kEmpty}},
    {{"count above its maximum", false, 0, "ab", 5, Src::Separate, 0, "cd", 0x80000000},
     {ERANGE_CLEARED, kEmpty}},
    {{"null source, count 0", false, 0, "ab", 5, Src::Null, 0, nullptr, 0}, {EINVAL_CLEARED, kEmpty}},
    {{"null destination", true, 0, nullptr, 5, Src::Separate, 0, "cd", 2}, {EINVAL, kUntouched}},
    {{"capacity 0", false, 0, "ab", 0, Src::Separate, 0, "cd", 2}, {ERANGE, kUntouched}},
    {{"appended text would reach the source", false, 0, "ab", 10, Src::Arena, 3, "cdef", 2},
     {EOVERLAP_CLEARED, kEmpty}},
};

TEST(StrcatS, AppendsOrClassifiesAsTabled)
{
    RunStringTable<char>(kConcatRows, std::size(kConcatRows), &ConcatRow::expect,
                         WithoutCount<char>(strcat_s));
}

TEST(WcscatS, BehavesAsStrcatS)
{
    RunStringTable<wchar_t>(kConcatRows, std::size(kConcatRows), &ConcatRow::expect,
                            WithoutCount<wchar_t>(wcscat_s));
}

TEST(StrncatS, AppendsOrClassifiesAsTabled)
{
    RunStringTable<char>(kConcatCountRows, std::size(kConcatCountRows), &ConcatRow::expect, strncat_s);
}

TEST(WcsncatS, BehavesAsStrncatS)
{
    RunStringTable<wchar_t>(kConcatCountRows, std::size(kConcatCountRows), &ConcatRow::expect, wcsncat_s);
}

} // namespace
