// Streaks: bands of parallel light streaks sliding across a plane that faces the camera (in front
// of it or at a fighter's distance) or flat on the screen. One manager (layer row 11) keeps the ten
// definitions and the colour table of the common effect pack, the texture set and a pool of 360
// streaks; each effect (3 at once) takes `count` streaks from the pool, slides and fades them and
// rolls each again with new values when its life is over. A hole in the band's middle stays free.
// The effect's alive bit is 0x2 (not the pattern's 0x1). Start answers null without a manager, a
// free task or a kind 0..9, and for pack records that are refused (one "qor: effect: streak" line
// each); Stop does nothing for a null, dead or foreign handle.
#pragma once
#include "battle/effect/eft_vram.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

struct BtlTask;
struct BtlTaskCls;
struct BtlTaskList;

constexpr int kEftStreakKinds = 10;
constexpr int kEftStreakEffects = 3;
constexpr int kEftStreakPool = 360;
constexpr int kEftStreakColours = 7;        // colour indices 0..6
constexpr int kEftStreakLayers = 4;         // ordering-table slots 0..3
constexpr int kEftStreakDefEntry = 591;     // common pack: definitions 591..600
constexpr int kEftStreakColourEntry = 590;  // common pack: the colour table
constexpr int kEftStreakTexEntry = 589;     // common pack: the texture set

// A streak definition (common effect pack, 76 bytes, little-endian).
struct EftStreakDef {
    f32 widthMin, widthRange;
    f32 lengthMin, lengthRange;
    f32 lifeMin, lifeRange;  // seconds
    f32 delayMax;            // frames a streak may wait before it moves
    f32 unused;
    f32 startDelay;  // frames before the effect starts
    f32 fadeFrames;  // frames of the fade-out after a stop
    f32 posMin, posRange;
    f32 speedMin, speedRange;
    f32 spread;  // breadth of the band
    f32 hole;    // breadth of the hole as a fraction of spread
    s32 endMode;
    s32 space;
    u8 blend;
    u8 count;
    u8 pad[2];
};
static_assert(sizeof(EftStreakDef) == 76);

enum : s32 {
    kStreakEndInTechnique = 1,  // endMode: the owner or its opponent is in a technique
    kStreakEndEffectCam = 2,    // endMode: the effect camera runs
};
enum : s32 { kStreakSpaceWorld = 0, kStreakSpaceWorldAtOwner, kStreakSpaceScreen, kStreakSpaceScreenAtOwner };

// Effect flags.
enum : s32 {
    kStreakAlive = 0x2,
    kStreakStopping = 0x4,
    kStreakEnd = 0x8,
    kStreakScreen = 0x100,
    kStreakWorld = 0x200,
    kStreakAtOwner = 0x400,
};
// A streak's flags.
enum : s32 {
    kStreakInUse = 0x2,
    kStreakVisible = 0x10,
    kStreakRollAgain = 0x80,
};

struct alignas(16) EftStreak {
    Vec4 color;  // 0..255 scale
    f32 width, length;
    f32 pos;         // along the band
    f32 speed;       // per frame
    f32 offset;      // across the band
    f32 time, life;  // frames
    f32 delay;
    s32 flags;
    GAddr next;
};

struct alignas(16) EftStreakMgr {
    EftAeTexSet8 tex;  // entry 0's TEX0 is the one placed this frame for every streak
    u32 flags;         // bit 0: the shared TEX0 is placed this frame
    GAddr def[kEftStreakKinds];
    u32 defBytes[kEftStreakKinds];  // the pack entries' extents, checked at Start
    GAddr colors;
    u32 colorBytes;
    s32 next;  // allocation cursor
    EftStreak pool[kEftStreakPool];
};

struct EftStreakArg {
    GAddr def, colors;
    f32 angle;  // radians: the band's turn in its plane
    s32 kind, color, objId;
};

struct alignas(16) EftStreakWork {
    GAddr def, colors;
    u32 pad[2];
    EftAeTex tex;   // image: the set's entry 0
    EftAeTex tex2;  // palette: the set's entry `color`
    Vec4 axis;
    f32 angle, startDelay, fade, alpha;
    u8 spawned, type, color, objId;
    s32 flags;
    GAddr head, tail;
};

// Why a definition or colour table is refused (0: taken).
enum class EftStreakFault : s32 { None = 0, Missing, Short, Layer, Value, Colour };
EftStreakFault EftStreakDef_Check(GAddr def, u32 bytes);
// The colour table must hold entry `color`.
EftStreakFault EftStreakColours_Check(GAddr colors, u32 bytes, int color);
const char *EftStreak_FaultText(EftStreakFault f);

extern const BtlTaskCls gEftStreakMgrClass;
extern const BtlTaskCls gEftStreakClass;

void EftStreakMgr_Init(BtlTask *task, u32 arg);
void EftStreakMgr_Update(BtlTask *task);
void EftStreakMgr_Term(BtlTask *task);
void EftStreakMgr_Reset(BtlTask *task, u32 mask);
EftStreakMgr *EftStreak_GetMgr();
BtlTaskList *EftStreak_GetList();

BtlTask *EftStreak_Start(int objId, int kind, int color, f32 angle);
int EftStreak_Stop(BtlTask *h);
// The colour index a Start's colour argument picks.
int EftStreak_ColourIndex(int color);

void EftStreak_Init(BtlTask *t, u32 arg);
void EftStreak_Update(BtlTask *t);
void EftStreak_Term(BtlTask *t);
void EftStreak_PostUpdate(BtlTask *t);
void EftStreak_Reset(BtlTask *t, u32 mask);
void EftStreak_Draw(BtlTask *t);

// The parts of the update, for tests.
void EftStreak_SpawnAll(EftStreakWork *w);
void EftStreak_Step(EftStreakWork *w);
void EftStreak_Roll(EftStreak *s, const EftStreakWork *w, f32 offset);
EftStreak *EftStreak_Alloc();
// The four-strip screen packet of one streak (corners in screen pixels).
void EftStreak_DrawScreen(const Vec4 c[4], const Vec4 *color, int blend, u32 z, u64 tex0);

// ---- what the family reads of the battle; tests replace it (null restores the real one) ----
struct EftStreakNeighbours {
    int (*tagBattle)();                 // TagBattle_Active
    int (*charInView)(int);             // BtlScene_IsCharInView
    int (*effectCam)();                 // EftCam_IsActive
    int (*inTechnique)(int);            // BtlCharApi_IsInTechnique
    int (*opponent)(int);               // BtlCharApi_GetOpponentObjId
    void (*nodePos)(int, int, Vec4 *);  // BtlCharApi_GetNodePos
    f32 (*height)(int);                 // BtlCharApi_GetHeight
    GAddr (*commonEntry)(int);          // BtlScene_GetCommonEntry
};
void EftStreak_SetNeighboursForTest(const EftStreakNeighbours *n);
const EftStreakNeighbours *EftStreak_Neighbours();
