// Voice chat as the audio engine sees it.
#pragma once

// Gain 0..1 of a voice at a distance: 1 up to 12, 0 from 360, smooth between; 0 for a negative
// or non-finite distance.
float PortVoice_ProximityGain(float distance);
