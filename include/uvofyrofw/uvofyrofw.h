/* Every public interface of the library. Compiles as C and as C++. */
#ifndef UVOFYROFW_UVOFYROFW_H
#define UVOFYROFW_UVOFYROFW_H

#include <uvofyrofw/bounded_runtime.h>
#include <uvofyrofw/fyro_depth.h>
#include <uvofyrofw/fyro_interface.h>
#include <uvofyrofw/kolog_base.h>
#include <uvofyrofw/kolog_record.h>

#endif
