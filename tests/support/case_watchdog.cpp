// Linked into every concurrency test: a test case still running after its
// limit (UVO_TEST_CASE_LIMIT_S seconds, default 30) is named on stderr and
// the program aborts, so that a deadlock fails fast, with the case that hung,
// instead of waiting for CTest's limit of the whole program.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

class CaseWatchdog : public ::testing::EmptyTestEventListener {
public:
    CaseWatchdog()
    {
        const char *limit = std::getenv("UVO_TEST_CASE_LIMIT_S");
        if (limit != nullptr && std::atoi(limit) > 0) {
            m_limit = std::chrono::seconds(std::atoi(limit));
        }
    }

    void OnTestStart(const ::testing::TestInfo &info) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_case = std::string(info.test_suite_name()) + "." + info.name();
        m_deadline = std::chrono::steady_clock::now() + m_limit;
        m_running = true;
        if (!m_thread.joinable()) {
            m_thread = std::thread([this] { Watch(); });
        }
        m_changed.notify_all();
    }

    void OnTestEnd(const ::testing::TestInfo &) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
        m_changed.notify_all();
    }

    void OnTestProgramEnd(const ::testing::UnitTest &) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
            m_changed.notify_all();
        }
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

private:
    void Watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_finished) {
            if (!m_running) {
                m_changed.wait(lock);
            } else if (m_changed.wait_until(lock, m_deadline) == std::cv_status::timeout && m_running &&
                       std::chrono::steady_clock::now() >= m_deadline) {
                std::fprintf(stderr, "\n%s: still running after %lld s, stopped (a deadlock?)\n",
                             m_case.c_str(), static_cast<long long>(m_limit.count()));
                std::fflush(stderr);
                std::abort();
            }
        }
    }

    std::chrono::seconds m_limit{30};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_case;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_running = false;
    bool m_finished = false;
    std::thread m_thread;
};

// gtest owns the listener once appended.
const bool g_registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new CaseWatchdog);
    return true;
}();

} // namespace
