// The scanning functions keep no state between calls: threads scanning at
// once, with multibyte conversions in both directions, each get their own
// results.
#include <uvofyrofw/bounded_scan.h>

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(ScanThreads, ConcurrentScansDoNotShareState)
{
    // The locale is shared by all threads, so it is set before the first one starts and reset only
    // after the last has been joined.
    ASSERT_NE(setlocale(LC_ALL, "C.UTF-8"), nullptr);
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it. mismatches is captured by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([t, &mismatches] {
            const std::string text = std::to_string(t) + " h\xC3\xA9llo-" + std::to_string(t) + " 2.5";
            const std::wstring wideText = std::to_wstring(t) + L" \u4E2D\u6587 [x]";
            for (int i = 0; i < kRounds; ++i) {
                // Fresh variables in each round keep a value from an earlier round from passing as
                // a new result.
                int number = -1;
                wchar_t word[16];
                double real = 0;
                char bytes[16];
                int wideNumber = -1;
                const int n = sscanf_s(text.c_str(), "%d %ls %lf", &number, word, 16u, &real);
                const int m = swscanf_s(wideText.c_str(), L"%d %s", &wideNumber, bytes, 16u);
                const std::wstring expectedWord = L"h\u00E9llo-" + std::to_wstring(t);
                // The field counts are tested before the arrays, so word and bytes, which start
                // uninitialised, are read only after their fields were assigned.
                if (n != 3 || number != t || expectedWord != word || real != 2.5 || m != 2 ||
                    wideNumber != t || strcmp(bytes, "\xE4\xB8\xAD\xE6\x96\x87") != 0) {
                    ++mismatches;
                }
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    setlocale(LC_ALL, "C");
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace
