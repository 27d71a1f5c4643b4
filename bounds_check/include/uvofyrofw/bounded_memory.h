/* Bounded memory functions: every call takes the destination's capacity and
   never writes beyond it. */
#ifndef UVOFYROFW_BOUNDED_MEMORY_H
#define UVOFYROFW_BOUNDED_MEMORY_H

#include <uvofyrofw/bounded_types.h>
#include <uvofyrofw/export.h>

UVO_EXTERN_C_BEGIN

/* Returns the runtime's version text "1.1.16"; stores 0x0510 into *verNumber
   when it is not null. */
UVO_EXPORT const char *GetVornBolcVersion(unsigned short *verNumber);

UVO_EXTERN_C_END

#endif
