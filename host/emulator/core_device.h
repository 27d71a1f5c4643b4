// The emulated accelerator driver behind "/dev/uvo_core": power state, the
// memory each module reports and has mapped, the algorithm buffer of each
// module and instance index, and the requests inside the device.
#ifndef UVO_HOST_EMULATOR_CORE_DEVICE_H
#define UVO_HOST_EMULATOR_CORE_DEVICE_H

#include "host/emulator/dma_buf.h"

#include <uvo_host/emulator_control.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace uvo_host {

class CoreDevice {
public:
    static CoreDevice &Get();

    // One command on a descriptor of the device. Returns 0, or the errno of
    // the refusal.
    int Ioctl(int fd, unsigned long request, void *arg);
    // The driver's release of descriptor fd: drops the mappings made through
    // it, and powers down when no descriptor of the device is left open (once
    // the requests inside have left, as a file's release waits for the calls
    // still running on it).
    void Release(int fd, bool lastDescriptor);

    void Reset();
    int SetMemSize(unsigned module, uint32_t size);
    void SetSendDelay(int module, unsigned delayUs);
    bool Powered();
    unsigned long ModuleCalls(uvo_emu_call call, unsigned module);
    size_t CommandLog(uvo_emu_command *out, size_t max);
    bool ModuleMapping(unsigned module, uvo_emu_mapping *out);
    bool AlgoMapping(unsigned module, unsigned index, uvo_emu_mapping *out);
    unsigned long ReleasedOnClose();
    unsigned MaxOverlap(unsigned module);
    unsigned long Overlaps();
    void SetOverlapRefusal(bool on);
    unsigned long BusyPowerDowns();
    unsigned MaxConcurrent();
    bool HoldsMapping(const DmaBuf *buf);

private:
    struct Mapping {
        std::shared_ptr<DmaBuf> buf;
        uint32_t size = 0;
        int ownerFd = -1;
    };

    // The driver's commands, one handler each (the table is in core_device.cpp).
    struct CommandHandler;
    static const CommandHandler *FindCommand(unsigned long request);
    int Run(const CommandHandler &command, int fd, void *arg, uvo_emu_command *entry);

    int PowerUp(int fd, void *arg, uvo_emu_command *entry);
    int PowerDown(int fd, void *arg, uvo_emu_command *entry);
    int SendRequest(int fd, void *arg, uvo_emu_command *entry);
    int MapAlgoBuffer(int fd, void *arg, uvo_emu_command *entry);
    int UnmapAlgoBuffer(int fd, void *arg, uvo_emu_command *entry);
    int MapModuleMemory(int fd, void *arg, uvo_emu_command *entry);
    int UnmapModuleMemory(int fd, void *arg, uvo_emu_command *entry);
    int GetMemSize(int fd, void *arg, uvo_emu_command *entry);
    int MapMemory(int fd, const void *arg, bool algo);
    void Log(const uvo_emu_command &entry);
    void ResetLocked();

    std::mutex mutex_;
    bool powered_ = false;
    uint32_t memSize_[UVO_EMU_MODULES] = {};
    Mapping moduleMap_[UVO_EMU_MODULES];
    Mapping algoMap_[UVO_EMU_MODULES][UVO_EMU_INSTANCES];
    unsigned inside_[UVO_EMU_MODULES] = {};
    unsigned algoInside_[UVO_EMU_MODULES][UVO_EMU_INSTANCES] = {};
    unsigned insideAll_ = 0;
    unsigned maxOverlap_[UVO_EMU_MODULES] = {};
    unsigned long overlaps_ = 0;
    bool refuseOverlaps_ = true;
    unsigned long busyPowerDowns_ = 0; // power-downs and last closes with a request inside
    bool powerDownPending_ = false;    // the last descriptor closed with a request inside
    unsigned maxConcurrent_ = 0;
    unsigned delayUs_[UVO_EMU_MODULES] = {};
    unsigned long moduleCalls_[UVO_EMU_CALL_KINDS][UVO_EMU_MODULES] = {};
    unsigned long releasedOnClose_ = 0;
    std::vector<uvo_emu_command> log_;
};

} // namespace uvo_host

#endif
