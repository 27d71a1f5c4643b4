/* The C interfaces of the library: the accelerator, the bounded runtime and
   the log client. It stands in the top layer of the C half, above all that it
   gathers. Compiles as C and as C++. */
#ifndef UVOFYROFW_UVOFYROFW_H
#define UVOFYROFW_UVOFYROFW_H

#include <uvofyrofw/bounded_runtime.h>
#include <uvofyrofw/fyro_depth.h>
#include <uvofyrofw/fyro_interface.h>
#include <uvofyrofw/kolog_base.h>
#include <uvofyrofw/kolog_record.h>

#endif
