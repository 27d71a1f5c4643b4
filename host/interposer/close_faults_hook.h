/* How the interposed close asks for an injected failure. */
#ifndef UVO_HOST_CLOSE_FAULTS_HOOK_H
#define UVO_HOST_CLOSE_FAULTS_HOOK_H

/* 1, with the error in *err, when the close of fd is to fail (one armed
   failure is used up); 0 otherwise. Called before fd is closed. */
int uvo_take_close_fault(int fd, int *err);

#endif
