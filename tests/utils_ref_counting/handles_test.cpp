// The strong and weak handles: references follow copies, moves,
// conversions and assignments, each under the handle's own address.
#include "counted.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace {

using ZETO::MakeSptr;
using ZETO::sptr;
using ZETO::wptr;

// Objects from Make start without an owner and are deleted by the handles that take them. They
// write to hooks_ on destruction, so it has to outlive them.
class HandleTest : public ::testing::Test {
protected:
    Counted *Make(int value = 0) { return new Counted(hooks_, value); }

    Hooks hooks_;
};

TEST_F(HandleTest, StrongHandleTakesAndReleasesUnderItsOwnAddress)
{
    {
        sptr<Counted> handle(Make());
        EXPECT_EQ(handle->GetSptrRefCount(), 1);
        // The token is the address of the handle, not of the object.
        EXPECT_EQ(hooks_.firstIds, std::vector<const void *>{&handle});
    }
    EXPECT_EQ(hooks_.last, 1);
    // The handle is out of scope by now, so the number of tokens is compared and not the address.
    EXPECT_EQ(hooks_.lastIds.size(), 1u);
    EXPECT_EQ(hooks_.destroyed, 1);
}

TEST_F(HandleTest, CopiesAndMoves)
{
    sptr<Counted> first(Make(5));
    {
        sptr<Counted> copy(first);
        EXPECT_EQ(copy, first);
        EXPECT_EQ(first->GetSptrRefCount(), 2);

        // A move hands the reference over: copy becomes null and the count stays at 2.
        sptr<Counted> moved(std::move(copy));
        EXPECT_EQ(copy, nullptr);
        EXPECT_EQ(moved, first);
        EXPECT_EQ(first->GetSptrRefCount(), 2);

        sptr<Counted> assigned;
        assigned = moved;
        EXPECT_EQ(first->GetSptrRefCount(), 3);
        // Both handles hold the same object. The target drops its old reference and takes over the
        // one from moved, so 3 becomes 2.
        assigned = std::move(moved);
        EXPECT_EQ(moved, nullptr);
        EXPECT_EQ(first->GetSptrRefCount(), 2);
    }
    EXPECT_EQ(first->GetSptrRefCount(), 1);
    EXPECT_EQ((*first).Value(), 5);
    EXPECT_EQ(hooks_.first, 1);
    EXPECT_EQ(hooks_.destroyed, 0);
}

// The handle owns the sole reference, so an assignment that released before it took a new one
// would bring the count from 1 to 0 and delete the object.
TEST_F(HandleTest, SelfAssignmentKeepsTheObject)
{
    sptr<Counted> handle(Make());
    sptr<Counted> &alias = handle;
    handle = alias;
    EXPECT_EQ(handle->GetSptrRefCount(), 1);
    handle = std::move(alias);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->GetSptrRefCount(), 1);
    handle = handle.GetRefPtr();
    EXPECT_EQ(handle->GetSptrRefCount(), 1);
    EXPECT_EQ(hooks_.destroyed, 0);
    EXPECT_EQ(hooks_.last, 0);
}

TEST_F(HandleTest, AssigningReleasesThePreviousObject)
{
    sptr<Counted> handle(Make(1));
    // The new object gets its first strong reference and the old one loses its last, which deletes
    // it.
    handle = Make(2);
    EXPECT_EQ(hooks_.destroyed, 1);
    EXPECT_EQ(handle->Value(), 2);
    handle = nullptr;
    EXPECT_EQ(hooks_.destroyed, 2);
    EXPECT_EQ(handle.GetRefPtr(), nullptr);
    EXPECT_FALSE(handle);
    // Clearing a handle that is already null releases nothing.
    handle.Clear();
    EXPECT_EQ(hooks_.destroyed, 2);
}

TEST_F(HandleTest, NullHandles)
{
    sptr<Counted> none;
    sptr<Counted> alsoNone(nullptr);
    sptr<Counted> fromNull(static_cast<Counted *>(nullptr));
    EXPECT_EQ(none, alsoNone);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(nullptr, fromNull);
    EXPECT_FALSE(none);
    sptr<Counted> copy(none);
    copy = std::move(alsoNone);
    EXPECT_EQ(copy, nullptr);
    // A null strong handle gives a weak handle with nothing to count, hence the 0 below.
    wptr<Counted> weak(none);
    EXPECT_EQ(weak, nullptr);
    EXPECT_EQ(weak.Promote(), nullptr);
    EXPECT_EQ(weak.GetWeakRefCount(), 0);
}

// Derived lists Tagged before Counted, so the Counted part does not start at the object's own
// address. The handle has to convert the pointer, while both handles still share one count.
TEST_F(HandleTest, ConversionToABaseMovesTheAddress)
{
    sptr<Derived> derived(new Derived(hooks_, 3));
    sptr<Counted> base(derived);
    EXPECT_EQ(base.GetRefPtr(), static_cast<Counted *>(derived.GetRefPtr()));
    EXPECT_EQ(base, derived);
    EXPECT_EQ(derived->GetSptrRefCount(), 2);

    sptr<Counted> movedBase(std::move(derived));
    EXPECT_EQ(derived, nullptr);
    EXPECT_EQ(movedBase->GetSptrRefCount(), 2);

    sptr<const Counted> constant;
    constant = movedBase;
    EXPECT_EQ(constant->Value(), 3);
    // Three handles refer to the object before this line. The target gives up its own reference
    // and takes the one from base, which leaves 2.
    constant = std::move(base);
    EXPECT_EQ(movedBase->GetSptrRefCount(), 2);
    movedBase = nullptr;
    constant = nullptr;
    EXPECT_EQ(hooks_.destroyed, 1);
}

TEST_F(HandleTest, Comparisons)
{
    Counted *rawA = Make();
    Counted *rawB = Make();
    sptr<Counted> a(rawA);
    sptr<Counted> b(rawB);
    sptr<Counted> alsoA(a);

    EXPECT_TRUE(a == alsoA);
    EXPECT_FALSE(a != alsoA);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a == rawA);
    EXPECT_TRUE(rawA == a);
    EXPECT_TRUE(a != rawB);
    EXPECT_TRUE(rawB != a);
    EXPECT_TRUE(a != nullptr);
    EXPECT_TRUE(nullptr != a);
    // Exactly one of the two orders holds; which one depends on where the objects were allocated.
    EXPECT_NE(a < b, b < a);

    std::map<sptr<Counted>, int> ordered{{a, 1}, {b, 2}};
    // Another handle to the same object finds the entry, so the order follows the object and not
    // the handle.
    EXPECT_EQ(ordered.at(alsoA), 1);

    wptr<Counted> weakA(a);
    wptr<Counted> weakB(b);
    EXPECT_TRUE(weakA == wptr<Counted>(alsoA));
    EXPECT_TRUE(weakA != weakB);
    EXPECT_TRUE(weakA == rawA);
    EXPECT_TRUE(weakA != rawB);
    EXPECT_TRUE(weakA != nullptr);
}

TEST_F(HandleTest, MakeSptrForwardsItsArguments)
{
    // Hooks holds atomics and cannot be copied, so the argument has to arrive as a reference to
    // this very record.
    sptr<Counted> made = MakeSptr<Counted>(hooks_, 42);
    EXPECT_EQ(made->Value(), 42);
    EXPECT_EQ(made->GetSptrRefCount(), 1);
    EXPECT_EQ(hooks_.first, 1);
    made = nullptr;
    EXPECT_EQ(hooks_.destroyed, 1);
}

TEST_F(HandleTest, WeakHandleDoesNotKeepTheObject)
{
    sptr<Counted> strong(Make());
    wptr<Counted> weak(strong);
    EXPECT_EQ(weak.GetRefPtr(), strong.GetRefPtr());
    // A strong handle also counts as one weak reference, and the weak handle's record adds the
    // second.
    EXPECT_EQ(strong->GetWptrRefCount(), 2);
    // The counter is held by the object and by the weak record.
    EXPECT_EQ(strong->GetRefCounter()->GetRefCount(), 2);

    {
        sptr<Counted> promoted = weak.Promote();
        ASSERT_EQ(promoted, strong);
        EXPECT_EQ(strong->GetSptrRefCount(), 2);
    }
    EXPECT_EQ(strong->GetSptrRefCount(), 1);

    strong = nullptr;
    EXPECT_EQ(hooks_.destroyed, 1);
    // The record outlives the object and answers null, so the weak handle does not dangle.
    EXPECT_EQ(weak.GetRefPtr(), nullptr);
    EXPECT_EQ(weak, nullptr);
    EXPECT_EQ(weak.Promote(), nullptr);
}

TEST_F(HandleTest, WeakCopiesShareOneRecord)
{
    sptr<Counted> strong(Make());
    wptr<Counted> weak(strong);
    {
        wptr<Counted> copy(weak);
        wptr<Counted> assigned;
        assigned = copy;
        // The record counts its three handles, whereas the object sees 2: one for strong and one
        // for the record, however many handles share it.
        EXPECT_EQ(weak.GetWeakRefCount(), 3);
        EXPECT_EQ(strong->GetWptrRefCount(), 2);

        wptr<Counted> moved(std::move(copy));
        EXPECT_EQ(copy, nullptr);
        EXPECT_EQ(weak.GetWeakRefCount(), 3);
        wptr<Counted> &alias = moved;
        moved = alias;
        // Moving a handle onto itself must not empty it.
        moved = std::move(alias);
        EXPECT_EQ(moved, strong.GetRefPtr());
        EXPECT_EQ(weak.GetWeakRefCount(), 3);
    }
    EXPECT_EQ(weak.GetWeakRefCount(), 1);
    weak = nullptr;
    // The last weak handle took the record along, so only the references that come with strong
    // remain.
    EXPECT_EQ(strong->GetWptrRefCount(), 1);
    EXPECT_EQ(strong->GetRefCounter()->GetRefCount(), 1);
}

TEST_F(HandleTest, WeakConversionsAndAssignments)
{
    sptr<Derived> derived(new Derived(hooks_, 9));
    wptr<Derived> weakDerived(derived);
    wptr<Counted> weakBase(weakDerived);
    EXPECT_EQ(weakBase.GetRefPtr(), static_cast<Counted *>(derived.GetRefPtr()));
    // The promoted handle is a temporary that lives to the end of the statement, long enough to
    // read the value.
    EXPECT_EQ(weakBase.Promote()->Value(), 9);

    wptr<Counted> assigned;
    assigned = weakDerived;
    EXPECT_EQ(assigned, weakBase);
    assigned = derived;
    EXPECT_EQ(assigned.Promote(), derived);
    assigned = derived.GetRefPtr();
    EXPECT_EQ(assigned.Promote(), derived);

    derived = nullptr;
    EXPECT_EQ(hooks_.destroyed, 1);
    // A handle to a gone object converts to a null handle.
    wptr<Counted> late(weakDerived);
    EXPECT_EQ(late, nullptr);
    // No record is attached to the null handle, so there is nothing to count.
    EXPECT_EQ(late.GetWeakRefCount(), 0);
}

TEST_F(HandleTest, WeakHandleKeepsAnExtendedObject)
{
    Counted *object = Make();
    object->ExtendObjectLifetime();
    // The weak handle comes first: without it, releasing the strong one would also drop the last
    // weak reference and delete even an extended object.
    wptr<Counted> weak(object);
    {
        sptr<Counted> strong(object);
    }
    EXPECT_EQ(hooks_.last, 1);
    EXPECT_EQ(hooks_.destroyed, 0);
    // The strong count is 0 here, yet promotion works because the extended object is still alive.
    sptr<Counted> again = weak.Promote();
    ASSERT_EQ(again, object);
    again = nullptr;
    EXPECT_EQ(hooks_.destroyed, 0);
    weak = nullptr;
    EXPECT_EQ(hooks_.destroyed, 1);
}

TEST_F(HandleTest, WeakHandleOfANeverStrongObject)
{
    Counted *object = Make();
    {
        wptr<Counted> weak(object);
        // Promotion takes the object's first strong reference. At the end of the scope promoted
        // goes before weak and deletes the object, so weak has only its record left to release.
        sptr<Counted> promoted = weak.Promote();
        ASSERT_EQ(promoted, object);
        EXPECT_EQ(object->GetSptrRefCount(), 1);
    }
    EXPECT_EQ(hooks_.destroyed, 1);

    // Dropping the only weak handle deletes the object, so that it does not leak.
    wptr<Counted> onlyWeak(Make());
    onlyWeak = nullptr;
    EXPECT_EQ(hooks_.destroyed, 2);
}

TEST_F(HandleTest, WeakHandleOutlivesAnObjectThatHadNoStrongReference)
{
    wptr<Counted> weak;
    {
        // The object has to die before the weak handle lets go, since dropping the last weak
        // reference of a never strongly held object would try to delete it from the stack.
        Counted onStack(hooks_);
        weak = &onStack;
        EXPECT_EQ(weak, &onStack);
    }
    EXPECT_EQ(weak, nullptr);
    EXPECT_EQ(weak.Promote(), nullptr);
}

} // namespace
