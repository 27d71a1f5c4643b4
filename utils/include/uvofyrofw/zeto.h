// The utility library of namespace ZETO, for C++17 clients: every public
// utility header. Link with -luvofyrofw.
#ifndef UVOFYROFW_ZETO_H
#define UVOFYROFW_ZETO_H

// Reference counting, Parcel and its vectors, Observable
#include <uvofyrofw/observer.h>
#include <uvofyrofw/parcel.h>
#include <uvofyrofw/ref_counting.h>

// String utilities, Unicode conversion, paths and directories, date and time
#include <uvofyrofw/datetime.h>
#include <uvofyrofw/paths.h>
#include <uvofyrofw/string_utils.h>
#include <uvofyrofw/unicode_conversion.h>

// Thread, semaphore and thread pool, read-write lock
#include <uvofyrofw/spin_rw_lock.h>
#include <uvofyrofw/task_pool.h>
#include <uvofyrofw/worker_thread.h>

// I/O event reactor, event reactor and demultiplexer, timer
#include <uvofyrofw/interval_timer.h>
#include <uvofyrofw/io_reactor.h>
#include <uvofyrofw/timer_reactor.h>

// File contents, mapped files, anonymous shared memory
#include <uvofyrofw/ashmem.h>
#include <uvofyrofw/file_contents.h>
#include <uvofyrofw/mapped_file.h>

#endif
