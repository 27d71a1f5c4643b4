// A read-only parcel over the fuzzer's bytes, walked by a script of readers
// that the input chooses. Input: one byte n, n script bytes, then the data.
// Every pointer a reader returns must lie inside the data; the sanitizers
// catch any other access outside it.
#include "reader_walk.h"

#include "fuzz/support/quiet_log.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Leaves the memory to the fuzzer.
class NoFreeAllocator : public ZETO::Allocator {
public:
    // With both allocation calls returning null, the parcel can never obtain new storage. Dealloc
    // does nothing because the bytes belong to the vector in LLVMFuzzerTestOneInput, which frees
    // them itself; releasing them here as well would be a double free.
    void *Realloc(void *, size_t) override { return nullptr; }
    void *Alloc(size_t) override { return nullptr; }
    void Dealloc(void *) override {}
};

} // namespace

// Rejected reads log; the records go nowhere.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_support::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const size_t scriptSize = input[0] < size - 1 ? input[0] : size - 1;
    const uint8_t *script = input + 1;
    // The data in a block of its own, so that any read past it is caught.
    std::vector<uint8_t> data(input + 1 + scriptSize, input + size);
    ZETO::Parcel parcel(new NoFreeAllocator());
    if (!parcel.ParseFrom(reinterpret_cast<uintptr_t>(data.data()), data.size())) {
        return 0;
    }
    parcel_fuzz::Walk walk(data.data(), data.size());
    for (size_t i = 0; i < scriptSize; i += 2) {
        walk.Run(parcel, script[i], i + 1 < scriptSize ? script[i + 1] : 0);
    }
    return 0;
}
