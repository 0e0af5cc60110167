// Voice chat as the audio engine sees it.
#pragma once

enum class ExitStatus : int;  // common/exit_status.h

// Gain 0..1 of a voice at a distance: 1 up to 12, 0 from 360, smooth between; 0 for a negative
// or non-finite distance.
float PortVoice_ProximityGain(float distance);
// The voice test harness ("KRV_VOICE_SELFTEST"); returns the process's exit status.
ExitStatus PortVoice_TestRun();
// The speakers' world this blank: mode, listener and n positions of 16 bytes.
void PortVoice_World(int mode, int listener, int count, const float *positions);
