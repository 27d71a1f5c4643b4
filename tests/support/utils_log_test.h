// Base of tests that check what the utility library logs: a fresh host root
// whose log socket a capture holds for the test, so that records sent
// through the interposer arrive there.
#ifndef UVO_TESTS_SUPPORT_UTILS_LOG_TEST_H
#define UVO_TESTS_SUPPORT_UTILS_LOG_TEST_H

#include "host_root.h"
#include "log_capture.h"

#include <gtest/gtest.h>
#include <uvofyrofw/kolog_record.h>

#include <cstdio>
#include <memory>
#include <string>

class UtilsLogTest : public testing::Test {
protected:
    static constexpr uint32_t WARN = LogCapture::WARN;
    static constexpr uint32_t ERROR = LogCapture::ERROR;
    static constexpr uint32_t INFO = LogCapture::INFO;

    void SetUp() override { logs_ = std::make_unique<LogCapture>(root_.Path()); }
    void TearDown() override
    {
        if (HasFailure()) {
            for (const CapturedLog &record : logs_->Records()) {
                printf("  log level %u: %s\n", record.level, record.message.c_str());
            }
        }
    }
    // How many records of the utility library's label hold text at level.
    size_t Logged(const std::string &text, uint32_t level)
    {
        size_t count = 0;
        for (const CapturedLog &record : logs_->Matching(text, level)) {
            count += record.type == 3 && record.domain == KologRecordDomain(0xD003D00) &&
                             record.tag == "utils_base"
                         ? 1
                         : 0;
        }
        return count;
    }

    HostRoot root_;
    std::unique_ptr<LogCapture> logs_;
};

#endif
