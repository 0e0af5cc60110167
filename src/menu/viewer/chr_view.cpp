// The character model viewer over the battle's object, stage and scene machinery, which it sets
// up itself because no battle runs in the menu phase.
#include "menu/viewer/chr_view.h"

#include <cstring>

#include "battle/camera/view.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_load.h"
#include "battle/flow/btl_scene.h"
#include "battle/object/btl_obj_anim.h"
#include "battle/object/btl_obj_bind.h"
#include "battle/stage/stage.h"
#include "battle/stage/stg_fx.h"
#include "gfx/btl_obj_mdl.h"
#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "gfx/ot.h"
#include "menu/core/menu_util.h"
#include "menu/viewer/orbit_cam.h"
#include "port/core/env.h"
#include "sys/common.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/load.h"
#include "sys/stream.h"

// Lives from ChrView_Init to ChrView_Term.
GamePtr<ChrView> gChrView;

namespace {
// The viewer motion file of each slot (heap blocks), 0 none. Same lifetime as gChrView.
GAddr sKrvViewerMotion[2];

constexpr u32 kObjNoDepthSort = 1u << 25;
constexpr u32 kObjShown = 1u << 1;

void RealObjInit() {
    BtlObj_Init(0);
    BtlObj_SetUnk44FC4(kOne);
}
void RealSceneInit() {
    StgModel_InitStage();
    StgAmb_Term();
    StgFx_Init();
    Ot_Init();
    BtlScene_Init(8);
    Fade_Start(0, 1, kOne);
}
void RealSceneTerm() {
    StgFx_Term();
    BtlStage_Term();
    BtlScene_Term();
    Ot_Term();
    Dma_ResetBuffers();
    Adx_StopAll();
}
void RealLoadModel(BtlResFile *file, int id) { BtlRes_LoadSingle(0, file, id); }
GAddr RealRequestStage(int id) { return File_Request(id, 0, 0); }
int RealCreate(GAddr block) { return BtlObj_Create(3, block, 1); }
GAddr RealLoadMotion(int id) { return File_LoadSync(id, 0, 0); }
// The motion goes into entry 7 of the object's animation table, the same number ChrView_Init gives
// v->anim. A zero motion gets size 0, so Heap_BytesFrom is asked only about a real address, and an
// id with no object is ignored.
void RealPlayModel(int id, GAddr motion, int anim) {
    BtlObj *obj = BtlObj_Get(id);
    if (!obj) return;
    obj->tbl.modelAnims[7] = motion;
    obj->tbl.modelAnimSize[7] = motion ? Heap_BytesFrom(motion) : 0;
    BtlObjAnim_PlayModel(obj, anim, 2);
    obj->state.flags &= ~kObjNoDepthSort;
}
void RealPartVisible(int id, int part, int on) {
    if (BtlObj *obj = BtlObj_Get(id)) BtlObj_SetPartVisible(obj, part, on);
}
void RealAmbience(int on) { on ? StgAmb_Start() : StgAmb_Term(); }
// Objects are updated even while the viewer is hidden, so a model that is still loading can
// advance before it is first drawn. Bit 0 of the stage flags is set when the stage is off and
// cleared when it is on. When visible is 0 the function returns before the visibility, stage,
// scene and draw calls.
void RealFrame(int stageOn, int visible) {
    if (GAddr st = BtlStage_GetRecord()) {
        BtlStage *s = Port_Ptr<BtlStage>(st);
        s->flags = stageOn ? (s->flags & ~1) : (s->flags | 1);
    }
    BtlObj_UpdateAll();
    if (!visible) return;
    BtlObj_UpdateVisibility(0);
    BtlObj_FinishVisibility(0);
    BtlStage_Update();
    BtlScene_Update();
    // The current view is the orbit camera's: its update applied it.
    StgModel_Cull(gBtlCamView);
    StgModel_Draw(gBtlCamView);
    StgFx_DrawPreNoCheck();
    BtlObjDraw_Draw();
    Gfx_AddDefaultEnv();
    BtlScene_Draw(1);
    Ot_Draw();
}

// The initialiser is positional: its order must match the fields of ChrViewNeighbours, and an
// entry added there needs its counterpart at the same place here.
const ChrViewNeighbours kReal = {
    RealObjInit,    BtlObj_Term,  Load_RunBlocking,   RealSceneInit,      RealSceneTerm,
    RealLoadModel,  File_UpdateRequests, File_CancelRequests, RealRequestStage, RealCreate,
    BtlObj_Get,     BtlObj_Destroy, RealLoadMotion,   RealPlayModel,      RealPartVisible,
    RealAmbience,   RealFrame,
};
const ChrViewNeighbours *sN = &kReal;
const ChrViewNeighbours &N() { return *sN; }

ChrView *V() { return gChrView.get(); }
int SlotIndex(const ChrViewSlot *s) { return static_cast<int>(s - V()->slot); }

// Destroys a slot's object (when it has one), frees its motion and returns it to the free list.
void ReleaseSlot(ChrViewSlot *s, int destroy) {
    // The object goes first, because its animation table still points at the motion that
    // ChrView_FreeSlot frees.
    if (destroy) N().objDestroy(s->obj);
    ChrView_FreeSlot(s);
}
}  // namespace

// Passing null puts the real functions back.
void ChrView_SetNeighboursForTest(const ChrViewNeighbours *n) { sN = n ? n : &kReal; }

GAddr ChrView_Motion(int slot) { return slot == 0 || slot == 1 ? sKrvViewerMotion[slot] : 0; }

// Builds the viewer in a fixed order: the record and its slots, the objects, the camera, then a
// blocking load of the stage, and the scene only once that load has returned. The record is
// zeroed, so nothing is shown or loading until ChrView_Show is called and ChrView_StepLoad has
// run.
void ChrView_Init() {
    gBattleWork.flags &= ~static_cast<u64>(kBwPaused);
    gChrView.addr = Heap_Alloc(sizeof(ChrView), 32, 0, 2);
    ChrView *v = V();
    memset(v, 0, sizeof *v);
    sKrvViewerMotion[0] = sKrvViewerMotion[1] = 0;
    v->anim = 7;
    SList_Init(&v->free);
    for (ChrViewSlot &s : v->slot) {
        BtlResFile &f = s.file[0];
        // Each slot keeps this one model buffer until ChrView_Term. Releasing a slot frees its
        // motion but not the buffer, so changing characters reuses the same memory.
        f.buf = Heap_Alloc(kChrViewModelBytes, 64, 0, 2);
        f.size = 0;
        f.id = -1;
        if (f.buf) *Port_Ptr<u32>(f.buf) = 0;
        // Pushing and popping both work at the front, so the slot pushed last is the first one
        // ChrView_AllocSlot hands out.
        SList_PushFront(&v->free, &s.node);
    }
    N().objInit();
    OrbitCam_Init();
    Job_Clear();
    memset(&v->job, 0, sizeof v->job);
    v->job.step = Job_StepAddr(ChrView_StepLoadStage);
    Job_Push(reinterpret_cast<Job *>(&v->job));
    N().loadBlocking();
    N().sceneInit();
}

void ChrView_Term() {
    ChrView *v = V();
    if (!v) return;
    // Requests and jobs still point into the buffers: drop them before the buffers go.
    N().cancelFiles();
    Job_Clear();
    N().objTerm();
    for (ChrViewSlot &s : v->slot) Heap_Free(s.file[0].buf);
    Heap_Free(gChrView.addr);
    gChrView.addr = 0;
    for (GAddr &m : sKrvViewerMotion) Heap_Free(m), m = 0;
    OrbitCam_Term();
    N().sceneTerm();
    // The stage address was stored here by ChrView_StepLoadStage. It is freed after sceneTerm has
    // shut the stage down, and cleared so that no stale address stays in the battle's record.
    if (BattleRes *res = BtlLoad_Res()) Heap_Free(res->stage), res->stage = 0;
    Fade_ResetAll();
}

// The first call requests the stage file and keeps its address for ChrView_Term to free. Later
// calls return 0 until the file requests are idle, then 1 to end the job.
int ChrView_StepLoadStage(Job *job) {
    ChrViewJob *j = reinterpret_cast<ChrViewJob *>(job);
    if (j->state == 0) {
        GAddr stage = N().requestStage(kChrViewStageFile);
        if (BattleRes *res = BtlLoad_Res()) res->stage = stage;
        j->state = 1;
        return 0;
    }
    return N().fileIdle() ? 1 : 0;
}

// Only queues the change: a load in progress is cancelled, the shared job record is zeroed so that
// it starts again at state 0, and ChrView_StepLoad does the rest. The model on screen stays until
// the new one is ready. Needs a live viewer, and the return value is always 1.
s32 ChrView_Show(int chara, int costume, int damaged) {
    ChrView *v = V();
    ChrView_CancelLoad();
    memset(&v->job, 0, sizeof v->job);
    v->job.step = Job_StepAddr(ChrView_StepLoad);
    v->job.chara = chara;
    v->job.costume = costume;
    v->job.damaged = damaged;
    Job_Push(reinterpret_cast<Job *>(&v->job));
    return 1;
}

// Job step that swaps models without an empty gap: wait out the delay, take a slot and request the
// model, build the object hidden, let it settle, then show it and release the old one. It returns
// 0 to be called again and 1 when finished. Both models exist for a while, so a second slot is
// needed.
int ChrView_StepLoad(Job *job) {
    ChrView *v = V();
    ChrViewJob *j = reinterpret_cast<ChrViewJob *>(job);
    switch (j->state) {
    case 0:
        v->loading = 1;
        // Waits v->delay calls before loading. With a delay of 2, the calls that see counts 0 and
        // 1 return, and the third goes on; with 0 the first call already falls through.
        if (j->count++ < v->delay) return 0;
        j->state = 1;
        [[fallthrough]];
    case 1: {
        const int file = Krv_ModelFile(j->chara, j->costume, j->damaged != 0);
        ChrViewSlot *s = ChrView_AllocSlot();
        j->slot = s ? Port_Addr(s) : 0;
        if (!s) return 1;
        N().loadModel(&s->file[0], file);
        j->state = 2;
        return 0;
    }
    case 2: {
        if (!N().fileIdle()) return 0;
        ChrViewSlot *s = Port_Ptr<ChrViewSlot>(j->slot);
        // The object can be created only now, because it is built from the buffer the file request
        // has been filling.
        s->obj = N().objCreate(Port_Addr(&s->file[0]));
        BtlObj *obj = N().objGet(s->obj);
        j->obj = obj ? Port_Addr(obj) : 0;
        GAddr &motion = sKrvViewerMotion[SlotIndex(s)];
        Heap_Free(motion);
        motion = N().loadMotion(kChrViewMotionBase + j->chara);
        N().playModel(s->obj, motion, v->anim);
        // Part 0 stays hidden until state 3, so the model isn't seen before its animation and the
        // camera are set.
        N().partVisible(s->obj, 0, 0);
        j->state = 3;
        j->count = 1;
        return 0;
    }
    case 3: {
        // The count was set to 1, so the first call here makes it 2 and returns, and the second
        // makes it 3 and goes on.
        if (++j->count < 3) return 0;
        ChrViewSlot *s = Port_Ptr<ChrViewSlot>(j->slot);
        ChrView_SetupCamera(j->chara);
        N().partVisible(s->obj, 0, 1);
        // Bits 1 to 4 of damaged each show the part of the same number. A value of 6 (binary 110)
        // shows parts 2 and 1. Bit 0 shows no part here, though any nonzero value selects the
        // damaged model file.
        for (int part = 4; part >= 1; part--)
            if (j->damaged & (1 << part)) N().partVisible(s->obj, part, 1);
        // The old model is released only after the new one has been made visible. Ownership of the
        // new slot then moves from the job to v->cur, and j->slot is cleared so that a later
        // cancel can't release the slot on display.
        if (v->cur) ReleaseSlot(Port_Ptr<ChrViewSlot>(v->cur), 1);
        v->cur = j->slot;
        j->slot = 0;
        v->stageOn = 1;
        v->visible = 1;
        N().ambience(1);
        v->loading = 0;
        return 1;
    }
    default: return 1;
    }
}

// Acts only while a load is marked as running, and returns 1 if it dropped one. The slot the job
// holds goes back to the free list, while the model in v->cur is left alone.
s32 ChrView_CancelLoad() {
    ChrView *v = V();
    if (!v || v->loading != 1) return 0;
    ChrViewJob &j = v->job;
    if (j.slot) {
        // The object exists only from state 3 on. In state 2 the slot has a file request but no
        // object, so there is nothing to destroy.
        ReleaseSlot(Port_Ptr<ChrViewSlot>(j.slot), j.state == 3);
        j.slot = 0;
    }
    N().cancelFiles();
    Job_Clear();
    v->loading = 0;
    return 1;
}

// Also cancels a pending load, whose last state would otherwise switch the stage and the model
// back on. Returns 1 only if a displayed model was released.
s32 ChrView_Hide() {
    ChrView *v = V();
    if (!v) return 0;
    v->stageOn = 0;
    N().ambience(0);
    v->visible = 0;
    ChrView_CancelLoad();
    if (!v->cur) return 0;
    ReleaseSlot(Port_Ptr<ChrViewSlot>(v->cur), 1);
    v->cur = 0;
    return 1;
}

// The camera goes first because drawing uses the view it applies. It follows the pad even while
// nothing is visible.
void ChrView_Update() {
    ChrView *v = V();
    if (!v) return;
    OrbitCam_Update(1);
    N().frame(v->stageOn, v->visible);
}

s32 ChrView_IsVisible() { return V() ? V()->visible : 0; }
s32 ChrView_IsLoading() { return V() ? V()->loading : 0; }
void ChrView_SetLoading(s32 loading) { V()->loading = loading; }
ChrView *ChrView_Get() { return V(); }
ChrViewSlot *ChrView_GetCur() { return V() && V()->cur ? Port_Ptr<ChrViewSlot>(V()->cur) : nullptr; }
// Only records the slot: the one it replaces is neither destroyed nor returned to the free list,
// so that is left to the caller.
void ChrView_SetCur(ChrViewSlot *slot) { V()->cur = slot ? Port_Addr(slot) : 0; }

// Returns null when both the list and thus the supply of slots is empty. The cast from node to
// slot holds only while node is the first member of ChrViewSlot.
ChrViewSlot *ChrView_AllocSlot() {
    SListNode *n = SList_PopFront(&V()->free);
    return n ? reinterpret_cast<ChrViewSlot *>(n) : nullptr;
}

// The motion address is cleared after the free, because ChrView_StepLoad and ChrView_Term free the
// same entry again. The slot must belong to the viewer's own array, since its position there
// selects the motion.
s32 ChrView_FreeSlot(ChrViewSlot *slot) {
    if (!slot) return 0;
    GAddr &motion = sKrvViewerMotion[SlotIndex(slot)];
    Heap_Free(motion);
    motion = 0;
    SList_PushFront(&V()->free, &slot->node);
    return 1;
}

int ChrView_GetModelFile(int chara, int costume, int damaged) { return Krv_ModelFile(chara, costume, damaged != 0); }

const ChrViewInfo *ChrView_GetCharaInfo(int chara) {
    return reinterpret_cast<const ChrViewInfo *>(ChrTbl_Row(chara));
}

// The reset has to come first, as it would wipe every setting made below it. A character without a
// table row leaves the camera as it was.
void ChrView_SetupCamera(int chara) {
    const ChrViewInfo *info = ChrView_GetCharaInfo(chara);
    if (!info) return;
    OrbitCam_Reset();
    OrbitCam_SetFloorClamp(1);
    OrbitCam_SetTarget(kZero, info->targetY, kZero);
    const bool side = Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::CharRefViewSide);
    OrbitCam_SetAngles(kZero, side ? kOrbitTwoThirdsPi : kMathfPi, kZero);
    OrbitCam_SetDist(info->dist);
    // Equal limits lock the zoom: at a distance of 20, a stick step of 0.5 gives 20.5 and
    // OrbitCam_Update clamps it back to 20.
    OrbitCam_SetDistRange(info->dist, info->dist);
    // Together with the floor clamp this confines the pitch to the range from minus a quarter pi
    // to 0.
    OrbitCam_SetPitchLimit(kOrbitQuarterPi);
}
