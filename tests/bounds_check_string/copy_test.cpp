// strcpy_s, strncpy_s, their wide forms and the checkers, over shared tables.
#include "tests/bounds_check_string/string_table.h"

#include <iterator>

namespace {

// Checks string copying and the matching checkers with two tables whose rows hold one call and a
// separate expectation for each behaviour that can differ. Each test picks its column through a
// pointer to member, and RunStringTable makes the call on a fresh arena and compares the result
// and the entire arena. Functions without a count go through WithoutCount, which drops the row's
// last number. Copier and checker share the same inputs, so a row shows directly where they part.
struct CopyRow {
    StrCase call;
    StrExpect copy;  // strcpy_s, wcscpy_s
    // Differs from copy in two ways: success leaves the destination as it was, and overlapping
    // strings count as success. The _CLEARED results still write the terminator.
    StrExpect check; // strcpy_error
};

constexpr const char *kUntouched = nullptr;
constexpr const char *kEmpty = "";
// With their terminators, 31 and 32 characters exactly fill the capacities 32 and 33 of the rows
// that use them, so those rows test the length boundary and the capacity limit together.
const char kLong31[] = "abcdefghijklmnopqrstuvwxyz01234";
const char kLong32[] = "abcdefghijklmnopqrstuvwxyz012345";
const char kLong40[] = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";

// Overlap is judged by the characters copied, not by the capacity. Source "abcd" at 0 occupies 0
// to 4, so a destination at 4 would hit its terminator and one at 5 is clear. Going the other way,
// "abc" copied to 0 writes 0 to 3 and stops just below a source at 4, although the capacity of 10
// reaches past it. Where capacity and destination are both bad, the capacity decides the result.
const CopyRow kCopyRows[] = {
    {{"fits with its terminator", false, 0, nullptr, 4, Src::Separate, 0, "abc", 0},
     {ENOERR, "abc"},
     {ENOERR, kUntouched}},
    {{"one character too long", false, 0, nullptr, 4, Src::Separate, 0, "abcd", 0},
     {ERANGE_CLEARED, kEmpty},
     {ERANGE_CLEARED, kEmpty}},
    {{"empty source", false, 0, nullptr, 4, Src::Separate, 0, "", 0}, {ENOERR, kEmpty}, {ENOERR, kUntouched}},
    {{"unaligned destination", false, 3, nullptr, 8, Src::Separate, 0, "abcdefg", 0},
     {ENOERR, "abcdefg"},
     {ENOERR, kUntouched}},
    {{"longest inline string", false, 8, nullptr, 32, Src::Separate, 0, kLong31, 0},
     {ENOERR, kLong31},
     {ENOERR, kUntouched}},
    {{"shortest block-copied string", false, 8, nullptr, 33, Src::Separate, 0, kLong32, 0},
     {ENOERR, kLong32},
     {ENOERR, kUntouched}},
    {{"long string, unaligned", false, 1, nullptr, 64, Src::Separate, 0, kLong40, 0},
     {ENOERR, kLong40},
     {ENOERR, kUntouched}},
    {{"capacity 0", false, 0, nullptr, 0, Src::Separate, 0, "a", 0},
     {ERANGE, kUntouched},
     {ERANGE, kUntouched}},
    {{"capacity above the limit", false, 0, nullptr, 0x80000000, Src::Separate, 0, "a", 0},
     {ERANGE, kUntouched},
     {ERANGE, kUntouched}},
    {{"capacity before null destination", true, 0, nullptr, 0, Src::Separate, 0, "a", 0},
     {ERANGE, kUntouched},
     {ERANGE, kUntouched}},
    {{"null destination", true, 0, nullptr, 8, Src::Separate, 0, "a", 0},
     {EINVAL, kUntouched},
     {EINVAL, kUntouched}},
    {{"null source", false, 0, "keep", 8, Src::Null, 0, nullptr, 0},
     {EINVAL_CLEARED, kEmpty},
     {EINVAL_CLEARED, kEmpty}},
    {{"destination equal to source", false, 4, nullptr, 8, Src::Arena, 4, "abcde", 0},
     {ENOERR, kUntouched},
     {ENOERR, kUntouched}},
    {{"destination equal to source, too long", false, 4, nullptr, 2, Src::Arena, 4, "abcde", 0},
     {ERANGE_CLEARED, kEmpty},
     {ERANGE_CLEARED, kEmpty}},
    {{"terminator would overwrite source", false, 4, nullptr, 8, Src::Arena, 0, "abcd", 0},
     {EOVERLAP_CLEARED, kEmpty},
     {ENOERR, kUntouched}},
    {{"destination right after source", false, 5, nullptr, 8, Src::Arena, 0, "abcd", 0},
     {ENOERR, "abcd"},
     {ENOERR, kUntouched}},
    {{"source inside destination", false, 0, nullptr, 10, Src::Arena, 3, "abcd", 0},
     {EOVERLAP_CLEARED, kEmpty},
     {ENOERR, kUntouched}},
    {{"destination right below source", false, 0, nullptr, 10, Src::Arena, 4, "abc", 0},
     {ENOERR, "abc"},
     {ENOERR, kUntouched}},
};

// Has a third column because the narrow and the wide copier differ when a string is copied onto
// itself.
struct CopyCountRow {
    StrCase call;
    StrExpect copy;  // strncpy_s
    // Success leaves the destination alone except at count 0, where the checker itself writes the
    // empty string.
    StrExpect check; // strncpy_error
    StrExpect wide;  // wcsncpy_s
};

// A copy needs the smaller of count and source length plus one: count 3 of "abcdef" needs 4
// characters and fails in capacity 3, while count 5 of "abc" also needs 4 and fits in 5. Overlap
// uses the cut length too. With the source at 0, the destination at 4 and count 3, characters 0 to
// 2 are read and 4 to 7 written, which succeeds even though the unread tail of the source is
// overwritten.
const CopyCountRow kCopyCountRows[] = {
    {{"source cut to count", false, 0, nullptr, 10, Src::Separate, 0, "abcdef", 3},
     {ENOERR, "abc"},
     {ENOERR, kUntouched},
     {ENOERR, "abc"}},
    {{"count 0 empties the destination", false, 0, "keep", 10, Src::Separate, 0, "abcdef", 0},
     {ENOERR, kEmpty},
     {ENOERR, kEmpty},
     {ENOERR, kEmpty}},
    {{"count reaching the capacity, source too long", false, 0, nullptr, 3, Src::Separate, 0, "abcdef", 3},
     {ERANGE_CLEARED, kEmpty},
     {ERANGE_CLEARED, kEmpty},
     {ERANGE_CLEARED, kEmpty}},
    {{"count above the capacity, source fits", false, 0, nullptr, 7, Src::Separate, 0, "abcdef", 100},
     {ENOERR, "abcdef"},
     {ENOERR, kUntouched},
     {ENOERR, "abcdef"}},
    {{"count equal to capacity, short source", false, 0, nullptr, 5, Src::Separate, 0, "abc", 5},
     {ENOERR, "abc"},
     {ENOERR, kUntouched},
     {ENOERR, "abc"}},
    {{"count one below capacity, long source", false, 0, nullptr, 5, Src::Separate, 0, "abcdefgh", 4},
     {ENOERR, "abcd"},
     {ENOERR, kUntouched},
     {ENOERR, "abcd"}},
    {{"empty source", false, 0, nullptr, 5, Src::Separate, 0, "", 3},
     {ENOERR, kEmpty},
     {ENOERR, kUntouched},
     {ENOERR, kEmpty}},
    {{"count above its maximum", false, 0, "keep", 10, Src::Separate, 0, "abc", 0x80000000},
     {ERANGE_CLEARED, kEmpty},
     {ERANGE_CLEARED, kEmpty},
     {ERANGE_CLEARED, kEmpty}},
    {{"capacity 0", false, 0, nullptr, 0, Src::Separate, 0, "abc", 3},
     {ERANGE, kUntouched},
     {ERANGE, kUntouched},
     {ERANGE, kUntouched}},
    {{"null destination", true, 0, nullptr, 10, Src::Separate, 0, "abc", 3},
     {EINVAL, kUntouched},
     {EINVAL, kUntouched},
     {EINVAL, kUntouched}},
    {{"null source before count 0", false, 0, "keep", 10, Src::Null, 0, nullptr, 0},
     {EINVAL_CLEARED, kEmpty},
     {EINVAL_CLEARED, kEmpty},
     {EINVAL_CLEARED, kEmpty}},
    {{"destination equal to source", false, 0, nullptr, 10, Src::Arena, 0, "abcdef", 3},
     {ENOERR, "abc"},
     {ENOERR, kUntouched},
     {ENOERR, kUntouched}},
    {{"destination equal to source, too long", false, 0, nullptr, 3, Src::Arena, 0, "abcdef", 3},
     {ERANGE_CLEARED, kEmpty},
     {ERANGE_CLEARED, kEmpty},
     {ERANGE_CLEARED, kEmpty}},
    {{"overlap", false, 3, nullptr, 10, Src::Arena, 0, "abcdef", 6},
     {EOVERLAP_CLEARED, kEmpty},
     {ENOERR, kUntouched},
     {EOVERLAP_CLEARED, kEmpty}},
    {{"source cut right before the destination", false, 4, nullptr, 10, Src::Arena, 0, "abcdef", 3},
     {ENOERR, "abc"},
     {ENOERR, kUntouched},
     {ENOERR, "abc"}},
};

TEST(StrcpyS, CopiesOrClassifiesAsTabled)
{
    RunStringTable<char>(kCopyRows, std::size(kCopyRows), &CopyRow::copy, WithoutCount<char>(strcpy_s));
}

TEST(WcscpyS, BehavesAsStrcpyS)
{
    RunStringTable<wchar_t>(kCopyRows, std::size(kCopyRows), &CopyRow::copy, WithoutCount<wchar_t>(wcscpy_s));
}

// An overlap must not be reported here, yet a source that is too long or null still empties the
// destination.
TEST(StrcpyError, ChecksWithoutCopyingOrOverlapTest)
{
    RunStringTable<char>(kCopyRows, std::size(kCopyRows), &CopyRow::check, WithoutCount<char>(strcpy_error));
}

TEST(StrncpyS, CopiesOrClassifiesAsTabled)
{
    RunStringTable<char>(kCopyCountRows, std::size(kCopyCountRows), &CopyCountRow::copy, strncpy_s);
}

TEST(StrncpyError, ChecksWithoutCopyingOrOverlapTest)
{
    RunStringTable<char>(kCopyCountRows, std::size(kCopyCountRows), &CopyCountRow::check, strncpy_error);
}

// For "abcdef" copied onto itself with count 3, strncpy_s cuts it to "abc" while wcsncpy_s
// succeeds and leaves the full text. If that text does not fit the capacity, both clear it.
TEST(WcsncpyS, BehavesAsStrncpySButLeavesASelfCopyAlone)
{
    RunStringTable<wchar_t>(kCopyCountRows, std::size(kCopyCountRows), &CopyCountRow::wide, wcsncpy_s);
}

} // namespace
