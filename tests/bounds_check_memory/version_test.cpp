/*
 * Checks the version text and number, and that a null number pointer still yields the text.
 */
#include <uvofyrofw/bounded_memory.h>

#include <gtest/gtest.h>

TEST(GetVornBolcVersion, ReturnsTextAndStoresNumber)
{
    unsigned short number = 0;
    EXPECT_STREQ(GetVornBolcVersion(&number), "1.1.16");
    EXPECT_EQ(number, 0x0510);
    EXPECT_STREQ(GetVornBolcVersion(nullptr), "1.1.16");
}
