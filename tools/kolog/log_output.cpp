/*
 * Appends lines to the standard output or to a file with a size bound. OpenFile starts the byte
 * count at the file's present size, Write adds each line to it, and Rotate runs before a line
 * would pass the bound. After a failed rotation no stream is open, and Write refuses further
 * lines.
 */
#include "log_output.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace kolog {

LogOutput::~LogOutput()
{
    if (out_ != stdout && out_ != nullptr)
        fclose(out_);
}

bool LogOutput::Fail(const std::string &what, std::string *error)
{
    *error = what + ": " + strerror(errno);
    return false;
}

bool LogOutput::OpenFile(const std::string &path, uint64_t maxSize, unsigned maxFiles, std::string *error)
{
    path_ = path;
    maxSize_ = maxSize;
    maxFiles_ = maxFiles;
    FILE *file = fopen(path.c_str(), "ae");
    if (file == nullptr)
        return Fail("cannot open " + path, error);
    struct stat st = {};
    if (fstat(fileno(file), &st) != 0) {
        fclose(file);
        return Fail("cannot open " + path, error);
    }
    out_ = file;
    size_ = static_cast<uint64_t>(st.st_size);
    return true;
}

bool LogOutput::Rotate(std::string *error)
{
    if (fclose(out_) != 0) {
        // fclose ends the stream even when it fails, so the pointer is dropped to keep the
        // destructor from closing it again.
        out_ = nullptr;
        return Fail("cannot write " + path_, error);
    }
    out_ = nullptr;
    // The oldest moves first, so no file is overwritten before it has moved on: with three kept,
    // path.1 becomes path.2, then path becomes path.1. A missing file is skipped.
    for (unsigned older = maxFiles_ - 1; older >= 1; --older) {
        const std::string from = older == 1 ? path_ : path_ + "." + std::to_string(older - 1);
        const std::string to = path_ + "." + std::to_string(older);
        if (rename(from.c_str(), to.c_str()) != 0 && errno != ENOENT)
            return Fail("cannot rotate " + from + " to " + to, error);
    }
    // With a single file kept, the full one is started afresh.
    out_ = fopen(path_.c_str(), "we");
    if (out_ == nullptr)
        return Fail("cannot open " + path_, error);
    size_ = 0;
    return true;
}

bool LogOutput::Write(const std::string &line, std::string *error)
{
    if (out_ == nullptr) {
        *error = "cannot write " + path_ + ": the log file is closed";
        return false;
    }
    // An empty file takes a line of any length. With a bound of 100 and 90 bytes counted, 10 more
    // fit and 11 rotate.
    if (maxSize_ > 0 && size_ > 0 && size_ + line.size() > maxSize_ && !Rotate(error))
        return false;
    if (fwrite(line.data(), 1, line.size(), out_) != line.size())
        return Fail("cannot write " + Target(), error);
    size_ += line.size();
    return true;
}

bool LogOutput::Flush(std::string *error)
{
    if (out_ != nullptr && fflush(out_) != 0)
        return Fail("cannot write " + Target(), error);
    return true;
}

} // namespace kolog
