// What a table row expects of one call: its result and the state of the
// destination afterwards.
#ifndef UVO_TESTS_BOUNDS_CHECK_MEMORY_EXPECTATIONS_H
#define UVO_TESTS_BOUNDS_CHECK_MEMORY_EXPECTATIONS_H

#include <uvofyrofw/bounded_memory.h>

enum class After {
    Untouched, // no byte changed
    Written,   // the count elements were copied, moved or filled
    Reset,     // the whole capacity was reset (zeros; the fill value for memset_s)
};

struct Expect {
    errno_t result;
    After after;
};

inline constexpr Expect kOk{ENOERR, After::Written};
inline constexpr Expect kNothing{ENOERR, After::Untouched};
inline constexpr Expect kRange{ERANGE, After::Untouched};
inline constexpr Expect kInval{EINVAL, After::Untouched};
inline constexpr Expect kInvalCleared{EINVAL_CLEARED, After::Reset};
inline constexpr Expect kRangeCleared{ERANGE_CLEARED, After::Reset};
inline constexpr Expect kOverlapCleared{EOVERLAP_CLEARED, After::Reset};

// Where a copy's source lies.
enum class Src { Null, Separate, Arena };

#endif
