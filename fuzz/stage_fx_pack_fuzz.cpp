// The stage effects' entries of a stage file (textures, wall colour and parameters, the sprite
// set, the weather textures, the scroll layer's header, mesh and textures) and the smoke sources
// and weather record, as the stage layer starts its effects and runs them. Byte 0: bits 0-1 the
// smoke sources that follow (48 bytes each), bits 2-3 where fighter 0 stands, bit 4 a weather
// record (24 bytes) after the sources, bit 5 split screen (two draws a frame), bit 6 light
// weather, bit 7 weather off; the rest is the stage file, placed at the very end of a mapped
// window followed by an unmapped page. Properties: the wall manager keeps only entries inside the
// file; the layer's effects run, are drawn (the scroll layer as the stage model draws it) and end;
// the game heap comes back whole.
#include <cstring>

#include "../tests/support/eft_draw_world.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_vram.h"
#include "battle/effect_stage/eft_bound.h"
#include "battle/effect_stage/eft_scroll.h"
#include "battle/effect_stage/eft_smoke.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/effect_stage/eft_weather.h"
#include "battle/flow/battle_work.h"
#include "fuzz_support.h"
#include "gfx/dma.h"
#include "gfx/ot.h"
#include "sys/heap.h"
#include "stage_effects_fuzz.h"

namespace {
constexpr u32 kWindow = 0x00200000, kWindowSize = 0x00100000;
constexpr int kFrames = 8;
constexpr int kMaxSources = 3;

alignas(16) EftSmokeSrc sSrc[kMaxSources];
int sSources;
Vec4 sNode;
BtlTaskCls sLayerCls;
alignas(16) StgWeatherRec sWeather;
int sHasWeather, sSplit, sSecond, sFxOff;

const EftStageNeighbours kN = [] {
    EftStageNeighbours n = StageTest_QuietNeighbours();
    n.fxResA = [] { return 1; };
    n.fxResB = [] { return sSources; };
    n.fxResB2 = []() -> GAddr { return sSources ? Port_Addr(sSrc) : 0; };
    n.nodePos = [](int, int, Vec4 *o) { *o = sNode; };
    n.weatherRec = []() -> GAddr { return sHasWeather ? Port_Addr(&sWeather) : 0; };
    n.splitScreen = [] { return sSplit; };
    n.secondView = [] { return sSecond; };
    n.fxOff = [](int bits) { return sFxOff & bits ? 1 : 0; };
    return n;
}();
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzStageEffects_Start(kWindow, kWindowSize, &kN);
    sLayerCls = BtlTaskCls_Make(EftStage_Update, EftStage_Init, EftStage_Term, nullptr, nullptr, nullptr);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    const u8 ctrl = data[0];
    const u8 *p = data + 1;
    size_t left = size - 1;
    sSources = 0;
    memset(sSrc, 0, sizeof sSrc);
    for (int i = 0; i < (ctrl & 3) && left >= sizeof(EftSmokeSrc); i++) {
        memcpy(&sSrc[i], p, sizeof(EftSmokeSrc));
        p += sizeof(EftSmokeSrc), left -= sizeof(EftSmokeSrc);
        sSources++;
    }
    sHasWeather = (ctrl >> 4) & 1 && left >= sizeof sWeather;
    memset(&sWeather, 0, sizeof sWeather);
    if (sHasWeather) {
        memcpy(&sWeather, p, sizeof sWeather);
        p += sizeof sWeather, left -= sizeof sWeather;
    }
    sSplit = (ctrl >> 5) & 1;
    sFxOff = (ctrl & 0x40 ? 128 : 0) | (ctrl & 0x80 ? 64 : 0);
    const int spot = (ctrl >> 2) & 3;
    sNode = Vec4{kZero, kZero, f32::fromInt(spot == 0 ? 0 : spot == 1 ? 980 : spot == 2 ? -930 : 2000), kOne};
    const u32 n = static_cast<u32>(left) & ~15u;  // stage files are loaded on a 64-byte grid
    const GAddr file = FuzzWindow_Place(kWindow, kWindowSize, p, n);
    EftStage_SetPackForTest(file, n);

    const u32 freeBefore = Heap_GetFreeSize();
    BattleWork_ResetForTest();
    BtlTask_ResetForTest();
    BtlTaskList *root = BtlTaskList_CreateRoot(2, 0);
    FUZZ_CHECK(root, "no task root");
    BtlTaskList_AddTail(root, &sLayerCls, 0);
    FUZZ_CHECK(EftStage_Get(), "no stage layer");
    if (const EftWeather *w = EftWeather_Get())
        FUZZ_CHECK(w->count >= 0 && w->count <= kEftWeatherPtcls && w->tex.count > 0, "weather past its block");
    if (const EftBound *m = EftBoundMgr_Get(); m && m->enabled) {
        FUZZ_CHECK(m->param >= file && m->param + sizeof(EftBoundParam) <= file + n, "wall parameters leave the file");
        FUZZ_CHECK(m->color >= file && m->color + 12 <= file + n, "the wall colour leaves the file");
    }
    for (int f = 0; f < kFrames; f++) {
        EftVram_Reset();  // the frame's texture queue, as the battle frame rewinds it
        Dma_ResetBuffers();
        Ot_Reset();
        BtlTaskList_Update(root);
        for (sSecond = 0; sSecond <= sSplit; sSecond++) {
            EftStageScroll_Draw();  // inside the stage model's draw
            BtlTaskList_Draw(root);
        }
        sSecond = 0;
        if (f == kFrames / 2) BtlTaskList_Reset(root, 0);  // the scene reset: scatter, re-read
    }
    BtlTaskList_DestroyRoot();
    EftVram_Reset();  // the queue must not keep the freed sets' records
    FUZZ_CHECK(!EftStage_Get() && !EftSmokeMgr_Get() && !EftBoundMgr_Get() && !EftWeather_Get() &&
                   !EftStageScroll_Get(),
               "a manager outlived the layer");
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "the stage effects leaked game heap");
    EftStage_SetPackForTest(0, 0);
    return 0;
}
