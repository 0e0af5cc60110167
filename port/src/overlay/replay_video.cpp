// Replay video entry points. No video writer is built in: the sequence and the renderer asking for
// a frame always hear "no", so they never capture pictures for a video.
#include "port/overlay/replay_video.h"

namespace {
const PortReplayVideoHooks *sHooks;  // tests only
}  // namespace

int Port_ReplayVideoAvailable() { return sHooks && sHooks->available ? sHooks->available() : 0; }
int Port_ReplayVideoActive() { return sHooks && sHooks->active ? sHooks->active() : 0; }
int Port_ReplayVideoStart() { return sHooks && sHooks->start ? sHooks->start() : 0; }
int Port_ReplayVideoStatus() { return 0; }
int Port_ReplayVideoDue() { return sHooks && sHooks->due ? sHooks->due() : 0; }
void Port_ReplayVideoStop() {
    if (sHooks && sHooks->stop) sHooks->stop();
}
void Port_ReplayVideoFrame(const unsigned char *pixels, int width, int height, int pitch, int bgra, int bottomUp) {
    if (sHooks && sHooks->frame) sHooks->frame(pixels, width, height, pitch, bgra, bottomUp);
}
void Port_ReplayVideoAudio(const float *, int, int, int) {}

void PortReplayVideo_SetHooksForTest(const PortReplayVideoHooks *hooks) { sHooks = hooks; }
