// What libkolog.so exports: the platform log service's entry points and the
// host's control of it. Everything else in the library stays hidden.
#ifndef UVO_HOST_KOLOG_SERVICE_SERVICE_EXPORTS_H
#define UVO_HOST_KOLOG_SERVICE_SERVICE_EXPORTS_H

#pragma GCC visibility push(default)
#include <uvo_contracts/kolog.h>
#include <uvo_host/kolog_control.h>
#pragma GCC visibility pop

#endif
