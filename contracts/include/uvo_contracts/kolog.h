// Call interface of the platform log service (libkolog.so) that the
// accelerator framework and its buffer layer write their diagnostics to, and
// that the host platform's stand-in of the service implements. The service's
// own headers are not part of this project; these declarations state the
// calling interface the library relies on.
#ifndef UVO_CONTRACTS_KOLOG_H
#define UVO_CONTRACTS_KOLOG_H

#include <cstdint>

namespace ZETO {
namespace Kodiag {

// Label passed by reference with every call; constant for the library's life.
struct KologLabel {
    int32_t type;
    uint32_t domain;
    const char *tag;
};

class Kolog {
public:
    static int Error(const KologLabel &label, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
    static int Info(const KologLabel &label, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
    static int Debug(const KologLabel &label, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
};

} // namespace Kodiag
} // namespace ZETO

#endif
