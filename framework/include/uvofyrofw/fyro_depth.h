/* Depth-map entry points: the vendor library's depth-map algorithm, reached
   without the accelerator pipeline. The arguments' meaning is the algorithm
   library's. Compiles as C and C++. */
#ifndef UVOFYROFW_FYRO_DEPTH_H
#define UVOFYROFW_FYRO_DEPTH_H

#include <uvofyrofw/export.h>

UVO_EXTERN_C_BEGIN

/* Loads the algorithm library if needed and returns its initialisation's
   result, or -1 when the library cannot be loaded. */
UVO_EXPORT int FyroDepthInit(int a, void *b, int c, void *d, int e);
/* Forward to the library's pre- and post-processing; -1 when not loaded. */
UVO_EXPORT int FyroDepthPreprocess(int a, void *b, int c, void *d, int e);
UVO_EXPORT int FyroDepthPostprocess(int a, void *b, int c, void *d, int e);
/* Unloads; returns dlclose's result, or 0 when nothing was loaded. */
UVO_EXPORT int FyroDepthDeinit(void);

UVO_EXTERN_C_END

#endif
