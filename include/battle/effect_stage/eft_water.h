// Stage water: one task owns every water particle of a stage with water (splashes of fighters
// and debris, wakes, trails and splashes of shots, rings), in fixed pools of one record reached
// through gEftDust. Y points down: a point is under water when its y is at or past the level;
// splashes and wakes sit one unit above it. Angles between the water routines are in degrees.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_hit_types.h"
#include "battle/effect/eft_vram.h"
#include "port/fpu/f32.h"
#include "vu0/clip.h"
#include "vu0/types.h"

constexpr int kEftWaterWakes = 10;
constexpr int kEftWaterSplashes = 10;
constexpr int kEftWaterTrails = 15;
constexpr int kEftWaterDrops = 60;
constexpr int kEftWaterRings = 30;
constexpr int kEftWaterSprays = 30;
constexpr int kEftWaterMists = 30;
// Textures the particles pick by their tex byte (rings 0 and 2, drops 1 and 4, sprays and mists 3).
constexpr int kEftWaterTexUsed = 5;

// Particle flags (drops, sprays, rings).
enum EftWaterFlag : s32 {
    kEftWaterWait = 0x001,      // delay counts down, nothing moves or shows
    kEftWaterActive = 0x002,    // moves and is drawn
    kEftWaterFadeIn = 0x004,    // alpha rises
    kEftWaterFadeOut = 0x008,   // alpha falls
    kEftWaterFinal = 0x040,     // last phase (also a container ordered to fade)
    kEftWaterDone = 0x080,      // the walk frees it
    kEftWaterDissolve = 0x100,  // the rising value is an alpha-test threshold
};
constexpr s32 kEftWaterLive = 2;  // state of a live splash or trail

struct EftWaterList {
    GAddr head, tail;
};

struct EftWaterWake {
    s32 objId;
    u32 frame;  // frames since the wake was turned on
    s32 on;
};

struct alignas(16) EftWaterDrop {
    Vec4 pos;  // relative to the list's origin
    Vec4 base, vel;
    f32 size, sizeVel, sizeDamp, rot, rotVel, alpha, alphaStep, gravity, t, dt, delay;
    u8 r, g, b, tex, layer;
    s32 flags;  // 0: free
    GAddr prev, next;
};

struct alignas(16) EftWaterSpray {
    Vec4 pos, base, vel, dir;
    f32 tilt, tiltVel, size, sizeVel, sizeDamp, progress, progressStep, progressMax, roll, gravity, nearScale,
        widthScale, t, dt, delay;
    u8 r, g, b, tex, layer;
    s32 flags;
    GAddr prev, next;
};

struct alignas(16) EftWaterRing {
    Vec4 pos;
    f32 size, sizeVel, sizeDamp, alpha, alphaStep, alphaMax, rot, fadeTime, delay;
    u8 r, g, b, tex, layer;
    s32 flags;
    GAddr prev, next;
};

struct alignas(16) EftWaterMist {
    Vec4 pos, base, dir, vel;
    f32 radius, tilt, tiltVel, size, sizeVel, sizeDamp, progress, progressStep, progressMax, yaw, yawVel, yawDamp,
        roll, gravity, nearScale, widthScale, t, dt, delay;
    u8 r, g, b, state, fading, tex, layer;
    s32 used;  // 0: free
    s32 live;  // 1 once the delay ran out
    GAddr prev, next;
};

struct alignas(16) EftWaterSplash {
    Vec4 pos;  // its drops and sprays are placed relative to it
    s32 state;
    EftWaterList drops, sprays, rings;
    GAddr prev, next;
};

struct EftWaterTrail {
    s32 flags;
    EftWaterList drops, sprays, rings;
    GAddr prev, next;
};

struct alignas(16) EftWater {
    GAddr wake, splash, trailPool, dropPool, ringPool, sprayPool, mistPool;
    s32 srcCount, trailCount, trailFading, dropCount, ringCount, sprayCount, mistCount;
    EftWaterList splashList, trailList, ringList, dropList, sprayList, mistList;
    u8 blastWait[2];  // shot-splash countdowns: object 0, every other object
    u8 pad[2];
    s32 slot;  // the battle pool slot everything came from
    Mtx44 camMtx;  // camera-to-world rotation of this frame's draw
    EftAeTexSet32 tex;
};

// The water record, 0 while there is none.
extern GAddr gEftDust;
EftWater *EftWater_Get();

extern const BtlTaskCls gEftWaterClass;
void EftWater_Update(BtlTask *task);
void EftWater_Init(BtlTask *task, u32 arg);
void EftWater_Term(BtlTask *task);
void EftWater_PostUpdate(BtlTask *task);
void EftWater_Reset(BtlTask *task, u32 mask);
void EftWater_Draw(BtlTask *task);

// Always 1, the stage's level written through y (whatever the stage reports without water).
int EftWater_GetSurfaceY(f32 *y);
void EftWater_UpdateTextures(int mode, int flags);
void EftWater_UpdateWakes();
// Object count of the water: the tag battle's count when 2..10, else 2.
int EftWater_ObjCount();

// ---- particles (eft_water_ptcl.cpp) ----
EftWaterDrop *EftWaterDrop_Alloc();
EftWaterSpray *EftWaterSpray_Alloc();
EftWaterRing *EftWaterRing_Alloc();
EftWaterMist *EftWaterMist_Alloc();
EftWaterSplash *EftWater_AllocSplash();
EftWaterTrail *EftWaterTrail_Alloc();

void EftWaterDrop_Spawn(EftWaterList *list, const Vec4 *pos, f32 yaw, f32 pitch, f32 speed, f32 rot, f32 rotVel,
                        f32 size, f32 sizeVel, f32 sizeDamp, f32 gravity, f32 life, f32 delay, u8 r, u8 g, u8 b,
                        u8 tex, u8 layer, s32 flags);
void EftWaterSpray_Spawn(EftWaterList *list, const Vec4 *pos, f32 dist, f32 height, f32 yaw, f32 pitch, f32 roll,
                         f32 tilt, f32 tiltEnd, f32 speed, f32 size, f32 sizeVel, f32 sizeDamp, f32 gravity,
                         f32 nearScale, f32 widthScale, f32 life, f32 delay, u8 r, u8 g, u8 b, u8 tex, u8 layer,
                         s32 flags);
void EftWaterRing_Spawn(EftWaterList *list, const Vec4 *pos, f32 rot, f32 size, f32 sizeVel, f32 sizeDamp,
                        f32 alphaMax, f32 time, f32 delay, u8 r, u8 g, u8 b, u8 tex, u8 layer, s32 flags);
void EftWaterMist_Spawn(EftWaterList *list, const Vec4 *pos, f32 radius, f32 height, f32 yaw, f32 yawVel,
                        f32 yawDamp, f32 pitch, f32 roll, f32 tilt, f32 tiltEnd, f32 speed, f32 size, f32 sizeVel,
                        f32 sizeDamp, f32 gravity, f32 nearScale, f32 widthScale, f32 life, f32 delay, u8 r, u8 g,
                        u8 b, u8 tex, u8 layer);

// One frame; 1 when finished.
int EftWaterDrop_Update(EftWaterDrop *d);
int EftWaterSpray_Update(EftWaterSpray *s);
int EftWaterRing_Update(EftWaterRing *r);
int EftWaterMist_Update(EftWaterMist *m);
void EftWaterDrop_FadeOutList(EftWaterList *list);
void EftWaterRing_FadeOutList(EftWaterList *list);
void EftWaterSpray_FadeOutList(EftWaterList *list);
void EftWaterDrop_UpdateList(EftWaterList *list);
void EftWaterRing_UpdateList(EftWaterList *list);
void EftWaterSpray_UpdateList(EftWaterList *list);
void EftWaterMist_UpdateList(EftWaterList *list);
void EftWaterSplash_UpdateList(EftWaterList *list);
void EftWaterTrail_UpdateList(EftWaterList *list);
int EftWaterSplash_Update(EftWaterSplash *s);
int EftWaterTrail_Update(EftWaterTrail *t);
int EftWaterSplash_IsEmpty(const EftWaterSplash *s);
int EftWaterTrail_IsEmpty(const EftWaterTrail *t);
void EftWaterSplash_FadeOut(EftWaterSplash *s);
void EftWaterTrail_FadeOut(EftWaterTrail *t);

void EftWaterDrop_DrawList(GAddr first, const Vec4 *origin);
void EftWaterSpray_DrawList(GAddr first, const Vec4 *origin);
void EftWaterRing_DrawList(GAddr first);
void EftWaterMist_DrawList(GAddr first);
void EftWaterSplash_DrawList(GAddr first);
void EftWaterTrail_DrawList(GAddr first);

// Splash of counts nA, nB (sprays), nC, nD (drops) and four rings at pos, of scale a.
void EftWater_AddSplash(EftWaterList *list, const Vec4 *pos, int nA, int nB, int nC, int nD, f32 a);
// The landed entry points (fighters, debris) are declared in eft_stage.h.
void EftWaterTrail_Spawn(EftWaterList *list, int objId, const EftHitRec *hit);

// Wake recipes: W1 spray, W2 and W3 drops, W4 ring, at P with the wake's scale K and height H.
// The spray's yaw is yawBase + yawOfs, or with drawSide yawBase + 0 or 120 drawn after its sizes.
void EftWater_WakeSpray(EftWaterList *list, const Vec4 *p, f32 k, f32 h, f32 yawBase, f32 yawOfs, int drawSide,
                        f32 tiltEnd);
void EftWater_WakeDropA(EftWaterList *list, const Vec4 *p, f32 k, f32 yaw);
void EftWater_WakeDropB(EftWaterList *list, const Vec4 *p, f32 k, f32 yaw);
void EftWater_WakeRing(EftWaterList *list, const Vec4 *p, f32 k);

// ---- reactions to shots and attacks (eft_water_blast.cpp) ----
int EftWater_AddBlastTrail(int objId, const EftHitRec *rec);
int EftWater_AddBurst(int objId, int count, f32 delay);
// How many crossings a shot's next splash waits: 4, 3, 2 or 0.
s32 EftRec_GetDefClass(const EftHitRec *rec);

// ---- utilities ----
void EftUtil_MakeFacingMtx(Mtx44 *out, const Vec4 *dir, const Vec4 *pos);
void EftUtil_ClipSegToWater(Vec4 *out, const Vec4 *a, const Vec4 *b);
int EftUtil_IsCamUnderWater();
struct EftScrXyz {
    s32 x, y, z, spare;
};
int EftUtil_IsScreenPosClipped(const EftScrXyz *p);
void EftUtil_DrawTri(const EftScrXyz *xyz0, const EftScrXyz *xyz1, const EftScrXyz *xyz2, const Vec4 *col0,
                     const Vec4 *col1, const Vec4 *col2, const Vec4 *st0, const Vec4 *st1, const Vec4 *st2, int layer,
                     int z, u64 tex0);

// ---- drawing (eft_water_draw.cpp) ----
void EftWater_DrawBillboard(const Vec4 *pos, const Mtx44 *world2screen, f32 size, f32 rot, u8 r, u8 g, u8 b, u8 a,
                            u8 alphaRef, const EftAeTex *tex, int layer);
void EftWater_DrawSprayQuad(const Vec4 *pos, const Mtx44 *orient, const Mtx44 *world2screen, f32 roll, f32 size,
                            f32 nearScale, f32 farScale, f32 widthScale, u8 r, u8 g, u8 b, u8 a, u8 alphaRef,
                            const EftAeTex *tex, int layer);
void EftWater_DrawGroundQuad(const Vec4 *pos, const Vec4 *spare, f32 size, f32 rot, u8 r, u8 g, u8 b, u8 a,
                             const EftAeTex *tex, int layer);
void EftWater_DrawClippedFan(const RefClipVtx *poly, int layer, u64 tex0);
int EftWater_IsOnScreen(u64 xy, s32 z, int margin);
// The ordering-table slot of a depth sum already shifted: 500 further, or 500 nearer under water.
int EftWater_DepthSlot(s32 shifted);
// Between these the camera's side of the surface is the one taken at the begin.
void EftWater_BeginDraw();
void EftWater_EndDraw();

// What the water and the bubbles ask of the stage, the battle and the fighters. Tests and the
// fuzz target install their own; null restores the real ones.
struct EftWaterNeighbours {
    int (*waterLevel)(f32 *y);                                               // BtlStage_GetWaterLevel
    int (*stageId)();                                                        // BtlStage_GetId
    int (*tagCount)();                                                       // TagBattle_Count
    int (*splitScreen)();                                                    // Battle_IsSplitScreen
    int (*frozen)();                                                         // battle work's pause bit
    int (*inTechnique)(int objId);                                           // BtlCharApi_IsInTechnique
    void (*pos)(int objId, Vec4 *out);                                       // BtlCharApi_GetPos
    void (*dir)(int objId, Vec4 *out);                                       // BtlCharApi_GetDir
    f32 (*speed)(int objId);                                                 // BtlCharApi_GetSpeed
    f32 (*height)(int objId);                                                // BtlCharApi_GetHeight
    f32 (*groundY)(int objId);                                               // BtlCharApi_GetGroundY
    int (*inWater)(int objId);                                               // BtlCharApi_IsInWater
    void (*soundAt)(const Vec4 *pos, int kind, int id, f32 nearD, f32 farD);  // BtlCharApi_PlaySoundAt
    void (*nodePos)(int objId, int node, Vec4 *out);                         // BtlCharApi_GetNodePos
    int (*secondView)();                                                     // BtlScene_IsSecondView
};
void EftWater_SetNeighboursForTest(const EftWaterNeighbours *n);
const EftWaterNeighbours *EftWater_Neighbours();

// Shared with the bubbles: a Port_Rand draw as a float in [0, 1).
f32 EftWater_Rnd();
