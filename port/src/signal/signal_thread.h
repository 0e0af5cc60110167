// Private to the signalling service: what its backend threads share with the service.
#pragma once

namespace krvsignal {
// The backend threads ("KRV online signaling"): the worker API's and the project pair's.
int cloudEntry(void *);
int entry(void *);
// True once Close asks the thread to leave.
bool ThreadQuit();
// Sleeps on the wake-up at most `ms`; true when woken.
bool ThreadWait(int ms);
// Unpins the room when the game released it and forgets the released generations.
void ThreadTakeReleased();
}  // namespace krvsignal
