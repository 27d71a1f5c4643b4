// Failure injection into the reference algorithm library's accelerator entry
// points, for tests of their callers. Exported by libvornfyro.so; every
// function is thread-safe. Compiles as C and C++.
#ifndef UVO_HOST_VORN_FAULTS_H
#define UVO_HOST_VORN_FAULTS_H

#ifdef __cplusplus
extern "C" {
#endif

enum vorn_entry {
    VORN_ENTRY_GET_MEMORY_SIZE, /* KovanGetMemorySize */
    VORN_ENTRY_PROCESS_CALL,    /* KovanProcessAlgoCall */
    VORN_ENTRY_PROCESS_PACKAGE, /* KovanProcessAlgoPackage */
    VORN_ENTRY_KINDS
};

/* Makes the nth call of the entry from now (1 = the next) and count - 1 more
   after it return -1 without doing anything; count 0 makes every call from
   the nth on fail; nth 0 clears the entry. */
void vorn_fail_entry(enum vorn_entry entry, unsigned nth, unsigned count);
/* Calls of the entry since the last vorn_reset_entries, failed ones included. */
unsigned long vorn_entry_calls(enum vorn_entry entry);
/* No failures armed, counters zero. */
void vorn_reset_entries(void);

#ifdef __cplusplus
}
#endif

#endif
