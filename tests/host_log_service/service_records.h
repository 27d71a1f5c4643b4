// Shared by the host log service's tests: the framework's label and the
// records a daemon socket received, decoded.
#ifndef UVO_TESTS_HOST_LOG_SERVICE_SERVICE_RECORDS_H
#define UVO_TESTS_HOST_LOG_SERVICE_SERVICE_RECORDS_H

#include "daemon_socket.h"
#include "record_decoder.h"
#include "scoped_log_level.h"

#include <uvo_contracts/kolog.h>
#include <uvo_host/kolog_control.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

inline const ZETO::Kodiag::KologLabel kServiceLabel = {3, 0xD002BA1, "UVO_FYRO"};

struct ReceivedRecord {
    uint32_t level;
    uint32_t tid;
    std::string message;
};

// Decodes a datagram; a malformed one gives level 0 and the message "<malformed>".
inline ReceivedRecord DecodeReceived(const std::vector<uint8_t> &datagram)
{
    kolog::Record record;
    if (datagram.empty() ||
        kolog::Decode(datagram.data(), datagram.size(), &record) != kolog::DecodeError::None) {
        return {0, 0, "<malformed>"};
    }
    return {record.level, record.header.tid, std::string(record.message)};
}

// Every record queued on the socket now, without waiting.
inline std::vector<ReceivedRecord> TakeQueued(DaemonSocket &daemon)
{
    std::vector<ReceivedRecord> records;
    for (std::vector<uint8_t> datagram = daemon.Take(); !datagram.empty(); datagram = daemon.Take())
        records.push_back(DecodeReceived(datagram));
    return records;
}

// Reads the socket on a thread of its own until Finish(), which returns
// everything received (what was queued by then included).
class Collector {
public:
    explicit Collector(DaemonSocket &daemon) : daemon_(daemon), reader_([this] { Read(); }) {}
    ~Collector() { Finish(); }
    Collector(const Collector &) = delete;
    Collector &operator=(const Collector &) = delete;

    // What was received so far.
    std::vector<ReceivedRecord> Snapshot()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return records_;
    }
    std::vector<ReceivedRecord> Finish()
    {
        finish_.store(true);
        if (reader_.joinable())
            reader_.join();
        return Snapshot();
    }

private:
    void Keep(std::vector<ReceivedRecord> records)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (ReceivedRecord &r : records)
            records_.push_back(std::move(r));
    }
    void Read()
    {
        while (!finish_.load()) {
            std::vector<uint8_t> datagram = daemon_.Await(20);
            if (datagram.empty())
                continue;
            std::vector<ReceivedRecord> records = {DecodeReceived(datagram)};
            for (ReceivedRecord &r : TakeQueued(daemon_))
                records.push_back(std::move(r));
            Keep(std::move(records));
        }
        Keep(TakeQueued(daemon_));
    }

    DaemonSocket &daemon_;
    std::atomic<bool> finish_{false};
    std::mutex mutex_;
    std::vector<ReceivedRecord> records_;
    std::thread reader_;
};

#endif
