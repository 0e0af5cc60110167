// Effect texture memory: the effect region of GS local memory is refilled every frame. Effects
// ask for room while they update (two bump cursors in 256-byte blocks: palettes from 0x2A00,
// images from 0x2B00 to the end of memory at 0x4000), get the complete TEX0 to draw with, and
// their requests queue up; once a frame, before the draw walk, the battle scene uploads the queue
// and rewinds. An image several effects use in one frame is placed and sent once.
#pragma once
#include "port/core/types.h"

// What an effect holds per texture: the TEX0 to draw with and its image entry in a loaded
// texture file (gfx/tex.h's TexEntry), 0 for none.
struct EftAeTex {
    u64 tex0;
    GAddr image;
    u32 pad;
};
static_assert(sizeof(EftAeTex) == 16);

struct EftAeTexSet4 {
    EftAeTex tex[4];
    s32 count;
};
// `kept`: as in EftAeTexSet32.
struct EftAeTexSet8 {
    EftAeTex tex[8];
    s32 count;
    u32 kept;
};
// `kept`: as in EftAeTexSet32.
struct EftAeTexSet16 {
    EftAeTex tex[16];
    s32 count;
    u32 kept;
};
// `kept`: one bit per texture queued this frame (the set's owner clears it each frame).
struct EftAeTexSet32 {
    EftAeTex tex[32];
    s32 count;
    u32 kept;
};
struct EftTexSet34 {
    EftAeTex tex[34];
    s32 count;
};

struct EftVramState {
    s32 count;        // requests queued since the last rewind
    s32 imageCursor;  // next free image block
    s32 clutCursor;   // next free palette block
};

// One queued request: kind 1 image, 2 palette, 3 both.
struct EftAeVramEntry {
    GAddr tex;
    s32 imageBlock;
    s32 clutBlock;
    s32 flags;
};
static_assert(sizeof(EftAeVramEntry) == 16);

enum : s32 {
    kEftVramImageStart = 0x2B00,
    kEftVramClutStart = 0x2A00,
    kEftVramEnd = 0x4000,
    kEftVramQueue = 2048,
};

// The state (game heap), 0 outside a battle.
extern GAddr gEftVram;

void EftVram_Init();
void EftVram_Term();
void EftVram_Reset();
void EftVram_SetCursor(s32 imageBlock, s32 clutBlock);
void EftVram_GetCursor(s32 *imageBlock, s32 *clutBlock);
s32 EftVram_GetUsed();
s32 EftVram_GetCapacity();

// Each returns 0 (nothing queued, no cursor moved) for a null texture, one without an image
// entry, a full queue, or a placement that would pass the end of its area.
u64 EftVram_AddTex(EftAeTex *tex, int tcc, int tfx);
u64 EftVram_AddImage(EftAeTex *tex, int tcc, int tfx);
s32 EftVram_AddClut(EftAeTex *tex);
// At the caller's blocks; the cursors stay.
u64 EftVram_AddTexAt(EftAeTex *tex, s32 imageBlock, s32 clutBlock, int tcc, int tfx);

// Queue every bound texture of the set, storing each result back into its tex0.
void EftTexSet_Keep4(EftAeTexSet4 *set, int tcc, int tfx);
void EftTexSet_Keep8(EftAeTexSet8 *set, int tcc, int tfx);
void EftTexSet_Keep16(EftAeTexSet16 *set, int tcc, int tfx);
void EftTexSet_Keep32(EftAeTexSet32 *set, int tcc, int tfx);

// Bind a set to a loaded texture file (relocated in place). The file's extent is its game-heap
// block; a file that does not fit it leaves the set empty. At most the set's capacity is bound.
void EftTexSet_Load4(EftAeTexSet4 *set, GAddr pack);
void EftTexSet_Load8(EftAeTexSet8 *set, GAddr pack);
void EftTexSet_Load16(EftAeTexSet16 *set, GAddr pack);
void EftTexSet_Load32(EftAeTexSet32 *set, GAddr pack);
void EftTexSet_Load34(EftTexSet34 *set, GAddr pack);
// The binding over a file of `size` bytes into `capacity` textures at tex (count after them).
// Returns the textures bound, -1 when the file is refused.
int EftTexSet_LoadSized(EftAeTex *tex, s32 *count, int capacity, GAddr pack, u32 size);
// How many of `count` images a set of `capacity` binds; one line when the file has more.
int EftTexSet_CheckCount(int count, int capacity);

void EftVram_UploadAll();
void EftVram_Upload(EftAeTex *tex, s32 imageBlock, s32 clutBlock);
// The queue's self-test: the number of failures; leaves the queue empty.
s32 Krv_TestEffectUploadQueue();
// Runs the self-test and prints its rule line; returns the failures.
s32 EftVram_RuleCheck();

// Queue entries (tests and diagnostics).
const EftAeVramEntry *EftVram_Queue();
// Forgets the process-wide high-water marks, the audit counter and the logged-once notes.
void EftVram_ResetForTest();
