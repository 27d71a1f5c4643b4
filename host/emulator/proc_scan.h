// What in this process still refers to a file: its descriptors and its
// mappings, read from /proc/self.
#ifndef UVO_HOST_EMULATOR_PROC_SCAN_H
#define UVO_HOST_EMULATOR_PROC_SCAN_H

#include <set>
#include <sys/types.h>
#include <utility>

namespace uvo_host {

using FileId = std::pair<dev_t, ino_t>;

// Mappings of the file in this process, leaving out the one that starts at
// `skip` (the emulator's own).
unsigned CountMappings(FileId file, const void *skip);
// The files referred to by a descriptor other than exceptFd, or by a mapping
// that does not start at one of `skips`.
std::set<FileId> ReferencedFiles(int exceptFd, const std::set<const void *> &skips);

} // namespace uvo_host

#endif
