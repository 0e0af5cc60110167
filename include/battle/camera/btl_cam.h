// The battle cameras: the battle camera's two views, camera shakes, the fighter camera and its
// cuts, the cut-scene camera and the debug camera. Post effects and draws read the views through
// the accessors at the top.
#pragma once
#include "battle/camera/view.h"
#include "vu0/types.h"

// View numbers for BtlCam_GetWorld2View2: the view of the current drawing pass, or an entry of
// the battle camera's two views.
enum : int { kBtlCamViewCurrent = -1 };

// 1 while a battle camera exists.
int BtlCam_Exists();
// The world2view2 matrix of view `which` (kBtlCamViewCurrent, 0 or 1) into out; 0 when there is
// no such view (out untouched).
int BtlCam_GetWorld2View2(int which, Mtx44 *out);
// The current view's scissor rectangle (x0, x1, y0, y1, inclusive pixels); 0 when there is none.
int BtlCam_GetViewScissor(s32 out[4]);
// The `split` field of the battle camera's view in use.
int BtlCam_CurSplit();
// Projection distance of the view being drawn, in screen units (sizes effect sprites).
f32 BtlCam_CurScreenDist();
// Cull scale of the current view's zoom: 1000 / zoom for zooms 1..999, else 1.0.
f32 Port_CamCull();

// ---- the battle camera ----
struct BtlCamView {
    View view;
    Vec4 pos;
    Vec4 rot;     // x pitch, y yaw, z roll
    s32 split;    // 1 while `view` holds a pane layout
    s32 index;    // 0 or 1
    s32 priority; // camera priority of the followed fighter
};
struct BtlCam {
    View layouts[3];
    BtlCamView views[2];
    GAddr cur;  // the BtlCamView being built or drawn
};
// Game address of the battle camera, 0 when no battle is loaded.
extern GAddr gBtlCam;
// Side shown in battle mode 8 when neither side has control value 0 (start-up data).
extern s32 gBtlMode8ViewSide;

BtlCam *BtlCam_Get();
void BtlCam_Init();
void BtlCam_Reset();
void BtlCam_Term();
void BtlCam_InitViews();
void BtlCam_SetViewLayout(BtlCamView *view, s32 layout);
void BtlCam_SetLayout(s32 split, s32 apply);
void BtlCam_BuildView(BtlCamView *view, s32 apply);
void BtlCam_SelectView(int view);
void BtlCam_UpdateView(int side);
void BtlCam_ApplyView(int scissor);
// 1 when one full-screen view was chosen and applied, 0 when the split panes are drawn.
int BtlCam_UpdateOverride();
int BtlCam_GetDefaultView();
int BtlCam_GetPriorityView();
// Sweeps a sphere from `to` back towards `from`; out = from, or the hit. 1 on a hit.
int BtlCam_TraceStage(Vec4 *out, const Vec4 *from, const Vec4 *to, f32 *frac, s32 *hitObj);
int BtlCam_PresentationSplitBegin();
void BtlCam_PresentationSplitEnd();
void BtlCam_TestSplitSpectatorEye(s32 pane, Vec4 *eye);
void BtlCam_TagJointFrame(s32 local);
void BtlCam_ResetForTest();

// ---- shakes and the debug camera ----
struct CamShake;
void CamShake_Add(CamShake *s, f32 strength, f32 time);
void CamShake_Tick(CamShake *s);
void CamShake_Calc(CamShake *s, Vec4 *posOfs, Vec4 *rotOfs);
f32 CamShake_GetTime(const CamShake *s);
extern View gDbgCamView;
extern s32 gDbgCamLocked;
void DbgCam_Init();
void DbgCam_SetLocked(s32 locked);
// view null means gDbgCamView; pos and rot are the caller's and change in place.
void DbgCam_Update(View *view, Vec4 *pos, Vec4 *rot, s32 pad, f32 speed);

// ---- the cut-scene camera ----
struct BtlObj;
// Camera animation data as it comes from game files; offsets become game addresses on relocation.
struct DemoCamAnim {
    s32 reserved0;
    s32 needsFixup;
    u32 channels;
    s32 channelCount;
    s32 reserved16;
    f32 length;  // time units of 1/60 s
    u32 defaults;
    u32 extraBlock;
    s32 version;
};
static_assert(sizeof(DemoCamAnim) == 36);
struct DemoCamChannel {
    s32 index;  // pose value 0..7 the channel drives
    u32 keys;
    s32 keyCount;
    s32 reserved;
};
static_assert(sizeof(DemoCamChannel) == 16);
struct DemoCamKey {
    u32 flags;  // 0x10: hold the value until the next key
    f32 time;
    f32 value;
    u32 unread[5];
};
static_assert(sizeof(DemoCamKey) == 32);
struct DemoCamPose {
    f32 pos[3];
    f32 rot[3];
    s32 frame;
    f32 extra;
};
static_assert(sizeof(DemoCamPose) == 32);
struct CamShake {
    f32 time[4];
    f32 strength[4];
};
struct DemoCam {
    View view;
    Mtx44 base;
    DemoCamPose pose;
    GAddr anim;
    Vec4 fixedPos, fixedRot;
    f32 time, prevTime;
    GAddr obj;
    GAddr chr;
    s32 flags;  // 0x1 playing, 0x2 stop pending, 0x4 time advances, 0x8 stop at the end
    CamShake shake;
    s32 fixed;
    s32 scaleHeight;
};
extern GAddr gDemoCam;

void DemoCam_Init();
void DemoCam_Reset();
void DemoCam_Term();
DemoCam *DemoCam_Get();
// Checks an animation record of `size` bytes at `anim` against its own bounds and relocates it.
// 0 and one "qor:" line when it does not fit; then it is never played.
int DemoCam_CheckAnim(GAddr anim, u32 size);
void DemoCam_FixupAnim(DemoCamAnim *a);
// Binds an animation bounded by its heap block; DemoCam_SetAnimBytes with a known extent. A record
// that does not fit is refused with one "qor:" line (nothing is bound; SetAnimBytes returns 0).
void DemoCam_SetAnim(GAddr anim);
int DemoCam_SetAnimBytes(GAddr anim, u32 size);
void DemoCam_PlayObjAnim(int objId, int idx);
void DemoCam_PlayCharAnim0(int objId);
void DemoCam_PlayCharAnim1(int objId);
void DemoCam_PlayCharAnim2(int objId);
int DemoCam_PlayStageAnim(int idx);
void DemoCam_Start();
void DemoCam_StartAuto();
void DemoCam_StartAutoOnce();
void DemoCam_Stop();
void DemoCam_SetTime(f32 t);
f32 DemoCam_GetTime();
f32 DemoCam_GetLength();
f32 DemoCam_AnimLength(GAddr anim);
void DemoCam_SetBase(const Mtx44 *m);
void DemoCam_SetObj(BtlObj *obj);
void DemoCam_SetChr(BtlObj *obj);
// 1 while the cut-scene camera plays `anim` on `obj`.
int DemoCam_OwnedBy(GAddr anim, BtlObj *obj);
void DemoCam_AddShake(f32 time);
f32 DemoCam_GetShakeTime();
void DemoCam_SetFixedPose(const Vec4 *pos, const Vec4 *rot);
void DemoCam_GetFixedPose(Vec4 *pos, Vec4 *rot);
void DemoCam_ClearFixed();
int DemoCam_IsFixed();
void DemoCam_SetScaleHeight(int mode);
// 1 while the cut-scene camera drives the view. A pending stop resets the camera here and answers
// 0: code that only asks uses DemoCam_IsInUse.
int DemoCam_IsActive();
int DemoCam_IsInUse();
void DemoCam_EvalAnim(DemoCamPose *pose, f32 time);
int DemoCam_Update();

// ---- the fighter camera and its cuts ----
struct BtlMgrChr;
void ChrCam_StartCut(BtlMgrChr *chr);
// Ends the fighter camera's running cut.
void ChrCam_EndCut(BtlMgrChr *chr);
void ChrCam_UpdateDemo(BtlMgrChr *chr);
void ChrCam_UpdateInput(BtlMgrChr *chr);
void ChrCam_Update(BtlMgrChr *chr);
// 1 while the fighter camera plays a cut; adds a shake to the fighter camera.
int ChrCam_IsCutActive(BtlMgrChr *chr);
void ChrCam_AddShake(BtlMgrChr *chr, f32 strength, f32 time);
// The view the battle camera shows by default (a player index).
int BtlCam_GetDefaultView();
// ---- the battle camera's steps in the battle frame ----
void BtlCam_Init();
void BtlCam_Term();
void BtlCam_SelectView(int view);
void BtlCam_UpdateView(int view);
void BtlCam_ApplyView(int mode);
// Non-zero when an override camera forces one view this frame.
int BtlCam_UpdateOverride();
int BtlCam_PresentationSplitBegin();
void BtlCam_PresentationSplitEnd();
void BtlObj_UpdateVisibility(int view);
void BtlObj_FinishVisibility(int views);
void ChrCam_AddShake(BtlMgrChr *chr, f32 strength, f32 time);
// Offset of distance mode `mode` into out; returns the pitch.
f32 ChrCam_GetOffset(BtlMgrChr *chr, Vec4 *out, s32 mode);
f32 ChrCam_CalcRate(BtlMgrChr *chr, const Vec4 *eye, const Vec4 *target);
f32 ChrCam_GetRate(BtlMgrChr *chr, const Vec4 *eye, const Vec4 *target);
f32 ChrCam_GetBob(BtlMgrChr *chr);
f32 ChrCam_GetSideLimit(BtlMgrChr *chr);
void ChrCam_KeepBehindHead(BtlMgrChr *chr, Vec4 *eye, const Vec4 *rot);
void ChrCam_TurnToOpponent(BtlMgrChr *chr, Vec4 *rot);
void ChrCam_UpdateLockOnYaw(BtlMgrChr *chr);
void ChrCam_UpdateFreeYaw(BtlMgrChr *chr);
void ChrCam_CalcCut(BtlMgrChr *chr, Vec4 *eye, Vec4 *rot, Vec4 *target);
void ChrCam_CalcFixed(BtlMgrChr *chr, Vec4 *eye, Vec4 *rot, Vec4 *target);
void ChrCam_CalcLockOn(BtlMgrChr *chr, Vec4 *eye, Vec4 *rot, Vec4 *target);
void ChrCam_CalcFree(BtlMgrChr *chr, Vec4 *eye, Vec4 *rot, Vec4 *target);

// One entry of a cut table (36 bytes, from the fighter model data or the manager's shared table).
struct ChrCamCutDef {
    u8 nodeA, nodeA2, nodeC, nodeC2;
    f32 yaw, yawDelta;      // degrees
    f32 pitch, pitchDelta;  // degrees
    f32 dist, distDelta;    // fighter heights
    f32 seconds;
    u16 cutFlags;  // copied into the cut's flags
    u16 flags;     // how to build the cut
};
static_assert(sizeof(ChrCamCutDef) == 36);
// Aim-point delta of cuts built from a table (start-up data).
extern Vec4 gChrCamCutAimDelta;

// ---- the cut-scene camera as battle scripts steer it ----
void DemoCam_AddShake(f32 time);
void DemoCam_SetFixedPose(const Vec4 *pos, const Vec4 *rot);
void DemoCam_GetFixedPose(Vec4 *pos, Vec4 *rot);
void DemoCam_ClearFixed();

// A shake of the fighter's camera (nothing while its shakes are off).
void ChrCam_AddShake(BtlMgrChr *chr, f32 strength, f32 time);
void ChrCam_RequestCut(BtlMgrChr *chr, s32 table, s32 index);
void ChrCam_SetCut(BtlMgrChr *chr, const Vec4 *vecA, const Vec4 *vecADelta, const Vec4 *vecB, const Vec4 *vecBDelta,
                   const Vec4 *vecC, const Vec4 *vecCDelta, s32 nodeRefA, f32 valA, f32 valADelta, f32 valB,
                   f32 valBDelta, f32 valC, f32 valCDelta, s32 nodeRefA2, s32 nodeRefC, s32 nodeRefC2, s32 time,
                   s32 flags);
void ChrCam_BlendToCut(BtlMgrChr *chr, const Vec4 *vecADelta, const Vec4 *vecBDelta, const Vec4 *vecCDelta,
                       s32 nodeRefA2, s32 nodeRefC2, f32 valADelta, f32 valBDelta, f32 valCDelta, s32 time, s32 flags);
void ChrCam_EndCut(BtlMgrChr *chr);
int ChrCam_IsCutActive(BtlMgrChr *chr);
int ChrCam_TagRegression();
