// Definition records of the set-primitive families (keyed quads, billboards, single rays, light
// rays, node strips, particle groups), as their effects read them in place. The family is
// (byte 0 bit 0) | (byte 3 bits 6-7) << 1: 0 quads, 1 billboards, 2 single rays (the start-up
// record), 3 light rays, 4 strips, 5 groups (others: nothing). Byte 0: bit 1 a second effect,
// bit 2 stop, bit 3 kill, bit 4 warp (strips: move both ends), bit 5 front, view-only or no depth
// (rays: the effect camera), bit 6 a life of one second (rays: the fighters in a technique), bit 7
// (rays) a tag battle; byte 1 the texture entries (low nibble image, high nibble palette, signed
// for billboards; light rays: the entry, the fade and the hold); byte 2 the frames; byte 3 bits
// 0-5 how many words go to the definition (0: all it needs).
// Then the definition, at the very end of a mapped window followed by an unmapped page, and the
// colour definition the same in a second window. Properties: a refused record makes no effect;
// the quad pool's count matches the emitters' lists, as do the strips' node pool and the groups'
// two pools; every battle-pool byte comes back.
#include <cstring>
#include <vector>

#include "../tests/support/eft_draw_world.h"
#include "../tests/support/eft_files.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_vram.h"
#include "battle/effect_chara/eft_rays.h"
#include "battle/effect_prims/eft_bill.h"
#include "battle/effect_prims/eft_link.h"
#include "battle/effect_prims/eft_ptcl_group.h"
#include "battle/effect_prims/eft_quad.h"
#include "battle/effect_prims/eft_ray.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_pool.h"
#include "fuzz_support.h"
#include "gfx/ot.h"

namespace {
// Each record gets its own window, so both can end at an unmapped page at once; in a shared
// window, a read past the definition could land in the colours unnoticed.
constexpr u32 kWindowA = 0x00200000, kWindowB = 0x30000000, kWindowSize = 0x00100000;
// These blocks are allocated once at start-up, before a run measures the free heap, so they never
// count as a leak. Billboards, strips and groups share sBillSet.
GAddr sQuadSet, sBillSet, sRaysSet, sRayTex;
u8 sRayCtrl;  // the input's byte 0 while single rays run: their neighbours read it
constexpr int kFamilySlots = 6;

// Counts the quads by walking each emitter's chain. The bound on n ends a looped chain at
// kEftQuadPool + 1, a total the per-frame check must reject, so a broken list is reported instead
// of hanging the run.
int ListedQuads() {
    int n = 0;
    const BtlTaskList *list = EftQuad_GetList();
    for (GAddr a = list ? list->head : 0; a; a = Port_Ptr<BtlTask>(a)->next) {
        const auto *w = Port_Ptr<EftQuadWork>(Port_Ptr<BtlTask>(a)->work);
        for (GAddr q = w->head; q && n <= kEftQuadPool; q = Port_Ptr<EftQuad>(q)->next) n++;
    }
    return n;
}

// Rays in the light-ray fans' chains.
int ListedLightRays() {
    // The chains here are indices into the manager's ray array, and a negative index ends one. The
    // upper test on i keeps a bad link from indexing past the array, and the one on n stops a
    // loop.
    int n = 0;
    const BtlTaskList *list = EftRays_GetList();
    const EftRaysMgr *m = EftRays_GetMgr();
    for (GAddr a = list ? list->head : 0; a && m; a = Port_Ptr<BtlTask>(a)->next) {
        const auto *w = Port_Ptr<EftRays>(Port_Ptr<BtlTask>(a)->work);
        for (s16 i = w->head; i >= 0 && i < kEftRaysPool && n <= kEftRaysPool; i = m->ray[i].next) n++;
    }
    return n;
}

// What the driver needs to run one family without knowing it. accepts and create must give the
// same verdict on a record, since the driver compares them; steer is called before a frame's
// update, and only while alive returns non-zero.
struct Family {
    u32 defNeed, colNeed;
    bool (*accepts)(GAddr def, u32 nDef, GAddr col, u32 nCol);
    BtlTask *(*create)(GAddr def, u32 nDef, GAddr col, u32 nCol, u8 ctrl, u8 tex);
    void (*steer)(BtlTask *t, int frame, u8 ctrl);
    int (*alive)(BtlTask *t);
};

// The texture byte is used twice: its nibbles pick image and palette, and its lowest and highest
// two bits also give the fade and the stop delay. For 0xC5 that is image 5, palette 12, fade 1 and
// stop delay 3.
BtlTask *CreateQuad(GAddr def, u32 nDef, GAddr col, u32 nCol, u8 ctrl, u8 tex) {
    EftQuadArg a{};
    a.def = def;
    a.def2 = col;
    a.tex = sQuadSet;
    a.pos.z = f32::fromInt(200);
    a.pos.w = kOne;
    a.dir.y = -kOne;
    a.size = kOne;
    a.life = (ctrl & 64) ? kOne : kZero;
    BtlTask *t = EftQuad_CreateSized(&a, nDef, nCol);
    if (t) {
        EftQuad_SetTexPair(t, sQuadSet, tex & 15, tex >> 4);
        if (ctrl & 32) EftQuad_SetViewOnly(t);
        EftQuad_SetFade(t, tex & 3);
        EftQuad_SetStopDelay(t, tex >> 6);
    }
    return t;
}

// Stop, warp and kill fall on frames 3, 4 and 5, so with several bits set the warp reaches an
// effect already told to stop, provided it is still alive. The other families keep this timetable
// for their own calls.
void SteerQuad(BtlTask *t, int f, u8 ctrl) {
    if (f == 3 && (ctrl & 4)) EftQuad_Stop(t);
    if (f == 5 && (ctrl & 8)) EftQuad_Kill(t);
    if (f == 4 && (ctrl & 16)) {
        Vec4 to{};
        to.x = f32::fromInt(30);
        to.z = f32::fromInt(150);
        EftQuad_Warp(t, &to);
        EftQuad_SetOwnOrigin(t, 1);
    }
}

BtlTask *CreateBill(GAddr def, u32 nDef, GAddr col, u32 nCol, u8 ctrl, u8 tex) {
    EftBillArg a{};
    a.def = def;
    a.unk38 = col;
    a.res = sBillSet;
    a.pos.z = f32::fromInt(200);
    a.pos.w = kOne;
    a.dir.y = -kOne;
    // The whole byte is taken as one signed number, so 0xFF asks for entry -1 and 0x80 for -128;
    // negative entries are thus part of the input range.
    a.unk24 = static_cast<s8>(tex);
    a.size = kOne;
    a.life = (ctrl & 64) ? kOne : kZero;
    BtlTask *t = EftBill_CreateSized(&a, nDef, nCol);
    if (t && (ctrl & 32)) EftBill_SetFront(t);
    if (t) EftBill_SetDelay(t, f32::fromInt(tex & 3));
    return t;
}

void SteerBill(BtlTask *t, int f, u8 ctrl) {
    if (f == 3 && (ctrl & 4)) EftBill_Stop(t);
    if (f == 5 && (ctrl & 8)) EftBill_Kill(t);
    if (f == 4 && (ctrl & 16)) {
        Vec4 to{};
        to.x = f32::fromInt(30);
        EftBill_SetDir(t, &to);
    }
}

// Single rays: the record is the start-up record itself, as the effect-set player and the fighters
// fill it from their data.
BtlTask *CreateRay(GAddr def, u32 nDef, GAddr, u32, u8 ctrl, u8) {
    // The neighbour callbacks take no control byte, so it is left here before the ray is created.
    // A second ray arrives with bit 5 flipped and overwrites the value, after which the callbacks
    // answer both rays from the flipped byte.
    sRayCtrl = ctrl;
    // The same size test as this family's accepts entry, so a short record gives no effect on both
    // sides. Past it the contents are not checked, and EftRay_Create is expected to make a ray
    // from whatever values the record holds.
    if (nDef < sizeof(EftRayArg)) return nullptr;
    EftRayArg a;  // the callers' records are their own aligned copies
    memcpy(&a, Port_Ptr<u8>(def), sizeof a);
    return EftRay_Create(&a);
}

void SteerRay(BtlTask *t, int f, u8 ctrl) {
    // The frame number doubles as the argument, so the type set is always 2.
    if (f == 2) EftRay_SetType(t, f);
    if (f == 3 && (ctrl & 4)) EftRay_IsAlive(t);
    if (f == 5 && (ctrl & 8)) EftRay_Kill(t);
    if (f == 4 && (ctrl & 16)) {
        Vec4 to{};
        to.z = f32::fromInt(120);
        to.w = kOne;
        EftRay_SetPos(t, &to);
    }
}

// Stands in for the fighters and the camera. Objects pair up as 0 with 1, 2 with 3; nodes lie
// along x, node 4 at 0 and node 6 at 20. Bit 1 also asks for the second effect, so runs set up for
// two rays have their nodes at z -50 and the others at 150.
const EftRayNeighbours kRayN = {
    [](int) { return (sRayCtrl >> 6) & 1; },
    [](int objId) { return objId ^ 1; },
    [](int, int node, Vec4 *out) {
        *out = Vec4{f32::fromInt(node * 10 - 40), kZero, f32::fromInt((sRayCtrl & 2) ? -50 : 150), kOne};
    },
    [](int objId) { return objId == 7 ? 1 : 0; },
    [] { return (sRayCtrl >> 5) & 1; },
    [] { return (sRayCtrl >> 7) & 1; },
    [](int idx) { return idx == kEftRayTexPack ? sRayTex : GAddr{0}; },
};

// The texture byte splits into entry (bits 0-2), fade (3-4) and hold (5-7): 0xB6 gives entry 6,
// fade 2, hold 5. The delay comes from control bits 0-1, and as this family's number is odd, bit 0
// is set: the delay is 1 for a lone effect and 3 when there are two.
BtlTask *CreateLightRays(GAddr def, u32 nDef, GAddr, u32, u8 ctrl, u8 tex) {
    EftRaysArg a{};
    a.chr = 1;
    a.type = static_cast<u8>(ctrl >> 4);
    a.tex = tex & 7;  // 4..7 are past the set
    a.def = def;
    a.res = sRaysSet;
    a.life = (ctrl & 64) ? kOne : kZero;
    BtlTask *t = EftRays_CreateSized(&a, nDef);
    if (t) {
        Vec4 at{};
        at.z = f32::fromInt(200);
        at.w = kOne;
        EftRays_SetPos(t, &at);
        EftRays_SetFade(t, f32::fromInt((tex >> 3) & 3));
        EftRays_SetHold(t, f32::fromInt(tex >> 5));
        EftRays_SetDelay(t, f32::fromInt(ctrl & 3));
    }
    return t;
}

BtlTask *CreateLink(GAddr def, u32 nDef, GAddr col, u32 nCol, u8 ctrl, u8 tex) {
    EftLinkArg a{};
    a.def = def;
    a.def2 = col;
    a.tex = sBillSet;
    a.pos.z = f32::fromInt(200);
    a.pos.w = kOne;
    // Copied once pos is complete, so the second end inherits its w; x and z are then replaced,
    // which stretches the strip from (0, 0, 200) to (40, 0, 230).
    a.pos2 = a.pos;
    a.pos2.x = f32::fromInt(40);
    a.pos2.z = f32::fromInt(230);
    a.size = kOne;
    a.life = (ctrl & 64) ? kOne : kZero;
    a.frame = tex & 15;
    a.clutFrame = tex >> 4;
    BtlTask *t = EftLink_CreateSized(&a, nDef, nCol);
    if (t) {
        EftLink_SetFade(t, f32::fromInt(tex & 3));
        EftLink_SetStopDelay(t, f32::fromInt(tex >> 6));
        // The second effect is created with bit 5 flipped, so of two strips one has the delay of
        // 30 and the other none.
        EftLink_SetDelay(t, f32::fromInt((ctrl & 32) ? 30 : 0));
    }
    return t;
}

void SteerLightRays(BtlTask *t, int f, u8 ctrl) {
    if (f == 3 && (ctrl & 4)) EftRays_Stop(t);
    if (f == 5 && (ctrl & 8)) EftRays_Kill(t);
    if (f == 4 && (ctrl & 16)) EftRays_SetSize(t, f32::fromInt(3));
}

void SteerLink(BtlTask *t, int f, u8 ctrl) {
    if (f == 3 && (ctrl & 4)) EftLink_Stop(t);
    if (f == 5 && (ctrl & 8)) EftLink_Kill(t);
    if (f == 4 && (ctrl & 16)) {
        Vec4 to{};
        to.y = f32::fromInt(-30);
        to.z = f32::fromInt(150);
        to.w = kOne;
        EftLink_SetPos(t, &to);
        // The vector is reused with only x changed, so the ends move to (0, -30, 150) and (-20,
        // -30, 150).
        to.x = f32::fromInt(-20);
        EftLink_SetPos2(t, &to);
    }
}

BtlTask *CreateGroup(GAddr def, u32 nDef, GAddr col, u32 nCol, u8 ctrl, u8 tex) {
    EftPart10Arg a{};
    a.def = def;
    a.def2 = col;
    a.tex = sBillSet;
    a.pos.z = f32::fromInt(200);
    a.pos.w = kOne;
    a.dir.y = -kOne;
    a.size = kOne;
    a.rate = (ctrl & 64) ? kOne : kZero;
    // Five bits reach 31 while the set has 16 entries, so numbers past its end are tried too: 0xF3
    // gives 19 here and 7 for texIdxB.
    a.texIdxA = tex & 31;
    a.texIdxB = tex >> 5;
    BtlTask *t = EftPart10_CreateSized(&a, nDef, nCol);
    if (t) {
        EftPart10_SetFade(t, f32::fromInt(tex & 3));
        EftPart10_SetHold(t, f32::fromInt(tex >> 6));
        if (ctrl & 32) EftPart10_SetNoDepth(t, 1);
    }
    return t;
}

void SteerGroup(BtlTask *t, int f, u8 ctrl) {
    if (f == 3 && (ctrl & 4)) EftPart10_Stop(t);
    if (f == 5 && (ctrl & 8)) EftPart10_Kill(t);
    if (f == 4 && (ctrl & 16)) {
        Vec4 to{};
        to.x = f32::fromInt(30);
        to.z = f32::fromInt(150);
        to.w = kOne;
        EftPart10_Warp(t, &to);
        // The target position is passed again as the direction, so the group is given a vector far
        // from unit length.
        EftPart10_SetDir(t, &to);
    }
}

// Nodes listed by the strips and in use in the pool.
bool NodesAgree() {
    // Compares two independent counts: nodes whose flags mark them in use, and nodes reachable
    // from the live strips. More used than listed means a node was lost; fewer means a strip still
    // holds a freed one. Without a manager there is nothing to compare.
    const EftLinkMgr *m = EftLink_GetMgr();
    if (!m) return true;
    int used = 0, listed = 0;
    for (const EftLinkNode &n : m->node) used += n.flags != 0;
    const BtlTaskList *list = EftLink_GetList();
    for (GAddr a = list ? list->head : 0; a; a = Port_Ptr<BtlTask>(a)->next)
        listed += EftLink_NodeCount(Port_Ptr<EftLinkWork>(Port_Ptr<BtlTask>(a)->work));
    return used == listed;
}

bool GroupsAgree() {
    const EftPart10Mgr *m = EftPart10_GetMgr();
    if (!m) return true;
    int groups = 0, ptcls = 0, listedG = 0, listedP = 0;
    for (const EftPart10Grp &g : m->grp) groups += g.flags != 0;
    for (const EftPart10Ptcl &p : m->ptcl) ptcls += p.flags != 0;
    const BtlTaskList *list = EftPart10_GetList();
    for (GAddr a = list ? list->head : 0; a; a = Port_Ptr<BtlTask>(a)->next) {
        const auto *w = Port_Ptr<EftPart10>(Port_Ptr<BtlTask>(a)->work);
        listedG += EftPart10_GroupCount(w);
        listedP += EftPart10_PtclCount(w);
    }
    // Groups and particles are compared separately, so an error in one pool cannot cancel out an
    // error in the other.
    return groups == listedG && ptcls == listedP;
}

// The position in this table is the family number decoded from the input, so reordering the rows
// changes what existing inputs run. The two ray families take no colour record, and their accepts
// entries ignore it.
const Family kFamilies[kFamilySlots] = {
    {sizeof(EftQuadDef), sizeof(EftQuadDef2),
     [](GAddr d, u32 nd, GAddr c, u32 nc) {
         return EftQuadDef_Check(d, nd) == EftQuadDefFault::None && EftQuadDef2_Check(c, nc) == EftQuadDefFault::None;
     },
     CreateQuad, SteerQuad, EftQuad_IsAlive},
    {sizeof(EftBillDef), sizeof(EftLineDef2),
     [](GAddr d, u32 nd, GAddr c, u32 nc) {
         return EftBillDef_Check(d, nd) == EftBillDefFault::None && EftLineDef2_Check(c, nc) == EftBillDefFault::None;
     },
     CreateBill, SteerBill, EftBill_IsAlive},
    {sizeof(EftRayArg), 0, [](GAddr, u32 nd, GAddr, u32) { return nd >= sizeof(EftRayArg); }, CreateRay, SteerRay,
     EftRay_IsAlive},
    {sizeof(EftRaysDef), 0, [](GAddr d, u32 nd, GAddr, u32) { return EftRaysDef_Check(d, nd) == EftRaysDefFault::None; },
     CreateLightRays, SteerLightRays, EftRays_IsAlive},
    {sizeof(EftLinkDef), sizeof(EftLinkDef2),
     [](GAddr d, u32 nd, GAddr c, u32 nc) {
         return EftLinkDef_Check(d, nd) == EftLinkDefFault::None && EftLinkDef2_Check(c, nc) == EftLinkDefFault::None;
     },
     CreateLink, SteerLink, EftLink_IsAlive},
    {sizeof(EftPart10Def), sizeof(EftLinkDef2),
     [](GAddr d, u32 nd, GAddr c, u32 nc) {
         return EftPart10Def_Check(d, nd) == EftLinkDefFault::None && EftLinkDef2_Check(c, nc) == EftLinkDefFault::None;
     },
     CreateGroup, SteerGroup, EftPart10_IsAlive},
};
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_MapGameRegions();
    FuzzMem_Map(kWindowA, kWindowSize);
    FuzzMem_Map(kWindowB, kWindowSize);
    EftTest_StartDrawWorld();
    EftVram_ResetForTest();
    EftVram_Init();
    sQuadSet = Heap_Alloc(sizeof(EftQuadTexSet), 16, 0, kHeapAny);
    sBillSet = Heap_Alloc(sizeof(EftAeTexSet16), 16, 0, kHeapAny);
    sRaysSet = Heap_Alloc(sizeof(EftAeTexSet4), 16, 0, kHeapAny);
    memset(Port_Ptr(sQuadSet), 0, sizeof(EftQuadTexSet));
    memset(Port_Ptr(sBillSet), 0, sizeof(EftAeTexSet16));
    memset(Port_Ptr(sRaysSet), 0, sizeof(EftAeTexSet4));
    // One 16 x 16 image for the rays of both families.
    const std::vector<u8> tex = EftTexFile(
        1, [](u32, u32, u32) { return 1u; }, [](u32, u32 i) { return i == 1 ? 0x80FFFFFFu : 0u; });
    // The vector dies when this function returns, but the address is handed out by the ray
    // neighbours and bound into sRaysSet for later runs, so the file needs a lasting copy on the
    // game heap.
    sRayTex = Heap_Alloc(static_cast<int>(tex.size()), 64, 0, kHeapAny);
    memcpy(Port_Ptr(sRayTex), tex.data(), tex.size());
    EftTexSet_Load4(Port_Ptr<EftAeTexSet4>(sRaysSet), sRayTex);
    EftRay_SetNeighboursForTest(&kRayN);
    // The final leak check looks only at the heap's free size; it covers the battle pool because
    // these hooks put the pool on that heap.
    BtlPool_SetHooksForTest(&eft_draw_world::kHeapPool);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 4 || size > 4096) return 0;
    const u8 ctrl = data[0];
    // Byte 0 gives the low bit and byte 3 the upper two. With byte 0 at 0x03 and byte 3 at 0x45
    // the family is 1 | 1 << 1 = 3, light rays, and the low six bits ask for 5 words, a 20-byte
    // definition. Families 6 and 7 have no row and are turned away.
    const int family = (ctrl & 1) | ((data[3] >> 6) << 1);
    if (family >= kFamilySlots || !kFamilies[family].create) return 0;
    const Family &fam = kFamilies[family];
    // Gives 1 to 32 frames; the last steering step is on frame 5, so runs shorter than six frames
    // never reach it.
    const int frames = (data[2] & 31) + 1;
    size_t left = size - 4;
    const u8 *p = data + 4;
    const u32 words = data[3] & 63;
    size_t defLen = words ? words * 4u : fam.defNeed;
    if (defLen > left) defLen = left;
    // A definition longer than the input is cut, so short records are tested as well. With 30
    // bytes left and 5 words asked for, the definition gets 20 bytes and the colours 8 of the
    // remaining 10.
    const u32 nDef = static_cast<u32>(defLen) & ~3u;  // pack entries are word aligned
    const u32 nCol = static_cast<u32>(left - defLen) & ~3u;
    const GAddr def = FuzzWindow_Place(kWindowA, kWindowSize, p, nDef);
    const GAddr col = FuzzWindow_Place(kWindowB, kWindowSize, p + defLen, nCol);

    // Taken before the root and the managers are created, so their memory must come back too, not
    // just the effects'.
    const u32 freeBefore = Heap_GetFreeSize();
    // Battle and task state outlives a call, so it is reset here to make a result depend on the
    // current input alone.
    BattleWork_ResetForTest();
    BtlTask_ResetForTest();
    BtlTaskList *root = BtlTaskList_CreateRoot(7, 0);
    FUZZ_CHECK(root, "no task root");
    // All six managers run whichever family was picked, because the pool checks in the loop look
    // at several families on each frame. They must be in place before create is called.
    BtlTaskList_AddTail(root, &gEftQuadMgrClass, 0);
    BtlTaskList_AddTail(root, &gEftBillMgrClass, 0);
    BtlTaskList_AddTail(root, &gEftRayMgrClass, 0);
    BtlTaskList_AddTail(root, &gEftRaysMgrClass, 0);
    BtlTaskList_AddTail(root, &gEftLinkMgrClass, 0);
    BtlTaskList_AddTail(root, &gEftPart10MgrClass, 0);
    // Asked before create runs, so the verdict is on the record as placed. The check below works
    // both ways: a refused record must give null, and an accepted one must give an effect.
    const bool accepted = fam.accepts(def, nDef, col, nCol);
    BtlTask *a = fam.create(def, nDef, col, nCol, ctrl, data[1]);
    FUZZ_CHECK((a != nullptr) == accepted, "a record %s made %s effect", accepted ? "accepted" : "refused",
               a ? "an" : "no");
    // Bit 5 and the lowest bit of each texture nibble are flipped so the two effects differ: 0x23
    // becomes 0x32. This result may be null without failing the run, so the loop tests both
    // pointers.
    BtlTask *b = (ctrl & 2) ? fam.create(def, nDef, col, nCol, ctrl ^ 32, data[1] ^ 0x11) : nullptr;
    for (int f = 0; f < frames; f++) {
        if (a && fam.alive(a)) fam.steer(a, f, ctrl);
        // Bit 2 is inverted for the second effect, so where a family has a stop, exactly one of
        // the two is told to stop on frame 3 if both are still alive.
        if (b && fam.alive(b)) fam.steer(b, f, ctrl ^ 4);
        Ot_Reset();
        BtlTaskList_Update(root);
        BtlTaskList_Draw(root);
        // These sets outlive the frame and the input, so the field is cleared together with the
        // texture area; otherwise a value left by one frame would carry over into the next.
        Port_Ptr<EftQuadTexSet>(sQuadSet)->kept = 0;
        Port_Ptr<EftAeTexSet16>(sBillSet)->kept = 0;
        EftVram_Reset();
        if (const EftQuadMgr *m = EftQuad_GetMgr())
            FUZZ_CHECK(m->used == ListedQuads() && m->used <= kEftQuadPool, "the quad pool counts %d in use", m->used);
        // A ray must be either free or in one fan's chain. A sum below the pool size means one was
        // lost, a sum above it that one is counted twice.
        FUZZ_CHECK(EftRays_FreeCount() + ListedLightRays() == kEftRaysPool, "light rays: %d free, %d in fans",
                   EftRays_FreeCount(), ListedLightRays());
        FUZZ_CHECK(NodesAgree(), "the node pool and the strips' lists disagree");
        FUZZ_CHECK(GroupsAgree(), "the group pools and the groups' lists disagree");
    }
    // The tasks go first: the effects read their records in place, so the guards are checked once
    // nothing can touch the windows, and the heap is measured after the managers have given their
    // memory back.
    BtlTaskList_DestroyRoot();
    FuzzWindow_CheckGuard(def, "definition");
    FuzzWindow_CheckGuard(col, "colours");
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "the effects kept %d bytes of the battle pool",
               static_cast<int>(freeBefore - Heap_GetFreeSize()));
    return 0;
}
