// Steam vents and geysers over the stage data's records and a stage file's effect texture entry.
// Byte 0: bits 0-1 geyser records (resource A), bits 2-3 vent records (resource C), bit 4 a smoke
// record (resource B), bit 5 time stands still for the middle frames, bit 6 stage effects drawn
// off; then the records, 48 bytes each in that order, then the stage file, placed at the very end
// of a mapped window followed by an unmapped page. Geysers start at once (no start delay).
// Properties: puff counts stay within the ring, geyser states within the cycle; everything ends
// with the layer and the game heap comes back whole.
#include <cstring>

#include "../tests/support/eft_draw_world.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_vram.h"
#include "battle/effect_stage/eft_geyser.h"
#include "battle/effect_stage/eft_smoke.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/effect_stage/eft_steam.h"
#include "battle/flow/battle_work.h"
#include "fuzz_support.h"
#include "gfx/ot.h"
#include "sys/heap.h"
#include "stage_effects_fuzz.h"

namespace {
constexpr u32 kWindow = 0x00200000, kWindowSize = 0x00100000;
constexpr int kFrames = 40;
constexpr int kRec = 48;

alignas(16) u8 sA[3 * kRec], sB[kRec], sC[3 * kRec];
int sGeysers, sVents, sSmokes, sStopped;
BtlTaskCls sLayerCls;

const EftStageNeighbours kStage = [] {
    EftStageNeighbours n = StageTest_QuietNeighbours();
    n.timeStopped = [] { return sStopped; };
    n.fxResA = [] { return sGeysers; };
    n.fxResA2 = []() -> GAddr { return sGeysers ? Port_Addr(sA) : 0; };
    n.fxResB = [] { return sSmokes; };
    n.fxResB2 = []() -> GAddr { return sSmokes ? Port_Addr(sB) : 0; };
    n.fxResC = [] { return sVents; };
    n.fxResC2 = []() -> GAddr { return sVents ? Port_Addr(sC) : 0; };
    return n;
}();

void Take(u8 *to, int n, const u8 *&p, size_t &left) {
    memset(to, 0, static_cast<size_t>(n) * kRec);
    const size_t want = static_cast<size_t>(n) * kRec;
    const size_t got = left < want ? left : want;
    memcpy(to, p, got);
    p += got, left -= got;
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzStageEffects_Start(kWindow, kWindowSize, &kStage);
    sLayerCls = BtlTaskCls_Make(EftStage_Update, EftStage_Init, EftStage_Term, nullptr, nullptr, nullptr);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    const u8 ctrl = data[0];
    const u8 *p = data + 1;
    size_t left = size - 1;
    sGeysers = ctrl & 3;
    sVents = (ctrl >> 2) & 3;
    sSmokes = (ctrl >> 4) & 1;
    Take(sA, sGeysers, p, left);
    Take(sC, sVents, p, left);
    Take(sB, sSmokes, p, left);
    sStopped = 0;
    const u32 n = static_cast<u32>(left) & ~15u;
    const GAddr file = FuzzWindow_Place(kWindow, kWindowSize, p, n);
    EftStage_SetPackForTest(file, n);

    const u32 freeBefore = Heap_GetFreeSize();
    BattleWork_ResetForTest();
    BtlTask_ResetForTest();
    BtlTaskList *root = BtlTaskList_CreateRoot(2, 0);
    FUZZ_CHECK(root, "no task root");
    BtlTaskList_AddTail(root, &sLayerCls, 0);
    FUZZ_CHECK(EftStage_Get(), "no stage layer");
    if (ctrl & 0x40) EftStage_SetDrawOn(0);
    if (const EftGeyserMgr *m = EftGeyser_GetMgr(); m && m->list)
        for (GAddr t = Port_Ptr<BtlTaskList>(m->list)->head; t; t = Port_Ptr<BtlTask>(t)->next)
            if (EftGeyser *g = EftGeyser_GetWork(Port_Ptr<BtlTask>(t))) g->delay = 0;
    for (int f = 0; f < kFrames; f++) {
        sStopped = (ctrl & 0x20) && f >= 10 && f < 20;
        EftVram_Reset();
        Ot_Reset();
        BtlTaskList_Update(root);
        BtlTaskList_Draw(root);
        if (const EftSteamShared *m = EftSteamMgr_Get(); m && m->list)
            for (GAddr t = Port_Ptr<BtlTaskList>(m->list)->head; t; t = Port_Ptr<BtlTask>(t)->next) {
                const EftSteamWork *w = Port_Ptr<EftSteamWork>(Port_Ptr<BtlTask>(t)->work);
                FUZZ_CHECK(w->count >= 0 && w->count <= kEftSteamPuffs, "steam puff count out of its ring");
            }
        if (const EftGeyserMgr *m = EftGeyser_GetMgr(); m && m->list)
            for (GAddr t = Port_Ptr<BtlTaskList>(m->list)->head; t; t = Port_Ptr<BtlTask>(t)->next) {
                const EftGeyser *g = Port_Ptr<EftGeyser>(Port_Ptr<BtlTask>(t)->work);
                FUZZ_CHECK(g->state >= kEftGeyserDelay && g->state <= kEftGeyserPause, "geyser state out of its cycle");
            }
    }
    BtlTaskList_DestroyRoot();
    EftVram_Reset();
    FUZZ_CHECK(!EftStage_Get() && !EftSteamMgr_Get() && !EftGeyser_GetMgr() && !EftSmokeMgr_Get(),
               "steam or geysers outlived the layer");
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "the vents leaked game heap");
    EftStage_SetPackForTest(0, 0);
    return 0;
}
