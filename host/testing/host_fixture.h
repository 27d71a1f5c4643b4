// Test set-up for the host platform. HostFixture makes a temporary host root
// (named by UVO_HOST_ROOT while it lives, with the host's libvornfyro.so
// linked at "/vendor/lib64/libvornfyro.so" below it) and resets the emulated
// device before and after. Tests link the interposer library
// (uvo_link_host_interposer) and uvo_host_testing; at most one HostFixture
// lives at a time.
#ifndef UVO_HOST_TESTING_HOST_FIXTURE_H
#define UVO_HOST_TESTING_HOST_FIXTURE_H

#include <string>

namespace uvo_host {

class HostFixture {
public:
    HostFixture();
    ~HostFixture();
    HostFixture(const HostFixture &) = delete;
    HostFixture &operator=(const HostFixture &) = delete;

    const std::string &Root() const { return root_; }

private:
    std::string root_;
};

} // namespace uvo_host

#endif
