/*
 * Carries out the device's ioctl commands and keeps the state they act on. Ioctl finds the command
 * in a table, notes its record for the log, asks the call ledger whether it must fail, and
 * otherwise lets Run check power and argument and call the handler. One mutex guards the state,
 * and it is not held while a request does its work. Counts of the requests inside stand in for it
 * then: unmapping and powering down look at them and refuse with EBUSY.
 */
#include "host/emulator/core_device.h"

#include "host/emulator/call_ledger.h"
#include "host/emulator/device_work.h"
#include "host/emulator/dma_heap.h"
#include <uvo_contracts/fyro_driver.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <thread>

namespace uvo_host {
namespace {

// Entries past this number are dropped, while the per-module call counts go on.
constexpr size_t kLogCapacity = 65536;

// Memory each module asks to have mapped, by module number.
constexpr uint32_t kDefaultMemSize[UVO_EMU_MODULES] = {0x40000, 0x20000, 0x80000, 0x40000, 0x10000};

// Resolves a dma-buf descriptor of a mapping command.
int FindDmaBuf(int fd, std::shared_ptr<DmaBuf> *buf)
{
    *buf = DmaHeap::Get().Find(fd);
    if (*buf)
        return 0;
    // A closed or negative descriptor gives EBADF; an open one that is no dma-buf of the heap
    // gives EINVAL.
    return fd < 0 || fcntl(fd, F_GETFD) < 0 ? EBADF : EINVAL;
}

// The log entry's fields from a command's record, as it arrived.
void DescribeMapRecord(const void *arg, uvo_emu_command *entry)
{
    FyroMapArg rec;
    memcpy(&rec, arg, sizeof rec);
    entry->module = rec.moduleId;
    entry->index = rec.index;
    entry->fd = rec.fd;
    entry->size = rec.size;
    entry->attribute = rec.attribute;
}

void DescribeModuleRecord(const void *arg, uvo_emu_command *entry)
{
    memcpy(&entry->module, arg, sizeof entry->module); // moduleId leads FyroUnmapArg and FyroMemSizeArg
}

void DescribeRequest(const void *arg, uvo_emu_command *entry)
{
    // A negative work_module turns into a very large number here, so the log shows it that way and
    // the range check in SendRequest refuses it.
    const auto *req = static_cast<const FyroDrvReq *>(arg);
    entry->instance_id = req->instance_id;
    entry->module = static_cast<uint32_t>(req->work_module);
}

// The power commands leave the entry's module at 0, so without this test Log would count them for
// module 0.
bool CarriesModule(uvo_emu_call call)
{
    return call != UVO_EMU_POWER_UP && call != UVO_EMU_POWER_DOWN;
}

void DescribeMapping(const std::shared_ptr<DmaBuf> &buf, uint32_t size, uvo_emu_mapping *out)
{
    out->buffer_id = buf->Inode();
    out->size = size;
    out->buffer_size = buf->Size();
}

} // namespace

CoreDevice &CoreDevice::Get()
{
    // The language runs this initializer once, even with several threads arriving together.
    // ResetLocked needs no lock here because no other thread can have the pointer yet.
    static CoreDevice *device = [] {
        auto *d = new CoreDevice; // never destroyed: hooks run until the process ends
        d->ResetLocked();
        return d;
    }();
    return *device;
}

// One row of the command table. Run tests needsPower before hasRecord, so a null argument on a
// powered-down device gives ENODEV, not EFAULT.
struct CoreDevice::CommandHandler {
    unsigned long request;
    uvo_emu_call call;
    bool needsPower; // refused with ENODEV while the device is powered down
    bool hasRecord;  // refused with EFAULT without one; otherwise the argument is ignored
    void (*describe)(const void *arg, uvo_emu_command *entry); // null: nothing to log of the record
    int (CoreDevice::*handle)(int fd, void *arg, uvo_emu_command *entry);
};

const CoreDevice::CommandHandler *CoreDevice::FindCommand(unsigned long request)
{
    static const CommandHandler commands[] = {
        {FYRO_IOC_POWER_UP, UVO_EMU_POWER_UP, false, false, nullptr, &CoreDevice::PowerUp},
        {FYRO_IOC_POWER_DOWN, UVO_EMU_POWER_DOWN, true, false, nullptr, &CoreDevice::PowerDown},
        {FYRO_IOC_SEND_REQ, UVO_EMU_SEND_REQ, true, true, DescribeRequest, &CoreDevice::SendRequest},
        {FYRO_IOC_MAP_ALGO_BUF, UVO_EMU_MAP_ALGO_BUF, true, true, DescribeMapRecord,
         &CoreDevice::MapAlgoBuffer},
        {FYRO_IOC_UNMAP_ALGO_BUF, UVO_EMU_UNMAP_ALGO_BUF, true, true, DescribeMapRecord,
         &CoreDevice::UnmapAlgoBuffer},
        {FYRO_IOC_MAP_BUF, UVO_EMU_MAP_BUF, true, true, DescribeMapRecord, &CoreDevice::MapModuleMemory},
        {FYRO_IOC_UNMAP_BUF, UVO_EMU_UNMAP_BUF, true, true, DescribeModuleRecord,
         &CoreDevice::UnmapModuleMemory},
        {FYRO_IOC_GET_MEM_SIZE, UVO_EMU_GET_MEM_SIZE, true, true, DescribeModuleRecord,
         &CoreDevice::GetMemSize},
    };
    for (const CommandHandler &command : commands) {
        if (command.request == request)
            return &command;
    }
    return nullptr;
}

// An unknown request returns ENOTTY before it is counted or logged. Any other command ends in one
// log entry, whether it was carried out, refused or made to fail.
int CoreDevice::Ioctl(int fd, unsigned long request, void *arg)
{
    const CommandHandler *command = FindCommand(request);
    if (command == nullptr)
        return ENOTTY;
    uvo_emu_command entry = {};
    entry.call = command->call;
    // Done before the outcome is known, so that refused commands are logged with their module and
    // sizes too.
    if (arg != nullptr && command->describe != nullptr)
        command->describe(arg, &entry);
    int err = RecordCall(command->call);
    // An injected failure skips the handler, so the device's state stays as it was.
    if (err == 0)
        err = Run(*command, fd, arg, &entry);
    entry.result = err == 0 ? 0 : -1;
    entry.error = err;
    Log(entry);
    return err;
}

int CoreDevice::Run(const CommandHandler &command, int fd, void *arg, uvo_emu_command *entry)
{
    if (command.needsPower) {
        // The lock ends with this block because handlers take mutex_ themselves and it is not
        // recursive. Power may therefore change before the handler runs, which is why PowerDown
        // and SendRequest look again.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!powered_)
            return ENODEV;
    }
    if (command.hasRecord && arg == nullptr)
        return EFAULT;
    return (this->*command.handle)(fd, arg, entry);
}

int CoreDevice::PowerUp(int, void *, uvo_emu_command *)
{
    std::lock_guard<std::mutex> lock(mutex_);
    powered_ = true;
    return 0;
}

int CoreDevice::PowerDown(int, void *, uvo_emu_command *)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!powered_)
        return ENODEV; // powered down by another caller since Run looked
    if (insideAll_ != 0) {
        ++busyPowerDowns_; // a client bug: the device is working
        return EBUSY;
    }
    powered_ = false;
    return 0;
}

int CoreDevice::MapAlgoBuffer(int fd, void *arg, uvo_emu_command *)
{
    return MapMemory(fd, arg, true);
}

int CoreDevice::MapModuleMemory(int fd, void *arg, uvo_emu_command *)
{
    return MapMemory(fd, arg, false);
}

// The caller's record is written back only on success; a bad module number leaves it untouched.
int CoreDevice::GetMemSize(int, void *arg, uvo_emu_command *entry)
{
    FyroMemSizeArg rec;
    memcpy(&rec, arg, sizeof rec);
    if (rec.moduleId >= UVO_EMU_MODULES)
        return EINVAL;
    std::lock_guard<std::mutex> lock(mutex_);
    rec.memSize = memSize_[rec.moduleId];
    entry->mem_size = rec.memSize;
    memcpy(arg, &rec, sizeof rec);
    return 0;
}

// Shared by both kinds of mapping: algo picks the slot by module and index, otherwise the module
// has a single slot and index must be 0. The descriptor is resolved before mutex_ is taken, so a
// bad one is reported ahead of a bad index, attribute or size.
int CoreDevice::MapMemory(int fd, const void *arg, bool algo)
{
    FyroMapArg rec;
    memcpy(&rec, arg, sizeof rec);
    if (rec.moduleId >= UVO_EMU_MODULES)
        return EINVAL;
    std::shared_ptr<DmaBuf> buf;
    if (int err = FindDmaBuf(rec.fd, &buf))
        return err;
    std::lock_guard<std::mutex> lock(mutex_);
    if ((algo ? rec.index >= UVO_EMU_INSTANCES : rec.index != 0) || rec.attribute != FYRO_MAP_ATTRIBUTE)
        return EINVAL;
    if (rec.size == 0 || rec.size > buf->Size())
        return EINVAL;
    // Module 1 reports 0x20000 by default, so a mapping of 0x10000 is refused even when the buffer
    // itself is larger. Algorithm buffers have no such minimum here.
    if (!algo && rec.size < memSize_[rec.moduleId])
        return EINVAL; // smaller than the module needs
    Mapping &slot = algo ? algoMap_[rec.moduleId][rec.index] : moduleMap_[rec.moduleId];
    // A taken slot is never replaced; the client has to unmap it first.
    if (slot.buf)
        return EBUSY;
    // The slot's reference keeps the buffer alive after the client closes rec.fd. The fd stored is
    // the device descriptor the command came through, which Release compares, not the buffer's.
    slot = Mapping{buf, rec.size, fd};
    return 0;
}

// The descriptor is ignored, so a mapping can be undone through another descriptor than the one
// that made it.
int CoreDevice::UnmapModuleMemory(int, void *arg, uvo_emu_command *)
{
    FyroUnmapArg rec;
    memcpy(&rec, arg, sizeof rec);
    if (rec.moduleId >= UVO_EMU_MODULES)
        return EINVAL;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!moduleMap_[rec.moduleId].buf)
        return ENOENT;
    // A request of this module still counts on the mapping until it leaves.
    if (inside_[rec.moduleId] != 0)
        return EBUSY;
    moduleMap_[rec.moduleId] = Mapping{};
    return 0;
}

// Only the module and index of the record select the mapping; its fd and size are not compared.
// Just a request of the same module and index blocks the unmapping, not one of another index.
int CoreDevice::UnmapAlgoBuffer(int, void *arg, uvo_emu_command *)
{
    FyroMapArg rec;
    memcpy(&rec, arg, sizeof rec);
    if (rec.moduleId >= UVO_EMU_MODULES || rec.index >= UVO_EMU_INSTANCES)
        return EINVAL;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!algoMap_[rec.moduleId][rec.index].buf)
        return ENOENT;
    if (algoInside_[rec.moduleId][rec.index] != 0)
        return EBUSY;
    algoMap_[rec.moduleId][rec.index] = Mapping{};
    return 0;
}

// Works in three steps: admission under the lock, the delay and the operation without it, and
// leaving under the lock again. A refusal during admission returns before any of the inside counts
// is raised; past that point each path must reach the decrements below.
int CoreDevice::SendRequest(int, void *arg, uvo_emu_command *)
{
    const auto *req = static_cast<const FyroDrvReq *>(arg);
    const uint32_t instance = req->instance_id;
    const uint32_t module = static_cast<uint32_t>(req->work_module);
    std::shared_ptr<DmaBuf> shared;
    uint32_t sharedSize;
    unsigned delayUs;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!powered_)
            return ENODEV;
        if (module >= UVO_EMU_MODULES || instance >= UVO_EMU_INSTANCES)
            return EINVAL;
        if (!moduleMap_[module].buf || !algoMap_[module][instance].buf)
            return ENXIO;
        // This copy of the reference keeps the buffer valid for the whole request, even if Release
        // or Reset clears the slot meanwhile.
        shared = algoMap_[module][instance].buf;
        sharedSize = algoMap_[module][instance].size;
        delayUs = delayUs_[module];
        // With one request inside, a second raises the overlap count by one and the maximum to 2.
        // By default it is then refused and never enters; with refusal off it goes on and inside_
        // becomes 2 as well.
        if (inside_[module] != 0) {
            // A client bug: one module serves one request at a time.
            ++overlaps_;
            maxOverlap_[module] = std::max(maxOverlap_[module], inside_[module] + 1);
            fprintf(stderr, "uvo emulator: %u requests of module %u inside the device at once%s\n",
                    inside_[module] + 1, module, refuseOverlaps_ ? " (refused)" : "");
            if (refuseOverlaps_)
                return EBUSY;
        }
        ++inside_[module];
        maxOverlap_[module] = std::max(maxOverlap_[module], inside_[module]);
        ++algoInside_[module][instance];
        // insideAll_ is raised first and then compared, so the maximum includes this request.
        maxConcurrent_ = std::max(maxConcurrent_, ++insideAll_);
    }
    // The request counts as inside while it sleeps, which gives a client time to overlap it.
    // Sleeping without the lock lets other modules enter meanwhile.
    if (delayUs != 0)
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    const int err = RunRequest(*req, *shared, sharedSize);
    std::lock_guard<std::mutex> lock(mutex_);
    // Runs for failed requests as well; a count left raised would block unmapping and powering
    // down from then on.
    --inside_[module];
    --algoInside_[module][instance];
    // Release could not cut the power while requests were inside, so the last one to leave does
    // it.
    if (--insideAll_ == 0 && powerDownPending_) {
        powerDownPending_ = false;
        powered_ = false;
    }
    return err;
}

// Called after the command has ended, so entries stand in order of completion: a delayed request
// follows a shorter command that began after it.
void CoreDevice::Log(const uvo_emu_command &entry)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (CarriesModule(entry.call) && entry.module < UVO_EMU_MODULES)
        ++moduleCalls_[entry.call][entry.module];
    if (log_.size() < kLogCapacity)
        log_.push_back(entry);
}

void CoreDevice::Release(int fd, bool lastDescriptor)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Matches by owner: closing descriptor 5 drops what was mapped through 5 and keeps what was
    // mapped through 6. It does not wait for running requests, which hold their own reference to
    // the algorithm buffer.
    auto drop = [&](Mapping &m) {
        if (m.buf && m.ownerFd == fd) {
            m = Mapping{};
            ++releasedOnClose_;
        }
    };
    for (unsigned m = 0; m < UVO_EMU_MODULES; ++m) {
        drop(moduleMap_[m]);
        for (Mapping &algo : algoMap_[m])
            drop(algo);
    }
    if (!lastDescriptor)
        return;
    if (insideAll_ != 0) {
        ++busyPowerDowns_; // a client bug: closed while the device works
        powerDownPending_ = true;
    } else {
        powered_ = false;
    }
}

// The caller holds mutex_, or is the only one with the object. The inside counts are deliberately
// left alone: requests still running will decrement them, and from 0 these unsigned counts would
// wrap.
void CoreDevice::ResetLocked()
{
    powered_ = false;
    for (unsigned m = 0; m < UVO_EMU_MODULES; ++m) {
        memSize_[m] = kDefaultMemSize[m];
        moduleMap_[m] = Mapping{};
        for (Mapping &algo : algoMap_[m])
            algo = Mapping{};
        maxOverlap_[m] = 0;
        delayUs_[m] = 0;
        for (auto &calls : moduleCalls_)
            calls[m] = 0;
    }
    overlaps_ = 0;
    refuseOverlaps_ = true;
    busyPowerDowns_ = 0;
    powerDownPending_ = false;
    // Requests that are still inside belong to the new period, so the maximum starts from them and
    // not from 0.
    maxConcurrent_ = insideAll_;
    releasedOnClose_ = 0;
    log_.clear();
}

void CoreDevice::Reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    ResetLocked();
}

// Existing mappings are not checked again; the new size applies to later mappings and size
// queries.
int CoreDevice::SetMemSize(unsigned module, uint32_t size)
{
    if (module >= UVO_EMU_MODULES)
        return -1;
    std::lock_guard<std::mutex> lock(mutex_);
    memSize_[module] = size;
    return 0;
}

void CoreDevice::SetSendDelay(int module, unsigned delayUs)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (unsigned m = 0; m < UVO_EMU_MODULES; ++m) {
        if (module < 0 || static_cast<unsigned>(module) == m)
            delayUs_[m] = delayUs;
    }
}

bool CoreDevice::Powered()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return powered_;
}

unsigned long CoreDevice::ModuleCalls(uvo_emu_call call, unsigned module)
{
    if (call < 0 || call >= UVO_EMU_CALL_KINDS || module >= UVO_EMU_MODULES)
        return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    return moduleCalls_[call][module];
}

// Returns the full length of the log, which may be more than max.
size_t CoreDevice::CommandLog(uvo_emu_command *out, size_t max)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < max && i < log_.size(); ++i)
        out[i] = log_[i];
    return log_.size();
}

bool CoreDevice::ModuleMapping(unsigned module, uvo_emu_mapping *out)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (module >= UVO_EMU_MODULES || !moduleMap_[module].buf)
        return false;
    if (out != nullptr)
        DescribeMapping(moduleMap_[module].buf, moduleMap_[module].size, out);
    return true;
}

bool CoreDevice::AlgoMapping(unsigned module, unsigned index, uvo_emu_mapping *out)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (module >= UVO_EMU_MODULES || index >= UVO_EMU_INSTANCES || !algoMap_[module][index].buf)
        return false;
    if (out != nullptr)
        DescribeMapping(algoMap_[module][index].buf, algoMap_[module][index].size, out);
    return true;
}

unsigned long CoreDevice::ReleasedOnClose()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return releasedOnClose_;
}

// 1 means that requests entered without overlapping, 0 that none has entered since the last reset.
unsigned CoreDevice::MaxOverlap(unsigned module)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return module < UVO_EMU_MODULES ? maxOverlap_[module] : 0;
}

unsigned long CoreDevice::Overlaps()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return overlaps_;
}

unsigned CoreDevice::MaxConcurrent()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return maxConcurrent_;
}

// buf must not be null, since an empty slot holds a null pointer and would match it.
bool CoreDevice::HoldsMapping(const DmaBuf *buf)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (unsigned m = 0; m < UVO_EMU_MODULES; ++m) {
        if (moduleMap_[m].buf.get() == buf)
            return true;
        for (const Mapping &algo : algoMap_[m]) {
            if (algo.buf.get() == buf)
                return true;
        }
    }
    return false;
}

void CoreDevice::SetOverlapRefusal(bool on)
{
    std::lock_guard<std::mutex> lock(mutex_);
    refuseOverlaps_ = on;
}

// Counts refused power-down commands as well as last closes that found a request inside.
unsigned long CoreDevice::BusyPowerDowns()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return busyPowerDowns_;
}

} // namespace uvo_host
