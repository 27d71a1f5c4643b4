// The interposer's device hooks: while UVO_HOST_ROOT names a host root,
// "/dev/uvo_core" and "/dev/dma_heap/system_heap" open to emulated devices
// (eventfd descriptors registered here) and "/dev/ashmem" to the stand-in of
// ashmem_device.h, and the
// dma-bufs of the emulated heap answer DMA_BUF_IOCTL_SYNC and mmap as the
// kernel's do.
#include "host/emulator/ashmem_device.h"
#include "host/emulator/call_ledger.h"
#include "host/emulator/core_device.h"
#include "host/emulator/dma_heap.h"
#include "host/emulator/file_family.h"
#include "host/interposer/device_hooks.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace uvo_host {
namespace {

enum class Node { None, Core, Heap };

class NodeTable {
public:
    void Add(int fd, Node node)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        nodes_[fd] = node;
    }
    Node Find(int fd)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = nodes_.find(fd);
        return it == nodes_.end() ? Node::None : it->second;
    }
    // Forgets fd; returns its node and whether it was the last of that node.
    Node Remove(int fd, bool *last)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = nodes_.find(fd);
        if (it == nodes_.end())
            return Node::None;
        Node node = it->second;
        nodes_.erase(it);
        *last = true;
        for (const auto &entry : nodes_)
            *last = *last && entry.second != node;
        return node;
    }

private:
    std::mutex mutex_;
    std::unordered_map<int, Node> nodes_;
};

NodeTable &Nodes()
{
    static NodeTable *table = new NodeTable; // never destroyed: hooks run until the process ends
    return *table;
}

// What an interposed call's descriptor may be, found with at most one fstat and
// without the emulator's locks or tables: a plain file (all the sanitizers'
// symbolizer ever passes) is neither.
struct Candidate {
    bool node = false;
    bool buf = false; // st then holds fd's file
    struct stat st = {};
};

Candidate Classify(int fd)
{
    Candidate c;
    if (!NodeFiles().Seen() && !DmaBufFiles().Seen())
        return c;
    const bool statted = fstat(fd, &c.st) == 0;
    // A descriptor that cannot be looked at is left to the node table, as
    // before: it may hold an entry that only it can clear.
    c.node = !statted || NodeFiles().MayHold(c.st);
    c.buf = statted && DmaBufFiles().MayHold(c.st);
    return c;
}

int Answer(int err, int *result)
{
    *result = err == 0 ? 0 : -1;
    if (err != 0)
        errno = err;
    return 1;
}

bool MmapFits(size_t length, off_t offset, size_t size)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    if (length == 0 || offset < 0 || static_cast<size_t>(offset) % page != 0)
        return false;
    const size_t pages = (length + page - 1) / page * page;
    return pages >= length && static_cast<size_t>(offset) <= size &&
           pages <= size - static_cast<size_t>(offset);
}

} // namespace
} // namespace uvo_host

using namespace uvo_host;

extern "C" int uvo_device_open(const char *platform_path, int flags, int *fd)
{
    // The devices are the host platform's: served only while a host root is named.
    const char *root = getenv("UVO_HOST_ROOT");
    if (root == nullptr || root[0] == '\0')
        return 0;
    if (AshmemOpen(platform_path, flags, fd))
        return 1;
    Node node = strcmp(platform_path, "/dev/uvo_core") == 0               ? Node::Core
                : strcmp(platform_path, "/dev/dma_heap/system_heap") == 0 ? Node::Heap
                                                                          : Node::None;
    if (node == Node::None)
        return 0;
    if (int err = RecordCall(node == Node::Core ? UVO_EMU_OPEN_CORE : UVO_EMU_OPEN_HEAP)) {
        *fd = -1;
        errno = err;
        return 1;
    }
    *fd = eventfd(0, (flags & O_CLOEXEC) != 0 ? EFD_CLOEXEC : 0);
    if (*fd < 0)
        return 1;
    struct stat st;
    if (fstat(*fd, &st) != 0) {
        int err = errno;
        uvo_real_close(*fd);
        *fd = -1;
        errno = err;
        return 1;
    }
    NodeFiles().Note(st.st_dev);
    Nodes().Add(*fd, node);
    return 1;
}

extern "C" int uvo_device_ioctl(int fd, unsigned long request, void *arg, int *result)
{
    if (AshmemIoctl(fd, request, arg, result))
        return 1;
    // No sanitizer symbolizer issues ioctl, so the node table is asked at
    // once: a driver command costs no system call. Only a sync needs the
    // descriptor classified.
    switch (Nodes().Find(fd)) {
    case Node::Core:
        return Answer(CoreDevice::Get().Ioctl(fd, request, arg), result);
    case Node::Heap:
        return Answer(request == DMA_HEAP_IOCTL_ALLOC
                          ? DmaHeap::Get().Allocate(static_cast<dma_heap_allocation_data *>(arg))
                          : ENOTTY,
                      result);
    case Node::None:
        break;
    }
    if (request != DMA_BUF_IOCTL_SYNC)
        return 0;
    const Candidate c = Classify(fd);
    std::shared_ptr<DmaBuf> buf = c.buf ? DmaHeap::Get().Find(c.st) : nullptr;
    if (!buf) // answered here as the kernel does, whatever runs the process (qemu-user knows no dma-buf
              // calls)
        return Answer(fcntl(fd, F_GETFD) < 0 ? EBADF : ENOTTY, result);
    return Answer(DmaHeap::Get().Sync(*buf, static_cast<const dma_buf_sync *>(arg)), result);
}

extern "C" int uvo_device_mmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset,
                               void **result)
{
    if (AshmemMmap(addr, length, prot, flags, fd, offset, result))
        return 1;
    const Candidate c = Classify(fd);
    if (c.node && Nodes().Find(fd) != Node::None) {
        *result = MAP_FAILED;
        errno = ENODEV;
        return 1;
    }
    std::shared_ptr<DmaBuf> buf = c.buf ? DmaHeap::Get().Find(c.st) : nullptr;
    if (!buf)
        return 0;
    int err = RecordCall(UVO_EMU_BUF_MMAP);
    if (err == 0 && !MmapFits(length, offset, buf->Size()))
        err = EINVAL;
    if (err != 0) {
        *result = MAP_FAILED;
        errno = err;
        return 1;
    }
    *result = uvo_real_mmap(addr, length, prot, flags, fd, offset);
    return 1;
}

extern "C" void uvo_device_close(int fd)
{
    const Candidate c = Classify(fd);
    bool last = false;
    switch (c.node ? Nodes().Remove(fd, &last) : Node::None) {
    case Node::Core:
        CoreDevice::Get().Release(fd, last);
        break;
    case Node::Heap:
        break;
    case Node::None:
        if (c.buf)
            DmaHeap::Get().OnClose(c.st);
        break;
    }
}
