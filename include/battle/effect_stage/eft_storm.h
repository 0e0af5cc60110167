// Storm: distant lightning and rain. Four bolts keep appearing at random points of a far ring
// around the arena, each flashing for half a second to a second and fading; 64 drops fall inside
// a 200-unit box that travels with the camera, drawn as short streaks leaning against the
// camera's own motion. In split screen each view rains with its own half of the drops.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_vram.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

constexpr int kEftStormBolts = 4;
constexpr int kEftStormDrops = 64;
// Images 0 to 2 are bolts, 3 to 5 flashes.
constexpr int kEftStormTexNeeded = 6;

struct EftStormBolt {
    Vec4 pos;  // foot point
    s32 life, lifeMax;
    s32 texA;  // bolt image 0..2
    s32 texB;  // flash image 3..5
    s32 wait;  // frames before it shows
    s32 kind;  // 0 bolt with flash, 1 flash only
    s32 pad[2];
};

struct EftStormDrop {
    Vec4 pos, vel;
};

struct EftStorm {
    EftAeTexSet32 tex;
    s32 slot;
    EftStormBolt bolt[kEftStormBolts];
    EftStormDrop drop[kEftStormDrops];
    Vec4 prevCam[2];  // each view's camera at its previous draw
};

// The lower edge of the flash rectangle in bolt units (start-up data; the program image holds 0).
extern f32 gEftStormGlowY;

extern const BtlTaskCls gEftStormClass;

void EftStorm_Init(BtlTask *task, u32 arg);
void EftStorm_Term(BtlTask *task);
void EftStorm_Update(BtlTask *task);
void EftStorm_PostUpdate(BtlTask *task);
void EftStorm_Reset(BtlTask *task, u32 mask);
void EftStorm_Draw(BtlTask *task);
// The record, null while there is none.
EftStorm *EftStorm_Get();

void EftStorm_SpawnBolt(EftStormBolt *bolt);
void EftStorm_InitRain();
void EftStorm_DrawBolts(EftStormBolt *bolts);
void EftStorm_DrawRain();
void EftStorm_WrapRain(const Vec4 *centre, EftStormDrop *drops, int count);
void EftStorm_DrawRainLines(const EftStormDrop *drops, int count, const Vec4 *streak);
// The update's rain step on its own.
void EftStorm_MoveRain();
