#include "input/file_read_ahead.h"

#include <cstdlib>
#include <cstring>

#include "input/scan_traits.h"

namespace uvo_input {
namespace {

// A block plus room for a wide unit split across two blocks.
template <typename CharT> constexpr size_t kBufferBytes = sizeof(CharT) == 1 ? 1028 : 1030;

constexpr unsigned char kUtf8Mark[] = {0xEF, 0xBB, 0xBF};

// Reads the first bytes of a file at position 0 into the buffer and drops a
// byte-order mark; what is not a mark stays as the first text.
void DropByteOrderMark(SecFileStream &stream, char)
{
    const size_t got = fread(stream.base, 1, sizeof kUtf8Mark, stream.pf);
    if (got == sizeof kUtf8Mark && memcmp(stream.base, kUtf8Mark, got) == 0) {
        stream.oriFilePos += static_cast<long>(got);
        stream.count = 0;
    } else {
        stream.count = got;
    }
}

// Wide files hold 4-byte units. The mark U+FEFF is a whole unit and is
// dropped whole; a 2-byte mark FE FF or FF FE is dropped by itself.
void DropByteOrderMark(SecFileStream &stream, wchar_t)
{
    size_t got = fread(stream.base, 1, sizeof(wchar_t), stream.pf);
    wchar_t first = 0;
    memcpy(&first, stream.base, sizeof first);
    const auto *bytes = reinterpret_cast<const unsigned char *>(stream.base);
    size_t mark = 0;
    if (got == sizeof(wchar_t) && first == 0xFEFF) {
        mark = sizeof(wchar_t);
    } else if (got >= 2 &&
               ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE))) {
        mark = 2;
    }
    memmove(stream.base, stream.base + mark, got - mark);
    stream.oriFilePos += static_cast<long>(mark);
    stream.count = got - mark;
}

template <typename CharT> bool StartReadAhead(SecFileStream &stream)
{
    const long position = ftell(stream.pf);
    if (position < 0) {
        return false;
    }
    stream.base = static_cast<char *>(malloc(kBufferBytes<CharT>));
    if (stream.base == nullptr) {
        return false;
    }
    stream.flag |= kReadAheadStream;
    stream.cur = stream.base;
    stream.count = 0;
    stream.fileRealRead = 0;
    stream.oriFilePos = position;
    if (position == 0) {
        DropByteOrderMark(stream, CharT{});
    }
    return true;
}

// Reads the next block after the bytes of an incomplete unit, which move to
// the start of the buffer.
void Refill(SecFileStream &stream)
{
    const size_t kept = stream.count;
    memmove(stream.base, stream.cur, kept);
    stream.cur = stream.base;
    stream.count = kept + fread(stream.base + kept, 1, kReadAheadBlock, stream.pf);
}

} // namespace

template <typename CharT> long FileGetChar(SecFileStream &stream)
{
    if ((stream.flag & kReadAheadStream) == 0 && (stream.flag & kCharStream) == 0 &&
        !StartReadAhead<CharT>(stream)) {
        stream.flag |= kCharStream;
    }
    if ((stream.flag & kCharStream) != 0) {
        return ScanTraits<CharT>::ReadStream(stream.pf);
    }
    if (stream.count < sizeof(CharT)) {
        Refill(stream);
        if (stream.count < sizeof(CharT)) {
            return kEndOfInput;
        }
    }
    const long ch = ScanTraits<CharT>::Load(stream.cur);
    stream.cur += sizeof(CharT);
    stream.count -= sizeof(CharT);
    ++stream.fileRealRead;
    return ch;
}

template <typename CharT> void FileUngetChar(SecFileStream &stream, long ch)
{
    if ((stream.flag & kCharStream) != 0) {
        ScanTraits<CharT>::UnreadStream(stream.pf, ch);
        return;
    }
    stream.cur -= sizeof(CharT);
    stream.count += sizeof(CharT);
    --stream.fileRealRead;
}

template <typename CharT> void FileFinish(SecFileStream &stream)
{
    if ((stream.flag & kReadAheadStream) == 0) {
        return;
    }
    // At the end of the file with nothing left unconsumed, the file already
    // stands after the last character; seeking would only clear its EOF.
    const bool wholeFileRead = stream.count < sizeof(CharT) && feof(stream.pf) != 0;
    if (!wholeFileRead) {
        const long consumed = static_cast<long>(stream.fileRealRead * sizeof(CharT));
        fseek(stream.pf, stream.oriFilePos + consumed, SEEK_SET);
    }
    free(stream.base);
    stream.base = nullptr;
    stream.cur = nullptr;
    stream.count = 0;
    stream.flag &= ~kReadAheadStream;
}

template long FileGetChar<char>(SecFileStream &);
template long FileGetChar<wchar_t>(SecFileStream &);
template void FileUngetChar<char>(SecFileStream &, long);
template void FileUngetChar<wchar_t>(SecFileStream &, long);
template void FileFinish<char>(SecFileStream &);
template void FileFinish<wchar_t>(SecFileStream &);

} // namespace uvo_input
