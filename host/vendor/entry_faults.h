// The library's side of the failure injection of uvo_host/vorn_faults.h.
#ifndef UVO_HOST_VENDOR_ENTRY_FAULTS_H
#define UVO_HOST_VENDOR_ENTRY_FAULTS_H

#include <uvo_host/vorn_faults.h>

namespace vorn {

// Counts a call of the entry; true when this call is to fail.
bool EntryFails(vorn_entry entry);

} // namespace vorn

#endif
