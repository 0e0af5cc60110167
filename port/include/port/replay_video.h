// The overlay's replay video recorder as the audio engine sees it.
#pragma once

// Receives every mixed buffer of the sound device (32-bit float samples).
void Port_ReplayVideoAudio(const float *samples, int bytes, int rate, int channels);
