/*
 * Each lookup first lets pending records arrive, then collects and copies, or clears, under a
 * single lock.
 */
#include "log_records.h"

std::vector<CapturedLog> LogRecords::Records()
{
    Settle();
    std::lock_guard<std::mutex> lock(mutex_);
    CollectLocked();
    return records_;
}

std::vector<CapturedLog> LogRecords::Matching(const std::string &text, uint32_t level)
{
    std::vector<CapturedLog> found;
    // Records returned a copy, so moving from it leaves the kept records whole.
    for (CapturedLog &record : Records()) {
        if ((level == 0 || record.level == level) && record.message.find(text) != std::string::npos) {
            found.push_back(std::move(record));
        }
    }
    return found;
}

void LogRecords::Clear()
{
    Settle();
    std::lock_guard<std::mutex> lock(mutex_);
    CollectLocked();
    records_.clear();
}
