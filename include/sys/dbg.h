// Debug hooks of the frame loop. They do nothing in this game; Dbg_Init is in sys/startup.h.
#pragma once

void Dbg_BeginFrame();
void Dbg_EndFrame();
void Dbg_AfterStoreImage();
