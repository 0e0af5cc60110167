// The battle stage: its loaded file and readiness, the records and queries the stage post effects
// read, and the ground triangles under shadows.
#pragma once
#include <cstddef>

#include "battle/camera/view.h"
#include "battle/stage/col.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"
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
// Boxes held as six floats (min x, y, z, max x, y, z) by the object records.
inline void ColBox_GetCenter(const f32 *box, Vec4 *out) { ColBox_GetCenter(reinterpret_cast<const ColBox *>(box), out); }
inline void ColBox_GetHalf(const f32 *box, Vec4 *out) { ColBox_GetHalf(reinterpret_cast<const ColBox *>(box), out); }
inline void ColBox_SetCenterHalf(f32 *box, const Vec4 *c, const Vec4 *h) {
    ColBox_SetCenterHalf(reinterpret_cast<ColBox *>(box), c, h);
}

// Forgets the tag-team impact state recorded for an effect task slot, so a new task in it starts
// clean.
void EftDet_TagImpactForget(GAddr task);
// Clears all tag-team impact memory.
void EftDet_TagImpactReset();
// Radius of the stage's inner circle, the bound effect records are pulled back to.
f32 BtlStage_GetInnerRadius();

struct BtlObj;
// A segment from a to b for the stage traces.
using StgColSeg = ColSeg;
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
    s32 unkC;
};
static_assert(sizeof(StgPath) == 16);
// Path n of the stage, or null.
const StgPath *BtlStage_GetPath(int n);
// Moves the fighter's collision sphere to this frame's position and pushes it out of the stage
// when `push` is 1; `active` lets it grow and break objects. 1 when the stage pushed it.
int StgCol_UpdateFighter(BtlObj *obj, int push, int active);
// The fighter's ground probe of the frame.
void StgGround_UpdateFighter(BtlObj *obj);
// Bodies against the opponents' attack volumes (battle/stage/body_hit.h).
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
// Writes the current stage's change byte (its table word) and returns the previous value.
int BtlStage_SwapChangeByte(int value);
void BtlStage_RequestChange();
// The stage tint work (its first byte the stage flag), or 0.
GAddr StgTint_GetWork();
int EftDet_TagHitTarget(const struct EftHitRec *rec);
// Screen tint slot 0..3 (any other: 0) fades in (dir 0) or out (non-zero) over `arg` seconds,
// given as the bit pattern of an f32.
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
using StgColSweep = CpCapsule;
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

// ---- the stage record and its data (inside the stage file) ----
// Word offsets of the record become addresses when the stage is relocated at init; list offsets of
// the data header become addresses at binding. The stage's y axis points down.

struct StgTimer {
    u16 flags;  // bit 2: wrapped this frame
    u16 unk2;
    s32 unk4;
    f32 time;
    f32 period;
};
static_assert(sizeof(StgTimer) == 16);

// A zone: a box in the ground plane with its own collision mesh, neighbours and object meshes.
struct StgZone {
    s32 mark;  // odd: visited by the current segment trace
    GAddr mesh;
    s32 nearCount;
    GAddr near;  // nearCount zone indexes
    GAddr unk10;
    s32 recCount;
    GAddr recs;  // StgColRec[recCount]
    s32 unk1C;
    Vec4 center;
    Vec4 half;
};
static_assert(sizeof(StgZone) == 64 && offsetof(StgZone, center) == 32);
using StgColZone = StgZone;

// The mesh of a stage object in a zone: the intact object's (broken 0) or its remains'.
struct StgColRec {
    s32 broken;
    s32 obj;
    GAddr mesh;
    s32 unkC;
};
static_assert(sizeof(StgColRec) == 16);

struct StgBounds {
    f32 radius, top, bottom;
};

struct BtlStage {
    s32 unk0;
    GAddr data;  // the bound StgDataA, 0 until bound
    s32 flags;   // bit 0: hidden
    s32 unkC;
    u32 timerCount;
    GAddr timers;
    u32 groupCount;
    GAddr groups;
    u32 partListCount;
    GAddr partLists;
    u32 visSize;
    GAddr vis;
    u32 nodeCount;
    GAddr nodes;
    u32 zoneCount;
    GAddr zones;
    GAddr bounds;
    u32 objCount;
    GAddr objs;  // 80-byte stage objects; word 0 the state (bit 0 broken)
    f32 octreeSize;
    GAddr octree;
    u32 texOfs;
    GAddr tex;
    GAddr base;  // the record's own address once relocated
};
static_assert(sizeof(BtlStage) == 96 && offsetof(BtlStage, zones) == 60 && offsetof(BtlStage, base) == 92);

struct StgList {
    s32 count;
    u32 ofs;  // from the header start in the file; an address once bound
};

enum StgListId {
    kStgObjDefs, kStgEnv, kStgLight, kStgPoints, kStgStarts, kStgAltStarts, kStgPlaces, kStgList40,
    kStgList48, kStgList50, kStgList58, kStgList60, kStgList68, kStgList70, kStgList78, kStgList80,
    kStgList88, kStgList90, kStgList98, kStgListA0, kStgListCount
};

struct StgDataA {
    s32 unk0, unk4;
    StgList list[kStgListCount];
};
static_assert(sizeof(StgDataA) == 168);

struct StgEnv {
    s32 id;
    s32 flags;  // bit 1: water
    f32 waterY;
    s32 changeKind;
};
struct StgLight {
    Vec4 dirA, dir;
};
struct StgPlace {
    Vec4 pos, target;
};
static_assert(sizeof(StgPlace) == 32);

constexpr u32 kStgMefMagic = 0x3046454D;  // "MEF0"
struct StgMef {
    u32 magic;
    s32 unk4;
    StgList list[3];
};
static_assert(sizeof(StgMef) == 32);
struct StgMefPoint {
    f32 x, y, z;
    u8 rest[36];
};
static_assert(sizeof(StgMefPoint) == 48);

struct StgOfsTable {
    s32 unk0, unk4, count, relocated;
    u32 entries[1];  // count of them
};
struct StgPathTable {
    s32 unk0, unk4, count;
    u32 paths;
    s32 relocated;
};

struct StgFrustum {
    Vec4 plane[5];  // right, left, bottom, top, near
    Mtx44 view;
    Mtx44 proj;
};

// The floor a ground probe found: x and z the probe point, y the floor height.
struct StgGroundOut {
    Vec4 pos;
    Vec4 nrm;
    s32 flags;  // the floor triangle's flags
    u32 pad[3];
};
using StgGroundHit = StgGroundOut;

// ---- lifecycle ----
GAddr BtlStage_GetRecord();
void BtlStage_Init(GAddr stage, GAddr base);
// Init of a stage record whose file extent is given (outside the game heap: tests, fuzzing).
void BtlStage_InitSized(GAddr stage, GAddr base, GAddr file, u32 fileSize);
void BtlStage_BindFile(GAddr stage);
void BtlStage_BindData(GAddr stage, GAddr header);
void BtlStage_BindMef();
void BtlStage_UpdateTimers();
void StgOfsTable_Relocate(GAddr table);
u32 StgOfsTable_Get(GAddr table, int i);
int StgOfsTable_GetCount(GAddr table);
void StgPathTable_Relocate(GAddr table);
// 1 when the relocated record at `stage` and its stage file [file, file + size) can be queried
// safely (zones, meshes, trees, triangles, vertices, lists); 0 with one "qor: stage:" line.
int BtlStage_CheckFile(GAddr stage, GAddr file, u32 size);

// ---- queries ----
f32 BtlStage_GetInnerRadius();
int BtlStage_GetPlace2C(Vec4 *pos, Vec4 *rot);
int BtlStage_ProbeGround(int zone, const Vec4 *pos, StgGroundHit *out);
int BtlStage_FindZone(const Vec4 *pos);
StgZone *BtlStage_GetZone(int i);
int BtlStage_GetZoneCount();
void BtlStage_ClearZoneMarks();
GAddr BtlStage_GetObjDef(int i);
GAddr BtlStage_GetList50();
GAddr BtlStage_GetList58();
GAddr BtlStage_GetList60();
GAddr BtlStage_GetList68();
GAddr BtlStage_GetList80();
GAddr BtlStage_GetList98();
GAddr BtlStage_GetListA0();
int BtlStage_HasFeature(int kind);
int BtlStage_HasFlag8();
int BtlStage_HasMoon();
int BtlStage_GetFxResA();
GAddr BtlStage_GetFxResA2();
int BtlStage_GetFxResB();
GAddr BtlStage_GetFxResB2();
int BtlStage_GetFxResC();
GAddr BtlStage_GetFxResC2();
int BtlStage_SetAmbient(const s32 rgb[3]);
f32 Stg_CalcYaw(f32 x0, f32 z0, f32 x1, f32 z1);
void StgFrustum_Build(const View *view, StgFrustum *fr);
int StgFrustum_TestBox(const StgFrustum *fr, f32 x, f32 y, f32 z, f32 half);

// ---- debug loader ----
int StgDbg_RequestFile(int sync, int id);
void StgDbg_FreeFile();
void StgDbg_Unload();
void StgDbg_Bind();
void StgDbg_BindFile();
void StgDbg_PickRandomPlace(Vec4 *pos, Vec4 *target);
void StgDbg_SetState(int s);
int StgDbg_GetState();
void StgDbg_ClearState();
void StgDbg_Reset();

// ---- later stage parts the record calls (objects, models, debris, ambience) ----
void BtlStage_ResetObjs(int mode);
void BtlStage_UpdateObjs();
int BtlStage_IsObjBroken(int i);
int BtlStage_GetObjType(int i);
int BtlStage_DestroyObj(int objId, int i, const Vec4 *hitPos);
void StgModel_BindAnims();
void StgModel_ResetAnims();
void StgModel_UpdateAnims();
void StgModel_ClearAnims();
void StgRigid_Init();
void StgRigid_Reset();
void StgRigid_Update();
void StgRigid_Term();
void StgAmb_Start();
void StgAmb_Stop();
// The ambience handler of the frame, when one is installed (0 none).
using StgAmbHandler = void (*)();
StgAmbHandler StgAmb_GetHandler();

// ---- collision queries ----
struct StgColResult {
    s32 hit;     // anything
    s32 ground;  // the zone's own mesh
    s32 rec;     // an object mesh
    s32 obj;     // an intact object's mesh
    u64 recMask;
    u64 objMask;
};

struct StgColTriList {
    u32 count;
    u32 pad[3];
    CpTri tris[64];
};

struct StgColCtx {
    CpSphere sphere;
    ColSeg seg;
    ColBox box;
    u32 pad0[2];
    ColRay ray;
    f32 dist;  // best fraction so far
    f32 spare[3];
    Vec4 pos;
    ColPoly poly;
    GAddr list;  // StgColTriList, 0 none
    s32 obj;
    s32 hit;
};

struct StgColSweepCtx {
    CpSweep sw;
    f32 dist;
    f32 spare[3];
    Vec4 pos;
    CpTri tri;
    s32 hit;
};

struct StgColPushCtx {
    s32 hit;
    u32 pad[3];
    CpSphere sphere;
    ColBox box;
    u32 pad1[2];
    ColPoly poly;
};

struct StgColHit {
    s32 hit;
    u32 pad[3];
    Vec4 pos;
    ColPoly poly;
    s32 obj;  // -1 without an intact object
};
static_assert(offsetof(StgColHit, pos) == 16 && offsetof(StgColHit, poly) == 32 && offsetof(StgColHit, obj) == 64);

// The zone query and collision state (in the memory image: snapshots carry it).
struct StgColState {
    s32 mode;  // 0 all meshes, 1 intact objects only
    GAddr mesh;
    s32 zoneVisits, zoneMisses;
    StgColCtx ctx;
    StgColHit hit;
    StgColResult ground;  // the last ground probe's zone query
    StgColSweepCtx sweep;  // the last sphere trace
    StgColPushCtx push;    // the last fighter push
    StgShadowOut shadow;
};
StgColState *StgCol_State();
void StgCol_ResetForTest();

StgColHit *StgCol_GetHit();
int StgCol_GetHitPos(Vec4 *out);
int StgCol_CollectSphere(const CpSphere *sphere, StgColTriList *list);
int StgCol_CollectZone(int zoneIdx, StgColCtx *ctx);
int StgCol_MoveFighter(BtlObj *obj, StgColPushCtx *ctx, int zoneIdx, int steps, const Vec4 *step, const Vec4 *delta,
                       int crossZones, int keepSphere);
void StgCol_FighterBreakObj(BtlObj *obj, int idx, const Vec4 *hitPos);
int StgCol_QueryZone(StgColResult *res, const StgZone *zone, const ColBox *box, void *ctx, ColWalkCb cb);
void StgCol_SetModeAll();
void StgCol_SetModeObjects();
int StgCol_FirstBit(u64 mask);
void StgCol_TraceZone(int cur, int from, int to, StgColCtx *ctx);
void StgCol_ClipSegToZone(ColBox *out, int cur, int from, int to, StgColCtx *ctx, const ColBox *zoneBox, Vec4 *entry);
void StgCol_GetZoneBox(ColBox *box, int zoneIdx);
void StgCol_InitSegCtx(StgColCtx *ctx, const ColSeg *seg);
void StgCol_InitSphereCtx(StgColCtx *ctx, const CpSphere *sphere, StgColTriList *list);
int StgCol_SplitStep(Vec4 *out, const Vec4 *delta, f32 radius, f32 dist);
void StgCol_StepSphere(CpSphere *sphere, ColBox *box, const Vec4 *step);
// nrm: the triangle's normal, the way out when the centre lies on the point (may be null).
void StgCol_PushSphere(CpSphere *sphere, ColBox *box, const Vec4 *point, const Vec4 *nrm = nullptr);
int StgCol_SegCb(const ColNode *node, void *ctx);
int StgCol_CollectCb(const ColNode *node, void *ctx);
int StgCol_SweepCb(const ColNode *node, void *ctx);
int StgCol_PushCb(const ColNode *node, void *ctx);

// ---- ground and shadow probes ----
struct StgGroundCtx {
    StgGroundOut *out;
    f32 minY;   // floors must lie strictly below (y greater)
};
struct StgShadowCtx {
    s32 max, count;
    GAddr buf;  // ObjShadowTri[max]
    u32 pad;
    Vec4 pt;
    f32 groundY, bottomY;
    ColBox probe;
    ColBox box;
};
int StgGround_Probe(int zone, const ColBox *box, StgGroundOut *out, f32 minY);
void StgGround_ExtendBoxDown(ColBox *box);
int StgGround_TestTri(StgGroundOut *out, const CpTri *tri, s32 flags, f32 minY);
int StgGround_Cb(const ColNode *node, void *ctx);
StgColResult *StgGround_GetResult();
void StgShadow_InitCtx(StgShadowCtx *ctx, const ColBox *box, int max, ObjShadowTri *buf);
int StgShadow_Cb(const ColNode *node, void *ctx);
int StgShadow_ProbeTri(const Vec4 *pt, const CpTri *tri, f32 *y);
int StgShadow_AddTri(StgShadowCtx *ctx, const CpTri *tri, s32 flags);
f32 StgShadow_CalcAlpha(f32 height);
void StgShadow_Finish(StgShadowCtx *ctx);

// Start-up words of the stage world (values the user's disc supplies; these are the defaults).
f32 Stg_ColFar();     // initial best fraction of a segment trace
f32 Stg_GroundFar();  // ground height when no floor is found
const Vec4 *Stg_DownVec();
const Vec4 *Stg_ZeroVec();

// Test seams: neighbours' tests answer these queries for a stage they do not load.
struct StgHooks {
    int (*isReady)();
    f32 (*radius)();
    GAddr (*fileMember)(int index, u32 *size);
    int (*traceSphere)(int zone, const StgColSweep *sweep, Vec4 *hitPos, f32 *fraction, GAddr *triangle);
};
void BtlStage_SetHooksForTest(const StgHooks *hooks);
const StgHooks *BtlStage_Hooks();
void BtlStage_ResetForTest();
// Points the stage queries at a record a test laid out, without binding a file.
void BtlStage_SetRecordForTest(GAddr stage);
// The stage file's extent every read of a record set by hand is checked against.
void BtlStage_SetFileForTest(GAddr file, u32 size);

// ---- stage parts, breakable objects and paths (stg_parts.cpp) ----
// All of these records lie in the stage file and change in place while the stage runs.

// A stage part: meshes drawn at the node's transform (or at rest), shown while flags bit 0 is set.
struct StgPart {
    u16 meshCount;
    u16 flags;  // bit 0: shown
    GAddr meshes;
    GAddr node;  // StgNode, 0 none
    f32 radius;
    f32 x, y, z;  // rest position
};
static_assert(sizeof(StgPart) == 28);

struct StgKey {
    f32 x, y, z;
    s32 frame;
    f32 rx, ry, rz;  // degrees
    s32 unk1C;
};
static_assert(sizeof(StgKey) == 32);

// A part's motion: key-framed, or (one key) driven by a debris body.
struct StgNode {
    Mtx44 mtx;  // current transform; row 3 the position
    s32 keyCount;
    GAddr keys;  // StgKey[keyCount], sorted by frame
    s32 endFrame;
    s32 body;  // debris body id, 0 none, negative when the pool was full
};
static_assert(sizeof(StgNode) == 80);

// A breakable object: three (intact, broken) part pairs and the pieces that fly when it breaks.
struct StgObj {
    s32 state;  // bit 0 broken, bit 1 break animation running
    s32 unk4;
    s32 hp;
    GAddr parts[6];
    u32 pieceCount;
    GAddr pieces;  // StgPart addresses
    s32 animEnd;   // 0: 148
    s32 frame;
    s32 type;
    s32 parent;  // index of the object whose breaking breaks this one
    s32 unk3C;
    Vec4 hitPos;
};
static_assert(sizeof(StgObj) == 80 && offsetof(StgObj, hitPos) == 64);

struct StgObjDef {
    s32 hp, type, unk8, parent;
    s32 unk10[4];
    Vec4 pos;
    u8 unk30[16];
};
static_assert(sizeof(StgObjDef) == 64);

// Type bits of an object.
enum : s32 {
    kStgObjSmall = 0x10,
    kStgObjMedium = 0x20,
    kStgObjLarge = 0x40,
    kStgObjSplash = 0x80,
    kStgObjDim = 0x200,
    kStgObjItem = 0x20000000,
};

// What one break (with its children) left: where and how large the last broken object with an
// intact part was, the OR of the broken types and how many had an intact part.
struct StgBreakInfo {
    Vec4 pos;
    f32 radius;
    s32 types;
    s32 count;
    s32 unk1C;
};

int BtlStage_DamageObj(int i, int damage);
int BtlStage_DestroyObjByAttack(int owner, int i, const Vec4 *hitPos);
int StgObj_DestroyWithOwner(int objId, int owner, int i, const Vec4 *hitPos);
int BtlStage_BreakObj(int i, const Vec4 *hitPos, StgBreakInfo *info);
int StgObj_GetMaterial(const StgObj *obj);
int StgObj_GetDust(const StgObj *obj, f32 *scale);
int StgObj_GetItemPos(Vec4 *out, const StgObj *obj);
void StgObj_LoadDef(StgObj *obj, int i);
// Object i of the bound stage, or null.
StgObj *BtlStage_GetObj(int i);
int BtlStage_GetObjCount();
// The low 16 bits of the ranked rock event word while a ranked round's fight has one, else 0.
int Port_RankedRockEvent();
void StgPart_Animate(StgPart *part, f32 frame, Vec4 *out);
void StgPart_GetPos(const StgPart *part, Vec4 *out);
int StgNode_IsRigid(const StgNode *node);
// v wrapped into [lo, hi] by whole range widths; 0 for a non-finite v.
f32 Stg_WrapRange(f32 lo, f32 hi, f32 v);
void BtlStage_BindPaths();
void BtlStage_ClearPaths();
void BtlStage_PathStub();
int BtlStage_GetPathCount();
const StgPath *BtlStage_GetPath0();
// The bound stage file and its size (0 when none: a test's bare record).
GAddr BtlStage_GetFile(u32 *size);
// The objects' parts, pieces, nodes and keys of a relocated record against its file [file, file +
// size): null when all lie inside, else why not. mark(ctx, at, bytes) hears of every range the
// running objects write.
using StgObjMark = void (*)(void *ctx, GAddr at, u32 bytes);
const char *StgObj_CheckFile(const BtlStage *r, GAddr file, u32 size, StgObjMark mark, void *ctx);

// Test seams of the objects: each non-null entry replaces that neighbour call.
struct StgObjHooks {
    int (*rockSeed)();
    int (*seqState)();
    void (*shake)(const Vec4 *pos, f32 nearDist, f32 farDist, f32 power, f32 time);
    void (*rumble)(const Vec4 *pos, f32 nearDist, f32 farDist, f32 power, f32 time);
    void (*sound)(const Vec4 *pos, int kind, int id, f32 nearDist, f32 farDist);
    void (*reward)();  // the found sound and the clock's mark
    void (*unblock)(int obj);  // the navigation graph's StgNav_UnblockObj
};
void StgObj_SetHooksForTest(const StgObjHooks *hooks);

// ---- debris rigid bodies (stg_debris.cpp) ----

struct StgRigidNode {
    GAddr prev, next;  // active list (next also links the free list)
    f32 damp;          // 0.0015 in air, 0.1115 under water
    s32 id;            // 1..128
    RigidBody body;
    s32 resting;
    u8 unk234[12];
};
static_assert(sizeof(StgRigidNode) == 576 && offsetof(StgRigidNode, resting) == 560);

constexpr int kStgRigidNodes = 128;
struct StgRigidPool {
    StgRigidNode nodes[kStgRigidNodes];
    GAddr freeHead;
    GAddr activeHead;
    s32 nextIndex;  // the next never-used node
    s32 activeCount;
    u32 pad[12];
};

// The triangles a body collides with: filled each frame by the stage's sphere collection.
using StgRigidHits = StgColTriList;

struct StgAabb {
    f32 min[3], max[3];
};

int StgRigid_Create(const Vec4 *pos, f32 radius, GAddr user);
void StgRigid_Launch(int id, const Vec4 *push, int material);
void StgRigid_LaunchSpin(int id, const Vec4 *push, const Vec4 *angVel);
void StgRigid_Release(int id);
int StgRigid_GetMatrix(Mtx44 *out, int id);
RigidSphere *StgRigid_GetSphere(int id);
StgRigidNode *StgRigid_Find(int id);
int StgRigidList_Count(GAddr head);
StgRigidNode *StgRigidList_Last(GAddr head);
void StgRigidList_BeginFrame(GAddr head);
void StgRigidList_Collide(GAddr head);
void StgRigidList_UpdateCenters(GAddr head);
void StgRigidList_AddForces(GAddr head);
void StgRigidList_Step(GAddr head, f32 dt);
void StgRigidList_EndFrame(GAddr head);
void StgRigid_ClampToStage(RigidBody *body);
StgRigidNode *StgRigid_AllocNode();
void StgAabb_SetEmpty(StgAabb *box);
// The pool (0 before StgRigid_Init and after StgRigid_Term).
StgRigidPool *StgRigid_GetPool();
// Restitution, friction and density of the bodies (start-up words).
f32 StgRigid_Restitution();
f32 StgRigid_Friction();
f32 StgRigid_Density();
// ---- navigation graph: the computer opponent's waypoints (stage file member 13) ----
constexpr int kStgNavMaxNodes = 256;
constexpr int kStgNavPathPoints = 16;

// Four floats without the vector alignment: node arrays follow a 16-byte header at any word.
struct StgNavPoint {
    f32 x, y, z, w;
};
static_assert(sizeof(StgNavPoint) == 16);

struct StgNavData {
    s32 version;  // 1
    s32 count;    // nodes, at most kStgNavMaxNodes
    s32 unk8;
    GAddr nodes;  // written at binding: the header's address + 16
};
static_assert(sizeof(StgNavData) == 16);

enum : s32 {
    kStgNavExcluded = 1,  // never start, goal or expanded
    kStgNavBlocked = 2,   // its stage object stands (set at rebinding, cleared as objects break)
};

struct StgNavNode {
    StgNavPoint pos;
    s32 flags;
    s32 obj;  // the tied stage object, -1 none
    s32 unk18[2];
    s16 link[8];  // neighbour indexes, -1 unused
};
static_assert(sizeof(StgNavNode) == 48 && offsetof(StgNavNode, link) == 32);

// An open or closed list entry; from: the game address of the parent's closed entry, 0 at the start.
struct StgNavEntry {
    s32 node;
    GAddr from;
    s32 steps;
};
static_assert(sizeof(StgNavEntry) == 12);

// The working state (game heap, from StgNav_Init to StgNav_Term).
struct StgNavWork {
    GAddr data;  // the bound StgNavData, 0 none
    s32 bound;
    s32 stage;  // the battle's stage at creation
    GAddr open, closed;  // kStgNavMaxNodes entries each
};
static_assert(sizeof(StgNavWork) == 20);

// pts[0] is the target itself, then the goal node back toward the start node.
struct StgNavPath {
    StgNavPoint pts[kStgNavPathPoints];
    s32 count;
};
static_assert(sizeof(StgNavPath) == 260);

// Every call before StgNav_Init or after StgNav_Term does nothing (searches give count 0).
// Binding: 0 bound, -1 already bound, -2 no navigation data, -3 wrong version or damaged data
// (refused with one "qor: stage:" line).
int StgNav_Bind();
int StgNav_IsReady();
void StgNav_BlockObj(int idx);    // idx -1: every node with an object
void StgNav_UnblockObj(int idx);  // idx -1: every node with an object
int StgNav_FindNearest(const Vec4 *pos);
void StgNav_FindPath(const Vec4 *from, const Vec4 *to, StgNavPath *path);
void StgNavNode_Clear(StgNavNode *node);
// Quicksort of list[lo..hi] by steps, largest first (not stable: ties fall as the pivots fall).
void StgNav_SortEntries(int lo, int hi, StgNavEntry *list);
void StgNav_SwapEntries(StgNavEntry *a, StgNavEntry *b);
// The working state's game address (0 none), and its node array while bound (null otherwise).
GAddr StgNav_GetWork();
StgNavNode *StgNav_GetNodes(int *count);
// Forgets the working state without freeing it (tests that rebuild the game heap).
void StgNav_ResetForTest();

// ---- stage ambience: the map stream's loop volume and the random ambient sound effects ----
struct StgAmb {
    f32 bgmScale;  // 1.0 at start
    s32 unk4;
    f32 seScale;  // 1.0 at start
    s32 timer;    // frames to the next ambient sound effect, 0 not rolled yet
    u8 unk10[8];
    s32 update;  // the installed handler's number + 1, 0 none (a number, so snapshots carry it)
};
static_assert(sizeof(StgAmb) == 28);

constexpr int kStgAmbStages = 31;  // stage ids with a handler row
constexpr int kStgAmbFileBase = 2326;  // the map stream file of stage id 0

StgAmb *StgAmb_Get();
void StgAmb_Term();
void StgAmb_SetBgmScale(f32 scale);
void StgAmb_SetSeScale(f32 scale);
// Runs the installed handler, if any.
void StgAmb_Update();
void StgAmb_SetBgmVolume(int n);
void StgAmb_PlaySe(int mask, int id, int volume, int pan, int pitch);
// 1.0 at or before nearD, 0 past farD, linear between.
f32 StgAmb_Falloff(f32 d, f32 nearD, f32 farD);
// The handler of stage id, 0 .. kStgAmbStages - 1 (null otherwise).
StgAmbHandler StgAmb_GetStageHandler(int id);
void StgAmb_Update00();
void StgAmb_Update01();
void StgAmb_Update02();
void StgAmb_Update03();
void StgAmb_Update04();
void StgAmb_Update05();
void StgAmb_Update06();
void StgAmb_Update07();
void StgAmb_Update08();
void StgAmb_Update09();
void StgAmb_Update10();
void StgAmb_Update11();
void StgAmb_Update12();
void StgAmb_Update13();
void StgAmb_Update14();
void StgAmb_Update15();
void StgAmb_Update16();
void StgAmb_Update17();
void StgAmb_Update18();
void StgAmb_Update19();
void StgAmb_Update20();
void StgAmb_Update21();
void StgAmb_Update22();

// Test seam: each non-null entry replaces that sound call (map stream start, stop and volume, and
// the sound effect); null restores them all.
struct StgAmbSound {
    void (*play)(int file);
    void (*stop)();
    void (*setVolume)(int volume);
    int (*playSe)(int mask, int id, int volume, int pan, int pitch);
};
void StgAmb_SetSoundForTest(const StgAmbSound *sound);
void StgAmb_ResetForTest();
