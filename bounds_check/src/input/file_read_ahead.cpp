#include "input/file_read_ahead.h"

#include <cstdlib>
#include <cstring>

#include "input/scan_traits.h"

namespace uvo::scan {
namespace {

// A block plus room for a wide unit split across two blocks.
template <typename CharT> constexpr size_t kBufferBytes = sizeof(CharT) == 1 ? 1028 : 1030;

constexpr unsigned char kUtf8Mark[] = {0xEF, 0xBB, 0xBF};

// Reads the first bytes of a file at position 0 into the buffer and drops a
// byte-order mark; what is not a mark stays as the first text.
void DropByteOrderMark(InputStream &stream, char)
{
    const size_t got = fread(stream.readAhead, 1, sizeof kUtf8Mark, stream.file);
    if (got == sizeof kUtf8Mark && memcmp(stream.readAhead, kUtf8Mark, got) == 0) {
        stream.bufferFilePosition += static_cast<long>(got);
        stream.remaining = 0;
    } else {
        stream.remaining = got;
    }
}

// Wide files hold 4-byte units. The mark U+FEFF is a whole unit and is
// dropped whole; a 2-byte mark FE FF or FF FE is dropped by itself.
void DropByteOrderMark(InputStream &stream, wchar_t)
{
    size_t got = fread(stream.readAhead, 1, sizeof(wchar_t), stream.file);
    wchar_t first = 0;
    memcpy(&first, stream.readAhead, sizeof first);
    const auto *bytes = reinterpret_cast<const unsigned char *>(stream.readAhead);
    size_t mark = 0;
    if (got == sizeof(wchar_t) && first == 0xFEFF) {
        mark = sizeof(wchar_t);
    } else if (got >= 2 &&
               ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE))) {
        mark = 2;
    }
    memmove(stream.readAhead, stream.readAhead + mark, got - mark);
    stream.bufferFilePosition += static_cast<long>(mark);
    stream.remaining = got - mark;
}

template <typename CharT> bool StartReadAhead(InputStream &stream)
{
    const long position = ftell(stream.file);
    if (position < 0) {
        return false;
    }
    stream.readAhead = static_cast<char *>(malloc(kBufferBytes<CharT>));
    if (stream.readAhead == nullptr) {
        return false;
    }
    stream.kindFlags |= kReadAheadStream;
    stream.next = stream.readAhead;
    stream.remaining = 0;
    stream.consumedFromBuffer = 0;
    stream.bufferFilePosition = position;
    if (position == 0) {
        DropByteOrderMark(stream, CharT{});
    }
    return true;
}

// Reads the next block after the bytes of an incomplete unit, which move to
// the start of the buffer.
void Refill(InputStream &stream)
{
    const size_t kept = stream.remaining;
    memmove(stream.readAhead, stream.next, kept);
    stream.next = stream.readAhead;
    stream.remaining = kept + fread(stream.readAhead + kept, 1, kReadAheadBlock, stream.file);
}

} // namespace

template <typename CharT> long FileGetChar(InputStream &stream)
{
    if ((stream.kindFlags & kReadAheadStream) == 0 && (stream.kindFlags & kCharStream) == 0 &&
        !StartReadAhead<CharT>(stream)) {
        stream.kindFlags |= kCharStream;
    }
    if ((stream.kindFlags & kCharStream) != 0) {
        return ScanTraits<CharT>::ReadStream(stream.file);
    }
    if (stream.remaining < sizeof(CharT)) {
        Refill(stream);
        if (stream.remaining < sizeof(CharT)) {
            return kEndOfInput;
        }
    }
    const long ch = ScanTraits<CharT>::Load(stream.next);
    stream.next += sizeof(CharT);
    stream.remaining -= sizeof(CharT);
    ++stream.consumedFromBuffer;
    return ch;
}

template <typename CharT> void FileUngetChar(InputStream &stream, long ch)
{
    if ((stream.kindFlags & kCharStream) != 0) {
        ScanTraits<CharT>::UnreadStream(stream.file, ch);
        return;
    }
    stream.next -= sizeof(CharT);
    stream.remaining += sizeof(CharT);
    --stream.consumedFromBuffer;
}

template <typename CharT> void FileFinish(InputStream &stream)
{
    if ((stream.kindFlags & kReadAheadStream) == 0) {
        return;
    }
    // At the end of the file with nothing left unconsumed, the file already
    // stands after the last character; seeking would only clear its EOF.
    const bool wholeFileRead = stream.remaining < sizeof(CharT) && feof(stream.file) != 0;
    if (!wholeFileRead) {
        const long consumed = static_cast<long>(stream.consumedFromBuffer * sizeof(CharT));
        fseek(stream.file, stream.bufferFilePosition + consumed, SEEK_SET);
    }
    free(stream.readAhead);
    stream.readAhead = nullptr;
    stream.next = nullptr;
    stream.remaining = 0;
    stream.kindFlags &= ~kReadAheadStream;
}

template long FileGetChar<char>(InputStream &);
template long FileGetChar<wchar_t>(InputStream &);
template void FileUngetChar<char>(InputStream &, long);
template void FileUngetChar<wchar_t>(InputStream &, long);
template void FileFinish<char>(InputStream &);
template void FileFinish<wchar_t>(InputStream &);

} // namespace uvo::scan
