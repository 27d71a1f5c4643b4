// One page of memory between two inaccessible ones: text placed at the very
// start or the very end of the page faults at the first access outside it,
// as input that begins or ends at a page boundary does in real use.
#ifndef UVO_TESTS_UTILS_UNICODE_GUARDED_PAGE_H
#define UVO_TESTS_UTILS_UNICODE_GUARDED_PAGE_H

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

class GuardedPage {
public:
    GuardedPage() : page_(static_cast<size_t>(sysconf(_SC_PAGESIZE)))
    {
        void *map = mmap(nullptr, 3 * page_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED) {
            std::abort();
        }
        mapped_ = static_cast<char *>(map);
        if (mprotect(mapped_ + page_, page_, PROT_READ | PROT_WRITE) != 0) {
            std::abort();
        }
    }
    ~GuardedPage() { munmap(mapped_, 3 * page_); }
    GuardedPage(const GuardedPage &) = delete;
    GuardedPage &operator=(const GuardedPage &) = delete;

    // A copy of count elements at the page's start or end, the rest of the
    // page filled with a byte that is neither text nor 0.
    template <typename T> T *Place(const T *data, size_t count, bool atEnd)
    {
        char *page = mapped_ + page_;
        memset(page, 0x5A, page_);
        T *place = atEnd ? reinterpret_cast<T *>(page + page_) - count : reinterpret_cast<T *>(page);
        if (count != 0) {
            memcpy(place, data, count * sizeof(T));
        }
        return place;
    }

    // Room for count elements that ends at the page's end.
    template <typename T> T *RoomAtEnd(size_t count)
    {
        char *page = mapped_ + page_;
        memset(page, 0x5A, page_);
        return reinterpret_cast<T *>(page + page_) - count;
    }

private:
    size_t page_;
    char *mapped_ = nullptr;
};

#endif
