// The battle scene root: the task tree's root with its five effect layers, the effect services
// set up once per battle, per-character rates and scales, the scene's random generator, the
// stop and hide queries every effect asks each frame, and the stage-change check over the
// frame's hit records. Game thread only.
#pragma once
#include "port/core/types.h"
#include "port/fpu/f32.h"

struct BtlTask;
struct BtlTaskList;

// Layer bits of the layer mask, in creation (and update and draw) order.
enum : s32 {
    kBtlSceneStage = 0x8,
    kBtlSceneShots = 0x4,
    kBtlSceneCharRoot = 0x2,
    kBtlSceneEffects = 0x1,
    kBtlSceneBurst = 0x10,
    kBtlSceneAllLayers = 0x1F,
};

struct BtlSceneWork {
    GAddr root;    // BtlTaskList of the root task (capacity 1)
    GAddr layers;  // BtlTaskList of the layer tasks (capacity 5)
    GAddr stageLayer, shotLayer, charRootLayer, layer3, burstLayer;  // BtlTask or 0
    s32 layerMask;
    s32 secondView;  // 1 while the second view of a split screen is drawn
    s32 singleView;
    s32 requests;  // bit 0: a stage change was requested
    GAddr rates;   // BtlSceneRate[count], from the current pool slot
    u32 randState;
};
static_assert(sizeof(BtlSceneWork) == 52);

struct BtlSceneRate {
    f32 rate[6];
    f32 scale;  // height / 19.349998
};
static_assert(sizeof(BtlSceneRate) == 28);

// The scene work, or null outside a battle.
BtlSceneWork *BtlScene_GetWork();

// Lifetime (battle/flow/battle.h declares Init, Reset, Term and the frame steps too).
void BtlScene_Init(int layerMask);
void BtlScene_Term();
void BtlScene_Reset(int mode);
void BtlScene_Update();
void BtlScene_PostUpdate();
void BtlScene_Draw(int firstView);
void BtlScene_CheckStageChange();
void BtlScene_UpdateRecords();

// Layers.
void BtlScene_CreateLayers();
void BtlScene_FreeLayers();
void BtlScene_CreateLayer0();
void BtlScene_FreeLayer0();
BtlTaskList *BtlScene_GetGroup();

// Per character effects (character index).
void BtlScene_CreateChar(int chr);
void BtlScene_FreeChar(int chr);
void BtlScene_CreateCharLayer2(int chr);
void BtlScene_FreeCharLayer2(int chr);

// Counts and views.
int BtlScene_GetCharCount();
void BtlScene_SetCharCount(int n);
void BtlScene_SetSingleView(int single);
int BtlScene_IsSecondView();
int BtlScene_IsSingleView();
int BtlScene_IsCharInView(int objId);

// Rates and scales: 1.0 outside 0..count-1.
void BtlScene_InitRates();
void BtlScene_TermRates();
void BtlScene_SetCharRate(int idx, int slot, f32 value);
f32 BtlScene_GetCharRate(int idx, int slot);
f32 BtlScene_GetCharScale(int idx);
void BtlScene_UpdateCharScales();
void BtlScene_UpdateAllCharScales();

// Stop and hide queries.
int BtlScene_IsTimeStopped();
int BtlScene_IsCharStopped(int objId);
int BtlScene_IsAnyCharStopped();
int BtlScene_IsEffectStopped(int objId, int kind);
int BtlScene_IsEffectHidden(int objId, int kind);

// Stage.
void BtlScene_RequestStageChange();
int BtlScene_IsStageChangeRequested();
void BtlScene_ClearStageChangeRequest();
int BtlScene_IsStageFlagOn();
int BtlScene_GetStageFlag();
GAddr BtlScene_GetStageData();

// Resource packs: entry idx of a pack (its offsets' low two bits are flags).
GAddr BtlScene_GetPackEntry(GAddr base, int idx);
s32 BtlScene_GetPackEntrySize(GAddr base, int idx);
GAddr BtlScene_GetCommonEntry(int idx);
// The common effect pack's base (its offset table), 0 before the boot resources are loaded.
GAddr BtlScene_GetCommonPack();
GAddr BtlScene_GetCharPackEntry(int side, int idx);
int BtlScene_TestCharPackBit(int side, int bit);

// The scene's generator: x' = (x * 714,025 + 4,096) mod 150,889, standing still while time is stopped.
u32 BtlScene_Rand();
f32 BtlScene_RandF();
int BtlScene_RandRange(int a, int b);
f32 BtlScene_RandRangeF(f32 a, f32 b);
