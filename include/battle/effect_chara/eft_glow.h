// The glow: a fighter's power-up look, a crown of camera-facing flame tongues rising from ten body
// nodes. One glow per fighter, addressed by object id; the manager (layer row 4) keeps one task
// per fighter and one pool of tongue records shared by every glow, and builds the tongues' shape
// tables from the glow configuration (common pack entry 7) at its start. The configuration is
// checked there: a short or bad one starts no glow (one "qor: effect:" line). Random draws
// (Port_Rand) are part of the behaviour: see the functions' notes.
#pragma once
#include "battle/effect/eft_vram.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

struct BtlTask;
struct BtlTaskCls;

constexpr int kEftGlowPartsPerChar = 70;
constexpr int kEftGlowFreshParts = 70;  // fresh records handed out in all glows together
constexpr int kEftGlowNodes = 10;
constexpr int kEftGlowShapes = 20;
constexpr int kEftGlowCfgEntry = 7;
constexpr int kEftGlowPairTexEntry = 8;
constexpr int kEftGlowTexEntry = 9;
constexpr int kEftGlowTypes = 9;     // plain colour blocks
constexpr int kEftGlowTexTypes = 4;  // textured colour blocks
constexpr int kEftGlowMaxType = 10;

// Per tongue kind (0 odd, 1 plain, 2 pair, 3 trail): (base, random) pairs, then offset factors.
struct EftGlowKind {
    f32 dirY[2], dist[2], size[2], widthScale[2], taper[2], offsetW[2];
    f32 offset[3];
};
static_assert(sizeof(EftGlowKind) == 60);

struct EftGlowNodeRow {
    s32 node;   // body node id
    s32 shape;  // shape index 0..19
    f32 length, width, pairLength, pairWidth;
};
struct EftGlowFallRow {
    f32 length, width, pairLength, pairWidth;
};

// The glow configuration (2,608 bytes of the common effect pack, read in place).
struct EftGlowCfg {
    f32 stage;       // life fraction where the stage-2 targets take over
    f32 animFrames;  // frames per texture flip
    f32 pointY;
    f32 driftBase, driftRand;
    f32 moveScale;
    f32 trailPush;
    f32 lifeBase, lifeRand;
    u8 unread0[8];
    f32 width[3];
    f32 trailWidth;
    f32 length[3];
    f32 trailLength;
    f32 widthMul[2];
    f32 lengthMul[2];
    f32 widthSide[3];
    f32 lengthSide[3];
    f32 trailWidthBy[2][4];
    f32 trailLengthBy[2][4];
    EftGlowKind kind[4];
    f32 shapeScale;
    f32 fadeInTime, fadeOutTime;
    f32 offsetRange[3];
    u8 unread1[4];
    Vec4 shapePoints[13];
    Vec4 quadVerts[2][4];
    Vec4 quadUv[4][4];
    Vec4 pairUv[2][4];
    EftGlowNodeRow nodeTable[kEftGlowNodes];
    EftGlowFallRow fallTable[kEftGlowNodes];
    Vec4 color[kEftGlowTypes][5];
    Vec4 colorTex[kEftGlowTexTypes][5];
};
static_assert(sizeof(EftGlowCfg) == 2608);

struct EftGlowRes {
    s32 ready;
    GAddr entry;
    EftAeTexSet32 tex;
};

struct alignas(16) EftGlowMgr {
    s32 slot;
    s32 charCount;
    s32 partMax;
    GAddr parts;     // EftGlowPart[partMax]
    s32 freeParts;   // chain of freed records, -1 when empty
    s32 liveParts;   // chain of live records of every glow, -1 when empty
    s32 usedParts;   // fresh records handed out so far
    s32 live;        // glow tasks alive
    Vec4 shapePoint[kEftGlowShapes];
    Vec4 shapeDir[kEftGlowShapes];
    EftGlowRes res[2];  // [0] glow textures (entry 9), [1] pair-tongue textures (entry 8)
    GAddr tasks;        // GAddr[charCount]
    GAddr cfg;          // 0 when the configuration was refused
};

enum EftGlowFlag : s32 {
    kGlowAlive = 0x1,
    kGlowFading = 0x2,
    kGlowEnd = 0x4,
    kGlowPaired = 0x8,  // a pair tongue was spawned at the current node
    kGlowTextured = 0x20
};

struct alignas(16) EftGlow {
    s32 flags;
    s32 nodeMask;
    s32 paramFlags;
    s32 kind;  // glow kind at begin: 1, 3, 4 or 5
    s32 step;
    s32 node;
    s32 count;
    s32 type, type2;
    s32 layers;
    s32 texFirst, texCount;
    s32 live;
    s32 fade;  // 0 none, 1 in, 2 out
    f32 fadeTime;
    f32 alpha;
    f32 alphaA, alphaB;
    f32 scale;
    s32 objId;
    Mtx44 frame[5];
    Vec4 colorA, colorB;
    Vec4 nodePos[kEftGlowNodes];
    Vec4 offset;
    Vec4 color[4];
    u64 tex[8];
};

enum EftGlowPartFlag : s32 {
    kGlowPartFadeOut = 0x1,
    kGlowPartTrail = 0x2,
    kGlowPartStage2 = 0x4,
    kGlowPartTextured = 0x10,
    kGlowPartPair = 0x20,
    kGlowPartOdd = 0x40,
    kGlowPartKind3 = 0x80,
    kGlowPartKind4 = 0x100
};
enum EftGlowPartKind : u8 { kGlowKindOdd = 0, kGlowKindPlain = 1, kGlowKindPair = 2, kGlowKindTrail = 3 };

struct alignas(16) EftGlowPart {
    s32 flags;
    u8 pair, kind, tex, objId, frame, flipA, flipB, animTimer, layer, node, shape, pad;
    f32 life, lifeMax;
    f32 size, width, length, widthScale, taper;
    f32 dWidth, dLength;
    f32 dist, angle, dirY;
    Vec4 pos, color, dColor, offset, point, dir, worldDir;
    s32 next;  // pool index, -1 at the end
};

extern const BtlTaskCls gEftGlowMgrClass;
extern const BtlTaskCls gEftGlowClass;

void EftGlowMgr_Update(BtlTask *task);
void EftGlowMgr_Init(BtlTask *task, u32 arg);
void EftGlowMgr_Term(BtlTask *task);
void EftGlowTask_Update(BtlTask *task);
void EftGlowTask_Init(BtlTask *task, u32 arg);
void EftGlowTask_Term(BtlTask *task);
void EftGlowTask_Reset(BtlTask *task, u32 mask);
void EftGlowTask_Draw(BtlTask *task);

EftGlowMgr *EftGlow_GetMgr();
EftGlow *EftGlow_Get(int objId);
EftGlowPart *EftGlow_Part(int index);

// Requests by object id (0 <= objId < the scene's fighters; others do nothing and answer as
// without a glow). cmd 0: start or restart, 1: fade out, 2: end now. 0 without a manager, else 1.
int EftGlow_Request(int objId, int cmd);
int EftGlow_Start(int objId);    // 0 without a manager or room, else 1
int EftGlow_FadeOut(int objId);  // 1 with no glow or when the fade started; 0 without a manager
int EftGlow_Kill(int objId);     // 1 with no glow or done; 0 when not alive or without a manager
int EftGlow_IsActive(int objId);
// Objects 0 and 1 only, until the next update sets the owner's type again.
void EftGlow_ChangeType(int objId, int type, int paramFlags);
// Colour block (5 Vec4, 0..255) of an aura type; 0 for types outside the blocks or without a manager.
GAddr EftGlow_GetColors(int type, int paramFlags);

// Configuration check: the bytes of entry 7.
enum class EftGlowCfgFault : s32 { None = 0, Missing, Short, NodeShape, Misaligned };
EftGlowCfgFault EftGlowCfg_Check(GAddr cfg, s32 bytes);
const char *EftGlowCfg_FaultText(EftGlowCfgFault f);

// The family's steps, for tests.
void EftGlow_BuildTables(EftGlowMgr *m, const EftGlowCfg *cfg);
Vec4 EftGlow_Spline3(const Vec4 *p0, const Vec4 *p1, const Vec4 *p2, f32 t);
void EftGlow_Begin(EftGlow *g, int objId);
void EftGlow_SetType(EftGlow *g, int type, int paramFlags);
void EftGlow_Step(EftGlow *g);
int EftGlow_SpawnNext(EftGlow *g);
int EftGlow_SpawnPart(EftGlow *g, int objId, f32 angle, const Vec4 *s, int odd, int pair);
void EftGlow_StepParts(EftGlow *g);
int EftGlow_AllocPart();
void EftGlow_FreeParts(int objId);
int EftGlow_LiveCount(int objId);
void EftGlow_DrawParts(EftGlow *g, f32 alpha);

// ---- what the family reads of the battle; tests replace it (null restores the real one) ----
struct EftGlowNeighbours {
    int (*charCount)();                 // BtlScene_GetCharCount
    GAddr (*commonEntry)(int);          // BtlScene_GetCommonEntry
    s32 (*commonEntrySize)(int);        // its bytes
    int (*paramFlags)(int);             // BtlCharApi_ObjGetParamFlags0
    int (*auraType)(int);               // BtlCharApi_GetAuraType
    f32 (*height)(int);                 // BtlCharApi_GetHeight
    int (*fxKind)(int);                 // BtlCharApi_GetActionFxKind
    void (*nodePos)(int, int, Vec4 *);  // BtlCharApi_GetNodePos
    void (*dir)(int, Vec4 *);           // BtlCharApi_GetDir
    void (*rot)(int, Vec4 *);           // BtlCharApi_GetRot
    f32 (*fallSpeed)(int);              // BtlCharApi_GetFallSpeed
    void (*frameMove)(int, Vec4 *);     // BtlCharApi_GetFrameMove
    int (*paused)();                    // the battle's pause bit
    int (*hidden)(int);                 // BtlCharApi_IsHidden
    int (*inView)(int);                 // BtlScene_IsCharInView
    int (*bit21)(int);                  // BtlCharApi_ObjTestFlagBit21
    int (*circleDash)(int);             // BtlCharApi_IsCircleDash
    int (*stageFlag)();                 // BtlScene_GetStageFlag
};
void EftGlow_SetNeighboursForTest(const EftGlowNeighbours *n);
const EftGlowNeighbours *EftGlow_Neighbours();
