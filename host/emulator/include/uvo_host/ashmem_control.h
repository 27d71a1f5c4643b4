/* Control of the host platform's stand-in for the ashmem driver
   "/dev/ashmem", exported by the host interposer library. While a host root
   is named and the device is present (the default), opening "/dev/ashmem"
   gives a region that speaks the driver's ioctl commands, in this process
   and in every process it passes the descriptor to. Compiles as C and
   C++. */
#ifndef UVO_HOST_ASHMEM_CONTROL_H
#define UVO_HOST_ASHMEM_CONTROL_H

#ifdef __cplusplus
extern "C" {
#endif

/* present 0: the stand-in is gone, and "/dev/ashmem" is looked up under the
   host root like the platform's other paths (where it is normally missing);
   otherwise the stand-in serves it. Thread-safe. */
void uvo_emu_ashmem_set_present(int present);

#ifdef __cplusplus
}
#endif

#endif
