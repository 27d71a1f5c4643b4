// The file system the emulator's descriptors of one kind live on, learnt from
// the ones it makes (eventfds all live on the anonymous-inode file system,
// memory files on the kernel's internal shared-memory one). It tells, with no
// lock, allocation or shared table, that a descriptor cannot be of that kind.
// The device hooks ask it first because they are also entered from inside the
// sanitizers' reports (their symbolizer opens, maps and closes ELF files while
// it holds the runtime's locks), where taking the emulator's locks or reading
// its tables would hang the report.
#ifndef UVO_HOST_EMULATOR_FILE_FAMILY_H
#define UVO_HOST_EMULATOR_FILE_FAMILY_H

#include <atomic>
#include <mutex>
#include <sys/stat.h>
#include <sys/types.h>

namespace uvo_host {

class FileFamily {
public:
    constexpr FileFamily() = default;

    // Records the file system of a descriptor of this kind; called before
    // the descriptor is handed out.
    void Note(dev_t dev);
    // False when no descriptor of this kind was ever made.
    bool Seen() const { return state_.load(std::memory_order_acquire) != State::Unseen; }
    // False only when st is provably on another file system than every noted one.
    bool MayHold(const struct stat &st) const;

private:
    enum class State { Unseen, Known, Mixed };

    std::mutex mutex_; // serialises Note; readers never take it
    std::atomic<State> state_{State::Unseen};
    std::atomic<dev_t> dev_{0};
};

// The device nodes' eventfds.
FileFamily &NodeFiles();
// The emulated heap's dma-bufs.
FileFamily &DmaBufFiles();

} // namespace uvo_host

#endif
