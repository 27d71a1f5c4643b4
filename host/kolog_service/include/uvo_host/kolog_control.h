/* Control of the host platform's log service (libkolog.so), for tests,
   benchmarks and the launcher. The functions are exported by libkolog.so
   beside the service's entry points; every one is thread-safe. Compiles as C
   and C++.

   Records at or above the service's level are formatted on the calling
   thread and queued; a sender thread of the service hands them to the log
   daemon's socket in batches. The level starts as the environment variable
   UVO_HOST_LOG_LEVEL says ("debug", "info", "warn" or "error"; info when it is
   unset or names no level). */
#ifndef UVO_HOST_KOLOG_CONTROL_H
#define UVO_HOST_KOLOG_CONTROL_H

#ifdef __cplusplus
extern "C" {
#endif

/* Levels of the service's records: Debug 3, Info 4, Error 6. A threshold of
   warn lets only Error records through. */
enum uvo_kolog_level {
    UVO_KOLOG_LEVEL_DEBUG = 3,
    UVO_KOLOG_LEVEL_INFO = 4,
    UVO_KOLOG_LEVEL_WARN = 5,
    UVO_KOLOG_LEVEL_ERROR = 6
};

/* The threshold in force: records below it are dropped before formatting. */
int uvo_kolog_level(void);

/* Sets the threshold and returns the previous one; -1 (nothing changed) for
   a level outside debug..error. */
int uvo_kolog_set_level(int level);

/* Waits until every record logged before the call has been handed to the log
   daemon's socket (or dropped). Returns 0, or -1 when a record was dropped
   since the previous flush: nobody listened, or the reader took nothing for
   2 seconds. */
int uvo_kolog_flush(void);

/* Records dropped since the process (or the forked child) started. */
unsigned long long uvo_kolog_dropped(void);

#ifdef __cplusplus
}
#endif

#endif
