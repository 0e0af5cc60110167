// The overlay's replay video recorder as the audio engine sees it.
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
