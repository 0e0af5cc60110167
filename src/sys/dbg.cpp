// Debug hooks: called by the start-up, frame begin and end, and the stage's picture read-back.
#include "sys/dbg.h"

#include "sys/startup.h"

void Dbg_Init() {}
void Dbg_BeginFrame() {}
void Dbg_EndFrame() {}
void Dbg_AfterStoreImage() {}
