// The cost of one record through the platform log service on the caller's
// thread, in bursts short enough never to fill the service's queue (it is
// flushed between bursts, untimed), beside the same record formatted and
// written at once on a socket kept connected to the reader: what the
// service cost its caller before it delivered off the caller's thread.
#ifndef UVO_BENCH_FRAMEWORK_LOG_RECORDS_H
#define UVO_BENCH_FRAMEWORK_LOG_RECORDS_H

#include "bench/support/ratio_table.h"

#include <vector>

// Records a benchmark iteration logs.
constexpr int LOG_BURST = 64;

// Registers log_record (info, written), log_record_below_level (debug at
// info: the level check alone) and log_record_direct (the baseline).
void RegisterLogRecordBenchmarks();
// Their pairs for the ratio table, per record.
std::vector<uvo_bench::BenchPair> LogRecordPairs();

#endif
