// Particle definitions and colour definitions from the effect packs, as the particle emitters read
// them in place. Byte 0 picks the controls (bit 0 front, bit 1 detach, bit 2 stop, bit 3 warp, bit
// 4 a second emitter, bit 5 a life of one second); byte 1 the texture entry; byte 2 the frames; byte
// 3 how many bytes go to the definition (0: all it needs). Then the definition, at the very end of
// a mapped window followed by an unmapped page, and the colour definition the same in a second
// window. Properties: the pool's count matches the emitters' particles; a refused record makes no
// emitter; every pool record comes back.
#include <cstring>

#include "../tests/support/eft_draw_world.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_vram.h"
#include "battle/effect_prims/eft_ptcl.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_pool.h"
#include "fuzz_support.h"
#include "gfx/ot.h"

namespace {
constexpr u32 kWindowA = 0x00200000, kWindowB = 0x30000000, kWindowSize = 0x00100000;
GAddr sSet, sArg;

int LiveParticles() {
    int n = 0;
    const BtlTaskList *list = EftPtcl_GetList();
    for (GAddr a = list ? list->head : 0; a; a = Port_Ptr<BtlTask>(a)->next) {
        const auto *w = Port_Ptr<EftPtclWork>(Port_Ptr<BtlTask>(a)->work);
        int seen = 0;
        for (GAddr p = w->head; p && seen <= kEftPtclPool; p = Port_Ptr<EftPtcl>(p)->next) seen++;
        FUZZ_CHECK(seen == w->count, "an emitter lists %d particles and counts %d", seen, w->count);
        n += seen;
    }
    return n;
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_MapGameRegions();
    FuzzMem_Map(kWindowA, kWindowSize);
    FuzzMem_Map(kWindowB, kWindowSize);
    EftTest_StartDrawWorld();
    EftVram_ResetForTest();
    EftVram_Init();
    sSet = Heap_Alloc(sizeof(EftAeTexSet16), 16, 0, kHeapAny);
    sArg = Heap_Alloc(sizeof(EftPtclArg), 16, 0, kHeapAny);
    memset(Port_Ptr(sSet), 0, sizeof(EftAeTexSet16));
    BtlPool_SetHooksForTest(&eft_draw_world::kHeapPool);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 4 || size > 4096) return 0;
    const u8 ctrl = data[0];
    const int frames = (data[2] & 31) + 1;
    size_t left = size - 4;
    const u8 *p = data + 4;
    size_t defLen = data[3] ? data[3] * 4u : sizeof(EftPtclDef);
    if (defLen > left) defLen = left;
    const u32 nDef = static_cast<u32>(defLen) & ~3u;  // pack entries are word aligned
    const u32 nCol = static_cast<u32>(left - defLen) & ~3u;
    const GAddr def = FuzzWindow_Place(kWindowA, kWindowSize, p, nDef);
    const GAddr col = FuzzWindow_Place(kWindowB, kWindowSize, p + defLen, nCol);

    const u32 freeBefore = Heap_GetFreeSize();
    BattleWork_ResetForTest();
    BtlTask_ResetForTest();
    BtlTaskList *root = BtlTaskList_CreateRoot(2, 0);
    FUZZ_CHECK(root, "no task root");
    BtlTaskList_AddTail(root, &gEftPtclMgrClass, 0);
    auto *arg = Port_Ptr<EftPtclArg>(sArg);
    *arg = EftPtclArg{};
    arg->pos.z = f32::fromInt(200);
    arg->pos.w = kOne;
    arg->dir.y = -kOne;
    arg->texIdx = static_cast<s8>(data[1]);
    arg->life = (ctrl & 32) ? kOne : kZero;
    arg->size = kOne;
    arg->res = sSet;
    arg->def = def;
    arg->def2 = col;
    const bool accepted =
        EftPtclDef_Check(def, nDef) == EftPtclDefFault::None && EftUPtclDef2_Check(col, nCol) == EftPtclDefFault::None;
    BtlTask *a = EftPtcl_CreateSized(arg, nDef, nCol);
    FUZZ_CHECK((a != nullptr) == accepted, "a record %s made %s emitter", accepted ? "accepted" : "refused",
               a ? "an" : "no");
    BtlTask *b = (ctrl & 16) ? EftPtcl_CreateSized(arg, nDef, nCol) : nullptr;
    if (a && (ctrl & 1)) EftPtcl_SetFront(a);
    for (int f = 0; f < frames; f++) {
        if (a && f == 2 && (ctrl & 2)) EftPtcl_SetFlag40(a, 1);
        if (a && f == 3 && (ctrl & 4)) EftPtcl_Stop(a);
        if (f == 4 && (ctrl & 8)) {
            Vec4 to = arg->pos;
            to.x = f32::fromInt(30);
            EftPtcl_Warp(a, &to);
            EftPtcl_SetDir(b, &to);
        }
        Ot_Reset();
        BtlTaskList_Update(root);
        BtlTaskList_Draw(root);
        Port_Ptr<EftAeTexSet16>(sSet)->kept = 0;
        EftVram_Reset();
        if (EftPtclMgr *m = EftPtcl_GetMgr())
            FUZZ_CHECK(m->used == LiveParticles() && m->used <= kEftPtclPool, "the pool counts %d in use", m->used);
    }
    BtlTaskList_DestroyRoot();
    FuzzWindow_CheckGuard(def, "definition");
    FuzzWindow_CheckGuard(col, "colours");
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "the emitters kept %d bytes of the battle pool",
               static_cast<int>(freeBefore - Heap_GetFreeSize()));
    return 0;
}
