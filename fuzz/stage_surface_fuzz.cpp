// The stage surface's entries of a stage file (13: parameter block and surface file; 10: the lit
// set's textures) as the stage layer starts the surface, animates, lights and draws it and ends
// it. Byte 0: bit 0 split screen (two draws a frame), bit 1 paused, bit 2 a stage surface record
// (32 bytes) follows, bit 3 the stage tint on; the rest is the stage file, placed at the very end
// of a mapped window followed by an unmapped page. Properties: the surface keeps at most 34
// textures and walks only meshes and triangles inside the file; its end puts the file's offsets
// back; the game heap comes back whole.
#include <cstring>

#include "../tests/support/eft_draw_world.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_vram.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/effect_stage/eft_surf.h"
#include "battle/flow/battle_work.h"
#include "fuzz_support.h"
#include "gfx/dma.h"
#include "gfx/ot.h"
#include "sys/heap.h"
#include "stage_effects_fuzz.h"

namespace {
constexpr u32 kWindow = 0x00200000, kWindowSize = 0x00100000;
constexpr int kFrames = 6;

BtlTaskCls sLayerCls;
alignas(16) StgSurfRec sRec;
int sHasRec, sSplit, sSecond, sPaused, sTint;

const EftStageNeighbours kN = [] {
    EftStageNeighbours n = StageTest_QuietNeighbours();
    n.tint = [](s32 o[4]) { o[0] = o[1] = o[2] = 0, o[3] = 20; };
    n.tintOn = [] { return sTint; };
    n.paused = [] { return sPaused; };
    n.splitScreen = [] { return sSplit; };
    n.secondView = [] { return sSecond; };
    return n;
}();

bool Within(GAddr a, u64 bytes, GAddr lo, GAddr hi) { return a >= lo && a + bytes <= hi; }
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzStageEffects_Start(kWindow, kWindowSize, &kN);
    EftSurf_SetStageRecordForTest([]() -> GAddr { return sHasRec ? Port_Addr(&sRec) : 0; });
    sLayerCls = BtlTaskCls_Make(EftStage_Update, EftStage_Init, EftStage_Term, nullptr, nullptr, nullptr);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1 || size > 131072) return 0;
    const u8 ctrl = data[0];
    const u8 *p = data + 1;
    size_t left = size - 1;
    sSplit = ctrl & 1;
    sPaused = (ctrl >> 1) & 1;
    sTint = (ctrl >> 3) & 1;
    sHasRec = (ctrl >> 2) & 1 && left >= sizeof sRec;
    memset(&sRec, 0, sizeof sRec);
    if (sHasRec) {
        memcpy(&sRec, p, sizeof sRec);
        p += sizeof sRec, left -= sizeof sRec;
    }
    const u32 n = static_cast<u32>(left) & ~15u;  // stage files are loaded on a 64-byte grid
    const GAddr file = FuzzWindow_Place(kWindow, kWindowSize, p, n);
    EftStage_SetPackForTest(file, n);
    // The surface file's header as it came, to compare once the surface has ended.
    u32 entrySize = 0;
    const GAddr entry = EftStage_PackEntry(kEftEntrySurf, &entrySize);
    EftSurfFile head{};
    // Another entry over this one relocates its own words into it: the header is compared only
    // when none does.
    bool alone = entry && entrySize >= 64 + sizeof head;
    for (int i = 0; alone && i < kEftStageEntries; i++) {
        u32 sz = 0;
        const GAddr e = i == kEftEntrySurf ? 0 : EftStage_PackEntry(i, &sz);
        alone = !e || e + sz <= entry || entry + entrySize <= e;
    }
    if (alone) memcpy(&head, Port_Ptr<u8>(entry + 64), sizeof head);

    const u32 freeBefore = Heap_GetFreeSize();
    BattleWork_ResetForTest();
    BtlTask_ResetForTest();
    BtlTaskList *root = BtlTaskList_CreateRoot(2, 0);
    FUZZ_CHECK(root, "no task root");
    BtlTaskList_AddTail(root, &sLayerCls, 0);
    FUZZ_CHECK(EftStage_Get(), "no stage layer");
    if (const EftSurf *s = EftSurf_Get()) {
        FUZZ_CHECK(s->texCount >= 0 && s->texCount <= kEftSurfSlots, "more textures than slots");
        FUZZ_CHECK(s->tex.count <= kEftSurfSlots, "more lit textures than the set holds");
        if (s->flags & kEftSurfLitReady) FUZZ_CHECK(s->animCount >= 1, "lit without an animation frame");
        const EftSurfFile *f = Port_Ptr<EftSurfFile>(s->file);
        const GAddr end = s->param + static_cast<u32>(s->size);
        for (s32 i = 0; i < s->meshCount; i++) {
            const GAddr m = f->meshes + 96u * static_cast<u32>(i);
            FUZZ_CHECK(Within(m, 96, s->file, end), "a mesh outside the file");
            const EftSurfMesh *mesh = Port_Ptr<EftSurfMesh>(m);
            FUZZ_CHECK(!mesh->triCount || Within(mesh->tris, 144ull * static_cast<u32>(mesh->triCount), s->file, end),
                       "triangles outside the file");
        }
    }
    // Entry 14 (the storm) starts with the layer as well: its own properties belong here.
    for (int fr = 0; fr < kFrames; fr++) {
        EftVram_Reset();  // the frame's texture queue, as the battle frame rewinds it
        Dma_ResetBuffers();
        Ot_Reset();
        BtlTaskList_Update(root);
        EftSurf_BuildPalettes();  // the scene's step before the first view draws
        for (sSecond = 0; sSecond <= sSplit; sSecond++) BtlTaskList_Draw(root);
        sSecond = 0;
    }
    BtlTaskList_DestroyRoot();
    EftVram_Reset();  // the queue must not keep the freed sets' records
    FUZZ_CHECK(!EftStage_Get() && !EftSurf_Get(), "the surface outlived the layer");
    if (alone) {
        const EftSurfFile *after = Port_Ptr<EftSurfFile>(entry + 64);
        FUZZ_CHECK(after->texs == head.texs && after->meshes == head.meshes && after->unkC == head.unkC,
                   "the surface's end left its file relocated");
    }
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "the surface leaked game heap");
    EftStage_SetPackForTest(0, 0);
    return 0;
}
