// The utility library of namespace ZETO, for C++17 clients: every public
// utility header. Link with -luvofyrofw.
#ifndef UVOFYROFW_ZETO_H
#define UVOFYROFW_ZETO_H

// Reference counting, Parcel and its vectors, Observable

// String utilities, Unicode conversion, paths and directories, date and time
#include <uvofyrofw/datetime.h>
#include <uvofyrofw/paths.h>

// Thread, semaphore and thread pool, read-write lock

// I/O event reactor, event reactor and demultiplexer, timer

// File contents, mapped files, anonymous shared memory

#endif
