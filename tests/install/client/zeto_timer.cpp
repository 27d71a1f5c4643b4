// The timer and its event reactor through the utility library's umbrella
// header: a one-shot registration runs on the loop thread.
#include <uvofyrofw/zeto.h>

#include <atomic>
#include <chrono>
#include <thread>

int main()
{
    ZETO::Utils::Timer timer("zeto_client", -1);
    if (timer.Setup() != ZETO::Utils::TIMER_OK) {
        return 1;
    }
    std::atomic<bool> fired{false};
    const uint32_t id = timer.Register([&] { fired = true; }, 10, true);
    for (int i = 0; i < 5000 && !fired.load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    timer.Shutdown(true);
    ZETO::Utils::EventReactor reactor;
    const bool reactorReady = reactor.SetUp() == ZETO::Utils::TIMER_OK;
    return id != ZETO::Utils::TIMER_ERR_FAILED && fired.load() && reactorReady ? 0 : 1;
}
