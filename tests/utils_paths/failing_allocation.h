// One allocation of the calling thread that throws std::bad_alloc, for
// checks that code out of memory reports failure instead of crashing,
// throwing at its caller or leaking. The test program's operator new counts
// the thread's allocations while a FailingAllocation lives.
#ifndef UVO_TESTS_UTILS_PATHS_FAILING_ALLOCATION_H
#define UVO_TESTS_UTILS_PATHS_FAILING_ALLOCATION_H

class FailingAllocation {
public:
    // Allocation number nth of this thread from now on (0: the next) fails.
    explicit FailingAllocation(long nth);
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation &) = delete;
    FailingAllocation &operator=(const FailingAllocation &) = delete;

    // Whether the thread got as far as that allocation.
    bool Failed() const;
};

#endif
