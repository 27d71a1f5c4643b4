// Throughput of accelerator instances running side by side, each on its own
// thread, against one instance alone, on a device that spends a fixed time on
// every request.
#ifndef UVO_BENCH_FRAMEWORK_PARALLEL_THROUGHPUT_H
#define UVO_BENCH_FRAMEWORK_PARALLEL_THROUGHPUT_H

#include "bench_requests.h"
#include <vector>

// Requests per second of the given kinds, each kind on its own instance and
// thread, every instance sending `requests` requests; 0 when one fails.
double RequestsPerSecond(const std::vector<fyro_client::FyroKind> &kinds, int requests);

#endif
