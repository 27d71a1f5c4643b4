// Counts every emulated call by kind and decides which of them fail, as the
// control interface's failure injection asks.
#ifndef UVO_HOST_EMULATOR_CALL_LEDGER_H
#define UVO_HOST_EMULATOR_CALL_LEDGER_H

#include <uvo_host/emulator_control.h>

namespace uvo_host {

// Counts one call of the kind. Returns 0 when it may go on, or the errno it
// must fail with.
int RecordCall(uvo_emu_call call);
unsigned long CallCount(uvo_emu_call call);
void InjectFailure(uvo_emu_call call, unsigned nth, unsigned count, int err);
void ResetCallLedger();

} // namespace uvo_host

#endif
