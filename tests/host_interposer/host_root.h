// A temporary host root for tests of the host platform: created empty under
// /tmp (short, so that socket paths below it fit in sun_path), named by
// UVO_HOST_ROOT while the object lives, removed with everything in it after.
#ifndef UVO_TESTS_HOST_ROOT_H
#define UVO_TESTS_HOST_ROOT_H

#include <string>

class HostRoot {
public:
    HostRoot();
    ~HostRoot();
    HostRoot(const HostRoot &) = delete;
    HostRoot &operator=(const HostRoot &) = delete;

    const std::string &Path() const { return path_; }
    // The place of a platform path under the root; its parent folders exist.
    std::string Place(const std::string &platformPath) const;

private:
    std::string path_;
};

#endif
