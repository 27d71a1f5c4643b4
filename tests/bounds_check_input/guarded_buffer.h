// A destination whose last byte is followed directly by a PROT_NONE page, so
// that any store beyond it faults.
#ifndef UVOFYROFW_TESTS_BOUNDS_CHECK_INPUT_GUARDED_BUFFER_H
#define UVOFYROFW_TESTS_BOUNDS_CHECK_INPUT_GUARDED_BUFFER_H

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>

class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t bytes) : size_(bytes)
    {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        // Rounds up to whole pages. With 4096-byte pages, 5000 bytes take 2 data pages plus the
        // guard, and the data starts at offset 3192, ending exactly at 8192.
        const size_t dataPages = (bytes + page - 1) / page;
        mappedBytes_ = (dataPages + 1) * page;
        void *map = mmap(nullptr, mappedBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED) {
            throw std::runtime_error("mmap failed");
        }
        map_ = static_cast<uint8_t *>(map);
        uint8_t *guard = map_ + dataPages * page;
        if (mprotect(guard, page, PROT_NONE) != 0) {
            // A constructor that throws gets no destructor call, so the mapping is released here.
            munmap(map_, mappedBytes_);
            throw std::runtime_error("mprotect failed");
        }
        // The end is aligned to the page, not the start: data() is aligned for wider elements only
        // if the size is a multiple of their alignment.
        data_ = guard - bytes;
    }
    // A copy would unmap the same pages twice.
    GuardedBuffer(const GuardedBuffer &) = delete;
    GuardedBuffer &operator=(const GuardedBuffer &) = delete;
    ~GuardedBuffer() { munmap(map_, mappedBytes_); }

    uint8_t *data() const { return data_; }
    size_t size() const { return size_; }

private:
    uint8_t *map_ = nullptr;
    size_t mappedBytes_ = 0;
    uint8_t *data_ = nullptr;
    size_t size_;
};

#endif
