// A recording draw layer for the emulated GS: every call it receives is kept in order, with
// the thread it came on. It can also pass primitives to the software rasteriser (so GS memory
// shows them) and hold each list start until released (to see what runs while it waits).
#pragma once
#include <mutex>
#include <thread>
#include <vector>

#include "gs/chip/gs_state.h"
#include "port/gs/gs_draw_ops.h"

struct FakeDrawCall {
    int kind, ctx;
    GsVertex v[3];
    std::thread::id thread;
};
struct FakeDrawLog {
    std::vector<FakeDrawCall> draws;
    std::vector<u64> natives;
    std::vector<int> fbUploads;
    int inits = 0, listStarts = 0, frameEnds = 0, holds = 0;
    std::thread::id initThread;
};

const GsDrawOps *FakeDraw_Ops();
// Forgets everything recorded and every option.
void FakeDraw_Reset();
// A copy of the log, taken under its lock.
FakeDrawLog FakeDraw_Log();
void FakeDraw_SetInitResult(int result);
void FakeDraw_SetForwardToSoft(bool on);
// While held, each list start blocks until FakeDraw_Release (or the hold is cleared).
void FakeDraw_Hold(bool on);
void FakeDraw_Release();
// Waits until a list start is blocked in the hold (false after `ms` milliseconds).
bool FakeDraw_WaitHeld(int ms);
