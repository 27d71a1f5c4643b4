// Output side of the formatting engines: a cursor that never writes past its
// limit, and the conversions between narrow and wide text that the engines
// apply while they write.
#ifndef UVOFYROFW_BOUNDS_CHECK_INTERNAL_FORMAT_OUTPUT_H
#define UVOFYROFW_BOUNDS_CHECK_INTERNAL_FORMAT_OUTPUT_H

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace uvo::format {

enum class WriteStatus { Ok, Full, BadCharacter };

// Writes characters into [begin, begin + limit). A write that does not fit
// writes what fits and marks the cursor full; the engine then stops.
template <typename CharT> class OutputCursor {
public:
    OutputCursor(CharT *begin, std::size_t limit) : begin_(begin), cur_(begin), end_(begin + limit) {}

    CharT *begin() const { return begin_; }
    CharT *cursor() const { return cur_; }
    std::size_t count() const { return static_cast<std::size_t>(cur_ - begin_); }
    bool full() const { return full_; }

    WriteStatus Put(CharT ch)
    {
        if (cur_ == end_) {
            return MarkFull();
        }
        *cur_++ = ch;
        return WriteStatus::Ok;
    }

    WriteStatus Append(const CharT *text, std::size_t n)
    {
        const std::size_t room = static_cast<std::size_t>(end_ - cur_);
        const std::size_t fits = n < room ? n : room;
        if (fits >= kBlockCopyLength) {
            std::memcpy(cur_, text, fits * sizeof(CharT));
        } else {
            for (std::size_t i = 0; i < fits; ++i) {
                cur_[i] = text[i];
            }
        }
        cur_ += fits;
        return fits == n ? WriteStatus::Ok : MarkFull();
    }

    WriteStatus Fill(CharT ch, std::size_t n)
    {
        const std::size_t room = static_cast<std::size_t>(end_ - cur_);
        const std::size_t fits = n < room ? n : room;
        for (std::size_t i = 0; i < fits; ++i) {
            cur_[i] = ch;
        }
        cur_ += fits;
        return fits == n ? WriteStatus::Ok : MarkFull();
    }

private:
    // Shorter text is copied character by character: cheaper than a call.
    static constexpr std::size_t kBlockCopyLength = 12;

    WriteStatus MarkFull()
    {
        full_ = true;
        return WriteStatus::Full;
    }

    CharT *begin_;
    CharT *cur_;
    CharT *end_;
    bool full_ = false;
};

// ASCII text (digits, prefixes, fixed words) into either kind of output.
inline WriteStatus AppendAscii(OutputCursor<char> &out, const char *text, std::size_t n)
{
    return out.Append(text, n);
}

inline WriteStatus AppendAscii(OutputCursor<wchar_t> &out, const char *text, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (out.Put(static_cast<wchar_t>(static_cast<unsigned char>(text[i]))) != WriteStatus::Ok) {
            return WriteStatus::Full;
        }
    }
    return WriteStatus::Ok;
}

// Multibyte text in the current locale.
inline WriteStatus AppendNarrow(OutputCursor<char> &out, const char *text, std::size_t n)
{
    return out.Append(text, n);
}

// Each multibyte character becomes one wide character; a sequence the locale
// rejects is a BadCharacter. The conversion state is local to the call, so
// concurrent callers do not share it.
inline WriteStatus AppendNarrow(OutputCursor<wchar_t> &out, const char *text, std::size_t n)
{
    std::mbstate_t state{};
    const std::size_t maxLen = MB_CUR_MAX;
    while (n > 0) {
        wchar_t wc = 0;
        const std::size_t used = std::mbrtowc(&wc, text, n < maxLen ? n : maxLen, &state);
        if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
            return WriteStatus::BadCharacter;
        }
        const std::size_t step = used == 0 ? 1 : used; // a zero byte stands for itself
        if (out.Put(wc) != WriteStatus::Ok) {
            return WriteStatus::Full;
        }
        text += step;
        n -= step;
    }
    return WriteStatus::Ok;
}

// Wide text: each wide character becomes its multibyte form in the current
// locale; a character the locale cannot represent is a BadCharacter.
inline WriteStatus AppendWide(OutputCursor<char> &out, const wchar_t *text, std::size_t n)
{
    std::mbstate_t state{};
    for (std::size_t i = 0; i < n; ++i) {
        char bytes[MB_LEN_MAX];
        const std::size_t len = std::wcrtomb(bytes, text[i], &state);
        if (len == static_cast<std::size_t>(-1)) {
            return WriteStatus::BadCharacter;
        }
        if (out.Append(bytes, len) != WriteStatus::Ok) {
            return WriteStatus::Full;
        }
    }
    return WriteStatus::Ok;
}

inline WriteStatus AppendWide(OutputCursor<wchar_t> &out, const wchar_t *text, std::size_t n)
{
    return out.Append(text, n);
}

} // namespace uvo::format

#endif
