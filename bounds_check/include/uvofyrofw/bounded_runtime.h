/* The whole bounds-checked C runtime. */
#ifndef UVOFYROFW_BOUNDED_RUNTIME_H
#define UVOFYROFW_BOUNDED_RUNTIME_H

#include <uvofyrofw/bounded_format.h>
#include <uvofyrofw/bounded_memory.h>
#include <uvofyrofw/bounded_scan.h>
#include <uvofyrofw/bounded_string.h>

#endif
