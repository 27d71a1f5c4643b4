// A counted object that records every hook call and its own destruction
// into a Hooks record that outlives it.
#ifndef UVO_TESTS_UTILS_REF_COUNTING_COUNTED_H
#define UVO_TESTS_UTILS_REF_COUNTING_COUNTED_H

#include <uvofyrofw/ref_counting.h>

#include <atomic>
#include <vector>

struct Hooks {
    std::atomic<int> first{0};
    std::atomic<int> last{0};
    std::atomic<int> destroyed{0};
    bool refusePromotion = false;
    // Tokens passed to the hooks (single-threaded tests only).
    std::vector<const void *> firstIds;
    std::vector<const void *> lastIds;
    bool recordIds = true;
};

class Counted : public ZETO::RefBase {
public:
    explicit Counted(Hooks &hooks, int value = 0) : hooks_(&hooks), value_(value) {}
    Counted(const Counted &) = default;
    Counted &operator=(const Counted &) = default;
    Counted(Counted &&) = default;
    Counted &operator=(Counted &&) = default;
    ~Counted() override { hooks_->destroyed.fetch_add(1); }

    void OnFirstStrongRef(const void *objectId) override
    {
        hooks_->first.fetch_add(1);
        if (hooks_->recordIds) {
            hooks_->firstIds.push_back(objectId);
        }
    }
    void OnLastStrongRef(const void *objectId) override
    {
        hooks_->last.fetch_add(1);
        if (hooks_->recordIds) {
            hooks_->lastIds.push_back(objectId);
        }
    }
    bool OnAttemptPromoted(const void *) override { return !hooks_->refusePromotion; }

    int Value() const { return value_; }

private:
    Hooks *hooks_;
    int value_;
};

// A second base, so that converting a handle to the base moves the address.
struct Tagged {
    virtual ~Tagged() = default;
    int tag = 7;
};

class Derived : public Tagged, public Counted {
public:
    using Counted::Counted;
};

#endif
