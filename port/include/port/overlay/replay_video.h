// The replay video entry points through which the battle sequence, the renderer and the audio
// engine would write a replay as a video file. Video writing is not available in this build: every
// entry point is inert (nothing is wanted, nothing starts).
#pragma once

// Receives every mixed buffer of the sound device (32-bit float samples).
void Port_ReplayVideoAudio(const float *samples, int bytes, int rate, int channels);
// 1 when the recorder wants a picture of the window this frame.
int Port_ReplayVideoDue();
// One window picture with the overlay: rows of `pitch` bytes of 4-byte pixels, blue first when
// `bgra`, the bottom row first when `bottomUp`. The pixels are the caller's; they are copied.
void Port_ReplayVideoFrame(const unsigned char *pixels, int width, int height, int pitch, int bgra, int bottomUp);
// The replay video writer as the viewer drives it: whether it can write at all, whether it writes
// now, and starting (1 when it started) and stopping it.
int Port_ReplayVideoAvailable();
int Port_ReplayVideoActive();
int Port_ReplayVideoStart();
void Port_ReplayVideoStop();
// 0: idle.
int Port_ReplayVideoStatus();

// Tests: answers the calls above from `hooks` (each null member keeps the inert answer; null: all).
struct PortReplayVideoHooks {
    int (*available)();
    int (*active)();
    int (*start)();
    void (*stop)();
    int (*due)();
    void (*frame)(const unsigned char *pixels, int width, int height, int pitch, int bgra, int bottomUp);
};
void PortReplayVideo_SetHooksForTest(const PortReplayVideoHooks *hooks);
