// Seeded random sequences of the buffer layer on the emulated heap, with the
// heap, syncs and mappings made to fail and allocations run without a free
// descriptor: after every step the buffers and dma-bufs agree with the model
// (buffer_sequence.h), and the process holds exactly the descriptors and
// dma-bufs the live buffers account for.
#include "buffer_sequence.h"
#include "heap_device_test.h"

namespace {

constexpr uint64_t kQuickSeeds = 10;
constexpr int kSteps = 120;

using BufferSequenceTest = HeapDeviceTest;

TEST_F(BufferSequenceTest, RandomStepsAgreeWithTheHeap)
{
    const std::set<int> before = OpenFds();
    size_t steps = 0;
    RunSequenceSeeds(
        "buffer sequences", kQuickSeeds,
        [&](uint64_t seed) {
            BufferSequence sequence(seed, true);
            for (int step = 0; step < kSteps && !HasFailure(); ++step) {
                sequence.Step();
                std::set<int> expected = before;
                const std::set<int> own = sequence.Fds();
                expected.insert(own.begin(), own.end());
                EXPECT_EQ(OpenFds(), expected) << "seed " << seed << " step " << step << ": descriptors";
                EXPECT_EQ(uvo_emu_live_buffers(), sequence.DmaBufs()) << "seed " << seed << " step " << step;
            }
            steps += sequence.Steps();
            sequence.Clear();
            EXPECT_EQ(uvo_emu_live_buffers(), 0u) << "seed " << seed << ": dma-bufs left";
            sequence.Trail().Close("seed " + std::to_string(seed));
            Logs().Clear();
        },
        [&] { return std::to_string(steps) + " steps"; });
}

} // namespace
