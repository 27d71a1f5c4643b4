/*
 * Measures what one log record costs the thread that logs it, in three benchmarks built on one
 * timing loop. TimeBursts takes the clock around LOG_BURST calls and hands the library that time,
 * so whatever delivers the records afterwards stays out of the figure. LogRecord drives it with
 * calls to the log service under a temporarily changed level, LogRecordDirect with formatting and
 * sending on a socket it connects itself. Measured times are thus per burst, and LogRecordPairs
 * passes the burst size on so that the table can show them per record.
 */
#include "log_records.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <unistd.h>
#include <uvo_contracts/kolog.h>
#include <uvo_contracts/kolog_sender.h>
#include <uvo_host/kolog_control.h>

namespace {

const ZETO::Kodiag::KologLabel LABEL = {3, 0xD002BA1, "UVO_FYRO"};
const sockaddr_un DAEMON = {AF_UNIX, "/dev/unix/socket/kologInput"};
// The wait for a full reader of the service's former synchronous delivery.
constexpr int FULL_QUEUE_WAIT_MS = 200;

// A request's record: the framework's prefix and three numbers.
#define RECORD_FORMAT "%s:%s:%d: fyroReq instanceId[%d], inputCnt[%d], outputCnt[%d] \n"
#define RECORD_ARGS "uvo_fyro", "FyroProcess", 140, 1, 2, 1

// Times LOG_BURST calls of logOne, then lets flush deliver them untimed.
template <typename LogOne, typename Flush>
void TimeBursts(benchmark::State &state, LogOne logOne, Flush flush)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < LOG_BURST; ++i) {
            logOne();
        }
        const auto end = std::chrono::steady_clock::now();
        // This time counts only because each registration below asks for UseManualTime; with the
        // library's own clock the flush would be measured too.
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        flush();
    }
}

void LogRecord(benchmark::State &state, int level, int levelOfRecord)
{
    const int previous = uvo_kolog_set_level(level);
    auto logOne = [levelOfRecord] {
        if (levelOfRecord == UVO_KOLOG_LEVEL_DEBUG) {
            ZETO::Kodiag::Kolog::Debug(LABEL, RECORD_FORMAT, RECORD_ARGS);
        } else {
            ZETO::Kodiag::Kolog::Info(LABEL, RECORD_FORMAT, RECORD_ARGS);
        }
    };
    TimeBursts(state, logOne, [] { uvo_kolog_flush(); });
    uvo_kolog_set_level(previous);
}

__attribute__((format(printf, 2, 3))) void WriteAtOnce(int fd, const char *fmt, ...)
{
    char message[KOLOG_RECORD_MESSAGE_FIELD_MAX] = {};
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(message, sizeof message, fmt, ap);
    va_end(ap);
    // The length is taken from the buffer, not from vsnprintf, whose result also counts characters
    // cut off when the text does not fit.
    uvo::log::SendRecordOn(fd, 3, 4, LABEL.domain, LABEL.tag, message,
                           strnlen(message, KOLOG_RECORD_MESSAGE_MAX), FULL_QUEUE_WAIT_MS);
}

void LogRecordDirect(benchmark::State &state)
{
    const int fd = uvo::log::ConnectToDaemon(DAEMON, uvo::log::FailureReport::Silent);
    if (fd < 0) {
        state.SkipWithError("no reader to connect to");
        return;
    }
    TimeBursts(
        state, [fd] { WriteAtOnce(fd, RECORD_FORMAT, RECORD_ARGS); }, [] {});
    close(fd);
}

} // namespace

void RegisterLogRecordBenchmarks()
{
    benchmark::RegisterBenchmark("log_record", LogRecord, UVO_KOLOG_LEVEL_INFO, UVO_KOLOG_LEVEL_INFO)
        ->UseManualTime();
    benchmark::RegisterBenchmark("log_record_below_level", LogRecord, UVO_KOLOG_LEVEL_INFO,
                                 UVO_KOLOG_LEVEL_DEBUG)
        ->UseManualTime();
    benchmark::RegisterBenchmark("log_record_direct", LogRecordDirect)->UseManualTime();
}

std::vector<uvo_bench::BenchPair> LogRecordPairs()
{
    // A burst of 6400 ns is shown as 100 ns a record. Neither pair has a target.
    return {{"log_record", "log_record_direct", 0, LOG_BURST},
            {"log_record_below_level", "log_record", 0, LOG_BURST}};
}
