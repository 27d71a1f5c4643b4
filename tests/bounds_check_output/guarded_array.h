// A test array of bytes or wide characters whose last element lies right
// before an inaccessible page, so that any write past its end faults at once.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

template <typename T> class GuardedArray {
public:
    explicit GuardedArray(std::size_t count) : count_(count)
    {
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t dataPages = (count * sizeof(T) + page - 1) / page;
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
        data_ = reinterpret_cast<T *>(guard) - count;
        std::memset(static_cast<void *>(data_), 0x5A, count * sizeof(T));
    }
    ~GuardedArray() { munmap(mapped_, mappedSize_); }
    GuardedArray(const GuardedArray &) = delete;
    GuardedArray &operator=(const GuardedArray &) = delete;

    T *data() { return data_; }
    std::size_t size() const { return count_; }

private:
    std::size_t count_;
    std::size_t mappedSize_ = 0;
    char *mapped_ = nullptr;
    T *data_ = nullptr;
};
