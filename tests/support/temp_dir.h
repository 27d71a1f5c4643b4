// A temporary directory under /tmp, removed with everything in it when the
// object goes.
#ifndef UVO_TESTS_SUPPORT_TEMP_DIR_H
#define UVO_TESTS_SUPPORT_TEMP_DIR_H

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

// Creates a uniquely named directory and deletes the whole tree on destruction. The constructor
// throws if it cannot be created; File only joins a name to the path and creates nothing.
class TempDir {
public:
    TempDir()
    {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/uvo-files-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    ~TempDir()
    {
        // Takes the removal error, which would end the process if thrown from a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &Path() const { return path_; }
    std::string File(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

#endif
