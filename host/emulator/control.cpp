// The control interface of emulator_control.h, exported by the interposer.
#include "host/emulator/call_ledger.h"
#include "host/emulator/core_device.h"
#include "host/emulator/dma_heap.h"

#include <uvo_host/emulator_control.h>

#define UVO_EMU_API extern "C" __attribute__((visibility("default")))

using namespace uvo_host;

// Each part is reset under its own lock, one after the other, so a call running meanwhile may be
// counted before one reset and after another. Do this while no client is at work if exact counts
// matter.
UVO_EMU_API void uvo_emu_reset(void)
{
    CoreDevice::Get().Reset();
    ResetCallLedger();
    DmaHeap::Get().SetCacheModel(true);
    DmaHeap::Get().ResetCounters();
}

UVO_EMU_API void uvo_emu_fail_call(enum uvo_emu_call call, unsigned nth, unsigned count, int err)
{
    InjectFailure(call, nth, count, err);
}

UVO_EMU_API int uvo_emu_set_mem_size(unsigned module, uint32_t size)
{
    return CoreDevice::Get().SetMemSize(module, size);
}

// A negative module sets the delay of all modules; a number past the last one changes nothing.
UVO_EMU_API void uvo_emu_set_send_delay_us(int module, unsigned delay_us)
{
    CoreDevice::Get().SetSendDelay(module, delay_us);
}

UVO_EMU_API void uvo_emu_set_cache_model(int on)
{
    DmaHeap::Get().SetCacheModel(on != 0);
}

UVO_EMU_API unsigned long uvo_emu_calls(enum uvo_emu_call call)
{
    return CallCount(call);
}

// Counts by the module number in the call's record. Power commands name no module and so stay at 0
// here, while uvo_emu_calls does count them.
UVO_EMU_API unsigned long uvo_emu_module_calls(enum uvo_emu_call call, unsigned module)
{
    return CoreDevice::Get().ModuleCalls(call, module);
}

// Returns the number of entries logged, not copied: with 10 logged and max 4, it fills 4 and
// returns 10. A null out copies nothing, which is a way to ask for the size first.
UVO_EMU_API size_t uvo_emu_command_log(struct uvo_emu_command *out, size_t max)
{
    return CoreDevice::Get().CommandLog(out, out == nullptr ? 0 : max);
}

UVO_EMU_API int uvo_emu_powered(void)
{
    return CoreDevice::Get().Powered() ? 1 : 0;
}

UVO_EMU_API int uvo_emu_module_mapping(unsigned module, struct uvo_emu_mapping *out)
{
    return CoreDevice::Get().ModuleMapping(module, out) ? 1 : 0;
}

UVO_EMU_API int uvo_emu_algo_mapping(unsigned module, unsigned index, struct uvo_emu_mapping *out)
{
    return CoreDevice::Get().AlgoMapping(module, index, out) ? 1 : 0;
}

UVO_EMU_API unsigned long uvo_emu_released_on_close(void)
{
    return CoreDevice::Get().ReleasedOnClose();
}

UVO_EMU_API unsigned uvo_emu_max_overlap(unsigned module)
{
    return CoreDevice::Get().MaxOverlap(module);
}

UVO_EMU_API unsigned long uvo_emu_overlaps(void)
{
    return CoreDevice::Get().Overlaps();
}

UVO_EMU_API void uvo_emu_set_overlap_refusal(int on)
{
    CoreDevice::Get().SetOverlapRefusal(on != 0);
}

UVO_EMU_API unsigned long uvo_emu_busy_power_downs(void)
{
    return CoreDevice::Get().BusyPowerDowns();
}

UVO_EMU_API unsigned uvo_emu_max_concurrent_requests(void)
{
    return CoreDevice::Get().MaxConcurrent();
}

// The shared pointer keeps the buffer alive if fd is closed meanwhile. The counters are loaded one
// by one, so with a request running they may not belong to the same moment.
UVO_EMU_API int uvo_emu_get_buffer_stats(int fd, struct uvo_emu_buffer_stats *out)
{
    std::shared_ptr<DmaBuf> buf = DmaHeap::Get().Find(fd);
    if (!buf || out == nullptr)
        return -1;
    out->buffer_id = buf->Inode();
    out->size = buf->Size();
    out->flushes = buf->flushes.load();
    out->invalidates = buf->invalidates.load();
    out->device_reads = buf->deviceReads.load();
    out->device_writes = buf->deviceWrites.load();
    out->cpu_mappings = DmaHeap::Get().CpuMappings(*buf);
    out->device_mapped = CoreDevice::Get().HoldsMapping(buf.get()) ? 1 : 0;
    return 0;
}

UVO_EMU_API size_t uvo_emu_live_buffers(void)
{
    return DmaHeap::Get().LiveCount();
}
