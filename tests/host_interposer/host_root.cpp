/*
 * Makes a fresh temporary directory, names it in UVO_HOST_ROOT for the object's lifetime, and
 * places platform paths below it by plain concatenation, creating their parent folders.
 */
#include "host_root.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

HostRoot::HostRoot()
{
    char pattern[] = "/tmp/uvo-root-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    setenv("UVO_HOST_ROOT", path_.c_str(), 1);
}

HostRoot::~HostRoot()
{
    unsetenv("UVO_HOST_ROOT");
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string HostRoot::Place(const std::string &platformPath) const
{
    std::string place = path_ + platformPath;
    std::filesystem::create_directories(std::filesystem::path(place).parent_path());
    return place;
}
