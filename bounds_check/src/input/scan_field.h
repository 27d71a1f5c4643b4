// The destination of a c, s or [ conversion: an array of bytes or of wide
// characters with its element count. Nothing is stored beyond the count; a
// field that does not fit is emptied.
#ifndef UVOFYROFW_BOUNDS_CHECK_INPUT_SCAN_FIELD_H
#define UVOFYROFW_BOUNDS_CHECK_INPUT_SCAN_FIELD_H

#include <cstddef>
#include <cstring>
#include <cwchar>

namespace uvo::scan {

class ScanField {
public:
    ScanField() = default;
    // One element of a string field is kept for its terminator.
    ScanField(void *dest, size_t elements, bool wide, bool terminated)
        : dest_(dest), room_(terminated ? elements - 1 : elements), wide_(wide)
    {
    }

    bool wide() const { return wide_; }
    bool Full() const { return used_ == room_; }

    bool PutByte(char byte)
    {
        if (used_ == room_) {
            return false;
        }
        static_cast<char *>(dest_)[used_++] = byte;
        return true;
    }

    bool PutBytes(const char *bytes, size_t count)
    {
        if (room_ - used_ < count) {
            return false;
        }
        memcpy(static_cast<char *>(dest_) + used_, bytes, count);
        used_ += count;
        return true;
    }

    bool PutWide(wchar_t ch)
    {
        if (used_ == room_) {
            return false;
        }
        static_cast<wchar_t *>(dest_)[used_++] = ch;
        return true;
    }

    // Writes a zero into the first element.
    void Empty() { Zero(0); }
    // Writes the terminator after the characters stored.
    void Terminate() { Zero(used_); }

private:
    void Zero(size_t index)
    {
        if (dest_ == nullptr) {
            return;
        }
        if (wide_) {
            static_cast<wchar_t *>(dest_)[index] = 0;
        } else {
            static_cast<char *>(dest_)[index] = 0;
        }
    }

    void *dest_ = nullptr;
    size_t room_ = 0;
    size_t used_ = 0;
    bool wide_ = false;
};

} // namespace uvo::scan

#endif
