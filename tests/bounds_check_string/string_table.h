// One table row of a string function call and the machinery that runs it on
// byte or wide strings: the arena is set up from narrow text, widened for
// the wide functions, and compared element for element afterwards.
#ifndef UVO_TESTS_BOUNDS_CHECK_STRING_STRING_TABLE_H
#define UVO_TESTS_BOUNDS_CHECK_STRING_STRING_TABLE_H

#include <uvofyrofw/bounded_string.h>

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <vector>

enum class Src { Null, Separate, Arena };

struct StrExpect {
    errno_t result;
    const char *dest; // the string written at the destination with its terminator; null: nothing written
};

struct StrCase {
    const char *name;
    bool destNull;
    std::size_t destOff;
    const char *destInit; // written at destOff with its terminator; null: unterminated fill
    std::size_t destMax;
    Src src;
    std::size_t srcOff;  // for Src::Arena
    const char *srcText; // for Src::Separate and Src::Arena (written before destInit)
    std::size_t count;   // for the n functions
};

constexpr std::size_t kArena = 96;
constexpr char kFill = '~';

template <typename Char> void Write(std::array<Char, kArena> &arena, std::size_t off, const char *text)
{
    for (std::size_t i = 0;; ++i) {
        arena[off + i] = static_cast<Char>(text[i]);
        if (text[i] == '\0') {
            return;
        }
    }
}

template <typename Char> struct StrFixture {
    std::array<Char, kArena> arena{};
    std::vector<Char> separate;

    explicit StrFixture(const StrCase &c)
    {
        arena.fill(static_cast<Char>(kFill));
        if (c.src == Src::Arena) {
            Write(arena, c.srcOff, c.srcText);
        }
        if (c.destInit != nullptr) {
            Write(arena, c.destOff, c.destInit);
        }
        if (c.src == Src::Separate) {
            for (const char *p = c.srcText;; ++p) {
                separate.push_back(static_cast<Char>(*p));
                if (*p == '\0') {
                    break;
                }
            }
        }
    }

    Char *Dest(const StrCase &c) { return c.destNull ? nullptr : arena.data() + c.destOff; }
    const Char *Source(const StrCase &c) const
    {
        return c.src == Src::Null       ? nullptr
               : c.src == Src::Separate ? separate.data()
                                        : arena.data() + c.srcOff;
    }
};

// Runs call(dest, destMax, src, count) for every row and checks its result
// and the whole arena against the row's expectation in column.
template <typename Char, typename Row, typename Call>
void RunStringTable(const Row *rows, std::size_t n, StrExpect Row::*column, Call call)
{
    for (std::size_t i = 0; i < n; ++i) {
        const StrCase &c = rows[i].call;
        const StrExpect expect = rows[i].*column;
        SCOPED_TRACE(c.name);
        StrFixture<Char> f(c);
        StrFixture<Char> want(c);
        EXPECT_EQ(call(f.Dest(c), c.destMax, f.Source(c), c.count), expect.result);
        if (expect.dest != nullptr) {
            Write(want.arena, c.destOff, expect.dest);
        }
        EXPECT_EQ(f.arena, want.arena);
    }
}

// Adapts a function without a count to the table's call shape.
template <typename Char, typename Fn> auto WithoutCount(Fn fn)
{
    return [fn](Char *d, std::size_t m, const Char *s, std::size_t) { return fn(d, m, s); };
}

#endif
