// Timer ids: one counter for every Timer of the process, starting at 1,
// never issuing the failure code, wrapping past 0xFFFFFFFF to 1 and passing
// over ids the registering timer still holds. Its own process, so that the
// counter starts fresh; the counter is set white-box for the far values.
#include "interval_timer/timer_ids.h"

#include <uvofyrofw/interval_timer.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using ZETO::Utils::Timer;
using ZETO::Utils::TIMER_ERR_FAILED;

constexpr uint32_t kNeverFires = 3600000;

uint32_t Add(Timer &timer)
{
    return timer.Register([] {}, kNeverFires, false);
}

TEST(TimerIds, CountAcrossTimersSkipTheFailureCodeAndWrap)
{
    Timer a("ids_a", 10);
    Timer b("ids_b", 10);
    // The first ids of the process, shared by both timers.
    EXPECT_EQ(Add(a), 1u);
    EXPECT_EQ(Add(b), 2u);
    EXPECT_EQ(Add(a), 3u);

    ZETO::Utils::TimerIdCounter().store(TIMER_ERR_FAILED - 1);
    EXPECT_EQ(Add(a), TIMER_ERR_FAILED - 1);
    EXPECT_EQ(Add(b), TIMER_ERR_FAILED + 1) << "65547 is never issued";

    struct WrapCase {
        Timer *timer;
        std::vector<uint32_t> expected; // after 4294967294
    };
    // b does not hold 1: the counter wraps to it. a holds 1 and 3 (not 2):
    // 1 is passed over.
    for (const WrapCase &c : {WrapCase{&b, {1, 3}}, WrapCase{&a, {2, 4}}}) {
        ZETO::Utils::TimerIdCounter().store(0xFFFFFFFE);
        EXPECT_EQ(Add(*c.timer), 0xFFFFFFFEu);
        for (uint32_t id : c.expected) {
            EXPECT_EQ(Add(*c.timer), id);
        }
    }
}

TEST(TimerIds, UnregisteredIdsMayComeBack)
{
    Timer timer("ids_reuse", 10);
    ZETO::Utils::TimerIdCounter().store(500);
    const uint32_t first = Add(timer);
    timer.Unregister(first);
    ZETO::Utils::TimerIdCounter().store(500);
    EXPECT_EQ(Add(timer), first);
}

} // namespace
