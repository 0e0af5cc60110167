// The game's fighter world, turned into the host positions the audio and voice sides read.
#include "port/audio/fighter_world.h"

#include "port/audio/sound_fx.h"
#include "port/fpu/host_float.h"
#include "port/voice/voice_chat.h"

void PortAudio_FighterWorld(const PortFighterWorld *w) {
    float pos[kPortWorldActors * 4];
    for (int i = 0; i < kPortWorldActors * 4; i++) pos[i] = Port_HostFloat(w->pos[i]);
    const bool local = w->mode == 0;
    PortVoice_World(w->mode, w->listener, local ? 0 : w->count, pos);
    PortAudio_World(2, w->listener, w->second, w->count, pos, w->alive);
    if (w->emotes) PortAudio_Emotes(w->count, w->emoteIds, w->emoteFrames, pos, w->listener, w->second);
    else PortAudio_Emotes(0, nullptr, nullptr, nullptr, w->listener, w->second);
}
