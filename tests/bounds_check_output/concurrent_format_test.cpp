// Formatting from several threads at once: the engines keep no state between
// calls, and their multibyte conversions keep theirs per call.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <uvofyrofw/bounded_format.h>

namespace {

TEST(ConcurrentFormat, ThreadsFormatWideAndMultibyteTextAtOnce)
{
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // The locale belongs to the whole process, so it is set before any thread starts and restored
    // after the last join.
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    // Each thread writes its own element and the main thread reads after joining, so no lock is
    // needed.
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &mismatches] {
            for (int i = 0; i < kRounds; ++i) {
                wchar_t wide[64];
                char narrow[64];
                const int w = swprintf_s(wide, 64, L"%d:%hs:%.1f", t, "\xc3\xa9\xe2\x82\xac", 0.5);
                const int n = sprintf_s(narrow, 64, "%d:%ls:%x", t, L"\u00e9\u20ac", i);
                const std::string expected = std::to_string(t) + ":\xc3\xa9\xe2\x82\xac:";
                char hex[16];
                std::snprintf(hex, sizeof hex, "%x", i);
                // The wide text has 1 + 1 + 2 + 1 + 3 = 8 characters. Both this length and the
                // skip of two assume a one-digit thread number, so kThreads must not exceed 10.
                if (w != 8 || std::wcscmp(wide + 2, L"\u00e9\u20ac:0.5") != 0 || n < 0 ||
                    std::string(narrow) != expected + hex) {
                    ++mismatches[static_cast<size_t>(t)];
                }
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    std::setlocale(LC_ALL, previous.c_str());
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(mismatches[static_cast<size_t>(t)], 0) << "thread " << t;
    }
}

} // namespace
