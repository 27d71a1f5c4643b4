/* The ioctl commands of the anonymous shared memory driver ("/dev/ashmem"),
   spoken by the library and by the host platform's stand-in. Type byte 0x77
   ('w'). Value arguments (size, protection mask) are passed as the ioctl
   argument itself, not through a pointer. Compiles as C and C++. */
#ifndef UVO_CONTRACTS_ASHMEM_IOCTL_H
#define UVO_CONTRACTS_ASHMEM_IOCTL_H

#include <stdint.h>
#include <sys/ioctl.h>

#define UVO_ASHMEM_IOC_TYPE 0x77
/* Size of the name buffer, its terminating NUL included. */
#define UVO_ASHMEM_NAME_LEN 256

/* Argument: address of a UVO_ASHMEM_NAME_LEN-byte, NUL-terminated name. */
#define UVO_ASHMEM_SET_NAME _IOW(UVO_ASHMEM_IOC_TYPE, 1, char[UVO_ASHMEM_NAME_LEN])
/* Argument: the size in bytes. Refused once the region is mapped. */
#define UVO_ASHMEM_SET_SIZE _IOW(UVO_ASHMEM_IOC_TYPE, 3, uint64_t)
/* Argument: 0. Result: the size. */
#define UVO_ASHMEM_GET_SIZE _IO(UVO_ASHMEM_IOC_TYPE, 4)
/* Argument: PROT_* bits; a mask may only narrow. */
#define UVO_ASHMEM_SET_PROT_MASK _IOW(UVO_ASHMEM_IOC_TYPE, 5, uint64_t)
/* Result: the PROT_* bits of the mask. */
#define UVO_ASHMEM_GET_PROT_MASK _IO(UVO_ASHMEM_IOC_TYPE, 6)

#ifdef __cplusplus
#define UVO_ASHMEM_STATIC_ASSERT static_assert
#else
#define UVO_ASHMEM_STATIC_ASSERT _Static_assert
#endif

UVO_ASHMEM_STATIC_ASSERT(UVO_ASHMEM_SET_NAME == 0x41007701u, "set-name command");
UVO_ASHMEM_STATIC_ASSERT(UVO_ASHMEM_SET_SIZE == 0x40087703u, "set-size command");
UVO_ASHMEM_STATIC_ASSERT(UVO_ASHMEM_GET_SIZE == 0x7704u, "get-size command");
UVO_ASHMEM_STATIC_ASSERT(UVO_ASHMEM_SET_PROT_MASK == 0x40087705u, "set-protection-mask command");
UVO_ASHMEM_STATIC_ASSERT(UVO_ASHMEM_GET_PROT_MASK == 0x7706u, "get-protection-mask command");

#undef UVO_ASHMEM_STATIC_ASSERT

#endif
