// The buffer layer used by several threads at once, each a seeded random
// sequence of its own buffers (buffer_sequence.h) on the one device
// singleton: each agrees with its model after every step, and together they
// leave no descriptor and no dma-buf behind.
#include "buffer_sequence.h"
#include "heap_device_test.h"

#include <thread>
#include <vector>

namespace {

constexpr uint64_t kQuickSeeds = 2;
constexpr int kThreads = 4;
constexpr int kSteps = 100;

using BufferSequenceConcurrencyTest = HeapDeviceTest;

TEST_F(BufferSequenceConcurrencyTest, ThreadsOfRandomStepsAgreeWithTheHeap)
{
    size_t steps = 0;
    RunSequenceSeeds(
        "buffer sequences on threads", kQuickSeeds,
        [&](uint64_t seed) {
            std::vector<std::unique_ptr<BufferSequence>> sequences;
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t) {
                sequences.push_back(std::make_unique<BufferSequence>(seed * kThreads + t, false));
            }
            for (int t = 0; t < kThreads; ++t) {
                threads.emplace_back([&sequences, t] {
                    // Every step: gtest's failure state cannot be read
                    // while other threads report.
                    for (int step = 0; step < kSteps; ++step) {
                        sequences[t]->Step();
                    }
                });
            }
            for (std::thread &thread : threads) {
                thread.join();
            }
            for (int t = 0; t < kThreads; ++t) {
                steps += sequences[t]->Steps();
                sequences[t]->Clear();
                sequences[t]->Trail().Close("seed " + std::to_string(seed * kThreads + t));
            }
            EXPECT_EQ(uvo_emu_live_buffers(), 0u) << "seed " << seed << ": dma-bufs left";
            Logs().Clear();
        },
        [&] { return std::to_string(kThreads) + " threads, " + std::to_string(steps) + " steps"; });
}

} // namespace
