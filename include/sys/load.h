// The loading screen: three small animations the players can drive with a button while queued
// jobs or file requests load. Its loops run whole game frames until the loading is done.
#pragma once
#include "gfx/sprite.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"

struct LoadPulse {
    s32 rect[4];
    f32 size, angle, amp, speed;
};

struct LoadTarget {
    s32 flags;  // bit 0: hit
    s32 x, y;
};

struct LoadScreen {
    s32 frames;    // frames shown by the file-queue loop
    u32 timer;     // frames since the last animation step
    u16 period;    // frames per automatic step
    u16 count;     // the counter shown
    s16 presses;   // presses still needed for the next step
    u16 frame;     // animation frame 0 or 1
    u16 cycles;    // steps left before count grows
    u16 type;      // 0..2
    s32 target;    // type 2: the current target
    GAddr res;     // the screen's texture resource
    GAddr sprites; // its sprite list (16 entries)
    LoadTarget items[30];
    s32 flags;     // kLoadHit, kLoadPressed
    LoadPulse pulse;
};
static_assert(sizeof(LoadScreen) == 428);
static_assert(offsetof(LoadScreen, items) == 32 && offsetof(LoadScreen, flags) == 392);

enum : s32 {
    kLoadHit = 1,
    kLoadPressed = 2,
};
inline constexpr int kLoadSprites = 16;
// The buffers the progress record keeps for the screen: the packed pictures file and what it
// unpacks to.
inline constexpr int kLoadPackBytes = 12288;
inline constexpr u32 kLoadResBytes = 26624;

extern LoadScreen gLoadScreen;

void Load_RunBlocking();   // until the queued jobs are done
void Load_RunFileQueue();  // until the file queue is empty
void Load_InitScreen();
void Load_UpdateScreen();
void Load_DrawScreen();
void Load_BuildSprites();
s32 Load_ReadInput();

// Everything the loading screen asks of its neighbours, so tests can watch and drive it.
struct LoadNeighbours {
    int (*padWatch)(int on);
    void (*padUpdate)();
    u32 (*padPressed)(int pad);
    void (*progressFlags)(u32 bits, int on);
    int (*lastType)();
    void (*setLastType)(int typePlusOne);
    GAddr (*loadBuffer)(int which);
    void (*setLoadPack)(GAddr buf);
    GAddr (*loadFile)(int id, GAddr buf, int bufSize);    // 0: refused, larger than the buffer
    GAddr (*unpack)(GAddr src, GAddr dst, u32 dstSize);   // 0: refused, larger than the buffer
    int (*relocate)(GAddr res, u32 size);                 // 0: the pictures leave their buffer
    int (*drawList)(GAddr res, int x, int y, const LoadSprite *list);
    int (*jobRun)();
    int (*fileUpdate)();
};
void Load_SetNeighboursForTest(const LoadNeighbours *n);  // null: the real ones
