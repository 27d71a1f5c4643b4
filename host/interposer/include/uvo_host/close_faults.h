/* Failing closes on purpose, for tests of code that must notice that a
   close reported an error (a write the file system deferred, then lost).
   Exported by the host interposer library; compiles as C and C++. */
#ifndef UVO_HOST_CLOSE_FAULTS_H
#define UVO_HOST_CLOSE_FAULTS_H

#ifdef __cplusplus
extern "C" {
#endif

/* The next `count` closes of a descriptor whose file is `path` (as
   /proc/self/fd names it: absolute, links resolved) release the descriptor
   as usual and then report -1 with errno `err`, as Linux does for a close
   that fails. A NULL path or a count of 0 or below stops failing closes.
   Replaces an earlier setting; thread-safe. */
void uvo_host_fail_closes(const char *path, int err, int count);

#ifdef __cplusplus
}
#endif

#endif
