// Capacity and count limits, and guard pages: no string function reads or
// writes past the capacity, the count or the room it was given.
#include <uvofyrofw/bounded_string.h>

#include "tests/support/guarded_array.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>

namespace {

// Valid calls with the largest capacities pass a small buffer: they write no
// more than the source's length and terminator.
TEST(Limits, LargestByteCapacityAndCountAccepted)
{
    // The longest text built here is "abcdef" with its terminator, seven bytes. A function that
    // filled or cleared the rest of the claimed capacity would run far past the array.
    char buffer[16] = "ab";
    EXPECT_EQ(strcat_s(buffer, 0x7FFFFFFF, "cd"), ENOERR);
    EXPECT_EQ(strncat_s(buffer, 0x7FFFFFFF, "ef", 0x7FFFFFFF), ENOERR);
    EXPECT_STREQ(buffer, "abcdef");
    EXPECT_EQ(strcpy_s(buffer, 0x7FFFFFFF, "xyz"), ENOERR);
    EXPECT_STREQ(buffer, "xyz");
    EXPECT_EQ(strncpy_s(buffer, 0x7FFFFFFF, "uvw", 0x7FFFFFFF), ENOERR);
    EXPECT_STREQ(buffer, "uvw");
    EXPECT_EQ(strcpy_error(buffer, 0x7FFFFFFF, "abc"), ENOERR);
    EXPECT_EQ(strncpy_error(buffer, 0x7FFFFFFF, "abc", 0x7FFFFFFF), ENOERR);
    // The count is one above the limit, but the capacity is valid, so the destination is cleared
    // as well.
    EXPECT_EQ(strncpy_error(buffer, 16, "abc", 0x80000000), ERANGE_CLEARED);
}

TEST(Limits, WideCapacityAndCountCountedInCharacters)
{
    wchar_t buffer[16] = L"ab";
    // 0x1FFFFFFF characters of four bytes are 0x7FFFFFFC bytes, the most that stays within
    // 0x7FFFFFFF.
    EXPECT_EQ(wcscat_s(buffer, 0x1FFFFFFF, L"cd"), ENOERR);
    EXPECT_EQ(wcsncat_s(buffer, 0x1FFFFFFF, L"ef", 0x1FFFFFFF), ENOERR);
    EXPECT_STREQ(buffer, L"abcdef");
    EXPECT_EQ(wcscpy_s(buffer, 0x1FFFFFFF, L"xyz"), ENOERR);
    EXPECT_EQ(wcsncpy_s(buffer, 0x1FFFFFFF, L"uvw", 0x1FFFFFFF), ENOERR);
    EXPECT_STREQ(buffer, L"uvw");

    // One character more is out of range. The plain ERANGE means the destination was not touched,
    // which the surviving "uvw" confirms after all four calls.
    EXPECT_EQ(wcscpy_s(buffer, 0x20000000, L"abc"), ERANGE);
    EXPECT_EQ(wcsncpy_s(buffer, 0x20000000, L"abc", 3), ERANGE);
    EXPECT_EQ(wcscat_s(buffer, 0x20000000, L"abc"), ERANGE);
    EXPECT_EQ(wcsncat_s(buffer, 0x20000000, L"abc", 3), ERANGE);
    EXPECT_STREQ(buffer, L"uvw");

    EXPECT_EQ(wcsncpy_s(buffer, 16, L"abc", 0x20000000), ERANGE_CLEARED);
    EXPECT_STREQ(buffer, L"");
    // The call before emptied the buffer; without new text the clearing done by wcsncat_s could
    // not be seen.
    std::wcscpy(buffer, L"ab");
    EXPECT_EQ(wcsncat_s(buffer, 16, L"abc", 0x20000000), ERANGE_CLEARED);
    EXPECT_STREQ(buffer, L"");
}

// A string of length n, its terminator in the last byte before the guard.
class GuardedString {
public:
    explicit GuardedString(std::size_t n) : buffer_(n + 1)
    {
        for (std::size_t i = 0; i < n; ++i) {
            // Neighbouring characters differ, so a copy shifted by one place would not compare
            // equal.
            buffer_.data()[i] = static_cast<char>('a' + i % 26);
        }
        buffer_.data()[n] = '\0';
    }
    const char *c_str() { return buffer_.data(); }

private:
    GuardedBuffer buffer_;
};

TEST(GuardPages, CopiesEndExactlyAtTheCapacity)
{
    for (std::size_t len = 0; len <= 40; ++len) {
        SCOPED_TRACE("length " + std::to_string(len));
        GuardedString src(len);
        // The room is exactly the text and its terminator, so one byte more hits the guard page.
        GuardedBuffer dest(len + 1);
        EXPECT_EQ(strcpy_s(dest.data(), dest.size(), src.c_str()), ENOERR);
        EXPECT_STREQ(dest.data(), src.c_str());
        // The count is one larger than the text, so the copy has to end at the source's
        // terminator.
        EXPECT_EQ(strncpy_s(dest.data(), dest.size(), src.c_str(), len + 1), ENOERR);
        EXPECT_STREQ(dest.data(), src.c_str());
        // Emptying the destination makes the append start at its first byte, with exactly len + 1
        // bytes of room.
        dest.data()[0] = '\0';
        EXPECT_EQ(strcat_s(dest.data(), dest.size(), src.c_str()), ENOERR);
        EXPECT_STREQ(dest.data(), src.c_str());
        dest.data()[0] = '\0';
        // The count ends right before the source's terminator, so the function has to write its
        // own.
        EXPECT_EQ(strncat_s(dest.data(), dest.size(), src.c_str(), len), ENOERR);
        EXPECT_STREQ(dest.data(), src.c_str());
    }
}

TEST(GuardPages, SourceMeasuredOnlyUpToTheCapacityOrCount)
{
    GuardedBuffer src(8);
    std::memset(src.data(), 'x', src.size()); // no terminator before the guard
    char dest[16];
    // Eight characters without a terminator cannot fit in eight bytes, and looking at a ninth
    // would fault. The function must therefore fail after reading no more than the capacity.
    EXPECT_EQ(strcpy_s(dest, 8, src.data()), ERANGE_CLEARED);
    EXPECT_EQ(strcpy_error(dest, 8, src.data()), ERANGE_CLEARED);
    // The count of 100 does not help: the smaller capacity has to limit the reading.
    EXPECT_EQ(strncpy_s(dest, 8, src.data(), 100), ERANGE_CLEARED);
    // Now the count is the smaller limit. It ends the reading after eight characters, and they are
    // terminated in dest.
    EXPECT_EQ(strncpy_s(dest, sizeof dest, src.data(), 8), ENOERR);
    EXPECT_STREQ(dest, "xxxxxxxx");
    EXPECT_EQ(strncpy_error(dest, sizeof dest, src.data(), 8), ENOERR);
    std::strcpy(dest, "ab");
    // "ab" leaves eight of the ten bytes, too few for eight characters and a terminator. The
    // reading must stop at that remaining room.
    EXPECT_EQ(strcat_s(dest, 10, src.data()), ERANGE_CLEARED);
    std::strcpy(dest, "ab");
    EXPECT_EQ(strncat_s(dest, sizeof dest, src.data(), 8), ENOERR);
    EXPECT_STREQ(dest, "abxxxxxxxx");
}

TEST(GuardPages, UnterminatedDestinationMeasuredOnlyUpToTheCapacity)
{
    GuardedBuffer dest(8);
    std::memset(dest.data(), 'x', dest.size());
    // With no terminator inside the capacity there is no end to append to, which is reported as an
    // invalid argument, not as a lack of room.
    EXPECT_EQ(strcat_s(dest.data(), dest.size(), "a"), EINVAL_CLEARED);
    EXPECT_EQ(dest.data()[0], '\0');
    // The failed call put a zero in the first byte, so the buffer is filled again to be
    // unterminated for the next one.
    std::memset(dest.data(), 'x', dest.size());
    EXPECT_EQ(strncat_s(dest.data(), dest.size(), "a", 1), EINVAL_CLEARED);

    GuardedBuffer wide(8 * sizeof(wchar_t));
    auto *wdest = reinterpret_cast<wchar_t *>(wide.data());
    std::wmemset(wdest, L'x', 8);
    // The capacity is 8 characters, not the 32 bytes behind them; a search for the terminator
    // beyond it would fault.
    EXPECT_EQ(wcscat_s(wdest, 8, L"a"), EINVAL_CLEARED);
    EXPECT_EQ(wdest[0], L'\0');
}

TEST(GuardPages, WideCopiesEndExactlyAtTheCapacity)
{
    for (std::size_t len = 0; len <= 20; ++len) {
        SCOPED_TRACE("length " + std::to_string(len));
        // The character needs more than one byte, so a copy that kept only the low byte of each
        // would be noticed.
        std::wstring src(len, L'\x4E2D');
        GuardedBuffer buffer((len + 1) * sizeof(wchar_t));
        auto *dest = reinterpret_cast<wchar_t *>(buffer.data());
        EXPECT_EQ(wcscpy_s(dest, len + 1, src.c_str()), ENOERR);
        // Comparing with a std::wstring checks the characters up to the terminator, not the
        // pointer.
        EXPECT_EQ(dest, src);
        EXPECT_EQ(wcsncpy_s(dest, len + 1, src.c_str(), len), ENOERR);
        EXPECT_EQ(dest, src);
        dest[0] = L'\0';
        EXPECT_EQ(wcscat_s(dest, len + 1, src.c_str()), ENOERR);
        EXPECT_EQ(dest, src);
        dest[0] = L'\0';
        // A count beyond the text must not extend the reading past the source's terminator.
        EXPECT_EQ(wcsncat_s(dest, len + 1, src.c_str(), len + 5), ENOERR);
        EXPECT_EQ(dest, src);
    }
}

} // namespace
