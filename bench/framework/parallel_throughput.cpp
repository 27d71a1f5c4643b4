/*
 * Starts one instance per kind, lets one thread per instance send its requests back to back, and
 * divides the total by the wall time from before the first thread starts until the last has
 * joined. Starting and stopping the instances stays outside that time.
 */
#include "parallel_throughput.h"

#include <atomic>
#include <chrono>
#include <thread>

double RequestsPerSecond(const std::vector<fyro_client::FyroKind> &kinds, int requests)
{
    std::vector<std::unique_ptr<BenchRequest>> work;
    std::vector<int> ids;
    bool ok = true;
    for (const fyro_client::FyroKind &kind : kinds) {
        work.push_back(std::make_unique<BenchRequest>(kind));
        // The -1 keeps ids in step with work, and the stop loop passes over it.
        ids.push_back(work.back()->Valid() ? FyroStart(&work.back()->Cfg()) : -1);
        ok = ok && ids.back() > 0;
    }
    std::atomic<int> failures{0};
    auto begin = std::chrono::steady_clock::now();
    if (ok) {
        std::vector<std::thread> threads;
        for (size_t i = 0; i < work.size(); ++i) {
            threads.emplace_back([&, i] {
                for (int n = 0; n < requests; ++n) {
                    failures += FyroProcess(ids[i], &work[i]->Request()) != 0;
                }
            });
        }
        for (std::thread &t : threads) {
            t.join();
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    for (int id : ids) {
        if (id > 0) {
            FyroStop(id);
        }
    }
    if (!ok || failures != 0) {
        return 0.0;
    }
    // Four kinds with 100 requests each in 2 seconds give 200.
    return static_cast<double>(requests) * static_cast<double>(work.size()) / seconds;
}
