// Where kolog writes its lines: standard output, or a file that is rotated
// when it would grow past a size bound (FILE, FILE.1, ... FILE.<N-1>, the
// oldest last), as log daemons keep their logs bounded.
#ifndef UVO_TOOLS_KOLOG_LOG_OUTPUT_H
#define UVO_TOOLS_KOLOG_LOG_OUTPUT_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace kolog {

class LogOutput {
public:
    // Standard output.
    LogOutput() = default;
    ~LogOutput();
    LogOutput(const LogOutput &) = delete;
    LogOutput &operator=(const LogOutput &) = delete;

    // Appends to the file at path (made when missing). With maxSize above
    // 0, a line that would take the file past maxSize bytes first moves it
    // to path.1 (path.1 to path.2, and so on; the file past maxFiles - 1
    // goes), so that at most maxFiles files of at most maxSize bytes stay
    // (a line longer than maxSize fills a file of its own). On failure
    // returns false with *error set.
    bool OpenFile(const std::string &path, uint64_t maxSize, unsigned maxFiles, std::string *error);

    // Writes one line (its line end included). False with *error set when
    // the write or a rotation fails.
    bool Write(const std::string &line, std::string *error);
    bool Flush(std::string *error);

private:
    bool Rotate(std::string *error);
    bool Fail(const std::string &what, std::string *error);
    std::string Target() const { return path_.empty() ? "the standard output" : path_; }

    FILE *out_ = stdout;
    std::string path_;
    uint64_t maxSize_ = 0;
    unsigned maxFiles_ = 1;
    uint64_t size_ = 0;
};

} // namespace kolog

#endif
