/* What the recording device hooks observed. */
#ifndef UVO_TESTS_RECORDING_HOOKS_H
#define UVO_TESTS_RECORDING_HOOKS_H

#ifdef __cplusplus
extern "C" {
#endif

void *recording_hooks_page(void);
int recording_hooks_device_closes(void);

#ifdef __cplusplus
}
#endif

#endif
