// The battle object table: 12 object entries on a free and a used list, the node, face and
// shadow pools, the battle light, and the per-frame pass that poses and bounds every object.
#include "battle/object/btl_obj.h"

#include <cstdio>
#include <cstring>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/object/btl_obj_bind.h"
#include "battle/object/btl_res.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "gfx/btl_obj_mdl.h"
#include "gfx/gfx_glow.h"
#include "gfx/mdl_reloc.h"
#include "gfx/obj_outline.h"
#include "gfx/obj_shadow.h"
#include "gfx/tex.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "sys/common.h"
#include "sys/heap.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
constexpr f32 kTwo = F32(0x40000000);
constexpr f32 kEyeY = F32(0xBFCCCCCD);  // -1.6
// The largest finite float. UpdateBounds starts its box from it, so the first corner replaces both
// ends on each axis.
constexpr f32 kBig = F32(0x7F7FFFFF);

struct NodePool {
    BObjNode nodes[kBtlObjNodePool];
    SList free;
};
struct FacePool {
    BtlFaceRec recs[kBtlObjFacePool];
    SList free;
};

// One zeroed heap block holds the table, standard pools, light and resource work, so they share
// one lifetime. Pointers into it must be dropped when BtlObj_Term frees it.
struct alignas(64) BtlObjWork {
    BtlObjNode entries[kBtlObjCount];
    List freeObjs;
    List usedObjs;
    f32 animStep;
    BobjWork works[2];
    NodePool poolE0;
    FacePool pool70;
    ObjShadowPool pool3;
    BtlObjLight light;
    BtlObjVis vis;
    BtlResWork res;
};

// Battle lifetime (BtlObj_Init to BtlObj_Term): the work; 0 outside.
GamePtr<BtlObjWork> sWork;
// Battle lifetime: the object address of every used id, rebuilt at each frame start.
GAddr sTbl[kBtlObjCount];
// Tag battles replace the pools by these larger areas (battle lifetime, like the work).
BObjNode sTagNodes[kBtlObjNodePoolTag];
SList sTagNodeFree;
BtlFaceRec sTagFaces[kBtlObjFacePoolTag];
SList sTagFaceFree;
// Per-character works of tag ids 2..11: heap blocks from first use until BtlObj_Term.
GAddr sTagCharaWork[kBtlObjCount - 2];
// Records the drawing reads while no work exists (the drawing tests, the model viewer's tools).
BtlObjVis sIdleVis;
BtlObjLight sIdleLight;
// Battle lifetime: the light texture file's address (the light's res points here).
GAddr sLightTex;
ObjShadowPool sIdlePool3;

BtlObjWork *W() { return sWork.get(); }
// The list is chosen again on each call, so the tag state must stay the same from pool setup until
// the last record is returned. Outside tag battles the work must exist.
SList *NodeFree() { return TagBattle_Active() ? &sTagNodeFree : &W()->poolE0.free; }
SList *FaceFree() { return TagBattle_Active() ? &sTagFaceFree : &W()->pool70.free; }

// Searches one list by id and gives null when it is not there. The cast needs the link to be the
// first member of BtlObjNode.
BtlObjNode *EntryOf(int id, List *list) {
    for (ListNode *n = List_GetHead(list); n; n = List_GetNext(n)) {
        BtlObjNode *e = reinterpret_cast<BtlObjNode *>(n);
        if (e->id == id) return e;
    }
    return nullptr;
}

// Blends the light direction with a fixed view direction of -1.6 on y. For a direction of (0, 0,
// 1) the sum is (0, -1.6, 1), which normalizes to about (0, -0.85, 0.53).
void SetHalf(BtlObjLight *l) {
    Vec4 eye{kZero, kEyeY, kZero, kOne}, sum, h;
    Vec3_Add(&sum, &l->dir, &eye);
    Vec3_Scale(&h, &sum, kHalf);
    Vec3_Normalize(&l->half, &h);
}

// The minimum is in box[0..2] and the maximum in box[3..5]. Both tests run for a point, because
// the first one must set both ends.
void Grow(f32 *box, const Vec4 &p) {
    for (int k = 0; k < 3; k++) {
        if (p[k] < box[k]) box[k] = p[k];
        if (p[k] > box[3 + k]) box[3 + k] = p[k];
    }
}
}  // namespace

// ---- Work, table and ids ---------------------------------------------------------------------

void BtlObj_Init(int prealloc) {
    if (W()) BtlObj_Term();
    GAddr a = Heap_Alloc(sizeof(BtlObjWork), 64, 0, kHeapAny);
    if (!a) return;
    memset(Port_Ptr(a), 0, sizeof(BtlObjWork));
    // The address is set before the setup calls below, since they reach the block through W().
    // After a failed allocation it stays 0 and the accessors use their fallbacks.
    sWork.addr = a;
    BtlRes_Init(prealloc);
    BtlObj_InitTable();
    BtlObjPoolE0_Init();
    BtlObjPool70_Init();
    ObjShadow_InitPool();
    BtlObjLight_Init();
    memset(&W()->vis, 0, sizeof W()->vis);
    ObjOutline_Init();
    ObjGlow_Init();
    GfxAlphaKey_Init();
}

void BtlObj_Term() {
    if (!W()) return;
    // The modules shut down while the work still exists; the block is freed and its address
    // cleared after them.
    Krv_FreeCharaPacks();
    ObjOutline_Term();
    ObjGlow_Term();
    GfxAlphaKey_Term();
    BtlRes_Term();
    ObjShadow_TermPool();
    Heap_Free(sWork.addr);
    sWork.addr = 0;
    memset(sTbl, 0, sizeof sTbl);
    for (GAddr &w : sTagCharaWork) {
        Heap_Free(w);
        w = 0;
    }
}

int BtlObj_IsInit() { return W() != nullptr; }

// Ids equal table indexes and go on the free list in ascending order, so the first allocations
// give 0, 1, 2.
void BtlObj_InitTable() {
    BtlObjWork *w = W();
    memset(w->entries, 0, sizeof w->entries);
    w->animStep = kTwo;
    List_Init(&w->freeObjs);
    List_Init(&w->usedObjs);
    for (int k = 0; k < kBtlObjCount; k++) {
        w->entries[k].id = k;
        List_PushBack(&w->freeObjs, &w->entries[k].link);
    }
    memset(sTbl, 0, sizeof sTbl);
}

// Takes the front of the free list, while freed ids join the back. After taking 0 and 1 and
// freeing 0, the next id is 2. The table is rebuilt at once so BtlObj_Get finds the new object in
// the same frame.
int BtlObj_AllocId() {
    BtlObjWork *w = W();
    if (!w) return -1;
    ListNode *n = List_PopFront(&w->freeObjs);
    if (!n) return -1;
    List_PushBack(&w->usedObjs, n);
    BtlObj_RebuildTable();
    return reinterpret_cast<BtlObjNode *>(n)->id;
}

// Moves the entry between lists without destroying its model or touching the address table;
// BtlObj_Destroy is the call that also releases the model.
int BtlObj_FreeId(int id) {
    BtlObjWork *w = W();
    BtlObjNode *e = w ? EntryOf(id, &w->usedObjs) : nullptr;
    if (!e) return 0;
    List_Remove(&w->usedObjs, &e->link);
    List_PushBack(&w->freeObjs, &e->link);
    return 1;
}

void BtlObj_RebuildTable() {
    BtlObjWork *w = W();
    if (!w) return;
    memset(sTbl, 0, sizeof sTbl);
    for (ListNode *n = List_GetHead(&w->usedObjs); n; n = List_GetNext(n)) {
        BtlObjNode *e = reinterpret_cast<BtlObjNode *>(n);
        sTbl[e->id] = Port_Addr(&e->obj);
    }
}

BtlObj *BtlObj_Get(int id) {
    if (id < 0 || id >= kBtlObjCount) return nullptr;
    return Port_Ptr<BtlObj>(sTbl[id]);
}

List *BtlObj_GetUsedList() {
    static List none;
    return W() ? &W()->usedObjs : &none;
}

int BtlObj_GetCount() { return W() ? List_GetCount(&W()->usedObjs) : 0; }
f32 BtlObj_GetUnk44FC4() { return W() ? W()->animStep : kTwo; }
void BtlObj_SetUnk44FC4(f32 step) {
    if (W()) W()->animStep = step;
}

// Returns 0 without a work, for an id with no storage, or when the heap is full. A tag block is
// zeroed on creation and kept for its id, so a later object with that id finds the earlier
// contents.
GAddr BtlObj_GetCharaWork(int id) {
    if (!W()) return 0;
    // The two fighters of every battle keep the table's works; a tag battle's further fighters
    // take theirs from the heap.
    if (TagBattle_Active() && id >= 2) {
        if (id >= kBtlObjCount) return 0;
        GAddr &w = sTagCharaWork[id - 2];
        if (!w) {
            w = Heap_Alloc(sizeof(BobjWork), 64, 0, kHeapAny);
            if (w) memset(Port_Ptr(w), 0, sizeof(BobjWork));
        }
        return w;
    }
    return id == 0 || id == 1 ? Port_Addr(&W()->works[id]) : 0;
}

// The entry may hold an earlier model, so that is destroyed before the new one is built. The bound
// chain is read after creation, when the mesh records exist, and the chains are set up last.
void BtlObj_Setup(BtlObj *obj, int type, GAddr slot, int id, int active) {
    BtlObjMdl_Destroy(obj);
    BtlObjMdl_Create(type, obj, slot);
    // The bound chain is the model's mesh record chain (its records carry node, pop and boxes).
    obj->bounds = obj->mdl.model ? obj->mdl.meshes : 0;
    obj->active = active;
    obj->id = id;
    obj->chara = Krv_CharaFromModelFile(BtlRes_GetModelFileId(slot));
    BtlObj_InitChains(obj);
}

int BtlObj_Create(int type, GAddr slot, int active) {
    int id = BtlObj_AllocId();
    if (id < 0) return -1;
    // The lookup cannot fail here, because BtlObj_AllocId has just put this id on the used list.
    BtlObj *obj = &EntryOf(id, &W()->usedObjs)->obj;
    BtlObj_Setup(obj, type, slot, id, active);
    if (Port_GetEnv(Sw::VfxTrace))
        Port_Log(LogArea::Battle, LogLevel::Debug, LogStream::Out,
                 "krv-vfx object-create id=%d type=%d file=%x flags=%x active=%d\n", id, type,
                 static_cast<u32>(BtlRes_GetModelFileId(slot)), obj->state.flags, active);
    if (type == 0) {
        obj->charaWork = BtlObj_GetCharaWork(id);
        BtlObjFlash_Reset(obj);
    }
    return id;
}

BtlResWork *BtlRes_GetWork() { return W() ? &W()->res : nullptr; }

int BtlObj_CreateChara(int number) {
    BtlResSlot *s = BtlRes_GetSlot(number);
    // An unknown slot number gives no object rather than one built from nothing.
    if (!s) return -1;
    return BtlObj_Create(0, Port_Addr(s), 1);
}

int BtlObj_Destroy(int id) {
    BtlObjWork *w = W();
    if (!w || id < 0 || id >= kBtlObjCount || !sTbl[id]) return 0;
    // The table can still hold an address after the entry left the used list, so this lookup is
    // what makes a second destroy in the same frame return 0.
    BtlObjNode *e = EntryOf(id, &w->usedObjs);
    if (!e) return 0;
    List_Remove(&w->usedObjs, &e->link);
    List_PushBack(&w->freeObjs, &e->link);
    BtlObjMdl_Destroy(&e->obj);
    return 1;
}

// ---- Pools -----------------------------------------------------------------------------------

void BtlObjPoolE0_Init() {
    BObjNode *recs = W()->poolE0.nodes;
    int n = kBtlObjNodePool;
    // The array and its count must change together, and NodeFree makes the same choice, so the
    // list is filled from the storage it belongs to.
    if (TagBattle_Active()) recs = sTagNodes, n = kBtlObjNodePoolTag;
    memset(recs, 0, sizeof(BObjNode) * n);
    SList *free = NodeFree();
    SList_Init(free);
    for (int i = 0; i < n; i++) SList_PushFront(free, &recs[i].link);
}

BObjNode *BtlObjPoolE0_Alloc() {
    if (!W()) return nullptr;
    BObjNode *n = reinterpret_cast<BObjNode *>(SList_PopFront(NodeFree()));
    if (!n) return nullptr;
    // Clears the old link and contents of a reused node. The two vectors below then start as (0,
    // 0, 0, 1) instead of zero.
    memset(n, 0, sizeof *n);
    n->unk90 = Vec4{kZero, kZero, kZero, kOne};
    n->rot = Vec4{kZero, kZero, kZero, kOne};
    return n;
}

// Hands back a whole chain in one step. Without a work the call is ignored, as the standard nodes
// are gone with it.
void BtlObjPoolE0_FreeList(SList *list) {
    if (W()) SList_AppendList(NodeFree(), list);
}

int BtlObjPoolE0_GetFreeCount() { return W() ? SList_GetCount(NodeFree()) : 0; }

void BtlObjPool70_Init() {
    BtlFaceRec *recs = W()->pool70.recs;
    int n = kBtlObjFacePool;
    if (TagBattle_Active()) recs = sTagFaces, n = kBtlObjFacePoolTag;
    memset(recs, 0, sizeof(BtlFaceRec) * n);
    SList *free = FaceFree();
    SList_Init(free);
    for (int i = 0; i < n; i++) SList_PushFront(free, &recs[i].link);
}

// Unlike a node, a face record is not cleared here, so a reused one keeps old contents until its
// user fills it.
GAddr BtlObjPool70_Alloc() { return W() ? Port_Addr(SList_PopFront(FaceFree())) : 0; }
void BtlObjPool70_Free(GAddr record) {
    if (W() && record) SList_PushBack(FaceFree(), Port_Ptr<SListNode>(record));
}
int BtlObjPool70_GetFreeCount() { return W() ? SList_GetCount(FaceFree()) : 0; }

ObjShadowPool *BtlObjPool3_Get() { return W() ? &W()->pool3 : &sIdlePool3; }
GAddr BtlObjPool3_Alloc() { return Port_Addr(SList_PopFront(&BtlObjPool3_Get()->free)); }
void BtlObjPool3_Free(GAddr record) {
    if (record) SList_PushBack(&BtlObjPool3_Get()->free, Port_Ptr<SListNode>(record));
}
int BtlObjPool3_GetFreeCount() { return SList_GetCount(&BtlObjPool3_Get()->free); }

// ---- Light and visibility work ---------------------------------------------------------------

BtlObjLight *BtlObjLight_Get() { return W() ? &W()->light : &sIdleLight; }
BtlObjVis *BtlObjVis_Get() { return W() ? &W()->vis : &sIdleVis; }

void BtlObjLight_Init() {
    BtlObjLight *l = BtlObjLight_Get();
    memset(l, 0, sizeof *l);
    // The light texture file is entry 0 of the common effect pack; without it (or with an entry
    // that is not a whole texture file) the light draws without one (res 0).
    sLightTex = 0;
    const CommonRes *c = gCommonRes.get();
    u32 len = 0;
    GAddr tex = c ? BtlPkg_Entry(c->data[1], static_cast<u32>(c->size[1]), 0, &len) : 0;
    if (tex && TexFile_Fits(tex, len)) {
        Res_RelocateOffsets(&sLightTex, tex, Port_Ptr<TexFile>(tex));
        // The res field holds the address of sLightTex, not of the file, so UploadLight follows
        // two steps and checks both for 0.
        l->res = Port_Addr(&sLightTex);
    }
    Vec4 dir{F32(0x3EAE147B), F32(0xBBC49BA6), F32(0x3F70E560), kOne};
    BtlObjLight_SetDir(&dir);
    l->color = Vec4{F32(0x41200000), F32(0x41200000), F32(0x41200000), F32(0x42000000)};
}

// The half vector depends on the direction, so both are updated together; writing dir directly
// would leave half stale.
void BtlObjLight_SetDir(const Vec4 *dir) {
    BtlObjLight *l = BtlObjLight_Get();
    Vec3_Normalize(&l->dir, dir);
    SetHalf(l);
}

namespace {
void UploadLight(int index, int tbp) {
    const BtlObjLight *l = BtlObjLight_Get();
    if (!l->res) return;
    if (GAddr file = *Port_Ptr<GAddr>(l->res)) TexFile_UploadOne(Port_Ptr<TexFile>(file), index, tbp, -1);
}
}  // namespace

void BtlObjLight_FindRes0() { UploadLight(0, 15680); }
void BtlObjLight_FindRes1(int block) { UploadLight(1, block); }

void BtlObjLight_SetColor(const Vec4 *color) { BtlObjLight_Get()->color = *color; }
void BtlObjLight_GetDir(Vec4 *out) { *out = BtlObjLight_Get()->dir; }
void BtlObjLight_GetHalf(Vec4 *out) { *out = BtlObjLight_Get()->half; }
void BtlObjLight_GetColor(Vec4 *out) { *out = BtlObjLight_Get()->color; }

// ---- Per-frame pass --------------------------------------------------------------------------

void BtlObj_UpdateAll() {
    BtlObjWork *w = W();
    // While the battle is paused nothing below runs, so poses, bounds, fades and light stay as
    // they were.
    if (!w || (Battle_WorkFlags() & kBwPaused)) return;
    // Until the stage is ready the light keeps its last values, at first those from
    // BtlObjLight_Init.
    if (BtlStage_IsReady()) {
        Vec4 v;
        BtlStage_GetLightVecB(&v);
        BtlObjLight_SetDir(&v);
        if (GAddr c = BtlStage_GetLightColors()) {
            const u8 *b = Port_Ptr<u8>(c);
            // Bytes 8 to 11 become floats without scaling, so a byte of 128 gives 128.0.
            w->light.color = Vec4{f32::fromUint(b[8]), f32::fromUint(b[9]), f32::fromUint(b[10]), f32::fromUint(b[11])};
        } else {
            w->light.color = Vec4{F32(0x41200000), F32(0x41200000), F32(0x42200000), F32(0x42800000)};
        }
    }
    for (ListNode *n = List_GetHead(&w->usedObjs); n; n = List_GetNext(n)) {
        BtlObj *obj = &reinterpret_cast<BtlObjNode *>(n)->obj;
        if (!obj->ready || !obj->active) continue;
        obj->state.viewFlags = 0;
        // A manual object skips the animation and pose steps but still gets bounds, face, flash,
        // fade, shadow and alpha from the matrices it already has.
        if (!obj->anim.manual) {
            // Positions are saved before the new pose overwrites them.
            BtlObj_SaveNodePositions(obj, 0);
            BtlObjAnim_Step(obj);
            BtlObjAnim_SamplePose(obj);
            BtlObjAnim_UpdateEvents(obj);
            BtlObjPose_CalcMatrices(obj);
            BtlObj_UpdateChains(obj);
            // The chains need the matrices of the new pose, and what they change must then reach
            // the matrices again, hence the second pass.
            BtlObjPose_CalcMatrices(obj);
        }
        BtlObj_UpdateBounds(obj, &obj->state);
        BtlObj_UpdateFace(obj);
        BtlObjFlash_Step(obj);
        BtlObjFade_Step(obj);
        ObjShadow_Update(obj);
        BtlObj_UpdateAlpha(obj);
    }
}

// Builds a world box around the enabled bounds on shown nodes. It reads node matrices, so it must
// follow the pose steps. If nothing is shown the box stays inverted, with its minimum above its
// maximum.
void BtlObj_UpdateBounds(BtlObj *obj, BtlObjState *state) {
    f32 *box = state->box;
    box[0] = box[1] = box[2] = kBig;
    box[3] = box[4] = box[5] = -kBig;
    for (GAddr a = obj->bounds; a;) {
        const BtlBound *b = Port_Ptr<BtlBound>(a);
        if (b->enabled) {
            if (BObjNode *node = BtlObj_GetNode(obj, b->node)) {
                if (BtlObj_IsNodeShown(obj, b->node)) {
                    node->active = 1;
                    Vec4 rel, c;
                    // The offset from origin to center goes through the node matrix and becomes
                    // the translation of the copy m. The corners then turn with the node around
                    // the bound's own center.
                    Vec3_Sub(&rel, &b->center, &b->origin);
                    rel.w = kOne;
                    Mtx_MulVec4(&c, &node->world, &rel);
                    Mtx44 m = node->world;
                    m.row[3] = c;
                    for (int k = 0; k < 8; k++) {
                        // The bits of k choose the signs: k = 5 is binary 101 and gives +x, -y,
                        // +z.
                        Vec4 corner{k & 1 ? b->extent.x : -b->extent.x, k & 2 ? b->extent.y : -b->extent.y,
                                    k & 4 ? b->extent.z : -b->extent.z, kOne};
                        Vec4 p;
                        Mtx_MulVec4(&p, &m, &corner);
                        Grow(box, p);
                    }
                } else {
                    node->active = 0;
                }
            }
        }
        // The next field is a byte offset from this record: at 0x1000 with next 0x60 the walk goes
        // to 0x1060. Stopping at zero or less keeps it from standing still or going back.
        if (b->last || b->next <= 0) break;
        a += static_cast<u32>(b->next);
    }
}

// Gives null for a null object, an index out of range or an empty node slot, so callers need one
// test.
BObjNode *BtlObj_GetNode(BtlObj *obj, int node) {
    if (!obj || node < 0 || node >= kBtlObjNodes || !obj->nodes[node]) return nullptr;
    return Port_Ptr<BObjNode>(obj->nodes[node]);
}
