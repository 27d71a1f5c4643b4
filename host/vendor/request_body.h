// Pre-processing's description of one request for the device: the module's
// operation on the request's buffers, checked against the geometry and the
// parameters of the request's configuration.
#ifndef UVO_HOST_VENDOR_REQUEST_BODY_H
#define UVO_HOST_VENDOR_REQUEST_BODY_H

#include <uvo_contracts/fyro_algo_types.h>
#include <uvofyrofw/fyro_interface.h>

#include <uvo_host/vorn_formats.h>

namespace vorn {

// Largest plane side the library accepts.
constexpr uint32_t kMaxSide = 8192;

// Whether fd is an open descriptor of this process.
bool DescriptorOpen(int fd);

// Fills body (all but the sequence) for module from param. Returns false when
// the request does not fit the module: wrong counts, a descriptor that is not
// open, a buffer too small for its geometry, or unusable parameters.
bool DescribeRequest(int module, const FyroAlgoParam &param, VornRequestBody *body);

} // namespace vorn

#endif
