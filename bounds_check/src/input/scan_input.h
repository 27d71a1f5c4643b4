// The two ways the engines read characters: straight from a string in
// memory, or through a FILE (read ahead, or character by character). Each
// tracks the characters consumed and whether the last read met the end.
#ifndef UVOFYROFW_BOUNDS_CHECK_INPUT_SCAN_INPUT_H
#define UVOFYROFW_BOUNDS_CHECK_INPUT_SCAN_INPUT_H

#include <cstddef>

#include "input/byte_file.h"
#include "input/file_read_ahead.h"
#include "input/input_stream.h"
#include "input/scan_traits.h"

namespace uvo::scan {

// Reads the string of a string stream; the position is kept locally, so
// that loops over it stay in registers, and written back by Finish.
template <typename CharT> class StringInput {
public:
    explicit StringInput(InputStream &stream)
        : stream_(&stream), begin_(stream.next), cur_(stream.next), end_(stream.next + stream.remaining)
    {
    }

    long Get()
    {
        if (static_cast<size_t>(end_ - cur_) < sizeof(CharT)) {
            atEnd_ = true;
            return kEndOfInput;
        }
        const long ch = ScanTraits<CharT>::Load(cur_);
        cur_ += sizeof(CharT);
        atEnd_ = false;
        return ch;
    }

    // Pushes back the character the last Get returned.
    void UnGet(long ch)
    {
        if (ch != kEndOfInput) {
            cur_ -= sizeof(CharT);
        }
    }

    size_t Consumed() const { return static_cast<size_t>(cur_ - begin_) / sizeof(CharT); }
    bool LastWasEnd() const { return atEnd_; }

    void Finish()
    {
        stream_->next = cur_;
        stream_->remaining = static_cast<size_t>(end_ - cur_);
    }

private:
    InputStream *stream_;
    const char *begin_;
    const char *cur_;
    const char *end_;
    bool atEnd_ = false;
};

// Reads a file or standard input through its FILE.
template <typename CharT> class StreamInput {
public:
    explicit StreamInput(InputStream &stream) : stream_(&stream) {}

    long Get()
    {
        const long ch = (stream_->kindFlags & kCharStream) != 0 ? ScanTraits<CharT>::ReadStream(stream_->file)
                                                                : FirstOrBufferedGet();
        atEnd_ = ch == kEndOfInput;
        if (!atEnd_) {
            ++consumed_;
        }
        return ch;
    }

    void UnGet(long ch)
    {
        if (ch == kEndOfInput) {
            return;
        }
        --consumed_;
        if ((stream_->kindFlags & kCharStream) != 0) {
            ScanTraits<CharT>::UnreadStream(stream_->file, ch);
        } else {
            FileUngetChar<CharT>(*stream_, ch);
        }
    }

    size_t Consumed() const { return consumed_; }
    bool LastWasEnd() const { return atEnd_; }
    void Finish() { FileFinish<CharT>(*stream_); }

private:
    // A byte file's first read drops its mark at position 0 (a call that
    // reads nothing leaves the mark and the position as they were); the
    // file is then read character by character.
    long FirstOrBufferedGet()
    {
        if ((stream_->kindFlags & kMarkedFileStream) != 0) {
            DropUtf8Mark(stream_->file);
            stream_->kindFlags = (stream_->kindFlags & ~kMarkedFileStream) | kCharStream;
            return ScanTraits<CharT>::ReadStream(stream_->file);
        }
        return FileGetChar<CharT>(*stream_);
    }

    InputStream *stream_;
    size_t consumed_ = 0;
    bool atEnd_ = false;
};

} // namespace uvo::scan

#endif
