// State shared by the driver (snd_se.cpp) and the mixer (snd_se_mix.cpp).
#pragma once
#include <SDL3/SDL.h>

#include <vector>

#include "snd_se.h"

struct SeBank {
    int set;
    u32 spu;  // base of the bank's samples in the sound RAM image
    const u8 *hd, *sq;
    u32 hdSize, sqSize;  // bytes that may be read
    int paused;
    float volume;
};

struct SeOwnTable {
    std::vector<u8> hd, sq;
};

struct SeVoice {
    int on, bank, id, handle, owner, loopSound;
    float proximity;
    u32 pos, loopPos;
    int h1, h2;
    s16 buf[kSeBlockSamples];
    int have;
    double frac, step;
    int last, ended;
    int prev;
    float gl, gr, fade;
    int stopping;
    u32 serial;
};

struct SeHeardEntry {
    u8 slot, id, used, voice;
    u32 serial;
};
struct SeHeard {
    u32 tick;
    int n;
    SeHeardEntry e[32];
};

struct SeState {
    SeBank banks[kSeSlots];
    SeBank actors[kSeActors];
    SeOwnTable own[kSeSlots];
    std::vector<u8> actorFiles[kSeActors];
    int actorFileIds[kSeActors];
    SeVoice voices[kSeVoices];
    SeHeard heard[32];
    u32 serial;
    int mono;
    SDL_AudioStream *stream;
    bool gaveUp;
    int streamless;
    SDL_AtomicInt cueRequest;
    int cueCursor = kSeCueSamples;
    int cuePan;
};
extern SeState gSe;
extern u8 *const gSeSpu;

// Holds the effect stream's lock (nothing when there is no stream).
struct SeLock {
    SeLock();
    ~SeLock();
    SeLock(const SeLock &) = delete;
    SeLock &operator=(const SeLock &) = delete;
};

// The effect stream, created on first need; true when effects can be started.
bool Se_StreamReady();
void SDLCALL Se_StreamCallback(void *user, SDL_AudioStream *stream, int additional, int total);
// Marks voices as stopping: by handle (!= -1), else by bank mask and id (-1 any).
void Se_Stop(int mask, int id, int handle);
float Se_Gain();
// Swaps the session's re-run and tick queries (tests); null restores them.
void PortSe_SetNetForTest(int (*resim)(), u32 (*tick)());
