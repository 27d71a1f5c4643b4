// The conversions called from many threads at once, from the very first
// call in the process on: the choice of block path or portable walk is made
// once, on first use, and every thread must see it made and convert alike.
// Run under ThreadSanitizer with the other concurrency tests.
#include <uvofyrofw/unicode_conversion.h>

#include "text_samples.h"
#include "unicode_model.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(UnicodeThreads, FirstCallsFromManyThreadsConvertAlike)
{
    // Expected results from the model alone, so that no conversion has run
    // before the threads start.
    std::vector<std::string> texts8 = text_samples::Prose();
    std::vector<std::u16string> texts16;
    for (const std::string &text : texts8) {
        texts16.push_back(unicode_model::Utf16Of(text));
    }
    constexpr int kThreads = 8;
    constexpr int kRounds = 20;
    std::atomic<int> waiting{kThreads};
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Released together, so that the first calls overlap.
            waiting.fetch_sub(1);
            while (waiting.load() > 0) {
                std::this_thread::yield();
            }
            for (int round = 0; round < kRounds; ++round) {
                const size_t which = static_cast<size_t>(t + round) % texts8.size();
                const std::string &text8 = texts8[which];
                const std::u16string &text16 = texts16[which];
                bool same =
                    ZETO::Str8ToStr16(text8) == text16 && ZETO::Str16ToStr8(text16) == text8 &&
                    ZETO::Utf8ToUtf16Length(text8.data(), text8.size()) == static_cast<int>(text16.size()) &&
                    ZETO::Utf16ToUtf8Length(text16.data(), text16.size()) == static_cast<int>(text8.size());
                char *copy8 = ZETO::Char16ToChar8(text16.data(), text16.size());
                same = same && copy8 != nullptr && text8 == copy8;
                free(copy8);
                if (!same) {
                    mismatches.fetch_add(1);
                }
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace
