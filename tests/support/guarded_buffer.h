// A test buffer whose last byte lies right before an inaccessible page, so
// that any write (or read) past its size faults at once.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

class GuardedBuffer {
public:
    explicit GuardedBuffer(std::size_t size) : size_(size)
    {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t dataPages = (size + page - 1) / page;
        mappedSize_ = (dataPages + 1) * page;
        void *map = mmap(nullptr, mappedSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED) {
            std::abort();
        }
        mapped_ = static_cast<char *>(map);
        char *guard = mapped_ + dataPages * page;
        if (mprotect(guard, page, PROT_NONE) != 0) {
            std::abort();
        }
        data_ = guard - size;
    }
    ~GuardedBuffer() { munmap(mapped_, mappedSize_); }
    GuardedBuffer(const GuardedBuffer &) = delete;
    GuardedBuffer &operator=(const GuardedBuffer &) = delete;

    // The size bytes before the guard page.
    char *data() { return data_; }
    std::size_t size() const { return size_; }

private:
    std::size_t size_;
    std::size_t mappedSize_ = 0;
    char *mapped_ = nullptr;
    char *data_ = nullptr;
};
