// The setup program's answers to the speech layer's questions about the game's audio: there is
// no audio device, so cue tones stay silent, and no game stream is ever re-simulated.
#include "port/audio/audio.h"
#include "port/netplay/net_session.h"

int gPortResim;

unsigned Port_AudioDevice() { return 0; }
int Port_AudioBind(SDL_AudioStream *) { return 0; }
void Port_AudioRefresh() {}
