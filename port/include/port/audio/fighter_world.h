// The fighters' sound world of one vertical blank as the game builds it: positions in console
// floats. The platform turns them into host positions for the distance gain, the voice chat and
// the emote clips, so the game side never touches a host float.
#pragma once
#include "port/core/types.h"
#include "port/fpu/f32.h"

enum { kPortWorldActors = 10 };

struct PortFighterWorld {
    int mode;      // 0 a local battle, 1 an online duel, 2 a tag-team battle
    int listener;  // the fighter heard from
    int second;    // the second listener of a split screen, or -1
    int count;     // fighters 0 .. count - 1 (at most kPortWorldActors)
    f32 pos[kPortWorldActors * 4];  // x, y, z and a spare word each, as the audio side reads them
    u8 alive[kPortWorldActors];
    int emotes;                          // the emote poses below are this blank's
    int emoteIds[kPortWorldActors];      // 0: none
    int emoteFrames[kPortWorldActors];   // the emote's elapsed frames, negative: none
};

// Hands one blank's world to the voice chat (whose local battles have no speakers' world), the
// distance gain and the emote clips.
void PortAudio_FighterWorld(const PortFighterWorld *w);
