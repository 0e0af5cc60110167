// The game's random generators: the Mersenne-twister game generator (MT19937 seeding and
// tempering, shortened regeneration), the platform generator behind Rand_Libc/Rand_IntRange,
// and the vector-unit random register drawn as floats. All deterministic: replays, rollback
// and the sync test repeat every draw.
// The game generator's whole state is plain globals (gRandState, gRandIndex, gRandMag01, with
// gPortVu0R for the vector-unit register); with gPortRandNext (port/core/platform_random.h)
// they are what rollback and replays copy. Rand_MtInit, Rand_MtInitByArray and Rand_MtTemper
// are the MT19937 steps on any state array (the password codecs use them on their own states).
#pragma once
#include "port/core/types.h"
#include "port/fpu/f32.h"

enum : int {
    kRandStateWords = 624,
    kRandIndexRegen = 624,     // regenerate before the next draw
    kRandIndexUnseeded = 625,  // never seeded: the next draw seeds with 5489 first
};

// Game generator state: plain words in the memory image, copied whole by rollback snapshots
// and saved with the platform generator's state by the replay layer.
extern u32 gRandState[kRandStateWords];
extern s32 gRandIndex;
extern u32 gRandMag01[2];
// The vector-unit random register: always 0x3F800000 | r with r the 23-bit shift register.
extern u32 gPortVu0R;

void Rand_Seed(u32 seed);
void Rand_SeedByArray(const s32 *key, int len);
// Seeds the platform generator from the seed switch and the game generator from four of its
// draws.
void Rand_Init();
u32 Rand_Next();
// Rand_Next() mod n; 0 without a draw when n is 0.
u32 Rand_Range(u32 n);
int Rand_Libc();
// An integer in [min(a,b), max(a,b)] from the platform generator; b without a draw when a == b.
int Rand_IntRange(int a, int b);
void Rand_SeedFloat(f32 seed);
// Steps the register 14 times and returns r / 2^23, a float in [0, 1).
f32 Rand_Float01();
// lo + (hi - lo) * Rand_Float01(); b without a draw when a == b.
f32 Rand_FloatRange(f32 a, f32 b);

// MT19937 building blocks on a caller's state, shared with the password codecs.
void Rand_MtInit(u32 *state, u32 seed);
void Rand_MtInitByArray(u32 *state, const s32 *key, int len);
u32 Rand_MtTemper(u32 y);

// Back to the program's start values (unseeded generator, register at 1.0). Tests only.
// Online each copy draws its own view, and a drawing may draw random numbers as often as its view
// asks (rain that wraps around the camera). Between these two calls the platform generator and
// the vector-unit register run on words of the drawing's own, so the words both copies simulate
// with stay where the simulation left them. The drawing's words are game state like the others.
void Rand_DrawingBegin();
void Rand_DrawingEnd();
void Rand_ResetForTest();
