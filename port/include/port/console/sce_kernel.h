// The console kernel's thread and cache calls. Simplified: the game thread is the only game
// thread and there is no data cache to write back, so each call succeeds at once.
#pragma once

extern "C" {
int GetThreadId();  // 1
int ChangeThreadPriority(int thread, int priority);  // 0, no effect
int FlushCache(int mode);  // no effect
void *func_002B4AF0();  // null
}
