// The battle scene root: the task tree with its effect layers, the effect services of one battle,
// the stop and hide rules every effect asks, the scene's generator and the stage-change check.
#include "battle/flow/btl_scene.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "battle/camera/btl_cam.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_cam.h"
#include "battle/effect/eft_core.h"
#include "battle/effect/eft_hit.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/effect_prims/eft_prims.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/fighter/btl_change.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/flow/btl_pool.h"
#include "battle/hud/hud.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "port/core/memory.h"
#include "port/core/quit.h"
#include "port/mods/mods_game.h"
#include "port/netplay/net_session.h"
#include "sys/common.h"
#include "sys/heap.h"

namespace {
// Address of the scene's work block, set in BtlScene_Init and zero again after BtlScene_Term. Most
// entry points check it through Work() and do nothing, or return a neutral value, when no scene
// exists.
GAddr sWork;
// Lives outside the work block, so it can be read without a scene. It is also the upper bound that
// Rate() checks indices against.
s32 sCharCount;

constexpr f32 kScaleDiv = F32(0x419ACCCC);  // 19.349998
constexpr f32 kRandDiv = F32(0x48135A40);   // 150889.0
// The product can reach about 1.08e11, which is why the constants and the state are multiplied in
// 64 bits.
constexpr u64 kRandMul = 714025, kRandAdd = 4096, kRandMod = 150889;

BtlSceneWork *Work() { return sWork ? Port_Ptr<BtlSceneWork>(sWork) : nullptr; }
BtlTask *Task(GAddr a) { return a ? Port_Ptr<BtlTask>(a) : nullptr; }
BtlTaskList *TaskListAt(GAddr a) { return a ? Port_Ptr<BtlTaskList>(a) : nullptr; }

void RootInit(BtlTask *task, u32);
void RootNothing(BtlTask *) {}

const BtlTaskCls kRootClass = BtlTaskCls_Make(RootNothing, RootInit, RootNothing, nullptr, nullptr, nullptr);
const BtlTaskCls kStageClass =
    BtlTaskCls_Make(EftStage_Update, EftStage_Init, EftStage_Term, nullptr, nullptr, nullptr);
const BtlTaskCls kShotClass =
    BtlTaskCls_Make(EftShotMgr_Update, EftShotMgr_Init, EftShotMgr_Term, nullptr, nullptr, nullptr);
const BtlTaskCls kCharRootClass =
    BtlTaskCls_Make(EftCharRoot_Update, EftCharRoot_Init, EftCharRoot_Term, nullptr, nullptr, nullptr);
const BtlTaskCls kLayer3Class =
    BtlTaskCls_Make(EftLayer3_Update, EftLayer3_Init, EftLayer3_Term, nullptr, EftLayer3_Reset, nullptr);
const BtlTaskCls kBurstClass =
    BtlTaskCls_Make(EftBurstLayer_Update, EftBurstLayer_Init, EftBurstLayer_Term, nullptr, nullptr, nullptr);

// Ties a layer's mask bit to its task class and to the work field holding its task, so creating
// and freeing can both run as plain loops over kLayers.
struct Layer {
    s32 bit;
    const BtlTaskCls *cls;
    GAddr BtlSceneWork::*field;
};
// Creation order, which is also the update and draw order.
const Layer kLayers[] = {
    {kBtlSceneStage, &kStageClass, &BtlSceneWork::stageLayer},
    {kBtlSceneShots, &kShotClass, &BtlSceneWork::shotLayer},
    {kBtlSceneCharRoot, &kCharRootClass, &BtlSceneWork::charRootLayer},
    {kBtlSceneEffects, &kLayer3Class, &BtlSceneWork::layer3},
    {kBtlSceneBurst, &kBurstClass, &BtlSceneWork::burstLayer},
};
// Kill order: effect managers, character root, shots, stage, burst.
constexpr int kFreeOrder[] = {3, 2, 1, 0, 4};

// Init callback of the root task. The list address must be stored before BtlScene_CreateLayers
// runs, because that function reads it back from the work block.
void RootInit(BtlTask *task, u32) {
    BtlSceneWork *w = Work();
    BtlTaskList *layers = BtlTask_CreateChildList(task, 5, 0);
    if (!w) return;
    w->layers = layers ? Port_Addr(layers) : 0;
    BtlScene_CreateLayers();
}

bool Paused() { return (gBattleWork.flags & kBwPaused) != 0; }
bool StageReady() { return BtlStage_IsReady() != 0; }
bool Tag() { return TagBattle_Active() != 0; }
bool Rush(int objId) { return BtlCharApi_IsInRushSequence(objId) != 0; }

// Returns null without a scene, without a rate array or for an index out of range. Setters then do
// nothing and getters fall back to kOne.
BtlSceneRate *Rate(int idx) {
    BtlSceneWork *w = Work();
    if (!w || !w->rates || idx < 0 || idx >= sCharCount) return nullptr;
    return Port_Ptr<BtlSceneRate>(w->rates) + idx;
}

void SetScale(int idx) {
    if (BtlSceneRate *r = Rate(idx)) r->scale = BtlCharApi_GetHeight(idx) / kScaleDiv;
}

// Zeroing the generator state makes the random sequence start over, so after each scene reset
// BtlScene_Rand yields the same numbers again.
void ClearRequests(BtlSceneWork *w) {
    EftCam_Clear();
    w->requests &= ~1;
    w->randState = 0;
}

// Outside tag battles the target is ignored. In a tag battle the causing record is marked only if
// the load request returns non-zero; a change requested without a hit passes a null record.
void RequestChange(int target, EftHitRec *rec) {
    if (!Tag()) {
        BtlStage_RequestChange();
        return;
    }
    if (BtlLoad_RequestStageChange(target) && rec) rec->flags |= kEftRecStageChange | kEftRecKind9;
}
}  // namespace

BtlSceneWork *BtlScene_GetWork() { return Work(); }

void BtlScene_Init(int layerMask) {
    sWork = Heap_Alloc(sizeof(BtlSceneWork), 32, 0, 2);
    if (!sWork) {
        Port_Fatal(ExitStatus::Fatal, LogArea::Battle, LogStream::Err,
                   "qor: battle: no memory for the scene work (%d bytes)\n", static_cast<int>(sizeof(BtlSceneWork)));
    }
    BtlSceneWork *w = Work();
    std::memset(w, 0, sizeof *w);
    w->layerMask = layerMask ? layerMask : kBtlSceneAllLayers;
    // The count has to be known and the pool set up before BtlScene_InitRates, which sizes its
    // array by the count and allocates it from the pool's current slot.
    sCharCount = TagBattle_Count();
    w->singleView = Battle_IsSplitScreen() ? 0 : 1;
    BtlPool_Init(0);
    EftVram_Init();
    EftHit_Init();
    EftCam_Init();
    BtlScene_InitRates();
    EftSprAnim_InitPool();
    BtlTaskList *root = BtlTaskList_Create(nullptr, 1, 0);
    w->root = root ? Port_Addr(root) : 0;
    // This task's init callback, RootInit, builds the layers, so the effect services above are
    // already up when the layers are created.
    BtlTaskList_AddFirst(root, &kRootClass, 0);
}

// Takes things down in dependency order: the tasks go while the hit, camera and sprite services
// still exist, then the services, and the pool last because the rate array was allocated from it.
void BtlScene_Term() {
    BtlSceneWork *w = Work();
    if (!w) return;
    ClearRequests(w);
    BtlTaskList_Reset(TaskListAt(w->root), 0);
    EftHit_Clear();
    BtlTaskList_Destroy(TaskListAt(w->root));
    w->root = w->layers = 0;
    EftHit_Term();
    EftCam_Term();
    EftVram_Term();
    BtlScene_TermRates();
    EftSprAnim_TermPool();
    BtlPool_Term();
    BtlPool_SetInitArg(0);
    Heap_Free(sWork);
    sWork = 0;
}

// Every mode, even an unknown one, first clears the camera, the pending stage change and the
// generator. Mode 0 resets all tasks and drops the hits, mode 1 also rebuilds the layers, and
// modes 2 to 4 reset only tasks carrying the given tag.
void BtlScene_Reset(int mode) {
    BtlSceneWork *w = Work();
    if (!w) return;
    ClearRequests(w);
    BtlTaskList *root = TaskListAt(w->root);
    switch (mode) {
    case 0:
        BtlTaskList_Reset(root, 0);
        EftHit_Clear();
        break;
    case 1:
        BtlTaskList_Reset(root, 0);
        BtlScene_FreeLayers();
        BtlScene_CreateLayers();
        break;
    case 2: BtlTaskList_Reset(root, kBtlTaskTagSide0); break;
    case 3: BtlTaskList_Reset(root, kBtlTaskTagSide1); break;
    case 4: BtlTaskList_Reset(root, kBtlTaskTagGroup3); break;
    default: break;
    }
}

void BtlScene_CreateLayers() {
    BtlSceneWork *w = Work();
    if (!w) return;
    BtlTaskList *layers = TaskListAt(w->layers);
    for (const Layer &l : kLayers) {
        // A layer left out of the mask keeps a zero field, which BtlScene_FreeLayers later turns
        // into a null task.
        if (!(w->layerMask & l.bit)) continue;
        BtlTask *t = BtlTaskList_AddTail(layers, l.cls, 0);
        w->*l.field = t ? Port_Addr(t) : 0;
    }
}

void BtlScene_FreeLayers() {
    BtlSceneWork *w = Work();
    if (!w) return;
    for (int i : kFreeOrder) {
        BtlTask_Kill(Task(w->*kLayers[i].field));
        w->*kLayers[i].field = 0;
    }
}

void BtlScene_CreateLayer0() {
    BtlSceneWork *w = Work();
    if (!w || w->stageLayer) return;
    // Added at the head, not the tail, so that a stage layer created again later still updates and
    // draws before the others.
    BtlTask *t = BtlTaskList_AddHead(TaskListAt(w->layers), &kStageClass, 0);
    w->stageLayer = t ? Port_Addr(t) : 0;
}

void BtlScene_FreeLayer0() {
    BtlSceneWork *w = Work();
    if (!w) return;
    // Pool slot 2 is made current while the stage layer is killed, and it stays current
    // afterwards. The kill must come before the reset, since rewinding the slot gives away the
    // memory the layer's effects may still hold.
    BtlPool_SetCurrent(2);
    BtlTask_Kill(Task(w->stageLayer));
    w->stageLayer = 0;
    BtlPool_Reset(2);
}

BtlTaskList *BtlScene_GetGroup() {
    BtlSceneWork *w = Work();
    return w ? TaskListAt(w->layers) : nullptr;
}

void BtlScene_CreateChar(int chr) {
    EftShot_CreateChar(chr);
    EftChar_Create(chr);
}
// Undoes BtlScene_CreateChar in reverse order: the character effects go before the shots.
void BtlScene_FreeChar(int chr) {
    EftChar_Kill(chr);
    EftShot_DestroyChar(chr);
}
void BtlScene_CreateCharLayer2(int chr) { EftChar_Create(chr); }
void BtlScene_FreeCharLayer2(int chr) { EftChar_Kill(chr); }

// ---- frame ----

void BtlScene_Update() {
    // The order matters: the hit frame is opened and the camera and scales are refreshed before
    // the tasks run, and the hits are clamped to the stage once the tasks have moved them. A scene
    // with only the stage layer skips the scales.
    BtlSceneWork *w = Work();
    if (!w) return;
    EftHit_BeginFrame();
    EftCam_Update();
    if (w->layerMask != kBtlSceneStage) BtlScene_UpdateCharScales();
    BtlTaskList_Update(TaskListAt(w->root));
    EftHit_ClampToStage();
}

void BtlScene_UpdateRecords() {
    const EftHitList *list = EftHit_GetList();
    if (!list) return;
    for (int i = 0; i < list->count && i < kEftHitMax; i++) {
        EftWater_UpdateBlast(&list->rec[i]);
        EftBubble_OnBlastRecord(&list->rec[i]);
    }
}

// Hit results are settled before the tasks' post-update, and impacts are spawned last, after the
// water and bubble effects have seen the records.
void BtlScene_PostUpdate() {
    BtlSceneWork *w = Work();
    if (!w) return;
    EftHit_UpdateResults();
    BtlTaskList_PostUpdate(TaskListAt(w->root));
    BtlScene_UpdateRecords();
    EftHit_SpawnImpacts();
}

void BtlScene_Draw(int firstView) {
    BtlSceneWork *w = Work();
    if (!w) return;
    // A value of 1 draws the first view and 0 the second. The palettes and texture uploads below
    // run only for a non-zero value, so a two-view frame prepares them once and the second view
    // reuses them.
    w->secondView = firstView != 1 ? 1 : 0;
    if (firstView) {
        EftSurf_BuildPalettes();
        if (StageReady()) EftVram_UploadAll();
        EftVram_Reset();
    }
    EftGfx_UpdateClipPlanes();
    BtlTaskList_Draw(TaskListAt(w->root));
}

// ---- counts and views ----

int BtlScene_GetCharCount() { return sCharCount; }
// The rate array is sized once in BtlScene_InitRates, so a count set later must not exceed the one
// used there.
void BtlScene_SetCharCount(int n) { sCharCount = n; }
void BtlScene_SetSingleView(int single) {
    if (BtlSceneWork *w = Work()) w->singleView = single;
}
int BtlScene_IsSecondView() {
    const BtlSceneWork *w = Work();
    return w ? w->secondView : 0;
}
int BtlScene_IsSingleView() {
    // Split drawing overrides everything else. Without a split screen the answer is 1 whatever the
    // stored flag says.
    if (Port_PresentationSplitDrawing(-1)) return 0;
    const BtlSceneWork *w = Work();
    if (Battle_IsSplitScreen()) return w ? w->singleView : 1;
    return 1;
}

// Cases are tried in order. Tag battles and unsplit screens ask the camera; with separate views,
// fighter 0 belongs to the first view and fighter 1 to the second. In a merged view an active
// effect camera shows everyone, and a network view shows its own fighter unless some view has
// priority.
int BtlScene_IsCharInView(int objId) {
    const BtlSceneWork *w = Work();
    const int second = w ? w->secondView : 0;
    if (Tag() || !Battle_IsSplitScreen()) return BtlCharApi_IsCamShown(objId) ? 1 : 0;
    if (Port_PresentationSplitDrawing(-1)) return objId == second ? 1 : 0;
    if (w && !w->singleView) return objId == second ? 1 : 0;
    if (EftCam_IsActive()) return 1;
    const int netView = Port_NetView();
    if (netView >= 0 && BtlCam_GetPriorityView() < 0) return objId == netView ? 1 : 0;
    return BtlCharApi_IsCamShown(objId) ? 1 : 0;
}

// ---- rates and scales ----

void BtlScene_InitRates() {
    BtlSceneWork *w = Work();
    if (!w) return;
    const s32 size = sCharCount * static_cast<s32>(sizeof(BtlSceneRate));
    w->rates = size > 0 ? BtlPool_Alloc(BtlPool_GetCurrent(), size) : 0;
    if (!w->rates) return;
    BtlSceneRate *r = Port_Ptr<BtlSceneRate>(w->rates);
    std::memset(r, 0, static_cast<size_t>(size));
    for (int i = 0; i < sCharCount; i++)
        for (f32 &v : r[i].rate) v = kOne;
}

void BtlScene_TermRates() {
    BtlSceneWork *w = Work();
    if (!w) return;
    BtlPool_Free(BtlPool_GetCurrent(), w->rates);
    w->rates = 0;
}

void BtlScene_SetCharRate(int idx, int slot, f32 value) {
    BtlSceneRate *r = Rate(idx);
    if (r && slot >= 0 && slot < 6) r->rate[slot] = value;
}

f32 BtlScene_GetCharRate(int idx, int slot) {
    const BtlSceneRate *r = Rate(idx);
    return (r && slot >= 0 && slot < 6) ? r->rate[slot] : kOne;
}

f32 BtlScene_GetCharScale(int idx) {
    const BtlSceneRate *r = Rate(idx);
    return r ? r->scale : kOne;
}

// Skips fighters in the middle of a change, which keep their last scale.
// BtlScene_UpdateAllCharScales has no such filter.
void BtlScene_UpdateCharScales() {
    for (int i = 0; i < sCharCount; i++)
        if (BtlCharApi_IsFighter(i) && !BtlCharApi_IsChanging(i)) SetScale(i);
}

void BtlScene_UpdateAllCharScales() {
    for (int i = 0; i < sCharCount; i++) SetScale(i);
}

// ---- stop and hide ----

int BtlScene_IsTimeStopped() { return Paused() || !StageReady() ? 1 : 0; }
int BtlScene_IsCharStopped(int objId) { return BtlCharApi_IsFrozen(objId) || Paused() ? 1 : 0; }
int BtlScene_IsAnyCharStopped() { return Rush(0) || Rush(1) || BtlCharApi_AnyFrozen() || Paused() ? 1 : 0; }

// Kind 0 stops for anyone's freeze or rush in a normal battle but only for its own fighter in a
// tag battle. Kind 1 follows its own fighter, kind 4 also stops during that fighter's rush, and
// other kinds heed only the pause and the stage's readiness.
int BtlScene_IsEffectStopped(int objId, int kind) {
    switch (kind) {
    case 0:
        if (!Tag()) return BtlScene_IsAnyCharStopped();
        return BtlScene_IsCharStopped(objId);
    case 1: return BtlScene_IsCharStopped(objId);
    case 4: return !StageReady() || Paused() || Rush(objId) ? 1 : 0;
    default: return BtlScene_IsTimeStopped();
    }
}

int BtlScene_IsEffectHidden(int objId, int kind) {
    const bool hidden = BtlCharApi_IsHidden(objId) != 0;
    const bool changing = BtlCharApi_IsChanging(objId) != 0;
    if (Tag() && kind == 0) return hidden || changing ? 1 : 0;
    bool base;
    switch (kind) {
    case 0: base = hidden && BtlCharApi_AnyFrozen(); break;
    case 1: base = hidden && !Rush(objId); break;
    case 3:
    case 6: base = hidden; break;
    case 4: base = hidden || Rush(objId); break;
    default: base = hidden && (BtlCharApi_IsFrozen(objId) || !StageReady()); break;
    }
    // Kinds 5 and 6 stop here and so stay visible while their fighter is changing, unless the base
    // rule hides them. Kind 5 has no case above and takes the default rule.
    if (kind == 5 || kind == 6) return base ? 1 : 0;
    bool result = base || changing;
    if (kind == 0 && (BtlCharApi_AnyCamPriority() || Rush(0) || Rush(1))) result = true;
    return result ? 1 : 0;
}

// ---- stage ----

void BtlScene_RequestStageChange() {
    if (BtlSceneWork *w = Work()) w->requests |= 1;
}
int BtlScene_IsStageChangeRequested() {
    const BtlSceneWork *w = Work();
    return w ? w->requests & 1 : 0;
}
void BtlScene_ClearStageChangeRequest() {
    if (BtlSceneWork *w = Work()) w->requests &= ~1;
}

int BtlScene_IsStageFlagOn() {
    switch (Battle_GetStage()) {
    case 3:
    case 15:
    case 16:
    case 24:
    case 26:
    case 30:
    case 32: return 1;
    default: return BtlScene_GetStageFlag();
    }
}

// Reads the first byte of the tint work; a missing work counts as off.
int BtlScene_GetStageFlag() {
    const GAddr tint = StgTint_GetWork();
    return tint && *Port_Ptr<u8>(tint) ? 1 : 0;
}

GAddr BtlScene_GetStageData() {
    const GAddr res = Common_Res();
    return res ? Port_Ptr<u32>(res)[9] : 0;
}

// Looks for the first hit that may change the stage or finish a fighter, then acts on one outcome.
// The early returns leave a pending request set, so it is picked up on a later call.
void BtlScene_CheckStageChange() {
    BtlSceneWork *w = Work();
    EftHitList *list = EftHit_GetList();
    if (!w || !list) return;
    const int mode = Battle_GetMode();
    if (mode >= 4 && mode <= 7) return;
    if (!Battle_IsTimeLimitOff() && BtlSeq_GetClock()->timeLeft < 10) return;
    if (!BtlGame_IsFighting()) return;

    bool enabled = Battle_GetRuleUnk10() != 0;
    int target = -1;
    if (Tag()) {
        target = BtlStage_GetChangeTarget();
        // A target equal to the current stage is no change at all; -1 then disables the hit-driven
        // change below.
        if (target == Battle_GetStage() || target == BtlStage_GetId()) target = -1;
        enabled = enabled && target >= 0;
    }
    int kind = 0, victim = -1;
    EftHitRec *cause = nullptr;
    for (int i = 0; i < list->count && i < kEftHitMax && !kind; i++) {
        EftHitRec *rec = &list->rec[i];
        if (rec->untracked) continue;
        const int attacker = rec->objId;
        const int opponent = BtlCharApi_GetOpponentObjId(attacker);
        int k = 0, t = -1;
        // Kind 1 is a stage change: it needs the rule enabled, the hit's flag and a target below
        // half health. A hit that fails any of these can still count as kind 2, a technique
        // finish.
        if (enabled && EftHit_HasDefFlag200000(rec) && BtlCharApi_IsTargetBelowHalfHp(attacker, opponent)) {
            k = 1;
        } else {
            t = Tag() ? EftDet_TagHitTarget(rec) : opponent;
            if (t >= 0 && BtlCharApi_CanTechniqueFinish(attacker, t)) k = 2;
        }
        if (!k) continue;
        const u32 taskFlags = EftHit_GetTaskFlags(i);
        // Of the two low bits exactly the lower one must be set, so 1 passes and 0, 2 and 3 do
        // not. A multi-hit effect counts only once its record is spent. A rejected hit does not
        // end the search.
        if ((taskFlags & 3) != 1) continue;
        if ((taskFlags & kEftTagMultiHit) && !(rec->flags & kEftRecSpent)) continue;
        kind = k;
        victim = t;
        cause = rec;
        if (k == 1 && !Tag()) rec->flags |= kEftRecStageChange | kEftRecKind9;
    }
    // An explicit request wins over whatever hit was found and is consumed before it is acted on,
    // so it fires once.
    if (w->requests & 1) {
        w->requests &= ~1;
        RequestChange(target, nullptr);
    } else if (kind == 2) {
        BtlCharApi_SetHeldFlagAB(victim);
    } else if (kind == 1) {
        RequestChange(target, cause);
    }
}

// ---- packs ----

GAddr BtlScene_GetPackEntry(GAddr base, int idx) {
    if (!base || idx < 0) return 0;
    // The offset table starts 4 bytes into the pack, and offsets count from the pack's base. The
    // two low bits are masked off: 0x43 leads to base + 0x40. The index has no upper check, so
    // callers must keep it inside the table.
    return base + (Port_Ptr<u32>(base + 4)[idx] & ~3u);
}

s32 BtlScene_GetPackEntrySize(GAddr base, int idx) {
    if (!base || idx < 0) return 0;
    const u32 *e = Port_Ptr<u32>(base + 4);
    // The size is the distance to the next offset, so the table needs a value after the last entry
    // asked for. Low bits are not masked here.
    return static_cast<s32>(e[idx + 1] - e[idx]);
}

GAddr BtlScene_GetCommonPack() {
    const GAddr res = Common_Res();
    return res ? Port_Ptr<u32>(res)[2] : 0;
}

GAddr BtlScene_GetCommonEntry(int idx) { return BtlScene_GetPackEntry(BtlScene_GetCommonPack(), idx); }

GAddr BtlScene_GetCharPackEntry(int side, int idx) {
    const GAddr pack = BtlCharApi_GetPlayerObjUnk58(side);
    return pack ? BtlScene_GetPackEntry(pack, idx) : 0;
}

int BtlScene_TestCharPackBit(int side, int bit) {
    const GAddr pack = BtlCharApi_GetPlayerObjUnk58(side);
    // Bits are numbered from 1: bit 1 is the lowest and bit 32 the highest. The range check also
    // keeps the shift below 32.
    if (!pack || bit < 1 || bit > 32) return 0;
    const GAddr e = BtlScene_GetPackEntry(BtlScene_GetPackEntry(pack, 1), 1);
    return e ? static_cast<int>((*Port_Ptr<u32>(e) >> (bit - 1)) & 1) : 0;
}

// ---- generator ----

u32 BtlScene_Rand() {
    BtlSceneWork *w = Work();
    const u64 x = w ? w->randState : 0;
    const u32 next = static_cast<u32>((x * kRandMul + kRandAdd) % kRandMod);
    // While time is stopped the state is not advanced, so repeated calls return the same number.
    // From state 0 the first two results are 4096 and 119898.
    if (w && !BtlChars_IsTimeStopped()) w->randState = next;
    return next;
}

// Results run from 0 to 150888, so the quotient stays below one; the first after a reset is about
// 0.027.
f32 BtlScene_RandF() { return f32::fromUint(BtlScene_Rand()) / kRandDiv; }

// Both ends are included and may come in either order. For 3 and 5 the span is 3, and a draw of
// 4096 gives 3 + 1 = 4. Equal ends return at once without advancing the generator.
int BtlScene_RandRange(int a, int b) {
    if (a == b) return b;
    const int lo = a < b ? a : b, hi = a < b ? b : a;
    const u32 span = static_cast<u32>(hi) - static_cast<u32>(lo) + 1u;
    return static_cast<int>(static_cast<u32>(lo) + BtlScene_Rand() % span);
}

f32 BtlScene_RandRangeF(f32 a, f32 b) {
    // Written with two comparisons so that equal bounds, and also a NaN, return b without drawing
    // a number.
    if (!(a < b) && !(b < a)) return b;
    const f32 lo = a < b ? a : b, hi = a < b ? b : a;
    return lo + (hi - lo) * BtlScene_RandF();
}
