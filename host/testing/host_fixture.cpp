/*
 * Builds a temporary directory tree that stands for the platform's root, points the environment at
 * it, and takes both away again at the end.
 */
#include "host/testing/host_fixture.h"

#include <uvo_host/emulator_control.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace uvo_host {

HostFixture::HostFixture()
{
    char pattern[] = "/tmp/uvo-host-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        throw std::runtime_error("cannot create a host root");
    root_ = pattern;
    const std::filesystem::path lib = root_ + "/vendor/lib64";
    std::filesystem::create_directories(lib);
    std::filesystem::create_symlink(UVO_HOST_VORNFYRO_PATH, lib / "libvornfyro.so");
    setenv("UVO_HOST_ROOT", root_.c_str(), 1);
    uvo_emu_reset();
}

HostFixture::~HostFixture()
{
    uvo_emu_reset();
    unsetenv("UVO_HOST_ROOT");
    // The overload with an error code keeps a failed removal from throwing out of the destructor;
    // the symlink is removed, not its target.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

} // namespace uvo_host
