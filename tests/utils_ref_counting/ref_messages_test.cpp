// Misuse of the counts is logged with the utility library's label and never
// stops the program; the records are read from the log daemon's socket.
#include "counted.h"
#include "utils_log_env.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <uvofyrofw/kolog_record.h>

namespace {

class RefMessagesTest : public ::testing::Test {
protected:
    void SetUp() override { UtilsLogEnv::Logs().Clear(); }

    // The one record with this text; checks its label and level.
    void ExpectLogged(const std::string &text, uint32_t level)
    {
        auto records = UtilsLogEnv::Logs().Matching(text);
        ASSERT_EQ(records.size(), 1u) << text;
        EXPECT_EQ(records[0].level, level) << text;
        EXPECT_EQ(records[0].type, 3u);
        EXPECT_EQ(records[0].domain, KologRecordDomain(0xD003D00u));
        EXPECT_EQ(records[0].tag, "utils_base");
        EXPECT_EQ(records[0].message, text);
    }

    // Addresses are logged as 16 upper-case hexadecimal digits.
    static std::string WithAddress(const void *object, const char *rest)
    {
        char address[32];
        snprintf(address, sizeof(address), "%016" PRIXPTR, reinterpret_cast<uintptr_t>(object));
        return address + std::string(rest);
    }

    Hooks hooks_;
    int id_ = 0;
};

TEST_F(RefMessagesTest, StrongReleaseOfANeverStrongObject)
{
    Counted *object = new Counted(hooks_);
    object->IncWeakRef(&id_);
    object->DecStrongRef(&id_);
    ExpectLogged("decStrongRef when there is nerver a strong reference", UtilsLogEnv::FATAL);
    ExpectLogged("dec the last weakRef before it had a strong reference, delete refbase to avoid Memory Leak",
                 UtilsLogEnv::WARN);
    EXPECT_EQ(hooks_.destroyed, 1);
    EXPECT_EQ(UtilsLogEnv::Logs().Records().size(), 2u);
}

TEST_F(RefMessagesTest, StrongReleaseTooManyTimes)
{
    Counted *object = new Counted(hooks_);
    object->ExtendObjectLifetime();
    object->IncWeakRef(&id_);
    object->IncStrongRef(&id_);
    object->DecStrongRef(&id_);
    EXPECT_TRUE(UtilsLogEnv::Logs().Records().empty());

    object->DecStrongRef(&id_);
    ExpectLogged(WithAddress(object, " call decStrongRef too many times"), UtilsLogEnv::FATAL);
    // The weak reference it still released was the last one.
    EXPECT_EQ(hooks_.destroyed, 1);
}

TEST_F(RefMessagesTest, StrongReferenceAfterTheLastOne)
{
    // An attempt reference given back leaves a live object at strong count 0.
    Counted *object = new Counted(hooks_);
    ZETO::WeakRefCounter *weak = object->CreateWeakRef(object);
    weak->IncWeakRefCount(&id_);
    ASSERT_TRUE(object->AttemptAcquire(&id_));
    object->CheckIsAttemptAcquireSet(&id_);
    ASSERT_EQ(object->GetSptrRefCount(), 0);
    ASSERT_EQ(hooks_.destroyed, 0);

    object->IncStrongRef(&id_);
    ExpectLogged(WithAddress(object, " still incStrongRef after last strong ref"), UtilsLogEnv::FATAL);
    EXPECT_EQ(object->GetSptrRefCount(), 1);
    object->DecStrongRef(&id_);
    EXPECT_EQ(hooks_.destroyed, 1);
    weak->DecWeakRefCount(&id_);
    EXPECT_EQ(UtilsLogEnv::Logs().Records().size(), 1u);
}

TEST_F(RefMessagesTest, ExtendedObjectTakesStrongReferencesAgainSilently)
{
    Counted *object = new Counted(hooks_);
    object->ExtendObjectLifetime();
    object->IncWeakRef(&id_);
    object->IncStrongRef(&id_);
    object->DecStrongRef(&id_);
    object->IncStrongRef(&id_);
    object->DecStrongRef(&id_);
    EXPECT_EQ(hooks_.last, 2);
    object->DecWeakRef(&id_);
    EXPECT_EQ(hooks_.destroyed, 1);
    EXPECT_TRUE(UtilsLogEnv::Logs().Records().empty());
}

} // namespace
