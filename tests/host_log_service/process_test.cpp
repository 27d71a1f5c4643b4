// Processes of their own (log_probe): every record a process queued reaches
// the reader when it ends, by returning from main, by exit() from the main
// thread or from another one, records logged by static destructors after
// that included, and when it is killed right after an error record; the level it starts with comes from
// UVO_HOST_LOG_LEVEL; a fork racing its first record leaves a working child.
#include "child_process.h"
#include "service_records.h"
#include "spawn_words.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

extern char **environ;

namespace {

// Starts log_probe (through the emulator in cross builds) with the level
// variable set to level (unset when null); its pid, or -1.
pid_t StartProbe(const char *mode, int count, const char *level)
{
    std::vector<std::string> words;
    std::istringstream emulator(UVO_TEST_EMULATOR);
    for (std::string word; std::getline(emulator, word, '|');) {
        if (!word.empty())
            words.push_back(word);
    }
    words.insert(words.end(), {UVO_TEST_LOG_PROBE, mode, std::to_string(count)});
    std::vector<char *> argv = SpawnWords(words);

    std::vector<std::string> variables;
    for (char **v = environ; *v != nullptr; ++v) {
        if (strncmp(*v, "UVO_HOST_LOG_LEVEL=", 19) != 0)
            variables.push_back(*v);
    }
    if (level != nullptr)
        variables.push_back(std::string("UVO_HOST_LOG_LEVEL=") + level);
    std::vector<char *> envp = SpawnWords(variables);

    pid_t pid;
    return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) == 0 ? pid : -1;
}

// The probe's exit status, or -1.
int RunProbe(const char *mode, int count, const char *level)
{
    const pid_t pid = StartProbe(mode, count, level);
    return pid > 0 ? WaitForChild(pid) : -1;
}

TEST(ServiceExit, EveryQueuedRecordIsDeliveredAtTheEnd)
{
    constexpr int kCount = 300;
    struct Case {
        const char *mode;
        const char *level; // UVO_HOST_LOG_LEVEL, or unset
        bool debug, info;  // error records pass every level
    };
    const Case cases[] = {
        {"return", nullptr, false, true},     {"exit", "debug", true, true},
        {"thread-exit", "info", false, true}, {"exit", "warn", false, false},
        {"return", "error", false, false},    {"exit", "loud", false, true}, // names no level: info
    };
    for (const Case &c : cases) {
        const std::string name = std::string(c.mode) + " at " + (c.level != nullptr ? c.level : "(unset)");
        DaemonSocket daemon;
        Collector collector(daemon);
        ASSERT_EQ(RunProbe(c.mode, kCount, c.level), 0) << name;
        std::vector<std::string> expected;
        if (c.debug)
            expected.push_back("probe debug");
        if (c.info)
            expected.push_back("probe info");
        expected.push_back("probe error");
        for (int i = 0; c.info && i < kCount; ++i)
            expected.push_back("probe " + std::to_string(i));
        if (c.info && std::string(c.mode) == "thread-exit")
            expected.push_back("probe from the exiting thread");
        if (c.info)
            expected.push_back("probe destroyed");
        std::vector<std::string> received;
        for (const ReceivedRecord &r : collector.Finish())
            received.push_back(r.message);
        EXPECT_EQ(received, expected) << name;
    }
}

// A process killed right after an error record (a crash that runs no exit
// handler): that record, and every record before it, reached the reader.
TEST(ServiceExit, AnErrorRecordOutlivesACrashRightAfterIt)
{
    constexpr int kCount = 50;
    DaemonSocket daemon;
    Collector collector(daemon);
    EXPECT_EQ(RunProbe("crash", kCount, "info"), -1) << "the probe was not killed";
    std::vector<std::string> expected = {"probe info", "probe error"};
    for (int i = 0; i < kCount; ++i)
        expected.push_back("probe " + std::to_string(i));
    expected.push_back("probe error before the crash");
    std::vector<std::string> received;
    for (const ReceivedRecord &r : collector.Finish())
        received.push_back(r.message);
    EXPECT_EQ(received, expected);
}

// A fork while another thread logs the process's first record: the child
// must not find the service half set up (it would wait for ever on it).
TEST(ServiceProcess, AForkDuringTheFirstRecordLeavesTheChildWorking)
{
    // The window is short: one process in a few dozen forked inside it.
    constexpr int kProbes = 40;
    constexpr int kAtOnce = 8;
    DaemonSocket daemon;
    Collector collector(daemon);
    int failures = 0;
    for (int started = 0; started < kProbes; started += kAtOnce) {
        std::vector<pid_t> probes;
        for (int i = 0; i < kAtOnce; ++i)
            probes.push_back(StartProbe("fork-first-record", 0, nullptr));
        for (pid_t probe : probes)
            failures += probe <= 0 || WaitForChild(probe) != 0;
    }
    EXPECT_EQ(failures, 0) << "a child hung or failed";
    size_t children = 0;
    for (const ReceivedRecord &r : collector.Finish())
        children += r.message == "probe child";
    EXPECT_EQ(children, static_cast<size_t>(kProbes));
}

} // namespace
