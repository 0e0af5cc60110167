// Stage environment effects as the battle scene runs them: the stage and burst layers and the
// per-record water and bubble reactions.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_hit_types.h"
#include "battle/effect/eft_vram.h"
#include "port/fpu/f32.h"

void EftStage_Update(BtlTask *task);
void EftStage_Init(BtlTask *task, u32 arg);
void EftStage_Term(BtlTask *task);
void EftBurstLayer_Update(BtlTask *task);
void EftBurstLayer_Init(BtlTask *task, u32 arg);
void EftBurstLayer_Term(BtlTask *task);
void EftWater_UpdateBlast(const EftHitRec *rec);
void EftBubble_OnBlastRecord(const EftHitRec *rec);
void EftSurf_BuildPalettes();

// Stage environment effects drawn (1) or not (0).
void EftStage_SetDrawOn(int on);
// The stage sprite of the transformation: queue its textures; draw one at pos.
void EftStage_UpdateSprite();
void EftStage_DrawSprite(const Vec4 *pos);
// The stage's scrolling layer, drawn inside the stage model between its first two groups.
void EftStageScroll_Draw();

// ---- what the fighters request: water splash, wake and bubbles ----
// A splash of the kind (0 a fighter, 1 an attack, 2 a shot; low byte) at (x, level - 1, z, w) sized
// by amount; 0 without water or in split screen, else 1 (also for a kind that adds nothing).
int EftWater_AddSplashFor(int objId, f32 x, f32 y, f32 z, f32 w, int kind, f32 amount);
// Turns a wake on (off 0) or off (off 1); 0 without water, in split screen or for an id outside
// the fighters, else 1.
int EftWater_SetWake(int objId, int off);
// A splash at the point, at the water level (falling stage debris): 1 when one was added.
int EftWater_AddSplashAt(const Vec4 *pos, f32 scale);
// A dive's burst of bubbles for fighter 0 or 1: 1 when it starts.
int EftBubble_StartBurst(int objId);
// Around a stage swap: drop the stage's effects, build them again for the new stage; the
// transition burst shown while the new stage loads.
void EftStage_ResetAll();
void EftStage_Recreate();
void EftBurst_Start();
int EftBurst_IsBusy();
void EftBurst_End();

// ---- the stage layer (eft_stage.cpp) ----
// The battle scene's stage layer owns every environment effect of the loaded stage as a child
// task, all from battle pool slot 2: its term rewinds that slot, which releases them at once.
constexpr int kEftStagePoolSlot = 2;
constexpr int kEftStageKindRows = 10;

enum EftStageFlag : u32 {
    kEftStageDrawOn = 0x2,  // stage effects are drawn
    kEftStageSprite = 0x4,  // the stage carries a sprite texture set (loaded)
};

struct EftStage {
    GAddr list;  // BtlTaskList of the stage effects; 0 while the kinds are not created
    GAddr task;  // the layer task
    u32 flags;
    s32 slot;
    EftAeTexSet4 sprite;
};

// One row of the kinds table: the class it starts and the test that decides whether it starts.
struct EftStageKind {
    const BtlTaskCls *cls;  // null: an effect not in the program
    s32 kind;
};
// The ten rows in update and draw order. Kind words are start-up data: all zero (unstamped) reads
// as the built-in default, one test per row for the data its class reads.
extern EftStageKind gEftStageKinds[kEftStageKindRows];
s32 EftStage_KindOf(int row);
// Kind codes (the test EftStage_HasKind makes for each).
enum EftStageKindCode : s32 {
    kEftStageKindAlways = -1,
    kEftStageKindScroll = 0,   // entry 7
    kEftStageKindSurf = 1,     // entry 13
    kEftStageKindWeather = 2,  // entry 11
    kEftStageKindStorm = 3,    // entry 14
    kEftStageKindSmoke = 4,    // effect resource B
    kEftStageKindSteam = 5,    // effect resource C
    kEftStageKindGeyser = 6,   // effect resource A
    kEftStageKindWater = 7,    // the water list's bit 0 and entry 18
    kEftStageKindWalls = 8,    // entries 21, 22 and the wall parameters
};

// The layer record, null while there is none.
EftStage *EftStage_Get();
void EftStage_CreateKinds();
void EftStage_FreeKinds();
int EftStage_HasKind(s32 kind);
int EftStage_IsDrawOn();
void EftStage_LoadSprite();
// Brightness of the stage tint's darkening, 0.5..1.
f32 EftStage_GetTintScale();
void EftStage_Nop();

// A projected position: x, y in 1/16 pixel with the screen centre at 32,768; z the depth.
struct EftScreenPos {
    s32 x, y, z, w;
};
int Eft_IsScreenPosVisible(const EftScreenPos *pos);
int Eft_IsScreenPosInFront(const EftScreenPos *pos);

// ---- the stage pack's effect entries ----
// Entries of the loaded stage file the stage effects read. In this port's stage file entry 18
// holds the stage's effect resource block and entry 23 its path table, so the effects' own
// texture file and wall parameters live in the entries after the file's members.
enum EftStageEntry : int {
    kEftEntryScrollTex = 6,
    kEftEntryScroll = 7,
    kEftEntrySurfTex = 10,
    kEftEntryWeatherTex = 11,
    kEftEntrySurf = 13,
    kEftEntryStorm = 14,
    kEftEntryFxBlock = 18,
    kEftEntrySprite = 20,
    kEftEntryWallTex = 21,
    kEftEntryWallColor = 22,
    kEftEntryWallParam = 24,
    kEftEntryFxTex = 25,
    kEftStageEntries = 26,
};
// An entry of the stage pack whose offsets lie inside the file: its address and size; 0 and size 0
// when it is empty or absent, and when its offsets leave the file (one "qor: stage effects:" line
// per entry and stage layer).
GAddr EftStage_PackEntry(int idx, u32 *size);
// Entry size above zero (the kinds' test), 0 for a bad entry.
s32 EftStage_PackEntrySize(int idx);

// What the stage effects ask of the stage, the scene and the fighters. Tests and the fuzz target
// install their own; null restores the real ones.
struct EftStageNeighbours {
    int (*stageReady)();                          // BtlStage_IsReady
    int (*stageHidden)();                         // bit 0 of the stage record's flags
    int (*timeStopped)();                         // BtlScene_IsTimeStopped
    int (*fxResA)();                              // BtlStage_GetFxResA
    int (*fxResB)();                              // BtlStage_GetFxResB
    GAddr (*fxResB2)();                           // BtlStage_GetFxResB2
    int (*fxResC)();                              // BtlStage_GetFxResC
    GAddr (*waterList)();                         // BtlStage_GetList90
    void (*lightVecB)(Vec4 *out);                 // BtlStage_GetLightVecB
    f32 (*innerRadius)();                         // BtlStage_GetInnerRadius
    void (*tint)(s32 out[4]);                     // StgTint_GetColor0
    void (*nodePos)(int objId, int node, Vec4 *out);  // BtlCharApi_GetNodePos
    f32 (*charRadius)(int objId);                 // BtlCharApi_GetRadius
    int (*inTechnique)(int objId);                // BtlCharApi_IsInTechnique
    int (*rushConnected)(int objId);              // BtlCharApi_IsRushConnected
    int (*hidden)(int objId);                     // BtlCharApi_IsHidden
    int (*lockedOn)(int objId);                   // BtlCharApi_IsLockedOn
    int (*opponent)(int objId);                   // BtlCharApi_GetOpponentObjId
    GAddr (*weatherRec)() = nullptr;              // BtlStage_GetList60
    int (*tintOn)() = nullptr;                    // StgTint_IsOn(0)
    GAddr (*tintParam)() = nullptr;               // BtlStage_GetList80
    int (*paused)() = nullptr;                    // battle work flag kBwPaused
    int (*splitScreen)() = nullptr;               // Battle_IsSplitScreen
    int (*secondView)() = nullptr;                // BtlScene_IsSecondView
    int (*fxOff)(int bits) = nullptr;             // Port_FxOff
    GAddr (*fxResA2)() = nullptr;                 // BtlStage_GetFxResA2
    GAddr (*fxResC2)() = nullptr;                 // BtlStage_GetFxResC2
};
// A member left null answers as the real neighbour does.
void EftStage_SetNeighboursForTest(const EftStageNeighbours *n);
const EftStageNeighbours *EftStage_Neighbours();
// The stage file the entries are read from (0: the battle's loaded stage file).
void EftStage_SetPackForTest(GAddr file, u32 size);
