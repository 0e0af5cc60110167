// The sound-effect driver served in-process: effect handles tied to fighters, the fighters' own
// banks, rollback bookkeeping of started effects, the tag-team radar cue, distance gain and the
// emote clips. The driver's remote calls themselves are sceSifCallRpc (port/console/sce_sif.h) and the
// transfer call func_002967C0 (port/console/sce_sd.h).
#pragma once
#include "port/core/types.h"

struct SDL_AudioSpec;

// ---- driver ----

// Records the fighter (0..9) that owns an effect handle; any other actor clears it. Handles
// outside 0..65535 are ignored.
void Port_SeBind(int handle, int actor);
// Loads fighter `actor`'s own bank from a file id (voices of banks 4 and 5 then use it).
void Port_SeActorFile(int actor, int file);
// 1 when effect `id` of the fighter's own bank is a looping sample.
int Port_SeActorLoop(int actor, int id);

// ---- rollback ----

// A live tick begins: its record of started effects is cleared.
void PortSe_BlankBegins(u32 tick);
// A re-run of ticks first .. live - 1 ended: effects the re-run did not ask for again fade out.
void PortSe_RunAgainEnds(u32 first, u32 live);
// The radar cue: direction < 0 left, 0 centre, > 0 right.
void Port_SeTagCue(int direction);

// ---- distance gain and emotes ----

// Publishes the fighters' positions (4 floats each), who listens and who is alive.
void PortAudio_World(int active, int listener, int secondListener, int count, const float *positions, const u8 *alive);
// The distance gain 0..1 of a fighter's voices (voice non-zero) or effects.
float PortAudio_Gain(int actor, int voice);
int PortAudio_Alive(int actor);
// Per fighter: emote id, the emote's elapsed frames (negative: none) and position (4 floats).
void PortAudio_Emotes(int count, const int *ids, const int *frames, const float *positions, int listener,
                      int secondListener);
// Distance falloff: 1 up to `inner`, 0 from `outer`, smooth between.
float Krv_AudioFalloff(float distance, float inner, float outer);
// The device's post-mix callback.
extern "C" void krv_record_audio(void *userdata, const SDL_AudioSpec *spec, float *buffer, int bytes);
