/*
 * Defines Kolog's Error, Info and Debug entries in the test executable, all three through one
 * macro. An entry starts its variadic list and calls Capture, which formats the message once,
 * stores it through FrameworkLog::Add and then passes the finished text to the next definition of
 * the same symbol. Logging threads share one FrameworkLog, whose mutex_ guards both the observer
 * and the kept records.
 */
#include "framework_log.h"

#include <uvo_contracts/kolog.h>
#include <uvofyrofw/kolog_record.h>

#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>

namespace {

using KologEntry = int (*)(const ZETO::Kodiag::KologLabel &, const char *, ...);

// The service's own entry, next after this executable in symbol lookup.
KologEntry NextEntry(const char *mangledName)
{
    // RTLD_NEXT skips this executable's own definition, which would otherwise call itself forever.
    // The result is null when no later library defines the symbol.
    return reinterpret_cast<KologEntry>(dlsym(RTLD_NEXT, mangledName));
}

int Capture(uint32_t level, KologEntry next, const ZETO::Kodiag::KologLabel &label, const char *fmt,
            va_list ap)
{
    char message[KOLOG_RECORD_MESSAGE_FIELD_MAX] = {};
    if (fmt != nullptr) {
        // Longer messages are cut to the field size and stay terminated.
        vsnprintf(message, sizeof message, fmt, ap);
    }
    FrameworkLog::Get().Add({static_cast<uint32_t>(label.type), level, label.domain,
                             label.tag != nullptr ? label.tag : "", message});
    // The text goes out as an argument of "%s", because a percent sign in it must not be expanded
    // again and vsnprintf has already used up ap.
    return next != nullptr ? next(label, "%s", message) : 0;
}

} // namespace

FrameworkLog &FrameworkLog::Get()
{
    // Never destroyed: the library still logs while its statics are destroyed at exit.
    static FrameworkLog *log = new FrameworkLog;
    return *log;
}

void FrameworkLog::Add(CapturedLog record)
{
    std::function<void(const CapturedLog &)> observer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The observer is copied under the lock but called outside it, so one that blocks or logs
        // does not hold up other threads or deadlock.
        observer = observer_;
    }
    if (observer) {
        observer(record);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    KeepLocked(std::move(record));
}

void FrameworkLog::SetObserver(std::function<void(const CapturedLog &)> observer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    observer_ = std::move(observer);
}

namespace ZETO {
namespace Kodiag {

#define UVO_TEST_KOLOG_ENTRY(name, level, mangled)                                                           \
    int Kolog::name(const KologLabel &label, const char *fmt, ...)                                           \
    {                                                                                                        \
        static const KologEntry next = NextEntry(mangled);                                                   \
        va_list ap;                                                                                          \
        va_start(ap, fmt);                                                                                   \
        int result = Capture(level, next, label, fmt, ap);                                                   \
        va_end(ap);                                                                                          \
        return result;                                                                                       \
    }

UVO_TEST_KOLOG_ENTRY(Error, FrameworkLog::ERROR, "_ZN4ZETO6Kodiag5Kolog5ErrorERKNS0_10KologLabelEPKcz")
UVO_TEST_KOLOG_ENTRY(Info, FrameworkLog::INFO, "_ZN4ZETO6Kodiag5Kolog4InfoERKNS0_10KologLabelEPKcz")
UVO_TEST_KOLOG_ENTRY(Debug, FrameworkLog::DEBUG, "_ZN4ZETO6Kodiag5Kolog5DebugERKNS0_10KologLabelEPKcz")

#undef UVO_TEST_KOLOG_ENTRY

} // namespace Kodiag
} // namespace ZETO
