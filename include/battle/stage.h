// The battle stage: its loaded file and readiness, the records and queries the stage post effects
// read, and the ground triangles under shadows.
#pragma once
#include "port/f32.h"
#include "port/types.h"
#include "vu0/types.h"

// One depth-tint setting of a stage (two per stage).
struct StgDepthTintParam {
    s32 flags;  // bit 0 on, bit 1 additive, bit 2 clear the last entry
    u8 r, g, b, a;
    u8 key[8];  // bytes 0..5: three (position, value) pairs
};
static_assert(sizeof(StgDepthTintParam) == 16);

// The stage glare record.
struct StgGlareParam {
    s32 flags;  // bit 0 on, bit 1 follows the stage light
    s32 step;
    u8 max, hold, min, alpha;
};
static_assert(sizeof(StgGlareParam) == 12);

// The stage water record.
struct GfxWaterStage {
    u32 flags;  // bit 0: the stage has water colour and the distortion
    u8 r, g, b, a;
};
static_assert(sizeof(GfxWaterStage) == 8);

// A three-key curve: each key's pos is (position, 0, value, 1.0).
struct StgCurveKey {
    Vec4 pos;
};
struct StgCurve {
    StgCurveKey key[3];
    s32 count;
};

// Address of the stage's i-th depth-tint record, or 0.
GAddr BtlStage_GetList40(int i);
// Address of the stage's glare record, or 0.
GAddr BtlStage_GetList48();
// Address of the stage's water record, or 0.
GAddr BtlStage_GetList90();
// The stage's light direction (its w the wind strength the chains feel): 1, or -1 with the last
// direction kept when no stage is bound or the stage is changing.
int BtlStage_GetLightDir(Vec4 *out);
// The stage light vector A as (x, y, z, 1.0).
void BtlStage_GetLightVecA(Vec4 *out);
// The stage light vector B as (x, y, z, 1.0).
void BtlStage_GetLightVecB(Vec4 *out);
// Address of the stage's light colour record (bytes 8..11: the object light colour), or 0.
GAddr BtlStage_GetLightColors();
// The stage's ambient colour (red, green, blue 0..255).
void BtlStage_GetAmbient(s32 out[3]);
// 1 when the stage has a water surface; its height (world y) through level.
int BtlStage_GetWaterLevel(f32 *level);
// 256 entries, 0..1, indexed by mark, through the curve's three keys.
void StgCurve_Build(const StgCurve *curve, f32 *table);

// One stage triangle under a shadow: three corners, then the normal.
struct ObjShadowTri {
    Vec4 v[3];
    Vec4 normal;
};
static_assert(sizeof(ObjShadowTri) == 64);

struct StgShadowOut {
    f32 alpha;
    s32 count;
};

// The loaded stage file's address (gBtlStage), 0 while there is none.
GAddr BtlStage_Get();
// 1 once the battle stage is loaded and bound, else 0.
int BtlStage_IsReady();
int StgShadow_Collect(int zone, const f32 *box, int max, ObjShadowTri *tris);
StgShadowOut *StgShadow_GetOut();
void ColBox_GetCenter(const f32 *box, Vec4 *out);
void ColBox_GetHalf(const f32 *box, Vec4 *out);
void ColBox_SetCenterHalf(f32 *box, const Vec4 *centre, const Vec4 *half);

// Forgets the tag-team impact state recorded for an effect task slot, so a new task in it starts
// clean.
void EftDet_TagImpactForget(GAddr task);
// Clears all tag-team impact memory.
void EftDet_TagImpactReset();
// Radius of the stage's inner circle, the bound effect records are pulled back to.
f32 BtlStage_GetInnerRadius();

struct BtlObj;
// A segment from a to b for the stage traces.
struct StgColSeg {
    Vec4 a, b;
};
// 1 when the segment hits the stage (0 when no stage is ready or nothing is hit).
int StgCol_TraceSegment(const StgColSeg *seg);
// The same, with the first point hit in *hit when it hits.
int StgCol_TraceSegmentHit(const StgColSeg *seg, Vec4 *hit);
// The stage's vertical limits (a smaller y is higher): the top and the floor.
f32 BtlStage_GetTop();
f32 BtlStage_GetBottom();
// The start place of a team (restart 1: the place after a round reset) and the stage's centre
// place: position, rotation and the stage zone they lie in.
int BtlStage_GetStartPlace(int team, Vec4 *pos, Vec4 *rot, int restart);
int BtlStage_GetPlace(Vec4 *pos, Vec4 *rot);
// The stage zone nearest to pos (hint: a zone to try first, -1 none).
int BtlStage_FindZoneNear(int hint, const Vec4 *pos);
// A stage path: count points of 48 bytes, the first one that counts.
struct StgPathPoint {
    Vec4 pos;
    u8 rest[32];
};
static_assert(sizeof(StgPathPoint) == 48);
struct StgPath {
    s32 count;
    GAddr points;
    s32 first;
};
// Path n of the stage, or null.
const StgPath *BtlStage_GetPath(int n);
// Moves the fighter's collision sphere to this frame's position and pushes it out of the stage
// when `push` is 1; `active` lets it grow and break objects. 1 when the stage pushed it.
int StgCol_UpdateFighter(BtlObj *obj, int push, int active);
// The fighter's ground probe of the frame.
void StgGround_UpdateFighter(BtlObj *obj);
// Body-to-body pushes between the fighters.
void BtlBodyHit_Update();
// ---- battle lifecycle and frame ----
void StgFx_Init();
void StgFx_Reset();
void StgFx_Term();
void StgModel_InitStage();
void StgNav_Init();
void StgNav_Term();
// Stage swaps: post effects off (1) or on, the navigation graph bound to the new stage, and the
// signed burst-kind byte of the bound stage data (0 without one).
void StgFx_SetDisabled(int off);
void StgNav_Rebind();
int BtlStage_GetBurstKind();
void BtlStage_Reset();
void BtlStage_Term();
void BtlStage_Update();
// The effect hit passes of the frame.
void EftDet_Update();
void StgModel_Cull(GAddr view);
void StgModel_Draw(GAddr view);
void StgFx_DrawPre();
void StgFx_DrawPost();
void StgFx_DrawOverlay();

// ---- the stage change the scene asks for ----
int BtlStage_GetChangeTarget();
int BtlStage_GetId();
void BtlStage_RequestChange();
// The stage tint work (its first byte the stage flag), or 0.
GAddr StgTint_GetWork();
int EftDet_TagHitTarget(const struct EftHitRec *rec);
// Screen tint of the stage: mode, direction (0 in, 1 out), arg.
void StgTint_Start(int mode, int dir, int arg);
// Starts a screen-warp ripple at a world position in the first free warp slot.
void ScrWarp_Spawn(int objId, const Vec4 *pos, f32 time, f32 radius, f32 width, f32 speed, f32 jitter);

// Radial blur of a view: pass count, the four pass colours and the centre direction.
void StgBlur_SetPasses(int view, int n);
void StgBlur_SetColor0Rgba(int view, int r, int g, int b, int a);
void StgBlur_SetColor1Rgba(int view, int r, int g, int b, int a);
void StgBlur_SetColor2Rgba(int view, int r, int g, int b, int a);
void StgBlur_SetColor3Rgba(int view, int r, int g, int b, int a);
void StgBlur_SetCenter(int view, const Vec4 *dir, int screenSpace);
// ---- what the cameras use of the stage ----
// A sphere swept from a to b.
struct StgColSweep {
    Vec4 a, b;
    f32 radius;
};
// The collision zone containing pos (zone -1: search all), -1 when none.
int BtlStage_FindZoneNear(int zone, const Vec4 *pos);
// Sweeps the sphere through the zone's collision mesh; non-zero on a hit, with the hit position and
// the fraction 0..1 (triangle: the hit triangle's address when given).
int StgCol_TraceSphere(int zone, const StgColSweep *sweep, Vec4 *hitPos, f32 *fraction, GAddr *triangle);
// The boundary radius in the ground plane, and the stage's largest y (the floor).
f32 BtlStage_GetRadius();
f32 BtlStage_GetBottom();
// Game address of member index of the common stage file, 0 when that member is empty; its size in
// bytes through size (0 when empty).
GAddr BtlStage_GetFileMember(int index, u32 *size);

// 1 when the bound stage has a moon (transformation kind 3 needs one).
int BtlStage_HasMoon();
