// The bounded engines behind the exported byte and wide printf functions.
#ifndef UVOFYROFW_BOUNDS_CHECK_OUTPUT_BOUNDED_ENGINE_H
#define UVOFYROFW_BOUNDS_CHECK_OUTPUT_BOUNDED_ENGINE_H

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <bounds_check_internal/float_delegate.h>
#include <bounds_check_internal/format_engine.h>

namespace uvo::format {

struct FreeDeleter {
    void operator()(char *p) const { std::free(p); }
};
using HeapChars = std::unique_ptr<char, FreeDeleter>;

// Local storage when the request fits, else heap storage (null on failure).
inline char *LocalOrHeap(char *local, std::size_t localSize, std::size_t size, HeapChars &heap)
{
    if (size <= localSize) {
        return local;
    }
    heap.reset(static_cast<char *>(std::malloc(size)));
    return heap.get();
}

template <typename CharT> struct BoundedPolicy {
    static constexpr bool kBoundedStars = true;
    static constexpr bool kCutLongStrings = true;
    static constexpr bool kEagerWideChar = false;
    static constexpr PointerStyle kPointerStyle = PointerStyle::LowerPrefixedOrNil;

    static void BeginConversion(const CharT *&, Conversion &) {}

    // The platform formats the value into a work buffer sized for the
    // largest text the conversion can produce; a conversion too large to
    // size, or whose buffers cannot be had, writes nothing.
    static WriteStatus FormatFloating(OutputCursor<CharT> &out, const Conversion &conv,
                                      const CharT *convStart, const CharT *convEnd, const FloatValue &value)
    {
        const std::int64_t precision = conv.precision >= 0 ? conv.precision : 6;
        if (precision > (value.isLong ? 214743388 : 214748011)) {
            return WriteStatus::Ok;
        }
        std::int64_t size = precision + (value.isLong ? 4974 : 351);
        if (size < conv.width) {
            size = conv.width + 2;
        }
        const auto specLength = static_cast<std::size_t>(convEnd - convStart) + 1;
        char localBuffer[512];
        char localSpec[16];
        HeapChars heapBuffer;
        HeapChars heapSpec;
        char *buffer =
            LocalOrHeap(localBuffer, sizeof localBuffer, static_cast<std::size_t>(size), heapBuffer);
        char *spec = LocalOrHeap(localSpec, sizeof localSpec, specLength + 1, heapSpec);
        if (buffer == nullptr || spec == nullptr) {
            return WriteStatus::Ok;
        }
        for (std::size_t i = 0; i < specLength; ++i) {
            spec[i] = static_cast<char>(convStart[i]); // wide formats: the low byte
        }
        spec[specLength] = '\0';
        const int n = FormatFloat(buffer, static_cast<std::size_t>(size), spec, conv, value);
        if (n < 0 || n >= size) {
            return WriteStatus::Ok;
        }
        return AppendNarrow(out, buffer, static_cast<std::size_t>(n));
    }
};

// Result: the count written; -1 for a format error or a character the locale
// rejects (buffer[0] set to zero); -2 when the output did not fit (cut to
// capacity - 1 characters and terminated).
template <typename CharT> int RunBoundedEngine(CharT *buffer, int capacity, const CharT *format, va_list args)
{
    if (buffer == nullptr || format == nullptr || capacity < 1) {
        return -1;
    }
    OutputCursor<CharT> out(buffer, static_cast<std::size_t>(capacity) - 1);
    EngineStatus status;
    {
        FormatEngine<CharT, BoundedPolicy<CharT>> engine(out, args);
        status = engine.Run(format);
    }
    switch (status) {
    case EngineStatus::Ok:
        *out.cursor() = 0;
        return static_cast<int>(out.count());
    case EngineStatus::Full:
        buffer[capacity - 1] = 0;
        return -2;
    case EngineStatus::FormatError:
        break;
    }
    buffer[0] = 0;
    return -1;
}

} // namespace uvo::format

#endif
