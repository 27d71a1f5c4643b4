#include "host/emulator/file_family.h"

namespace uvo_host {
namespace {

// Constant-initialised: reaching them runs no guard and allocates nothing.
FileFamily nodeFiles;
FileFamily dmaBufFiles;

} // namespace

void FileFamily::Note(dev_t dev)
{
    std::lock_guard<std::mutex> lock(mutex_);
    switch (state_.load(std::memory_order_relaxed)) {
    case State::Unseen:
        dev_.store(dev, std::memory_order_relaxed);
        state_.store(State::Known, std::memory_order_release);
        break;
    case State::Known:
        // A second file system: from now on any descriptor may be one.
        if (dev_.load(std::memory_order_relaxed) != dev)
            state_.store(State::Mixed, std::memory_order_release);
        break;
    case State::Mixed:
        break;
    }
}

bool FileFamily::MayHold(const struct stat &st) const
{
    switch (state_.load(std::memory_order_acquire)) {
    case State::Unseen:
        return false;
    case State::Known:
        return dev_.load(std::memory_order_relaxed) == st.st_dev;
    case State::Mixed:
        break;
    }
    return true;
}

FileFamily &NodeFiles()
{
    return nodeFiles;
}

FileFamily &DmaBufFiles()
{
    return dmaBufFiles;
}

} // namespace uvo_host
