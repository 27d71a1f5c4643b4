// Test arrays whose last element lies right before an inaccessible page, so
// that any access past their end faults at once.
#ifndef UVO_TESTS_SUPPORT_GUARDED_ARRAY_H
#define UVO_TESTS_SUPPORT_GUARDED_ARRAY_H

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

// count elements of T ending exactly at a PROT_NONE page; every byte starts
// as fillByte (by default a pattern that is neither zero nor text).
template <typename T> class GuardedArray {
public:
    static constexpr unsigned char kPattern = 0x5A;

    explicit GuardedArray(std::size_t count, unsigned char fillByte = kPattern) : count_(count)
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
        std::memset(static_cast<void *>(data_), fillByte, count * sizeof(T));
    }
    ~GuardedArray() { munmap(mapped_, mappedSize_); }
    GuardedArray(const GuardedArray &) = delete;
    GuardedArray &operator=(const GuardedArray &) = delete;

    // The count elements before the guard page.
    T *data() { return data_; }
    std::size_t size() const { return count_; }

private:
    std::size_t count_;
    std::size_t mappedSize_ = 0;
    char *mapped_ = nullptr;
    T *data_ = nullptr;
};

// size bytes before the guard page, zeroed as fresh pages are; callers view
// it as wide characters by casting data().
class GuardedBuffer : public GuardedArray<char> {
public:
    explicit GuardedBuffer(std::size_t size) : GuardedArray<char>(size, 0) {}
};

#endif
