/*
 * Keeps one log and a few option flags behind sLock and offers a GsDrawOps table whose entries
 * write to that log. The thread that draws and the thread that runs the test may differ, so both
 * sides take the lock and signal each other through sCond. For a controlled stall, a test turns
 * the hold on, causes a list start, waits with FakeDraw_WaitHeld, looks at the log and then
 * releases.
 */
#include "support/gs_fake_draw.h"

#include <chrono>
#include <condition_variable>

#include "gs/draw/gs_draw.h"
#include "gs/soft/gs_soft.h"


namespace {
std::mutex sLock;
std::condition_variable sCond;
FakeDrawLog sLog;
int sInitResult = 1;
bool sForward, sHold, sHeld, sReleased;

int Init() {
    std::lock_guard<std::mutex> lk(sLock);
    sLog.inits++;
    sLog.initThread = std::this_thread::get_id();
    return sInitResult;
}
int IsGl() { return 0; }
void ListStart() {
    std::unique_lock<std::mutex> lk(sLock);
    sLog.listStarts++;
    if (!sHold) return;
    sHeld = true;
    sCond.notify_all();
    // The wait gives up sLock, so the log can be read while the list start is blocked. sReleased
    // is cleared afterwards, so one release lets one list start through. A release made beforehand
    // lets the next one pass without blocking.
    sCond.wait(lk, [] { return sReleased || !sHold; });
    sReleased = false;
    sHeld = false;
}
void Draw(int kind, int ctx, const GsVertex *v) {
    bool forward;
    {
        std::lock_guard<std::mutex> lk(sLock);
        // The flag is copied so that the rasteriser runs after sLock is dropped.
        forward = sForward;
        FakeDrawCall c{kind, ctx, {}, std::this_thread::get_id()};
        int n = kind == kGsDrawPoint ? 1 : kind == kGsDrawTriangle ? 3 : 2;
        for (int i = 0; i < n; i++) c.v[i] = v[i];
        sLog.draws.push_back(c);
    }
    if (forward) GsSoft_Ops()->draw(kind, ctx, v);
}
void Native(u64 value) {
    std::lock_guard<std::mutex> lk(sLock);
    sLog.natives.push_back(value);
}
void FbUpload(int second) {
    std::lock_guard<std::mutex> lk(sLock);
    sLog.fbUploads.push_back(second);
}
void FrameEnd() {
    std::lock_guard<std::mutex> lk(sLock);
    sLog.frameEnds++;
    GsDraw_Stats().fbUploads = 0;  // presented
}
void HoldFrame() {
    std::lock_guard<std::mutex> lk(sLock);
    sLog.holds++;
}

// The entries are positional and must follow the member order of GsDrawOps.
const GsDrawOps kOps = {
    sizeof(GsDrawOps), kGsDrawOpsVersion, "recording fake", Init,    IsGl,      ListStart, Draw,    Native, FbUpload,
    FrameEnd,          nullptr,           nullptr,          nullptr, HoldFrame, nullptr,   nullptr, nullptr};
}  // namespace

const GsDrawOps *FakeDraw_Ops() { return &kOps; }

void FakeDraw_Reset() {
    std::lock_guard<std::mutex> lk(sLock);
    sLog = FakeDrawLog{};
    sInitResult = 1;
    // Clearing sHold also frees a list start that is still blocked.
    sForward = sHold = sHeld = sReleased = false;
    sCond.notify_all();
}

FakeDrawLog FakeDraw_Log() {
    std::lock_guard<std::mutex> lk(sLock);
    return sLog;
}

void FakeDraw_SetInitResult(int result) {
    std::lock_guard<std::mutex> lk(sLock);
    sInitResult = result;
}

void FakeDraw_SetForwardToSoft(bool on) {
    std::lock_guard<std::mutex> lk(sLock);
    sForward = on;
}

void FakeDraw_Hold(bool on) {
    std::lock_guard<std::mutex> lk(sLock);
    sHold = on;
    sCond.notify_all();
}

void FakeDraw_Release() {
    std::lock_guard<std::mutex> lk(sLock);
    sReleased = true;
    sCond.notify_all();
}

bool FakeDraw_WaitHeld(int ms) {
    std::unique_lock<std::mutex> lk(sLock);
    return sCond.wait_for(lk, std::chrono::milliseconds(ms), [] { return sHeld; });
}
