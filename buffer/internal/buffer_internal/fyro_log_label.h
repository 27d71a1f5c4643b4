// The accelerator's label with the platform log service: the framework and
// its buffer layer write their diagnostics under it.
#ifndef UVOFYROFW_BUFFER_INTERNAL_FYRO_LOG_LABEL_H
#define UVOFYROFW_BUFFER_INTERNAL_FYRO_LOG_LABEL_H

#include <uvo_contracts/kolog.h>

namespace {
// Every source unit that logs holds its own constant copy of the label.
const ZETO::Kodiag::KologLabel FYRO_LOG_LABEL = {3, 0xD002BA1, "UVO_FYRO"};
} // namespace

#endif
