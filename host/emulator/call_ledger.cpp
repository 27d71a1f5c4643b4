/*
 * Keeps, under one mutex, a count for each kind of call and at most one window of call numbers in
 * which that kind fails. InjectFailure places the window relative to the current count, and
 * RecordCall takes the next number and tests it against the window. A new injection for a kind
 * replaces the old one.
 */
#include "host/emulator/call_ledger.h"

#include <cerrno>
#include <mutex>

namespace uvo_host {
namespace {

struct Injection {
    unsigned long firstFailing =
        0; // call number (1-based, since the last reset) of the first failure; 0: none
    unsigned long lastFailing = 0; // 0: every call from firstFailing on
    int err = 0;
};

struct Ledger {
    std::mutex mutex;
    unsigned long counts[UVO_EMU_CALL_KINDS] = {};
    Injection injections[UVO_EMU_CALL_KINDS];
};

Ledger &TheLedger()
{
    static Ledger *ledger = new Ledger; // never destroyed: hooks run until the process ends
    return *ledger;
}

int DefaultError(uvo_emu_call call)
{
    switch (call) {
    case UVO_EMU_HEAP_ALLOC:
    case UVO_EMU_BUF_MMAP:
        return ENOMEM;
    case UVO_EMU_OPEN_CORE:
    case UVO_EMU_OPEN_HEAP:
        return ENOENT;
    default:
        return EIO;
    }
}

bool ValidKind(uvo_emu_call call)
{
    return call >= 0 && call < UVO_EMU_CALL_KINDS;
}

} // namespace

// Indexes the arrays without a range check, so call must be a real kind. A call that is made to
// fail still takes a number.
int RecordCall(uvo_emu_call call)
{
    Ledger &ledger = TheLedger();
    std::lock_guard<std::mutex> lock(ledger.mutex);
    unsigned long number = ++ledger.counts[call];
    const Injection &inj = ledger.injections[call];
    if (inj.firstFailing == 0 || number < inj.firstFailing)
        return 0;
    if (inj.lastFailing != 0 && number > inj.lastFailing)
        return 0;
    return inj.err != 0 ? inj.err : DefaultError(call);
}

unsigned long CallCount(uvo_emu_call call)
{
    if (!ValidKind(call))
        return 0;
    Ledger &ledger = TheLedger();
    std::lock_guard<std::mutex> lock(ledger.mutex);
    return ledger.counts[call];
}

void InjectFailure(uvo_emu_call call, unsigned nth, unsigned count, int err)
{
    if (!ValidKind(call))
        return;
    Ledger &ledger = TheLedger();
    std::lock_guard<std::mutex> lock(ledger.mutex);
    Injection &inj = ledger.injections[call];
    if (nth == 0) {
        inj = Injection{};
        return;
    }
    // With 5 calls counted, nth 2 and count 3 fail calls 7, 8 and 9; count 0 fails 7 and all later
    // ones.
    inj.firstFailing = ledger.counts[call] + nth;
    inj.lastFailing = count == 0 ? 0 : inj.firstFailing + count - 1;
    inj.err = err;
}

// Clears windows along with counts, since an old window would otherwise hit the renumbered calls.
void ResetCallLedger()
{
    Ledger &ledger = TheLedger();
    std::lock_guard<std::mutex> lock(ledger.mutex);
    for (int i = 0; i < UVO_EMU_CALL_KINDS; ++i) {
        ledger.counts[i] = 0;
        ledger.injections[i] = Injection{};
    }
}

} // namespace uvo_host
