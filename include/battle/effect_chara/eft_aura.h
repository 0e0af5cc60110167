// The aura: fire-like flames rising from ten body parts of a powered-up fighter, and sparks along
// twelve limb segments. Layer row 2 (`gEftAuraMgrClass`) owns one flame pool and one spark pool
// shared by every fighter, and one aura task per fighter. Fighter code drives it every frame
// through EftAura_Command and EftAura_SetLevel (eft_char.h). The tuning record is entry 1 of the
// common effect pack; entry 3 holds the flame textures and entry 2 the spark textures.
// Plain module: the manager is file state (battle lifetime). Game thread only.
#pragma once
#include <cstddef>

#include "battle/effect/btl_task.h"
#include "battle/effect/eft_vram.h"
#include "port/core/memory.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

// ---- The tuning record (outside data, 4,208 bytes, little-endian) --------------------------------

struct EftAuraPrmKind {
    f32 side[2];  // base, random range of the side push
    f32 away[2];  // base, random range of the push away from the body's axis
    f32 out[2];   // base, random range of the out push
    f32 turn;
    f32 accel;
};
static_assert(sizeof(EftAuraPrmKind) == 32);

struct EftAuraPrm {
    f32 endRatio, growRatio, startDist, sparkRise, flameStep, lean, fadeBlend;
    f32 life[3];
    f32 pad0;
    f32 fadeIn, fadeOut;
    f32 speed[6];
    f32 speedRand[3][2];
    f32 stretch[4], size[4];
    f32 stretchMul[3], sizeMul[3];
    f32 stretchKind[4], sizeKind[3];
    f32 pad1;
    f32 stretchRand[3][3];
    f32 end[3][3];
    EftAuraPrmKind kind[3];
    f32 alpha[2];
    f32 alphaMul[4];
    f32 sparkVel, sparkVelAlt, sideScale, drag, speedRef, outRise;
};
static_assert(sizeof(EftAuraPrm) == 404);

struct EftAuraDataPart {
    s32 node;     // where the part's flames start
    s32 nodeEnd;  // the part's far end; negative: none
    s32 nodeRef;  // bends flames seen end-on towards it; negative: none
};

struct alignas(16) EftAuraColors {
    Vec4 color;
    Vec4 alt[4];
    Vec4 spark[4];
    Vec4 sparkAlt[4];
};
static_assert(sizeof(EftAuraColors) == 208);

struct alignas(16) EftAuraData {
    EftAuraPrm prm;
    f32 fadeInFrames, fadeOutFrames, burstPeakFrames, powerScale, burstSpeedScale;
    f32 sizeRiseFrames, sizeFallFrames, alphaRiseFrames, alphaFallFrames;
    f32 sparkFadeInFrames, sparkFadeOutFrames;
    f32 sparkLife[2], sparkLifeAlt[2];
    f32 sparkStep, sparkSpin, sparkAccel, sparkSpeedScale;
    f32 sparkMotion[4][2];
    u32 pad0[2];
    f32 sparkBurstMul[2];
    Vec4 corner[2][4];
    Vec4 cornerB[2][4];
    Vec4 uv[4][4];
    EftAuraDataPart part[10];
    s32 fadeNode[7];
    s32 sparkEmitter[12][2];  // base node, tip node (negative: sparks at the base)
    u32 pad1[3];
    EftAuraColors color[9];
    EftAuraColors colorB[5];
};
static_assert(sizeof(EftAuraData) == 4208);
static_assert(offsetof(EftAuraData, fadeInFrames) == 404 && offsetof(EftAuraData, sparkMotion) == 480);
static_assert(offsetof(EftAuraData, corner) == 528 && offsetof(EftAuraData, uv) == 784);
static_assert(offsetof(EftAuraData, part) == 1040 && offsetof(EftAuraData, sparkEmitter) == 1188);
static_assert(offsetof(EftAuraData, color) == 1296 && offsetof(EftAuraData, colorB) == 3168);

enum class EftAuraDataFault : u8 { None, Short, NotANumber, PartNode, FadeNode, EmitterNode };
// Checks a record of `size` bytes; None when it may drive an aura.
EftAuraDataFault EftAuraData_Check(const u8 *bytes, u32 size);
const char *EftAuraData_FaultText(EftAuraDataFault f);
// The record at `rec` read over `size` bytes: a copy into `out` and 1, or 0 with one "qor: effect:"
// line (once a battle) for a missing, short or bad one.
int EftAuraData_Read(const u8 *rec, u32 size, EftAuraData *out);

// ---- Flames and sparks ------------------------------------------------------------------------------

enum : s32 {
    kEftFlameAlphaRisen = 0x1,
    kEftFlameFadeOut = 0x2,
    kEftFlameReplaced = 0x4,
    kEftFlameGrown = 0x8,
    kEftFlameEndPhase = 0x10,
    kEftFlameBurstRise = 0x20,
    kEftFlameBurstPeak = 0x40,
    kEftFlameSpecial = 0x100,
    kEftFlameSpecialAlt = 0x200,  // aura types 9 and 10
    kEftFlameAlternate = 0x400,
    kEftFlameSecond = 0x800,
    kEftFlameSparkAura = 0x1000,
};

struct alignas(16) EftAuraFlame {
    s32 flags;
    u8 layer, kind, tex, objId, part, flip, alt, pad;
    f32 endTime, time, life, scale, size, stretch, sizeRate, stretchRate, end, speed, follow, power;
    GAddr next;
    u32 pad1;
    Vec4 offset, pos, color, colorRate, dir, dirStart, dirTurn, move;
};

enum : s32 {
    kEftSparkFadeOut = 0x1,
    kEftSparkBurstRise = 0x2,
    kEftSparkSpecial = 0x8,
    kEftSparkSpecialAlt = 0x10,
};

struct alignas(16) EftAuraSpark {
    s32 flags;
    u8 objId, emitter, pad[2];
    f32 age, life, rot, rotSpeed, size, speed, follow;
    GAddr next;
    u32 pad1[2];
    Vec4 pos, move, dir, color, colorRate, uv;
};

// ---- Manager and aura records -------------------------------------------------------------------------

constexpr int kEftAuraFlamesPerChar = 50, kEftAuraSparksPerChar = 18;
constexpr int kEftAuraParts = 10, kEftAuraEmitters = 12, kEftAuraFadeNodes = 7;
constexpr int kEftAuraDataEntry = 1, kEftAuraSparkTexEntry = 2, kEftAuraFlameTexEntry = 3;
constexpr int kEftAuraDataBytes = 4208;

struct EftAuraTexGroup {
    s32 ready;
    GAddr data;
    EftAeTexSet32 set;
};

struct EftAuraMgr {
    s32 count, flameMax, sparkMax;
    GAddr flames, flameFree, flameUsed;
    GAddr sparks, sparkFree, sparkUsed;
    s32 flameNext, sparkNext;
    EftAuraTexGroup grp[2];
    GAddr tasks;  // count task addresses, 0 for none
    s32 started, waitStage;
    GAddr data;  // the checked copy of the tuning record below, 0 when the pack's was refused
    s32 slot;
    u32 pad;
    EftAuraData copy;
};

enum : s32 {
    kEftAuraAlive = 0x1,
    kEftAuraEnd = 0x2,
    kEftAuraHidden = 0x4,
    kEftAuraFirstStep = 0x8,
    kEftAuraFlameStart = 0x10,
    kEftAuraSparkAura = 0x20,
    kEftAuraModelNew = 0x40,
    kEftAuraSpecial = 0x80,
};

enum : s32 { kEftAuraSteady = 0, kEftAuraFadingIn = 1, kEftAuraFadingOut = 2, kEftAuraStopping = 3 };
enum : s32 { kEftAuraNoBurst = 0, kEftAuraBurstRise = 1, kEftAuraBurstPeak = 2, kEftAuraBurstAfter = 3,
             kEftAuraBurstFall = 4 };

struct EftAuraArg {
    s32 objId;
    s32 variant;  // 0 flame aura, 1 spark aura
};

struct alignas(16) EftAuraWork {
    s32 flags;
    u32 altMask;
    s32 fadeA, fadeB, type, colorCount, texFirst, texCount, partsStarted, fade, burst, frame, flameCount;
    f32 alpha, burstSpeed, burstTime, lifeScale, level, burstLevel, alphaScale, alphaScaleRate, sizeScale,
        sizeScaleRate, scale;
    EftAuraArg arg;
    s32 sparkState;
    u32 pad[3];
    Vec4 pos, prevPos;
    Vec4 part[10], partPrev[10], partEnd[10], partRef[10];
    Vec4 refPos, axis;
    Vec4 sparkPos[12];
    Vec4 colorStart, colorEnd;
    Vec4 colorAlt[4], sparkColor[4], sparkColorAlt[4];
    u64 tex[7];
    u64 pad2;
};

extern const BtlTaskCls gEftAuraMgrClass;
extern const BtlTaskCls gEftAuraTaskClass;

void EftAuraMgr_Init(BtlTask *task, u32 arg);
void EftAuraMgr_Update(BtlTask *task);
void EftAuraMgr_Term(BtlTask *task);
void EftAuraTask_Init(BtlTask *task, u32 arg);
void EftAuraTask_Update(BtlTask *task);
void EftAuraTask_PostUpdate(BtlTask *task);
void EftAuraTask_Term(BtlTask *task);
void EftAuraTask_Reset(BtlTask *task, u32 mask);
void EftAuraTask_Draw(BtlTask *task);

// The manager while it exists, else null; the aura work of a character, null for none (or an id
// at or past the manager's count).
EftAuraMgr *EftAura_GetMgr();
EftAuraWork *EftAura_Get(int objId);
BtlTaskList *EftAura_GetList();

// ---- Operations (objId = scene character index) ---------------------------------------------------------
// EftAura_Command, EftAura_SetLevel: eft_char.h; EftAura_IsVisible: eft_aura_state.h.
int EftAura_CommandAlt(int objId, int cmd);
int EftAura_Request(int objId, int variant);
int EftAura_Stop(int objId, int variant);
int EftAura_Kill(int objId);
int EftAura_StartBurst(int objId);
int EftAura_EndBurst(int objId);
int EftAura_PeakBurst(int objId);
int EftAura_FadeIn(int objId);
int EftAura_FadeOut(int objId);
int EftAura_IsBurstRising(int objId);
void EftAura_Show(int objId);
void EftAura_Hide(int objId);
void EftAura_MarkModelNew(int objId);
void EftAura_ChangeType(int objId, int type, int paramFlags);
const EftAuraColors *EftAura_GetColors(int type, int paramFlags);
int EftAura_Finish(int objId);
void EftAura_UpdateLightning(int objId);

// The task's steps, for tests: start (reset 1 puts fades and bursts back), type (types above 10
// and below 0 are refused: nothing changes), setup (type and height scale), the state step and
// texture placement.
void EftAura_Start(EftAuraWork *aura, const EftAuraArg *arg, int reset);
void EftAura_SetType(EftAuraWork *aura, int objId, int type, int paramFlags);
void EftAura_Setup(EftAuraWork *aura, int objId);
void EftAura_UpdateState(EftAuraWork *aura);
void EftAura_UpdateTextures(EftAuraWork *aura);

// ---- Flames and sparks (eft_aura_flame.cpp) -------------------------------------------------------------
EftAuraFlame *EftAura_AllocFlame();
EftAuraSpark *EftAura_AllocSpark();
void EftAura_FreeFlame(EftAuraFlame *f);
void EftAura_FreeSpark(EftAuraSpark *s);
void EftAura_FreeFlames(int objId);
void EftAura_FreeSparks(int objId);
// Each record of objId on the used chain, newest first.
template <class Fn>
void EftAura_EachFlame(int objId, Fn &&fn);

s32 EftAura_GetFlameFlags(const EftAuraWork *aura, int alternate, int second);
int EftAura_SpawnFlame(EftAuraWork *aura, int objId, int part, const Vec4 *base, const Vec4 *offset, f32 follow,
                       int alternate, int second);
int EftAura_SpawnFlames(EftAuraWork *aura, int objId, int part, int once);
void EftAura_StepFlames(EftAuraWork *aura, int objId);
int EftAura_SpawnSpark(EftAuraWork *aura, int objId, int emitter, int kind, const Vec4 *offset, f32 follow);
void EftAura_SpawnSparks(EftAuraWork *aura, int objId, int emitter, int once);
void EftAura_UpdateSparks(EftAuraWork *aura, int objId);
void EftAura_StepSparks(EftAuraWork *aura, int objId);
// The node fade of a point: 1 far from the seven fade nodes, down to 0.5 at them.
f32 EftAura_GetNodeFade(int objId, const Vec4 *p, const Vec4 nodes[7], f32 scale);
// The flame's matrix: rows x, z, y and (pos, 1), leaning away from the view axis v.
void EftAura_BuildFlameMtx(Mtx44 *m, const Vec4 *dir, const Vec4 *pos, const Vec4 *v, f32 lean);
void EftAura_DrawFlames(EftAuraWork *aura, int objId, f32 alpha);

constexpr int kEftAuraFlamePktBytes = 144;

// ---- Neighbours -------------------------------------------------------------------------------------------
// What the aura reads of the scene and the fighters; tests install their own (null: the real ones).
struct EftAuraNeighbours {
    int (*charCount)();                     // BtlScene_GetCharCount
    GAddr (*commonEntry)(int);              // BtlScene_GetCommonEntry
    int (*timeStopped)();                   // BtlScene_IsTimeStopped
    int (*stageReady)();                    // BtlStage_IsReady
    int (*stageFlagOn)();                   // BtlScene_IsStageFlagOn
    int (*auraType)(int);                   // BtlCharApi_GetAuraType
    int (*paramFlags)(int);                 // BtlCharApi_ObjGetParamFlags0
    int (*modelNew)(int);                   // BtlCharApi_IsModelNew
    f32 (*height)(int);                     // BtlCharApi_GetHeight
    f32 (*speed)(int);                      // BtlCharApi_GetSpeed
    f32 (*fallSpeed)(int);                  // BtlCharApi_GetFallSpeed
    int (*actionFxKind)(int);               // BtlCharApi_GetActionFxKind
    void (*nodePos)(int, int, Vec4 *);      // BtlCharApi_GetNodePos
    void (*velocity)(int, Vec4 *);          // BtlCharApi_GetVelocity
    void (*dir)(int, Vec4 *);               // BtlCharApi_GetDir
    int (*hidden)(int);                     // BtlCharApi_IsHidden
    int (*camShown)(int);                   // BtlCharApi_IsCamShown
    int (*flagBit21)(int);                  // BtlCharApi_ObjTestFlagBit21
    int (*inTechnique)(int);                // BtlCharApi_IsInTechnique
    int (*inRush)(int);                     // BtlCharApi_IsInRushSequence
    int (*glowActive)(int);                 // EftGlow_IsActive
};
void EftAura_SetNeighboursForTest(const EftAuraNeighbours *n);
const EftAuraNeighbours *EftAura_Neighbours();
// Tests: forget the manager and the said-once notes.
void EftAura_ResetForTest();

// ---- template body ----
template <class Fn>
void EftAura_EachFlame(int objId, Fn &&fn) {
    EftAuraMgr *m = EftAura_GetMgr();
    if (!m) return;
    for (GAddr a = m->flameUsed; a;) {
        EftAuraFlame *f = Port_Ptr<EftAuraFlame>(a);
        a = f->next;
        if (f->objId == objId) fn(f);
    }
}
