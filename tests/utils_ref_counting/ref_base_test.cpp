// The counts and hook calls of RefBase through each transition, driven by the
// operations the handles call. Objects that must go are deleted by their last
// reference; the asan build catches any leak or double delete.
#include "counted.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using ZETO::INITIAL_STRONG_VALUE;
using ZETO::RefCounter;
using ZETO::WeakRefCounter;

// Objects from Make live on the heap with no reference, so a test has to take them through a last
// release or delete them. hooks_ can still be read after an object is gone.
class RefBaseTest : public ::testing::Test {
protected:
    Counted *Make() { return new Counted(hooks_); }

    Hooks hooks_;
    // Only the addresses of these two matter: they stand for two different holders and are passed
    // as tokens to the hooks.
    int idA_ = 0;
    int idB_ = 0;
};

TEST_F(RefBaseTest, FirstAndLastStrongReference)
{
    Counted *object = Make();
    // A new object starts at this large value, which tells "never strongly held" from 0, "all
    // strong references released".
    EXPECT_EQ(object->GetSptrRefCount(), 268435456);
    EXPECT_EQ(object->GetWptrRefCount(), 0);
    // The object itself holds one reference to its counter.
    EXPECT_EQ(object->GetRefCounter()->GetRefCount(), 1);

    // The first strong reference replaces the initial value by 1 instead of adding to it. A strong
    // reference takes a weak one with it, so both counts move together.
    object->IncStrongRef(&idA_);
    EXPECT_EQ(object->GetSptrRefCount(), 1);
    EXPECT_EQ(object->GetWptrRefCount(), 1);
    EXPECT_EQ(hooks_.first, 1);
    EXPECT_EQ(hooks_.firstIds, std::vector<const void *>{&idA_});

    object->IncStrongRef(&idB_);
    EXPECT_EQ(object->GetSptrRefCount(), 2);
    EXPECT_EQ(object->GetWptrRefCount(), 2);
    EXPECT_EQ(hooks_.first, 1);

    object->DecStrongRef(&idA_);
    EXPECT_EQ(object->GetSptrRefCount(), 1);
    EXPECT_EQ(hooks_.last, 0);
    EXPECT_EQ(hooks_.destroyed, 0);

    object->DecStrongRef(&idB_);
    EXPECT_EQ(hooks_.last, 1);
    // The hook receives the token of the release that ended the object. From here on only hooks_
    // may be read, since object dangles.
    EXPECT_EQ(hooks_.lastIds, std::vector<const void *>{&idB_});
    EXPECT_EQ(hooks_.destroyed, 1);
}

// The last strong release runs the counter's callback, also one installed
// in place of the default.
TEST_F(RefBaseTest, LastStrongReleaseRunsTheCountersCallback)
{
    Counted *object = Make();
    int calls = 0;
    // This replaces the default callback, so it has to delete the object itself.
    object->GetRefCounter()->SetCallback([&calls, object] {
        ++calls;
        delete object;
    });
    object->IncStrongRef(&idA_);
    object->DecStrongRef(&idA_);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(hooks_.destroyed, 1);
}

TEST_F(RefBaseTest, ExtendedLifetimeEndsWithTheLastWeakReference)
{
    Counted *object = Make();
    object->ExtendObjectLifetime();
    EXPECT_TRUE(object->IsExtendLifeTimeSet());
    object->IncStrongRef(&idA_);
    object->IncWeakRef(&idB_);

    // The strong reference gives back its weak share too, so the weak count goes from 2 to 1. That
    // remaining reference keeps the extended object alive.
    object->DecStrongRef(&idA_);
    EXPECT_EQ(hooks_.last, 1);
    EXPECT_EQ(hooks_.destroyed, 0);
    EXPECT_EQ(object->GetSptrRefCount(), 0);
    EXPECT_EQ(object->GetWptrRefCount(), 1);

    // A strong count of 0 is not final here: promotion succeeds.
    EXPECT_TRUE(object->AttemptIncStrongRef(&idA_));
    EXPECT_EQ(object->GetSptrRefCount(), 1);
    object->DecStrongRef(&idA_);
    EXPECT_EQ(hooks_.destroyed, 0);

    object->DecWeakRef(&idB_);
    EXPECT_EQ(hooks_.destroyed, 1);
}

TEST_F(RefBaseTest, StrongReleaseWithoutAnyStrongReference)
{
    Counted *object = Make();
    // Two weak references let the first unmatched strong release leave 1 and the second reach 0.
    object->IncWeakRef(&idA_);
    object->IncWeakRef(&idB_);

    // Logged; the strong count stays, one weak reference still goes.
    object->DecStrongRef(&idA_);
    EXPECT_EQ(object->GetSptrRefCount(), INITIAL_STRONG_VALUE);
    EXPECT_EQ(object->GetWptrRefCount(), 1);
    EXPECT_EQ(hooks_.last, 0);
    EXPECT_EQ(hooks_.destroyed, 0);

    // The last weak reference of a never strongly held object deletes it.
    object->DecStrongRef(&idB_);
    // The hook stays silent because the object was never strongly held.
    EXPECT_EQ(hooks_.last, 0);
    EXPECT_EQ(hooks_.destroyed, 1);
}

TEST_F(RefBaseTest, LastWeakReferenceOfANeverStrongObjectDeletesIt)
{
    Counted *object = Make();
    // With no strong reference ever taken, this weak reference is the object's only owner.
    object->IncWeakRef(&idA_);
    object->DecWeakRef(&idA_);
    EXPECT_EQ(hooks_.destroyed, 1);
}

TEST_F(RefBaseTest, WeakReleaseBelowZeroChangesNothing)
{
    // The object is on the stack, so a release that finds the count at 0 must not end in a delete.
    Counted object(hooks_);
    object.DecWeakRef(&idA_);
    EXPECT_EQ(object.GetWptrRefCount(), 0);
    EXPECT_EQ(hooks_.destroyed, 0);
}

TEST_F(RefBaseTest, PromotionOfANeverReferencedObject)
{
    Counted *object = Make();
    // Promotion counts as the first strong reference here: the initial value becomes 1 and the
    // hook runs.
    EXPECT_TRUE(object->AttemptIncStrongRef(&idA_));
    EXPECT_EQ(object->GetSptrRefCount(), 1);
    EXPECT_EQ(object->GetWptrRefCount(), 1);
    EXPECT_EQ(hooks_.first, 1);
    EXPECT_EQ(hooks_.firstIds, std::vector<const void *>{&idA_});
    // The promotion is complete, so no attempt stays open, unlike after AttemptAcquire or
    // AttemptIncStrong.
    EXPECT_FALSE(object->IsAttemptAcquireSet());

    object->DecStrongRef(&idA_);
    EXPECT_EQ(hooks_.destroyed, 1);
}

TEST_F(RefBaseTest, PromotionOfALiveObject)
{
    Counted *object = Make();
    object->IncStrongRef(&idA_);
    // The object already has a strong reference, so this one is added without a second call of the
    // first hook.
    EXPECT_TRUE(object->AttemptIncStrongRef(&idB_));
    EXPECT_EQ(object->GetSptrRefCount(), 2);
    EXPECT_EQ(object->GetWptrRefCount(), 2);
    EXPECT_EQ(hooks_.first, 1);
    object->DecStrongRef(&idB_);
    object->DecStrongRef(&idA_);
    EXPECT_EQ(hooks_.destroyed, 1);
}

TEST_F(RefBaseTest, RefusedPromotionChangesNoCount)
{
    Counted *object = Make();
    object->IncStrongRef(&idA_);
    // This makes OnAttemptPromoted return false, which vetoes the promotion below.
    hooks_.refusePromotion = true;
    EXPECT_FALSE(object->AttemptIncStrongRef(&idB_));
    EXPECT_EQ(object->GetSptrRefCount(), 1);
    EXPECT_EQ(object->GetWptrRefCount(), 1);
    // AttemptAcquire does not ask the object.
    EXPECT_TRUE(object->AttemptAcquire(&idB_));
    EXPECT_EQ(object->GetSptrRefCount(), 2);
    // Gives the acquired reference back, so that the release of idA_ is the last one and deletes
    // the object.
    object->CheckIsAttemptAcquireSet(&idB_);
    object->DecStrongRef(&idA_);
    EXPECT_EQ(hooks_.destroyed, 1);
}

TEST_F(RefBaseTest, PromotionFailsOnceTheObjectIsGone)
{
    Counted *object = Make();
    // A new record has no handles yet. The first one counted below makes the record take a weak
    // reference on the object.
    WeakRefCounter *weak = object->CreateWeakRef(object);
    ASSERT_NE(weak, nullptr);
    weak->IncWeakRefCount(&idB_);
    // Fetched now, because the object can no longer be asked once it is deleted.
    RefCounter *counter = object->GetRefCounter();
    EXPECT_EQ(counter->GetRefCount(), 2);
    EXPECT_EQ(weak->GetRefPtr(), object);

    object->IncStrongRef(&idA_);
    // The object's lifetime is not extended, so the last strong release deletes it although a weak
    // handle remains.
    object->DecStrongRef(&idA_);
    ASSERT_EQ(hooks_.destroyed, 1);

    // The counter survives the object: the object's own reference to it goes
    // with the last weak reference.
    EXPECT_EQ(counter->GetRefCount(), 2);
    EXPECT_EQ(counter->GetStrongRefCount(), 0);
    EXPECT_EQ(counter->GetWeakRefCount(), 1);
    // The callback goes with the object, which is how the record knows to answer null.
    EXPECT_FALSE(counter->IsRefPtrValid());
    EXPECT_EQ(weak->GetRefPtr(), nullptr);
    EXPECT_FALSE(weak->AttemptIncStrongRef(&idB_));
    // A failed promotion leaves both counts as they were.
    EXPECT_EQ(counter->GetStrongRefCount(), 0);
    EXPECT_EQ(counter->GetWeakRefCount(), 1);

    // The record's last weak handle frees record and counter.
    weak->DecWeakRefCount(&idB_);
}

TEST_F(RefBaseTest, WeakRecordCountsItsHandlesOnce)
{
    Counted *object = Make();
    object->IncStrongRef(&idA_);
    WeakRefCounter *weak = object->CreateWeakRef(object);
    EXPECT_EQ(weak->GetWeakRefCount(), 0);
    weak->IncWeakRefCount(&idB_);
    weak->IncWeakRefCount(&idB_);
    EXPECT_EQ(weak->GetWeakRefCount(), 2);
    // One weak reference belongs to the strong holder and one to the record, although the record
    // has two handles.
    EXPECT_EQ(object->GetWptrRefCount(), 2);
    weak->DecWeakRefCount(&idB_);
    EXPECT_EQ(object->GetWptrRefCount(), 2);
    // The last handle returns the record's weak reference and frees the record, so weak must not
    // be used after this.
    weak->DecWeakRefCount(&idB_);
    EXPECT_EQ(object->GetWptrRefCount(), 1);
    EXPECT_EQ(object->GetRefCounter()->GetRefCount(), 1);
    object->DecStrongRef(&idA_);
    EXPECT_EQ(hooks_.destroyed, 1);
}

TEST_F(RefBaseTest, ObjectDestroyedWithoutStrongReferenceLeavesTheCounterToItsRecord)
{
    WeakRefCounter *weak = nullptr;
    RefCounter *counter = nullptr;
    {
        Counted onStack(hooks_);
        weak = onStack.CreateWeakRef(&onStack);
        weak->IncWeakRefCount(&idA_);
        counter = onStack.GetRefCounter();
    }
    // An object that was never strongly held gives up its counter reference on destruction, so
    // only the record's is left. After a strong release, as in PromotionFailsOnceTheObjectIsGone,
    // the count stays at 2 until the last weak reference goes.
    EXPECT_EQ(counter->GetRefCount(), 1);
    EXPECT_EQ(weak->GetRefPtr(), nullptr);
    // The object is already gone, so this last weak release has to free the record and counter
    // without trying to delete the object again.
    weak->DecWeakRefCount(&idA_);
}

TEST_F(RefBaseTest, AttemptIncStrongOnANeverReferencedObject)
{
    Counted *object = Make();
    object->IncWeakRef(&idB_);
    EXPECT_TRUE(object->AttemptIncStrong(&idA_));
    // Unlike IncStrongRef, this adds to the initial value, giving 268435457, and runs no hook. The
    // attempt stays open until it is given back.
    EXPECT_EQ(object->GetSptrRefCount(), INITIAL_STRONG_VALUE + 1);
    EXPECT_EQ(object->GetWptrRefCount(), 2);
    EXPECT_TRUE(object->IsAttemptAcquireSet());
    EXPECT_EQ(hooks_.first, 0);

    // Takes back the strong and the weak reference of the attempt, which returns the count to the
    // initial value, so the object still counts as never strongly held.
    object->CheckIsAttemptAcquireSet(&idA_);
    EXPECT_FALSE(object->IsAttemptAcquireSet());
    EXPECT_EQ(object->GetSptrRefCount(), INITIAL_STRONG_VALUE);
    EXPECT_EQ(object->GetWptrRefCount(), 1);
    EXPECT_EQ(hooks_.destroyed, 0);

    // Still never strongly held: its last weak reference deletes it.
    object->DecWeakRef(&idB_);
    EXPECT_EQ(hooks_.destroyed, 1);
}

TEST_F(RefBaseTest, AttemptIncStrongFailsAtZero)
{
    Counted *object = Make();
    object->ExtendObjectLifetime();
    object->IncStrongRef(&idA_);
    // This weak reference keeps the extended object alive at strong count 0.
    object->IncWeakRef(&idB_);
    object->DecStrongRef(&idA_);
    // AttemptIncStrong refuses a count of 0 even for an extended object, where AttemptIncStrongRef
    // succeeds.
    EXPECT_FALSE(object->AttemptIncStrong(&idA_));
    EXPECT_EQ(object->GetSptrRefCount(), 0);
    EXPECT_EQ(object->GetWptrRefCount(), 1);
    EXPECT_FALSE(object->IsAttemptAcquireSet());
    object->DecWeakRef(&idB_);
    EXPECT_EQ(hooks_.destroyed, 1);
}

TEST_F(RefBaseTest, AttemptReferenceGivenBackWithoutHooks)
{
    Counted *object = Make();
    object->IncStrongRef(&idA_);
    // The attempt is a full strong reference that is also counted as open, so that it can be given
    // back.
    EXPECT_TRUE(object->AttemptAcquire(&idB_));
    EXPECT_EQ(object->GetSptrRefCount(), 2);
    EXPECT_EQ(object->GetRefCounter()->GetAttemptAcquire(), 1);
    EXPECT_EQ(hooks_.first, 1);

    // Giving it back lowers both counts by one but calls no hook, since idA_ still holds the
    // object.
    object->CheckIsAttemptAcquireSet(&idB_);
    EXPECT_EQ(object->GetSptrRefCount(), 1);
    EXPECT_EQ(object->GetWptrRefCount(), 1);
    EXPECT_EQ(object->GetRefCounter()->GetAttemptAcquire(), 0);
    // Nothing more to give back.
    object->CheckIsAttemptAcquireSet(&idB_);
    EXPECT_EQ(object->GetSptrRefCount(), 1);
    EXPECT_EQ(hooks_.last, 0);

    object->DecStrongRef(&idA_);
    EXPECT_EQ(hooks_.last, 1);
    EXPECT_EQ(hooks_.destroyed, 1);
}

// Given back as the last strong reference, an attempt reference leaves the
// object alive at strong count 0; the object keeps its counter, so a later
// strong reference is counted (and logged) and its release deletes it.
TEST_F(RefBaseTest, ObjectLeftAtZeroByAGivenBackAttemptKeepsItsCounter)
{
    // The object left at 0 is ended in two ways: by a new strong reference and its release, then
    // by a plain delete. The hook counts are reset because both rounds share hooks_.
    for (bool deleteByHand : {false, true}) {
        hooks_.last = 0;
        hooks_.destroyed = 0;
        Counted *object = Make();
        object->IncStrongRef(&idA_);
        ASSERT_TRUE(object->AttemptIncStrong(&idB_));
        // The attempt still counts, so strong goes from 2 to 1 and this is not the last release.
        object->DecStrongRef(&idA_);
        // Strong goes from 1 to 0 without the last hook or a delete, and the weak count reaches 0
        // as well.
        object->CheckIsAttemptAcquireSet(&idB_);
        EXPECT_EQ(hooks_.last, 0);
        EXPECT_EQ(hooks_.destroyed, 0);
        ASSERT_NE(object->GetRefCounter(), nullptr);
        EXPECT_EQ(object->GetSptrRefCount(), 0);
        EXPECT_EQ(object->GetWptrRefCount(), 0);
        EXPECT_EQ(object->GetRefCounter()->GetRefCount(), 1);
        if (deleteByHand) {
            delete object;
        } else {
            object->IncStrongRef(&idA_);
            EXPECT_EQ(object->GetSptrRefCount(), 1);
            object->DecStrongRef(&idA_);
        }
        EXPECT_EQ(hooks_.destroyed, 1);
    }
}

TEST_F(RefBaseTest, AttemptAcquireTakesTheFirstStrongReference)
{
    Counted *object = Make();
    // On a new object this sets the count to 1 and runs the first hook, whereas AttemptIncStrong
    // would add to the initial value.
    EXPECT_TRUE(object->AttemptAcquire(&idA_));
    EXPECT_EQ(object->GetSptrRefCount(), 1);
    EXPECT_EQ(hooks_.first, 1);
    EXPECT_TRUE(object->IsAttemptAcquireSet());
    // An open attempt does not hold the object back: an ordinary release of the last strong
    // reference deletes it.
    object->DecStrongRef(&idA_);
    EXPECT_EQ(hooks_.destroyed, 1);
}

TEST_F(RefBaseTest, CopiesHaveFreshCounts)
{
    Counted *source = Make();
    source->IncStrongRef(&idA_);
    source->IncWeakRef(&idB_);

    // The copy gets a counter of its own; sharing the source's would let references to one object
    // delete the other.
    Counted copy(*source);
    EXPECT_NE(copy.GetRefCounter(), source->GetRefCounter());
    EXPECT_EQ(copy.GetSptrRefCount(), INITIAL_STRONG_VALUE);
    EXPECT_EQ(copy.GetWptrRefCount(), 0);
    EXPECT_EQ(copy.GetRefCounter()->GetRefCount(), 1);

    // Assigned while nothing refers to it: fresh counts, the flags too.
    Counted assigned(hooks_);
    // Set beforehand so that the check below can show the assignment clearing it.
    assigned.ExtendObjectLifetime();
    assigned = *source;
    EXPECT_NE(assigned.GetRefCounter(), source->GetRefCounter());
    EXPECT_EQ(assigned.GetSptrRefCount(), INITIAL_STRONG_VALUE);
    EXPECT_EQ(assigned.GetWptrRefCount(), 0);
    EXPECT_EQ(assigned.GetRefCounter()->GetRefCount(), 1);
    EXPECT_FALSE(assigned.IsExtendLifeTimeSet());
    EXPECT_EQ(hooks_.destroyed, 0);

    EXPECT_EQ(source->GetSptrRefCount(), 1);
    // One weak reference comes with the strong one and one was taken directly.
    EXPECT_EQ(source->GetWptrRefCount(), 2);
    source->DecWeakRef(&idB_);
    source->DecStrongRef(&idA_);
    // Both copies record into the same hooks_ but are still alive here, so the single destruction
    // is that of source.
    EXPECT_EQ(hooks_.destroyed, 1);
}

// Assigning a value (copied or moved) to an object that something refers to
// keeps its counts: the references still reach it and their release still
// deletes it.
TEST_F(RefBaseTest, AssignmentKeepsTheCountsOfAReferencedObject)
{
    // What refers to the object during the assignment: a strong reference, a weak record with a
    // handle, or a record that has no handle yet.
    enum class Referrer { STRONG, WEAK_HANDLE, WEAK_RECORD };
    // c / 2 picks the referrer and c % 2 picks copy or move, so c = 3 moves into an object held by
    // a weak handle.
    for (int c = 0; c < 6; ++c) {
        const Referrer referrer = static_cast<Referrer>(c / 2);
        const bool move = c % 2 == 1;
        SCOPED_TRACE(c);
        // The stack source of the previous round was destroyed after that round's last check, so
        // its destruction has to be cleared here.
        hooks_.destroyed = 0;
        Counted *object = Make();
        WeakRefCounter *record = nullptr;
        if (referrer == Referrer::STRONG) {
            object->IncStrongRef(&idA_);
        } else {
            record = object->CreateWeakRef(object);
        }
        if (referrer == Referrer::WEAK_HANDLE) {
            record->IncWeakRefCount(&idA_);
        }
        RefCounter *counter = object->GetRefCounter();
        const int strong = object->GetSptrRefCount();
        const int weak = object->GetWptrRefCount();

        Counted source(hooks_, 5);
        RefCounter *sourceCounter = source.GetRefCounter();
        if (move) {
            *object = std::move(source);
        } else {
            *object = source;
        }
        // Even a move leaves the source its counter, because the target cannot swap its own while
        // something refers to it. Only the value travels.
        EXPECT_EQ(source.GetRefCounter(), sourceCounter);
        EXPECT_EQ(object->Value(), 5);
        EXPECT_EQ(object->GetRefCounter(), counter);
        EXPECT_EQ(object->GetSptrRefCount(), strong);
        EXPECT_EQ(object->GetWptrRefCount(), weak);
        if (record != nullptr) {
            EXPECT_EQ(record->GetRefPtr(), object);
        }

        switch (referrer) {
        case Referrer::STRONG:
            object->DecStrongRef(&idA_);
            break;
        case Referrer::WEAK_HANDLE:
            // The last weak reference of a never strongly held object.
            record->DecWeakRefCount(&idA_);
            break;
        case Referrer::WEAK_RECORD:
            // There is no counted reference to release, so the object and then its record are
            // deleted by hand. In between, the record has to notice that the object is gone.
            delete object;
            EXPECT_EQ(record->GetRefPtr(), nullptr);
            delete record;
            break;
        }
        EXPECT_EQ(hooks_.destroyed, 1);
    }
}

TEST_F(RefBaseTest, MoveHandsTheCounterToTheDestination)
{
    Counted *source = Make();
    source->IncWeakRef(&idB_);
    RefCounter *counter = source->GetRefCounter();
    // Move construction takes over the counter with its counts, so the weak reference of idB_ now
    // belongs to moved.
    Counted *moved = new Counted(std::move(*source));
    EXPECT_EQ(moved->GetRefCounter(), counter);
    EXPECT_EQ(moved->GetWptrRefCount(), 1);
    EXPECT_EQ(source->GetRefCounter(), nullptr);
    // Without a counter the source can be deleted while the weak reference remains; it still
    // records its destruction.
    delete source;
    EXPECT_EQ(hooks_.destroyed, 1);

    // The counter now deletes the destination.
    moved->IncStrongRef(&idA_);
    // The strong reference has to be taken before this: otherwise the last weak reference would go
    // and delete moved here.
    moved->DecWeakRef(&idB_);
    moved->DecStrongRef(&idA_);
    EXPECT_EQ(hooks_.destroyed, 2);
}

TEST_F(RefBaseTest, MoveAssignment)
{
    Counted *source = Make();
    RefCounter *counter = source->GetRefCounter();
    // Nothing refers to the target yet, so the move may replace its counter with the source's.
    Counted *target = Make();
    *target = std::move(*source);
    EXPECT_EQ(target->GetRefCounter(), counter);
    EXPECT_EQ(source->GetRefCounter(), nullptr);

    // Sharing one counter (here none): nothing changes.
    Counted emptied(hooks_);
    // The counter moves on to keeper, which leaves emptied without one, just like source.
    Counted keeper(std::move(emptied));
    *source = std::move(emptied);
    EXPECT_EQ(source->GetRefCounter(), nullptr);
    delete source;

    // The counter now deletes the target.
    target->IncStrongRef(&idA_);
    target->DecStrongRef(&idA_);
    // These are source and target; emptied and keeper are destroyed only after this check.
    EXPECT_EQ(hooks_.destroyed, 2);
}

TEST_F(RefBaseTest, WithoutACounterEveryOperationReportsNothing)
{
    Counted source(hooks_);
    // Leaves source without a counter, the state in which the calls below must do nothing instead
    // of following a null pointer.
    Counted moved(std::move(source));
    source.IncStrongRef(&idA_);
    source.IncWeakRef(&idA_);
    source.DecStrongRef(&idA_);
    source.DecWeakRef(&idA_);
    // Without a counter the strong count reads 0, not the initial value of a new object.
    EXPECT_EQ(source.GetSptrRefCount(), 0);
    EXPECT_EQ(source.GetWptrRefCount(), 0);
    EXPECT_EQ(source.CreateWeakRef(&source), nullptr);
    EXPECT_FALSE(source.AttemptAcquire(&idA_));
    EXPECT_FALSE(source.AttemptIncStrongRef(&idA_));
    EXPECT_FALSE(source.AttemptIncStrong(&idA_));
    EXPECT_FALSE(source.IsAttemptAcquireSet());
    EXPECT_FALSE(source.IsExtendLifeTimeSet());
    EXPECT_EQ(hooks_.first, 0);
    // The counter that went to moved was not touched by the calls on source.
    EXPECT_EQ(moved.GetSptrRefCount(), INITIAL_STRONG_VALUE);
}

TEST(RefCounterTest, CountsAndFlags)
{
    RefCounter *counter = new RefCounter();
    EXPECT_EQ(counter->GetStrongRefCount(), INITIAL_STRONG_VALUE);
    EXPECT_EQ(counter->GetWeakRefCount(), 0);
    // A counter made on its own has no owner yet; RefBase adds the first reference for an object.
    EXPECT_EQ(counter->GetRefCount(), 0);
    EXPECT_EQ(counter->GetAttemptAcquire(), 0);
    EXPECT_FALSE(counter->IsLifeTimeExtended());
    EXPECT_FALSE(counter->IsRefPtrValid());

    int calls = 0;
    counter->SetCallback([&calls] { ++calls; });
    // The pointer counts as valid while a callback is set, so no real object is needed here.
    EXPECT_TRUE(counter->IsRefPtrValid());
    counter->ExtendObjectLifetime();
    EXPECT_TRUE(counter->IsLifeTimeExtended());

    // The increments and decrements return the count from before the change: this returns the
    // initial value and leaves 1.
    EXPECT_EQ(counter->IncStrongRefCount(nullptr), INITIAL_STRONG_VALUE);
    EXPECT_EQ(counter->GetStrongRefCount(), 1);
    EXPECT_EQ(counter->IncStrongRefCount(nullptr), 1);
    EXPECT_EQ(counter->DecStrongRefCount(nullptr), 2);
    EXPECT_EQ(counter->DecStrongRefCount(nullptr), 1);
    // The count is already 0, so this returns 0 and does not go negative.
    EXPECT_EQ(counter->DecStrongRefCount(nullptr), 0);
    EXPECT_EQ(counter->GetStrongRefCount(), 0);

    EXPECT_EQ(counter->IncWeakRefCount(nullptr), 0);
    EXPECT_EQ(counter->IncWeakRefCount(nullptr), 1);
    EXPECT_EQ(counter->DecWeakRefCount(nullptr), 2);
    // The last weak reference of an extended object runs the callback.
    EXPECT_EQ(counter->DecWeakRefCount(nullptr), 1);
    EXPECT_EQ(calls, 1);
    // A release at 0 returns 0 and does not run the callback again.
    EXPECT_EQ(counter->DecWeakRefCount(nullptr), 0);
    EXPECT_EQ(calls, 1);

    counter->SetAttemptAcquire();
    EXPECT_TRUE(counter->IsAttemptAcquireSet());
    counter->ClearAttemptAcquire();
    counter->ClearAttemptAcquire();
    // The attempt count has no floor: one set and two clears go 1, 0, -1. The flag is true only
    // above 0, so -1 reads as not set.
    EXPECT_EQ(counter->GetAttemptAcquire(), -1);
    EXPECT_FALSE(counter->IsAttemptAcquireSet());

    counter->RemoveCallback();
    EXPECT_FALSE(counter->IsRefPtrValid());
    // The count goes from 0 to 1, so that the next release is the last one and frees the counter.
    counter->IncRefCount();
    counter->DecRefCount(); // deletes the counter
}

TEST(RefCounterTest, StrongCountStopsAtZero)
{
    // On the stack, so a release that deleted the counter would be an error.
    RefCounter counter;
    counter.IncStrongRefCount(nullptr);
    counter.DecStrongRefCount(nullptr);
    counter.DecStrongRefCount(nullptr);
    EXPECT_EQ(counter.GetStrongRefCount(), 0);
    // Returns the old count of 0: after a full release, counting resumes from 0 and not from the
    // initial value.
    EXPECT_EQ(counter.IncStrongRefCount(nullptr), 0);
    // Without an owner the counter is not deleted.
    counter.DecRefCount();
    EXPECT_EQ(counter.GetRefCount(), 0);
}

} // namespace
