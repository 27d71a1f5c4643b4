#include "input/byte_file.h"

namespace uvo::scan {

void DropUtf8Mark(FILE *file)
{
    static constexpr int kMark[] = {0xEF, 0xBB, 0xBF};
    if (ftello(file) != 0) {
        return;
    }
    int read[3];
    int count = 0;
    while (count < 3) {
        read[count] = getc_unlocked(file);
        if (read[count] != kMark[count]) {
            break;
        }
        ++count;
    }
    if (count == 3) {
        return;
    }
    // The byte that differs (unless it was the end), then the matching ones.
    if (read[count] != EOF) {
        ungetc(read[count], file);
    }
    while (count > 0) {
        ungetc(read[--count], file);
    }
}

} // namespace uvo::scan
