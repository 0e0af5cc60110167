// One battle frame of the HUD with every element shown: the feed from two fighters
// (Hud_PreUpdate) and the draw pass into a fresh packet buffer (Hud_Draw), over the synthetic
// HUD file and an icon set for the prompts. Counters: the packet bytes a frame writes.
#include <cstring>

#include <benchmark/benchmark.h>

#include "bench_budget.h"
#include "../tests/support/battle_fakes/hud_file_builder.h"
#include "battle/hud/hud.h"
#include "battle/hud/hud_combo.h"
#include "battle/hud/hud_gauge.h"
#include "battle/hud/hud_parts.h"
#include "bench_battle_world.h"
#include "gfx/dma.h"
#include "menu/font/font_icon.h"
#include "sys/common.h"
#include "vu0/vu0.h"

namespace {
CommonRes sCommon;

void Setup() {
    BenchBattle_ResetFighters();
    BtlChar_AllocAll(2);
    Dma_InitBuffers();
    Vu0_Init();
    hudfile::Layout l = hudfile::Standard();
    l.res[3].resize(9);  // the prompts' frame, stick pictures, glow and cue frame
    const std::string file = hudfile::Build(l);
    const GAddr a = Heap_Alloc(static_cast<int>(file.size()), 64, 0, kHeapAny);
    std::memcpy(Port_Ptr<u8>(a), file.data(), file.size());
    gCommonRes.set(&sCommon);
    reinterpret_cast<u32 *>(sCommon.unk20)[2] = a;
    const std::string boot = hudfile::IconBoot(8);
    sCommon.boot = Heap_Alloc(static_cast<int>(boot.size()), 64, 0, kHeapAny);
    std::memcpy(Port_Ptr<u8>(sCommon.boot), boot.data(), boot.size());
    FontIcon_Init();
    for (int i = 0; i < kHudPromptIconDefs; i++) gHudPromptIconDefs[i] = {static_cast<u8>(i & 7), 32, 23, 2, 4, {3, 3, 3, 3}};
    Hud_Init();
    Hud_Reset();
    Hud_ShowAll(1);
}

// Both fighters mid-combo, so the counters stay up.
void KeepCombos() {
    for (int i = 0; i < 2; i++) {
        BtlChar *c = BtlChar_Get(i);
        c->combo.hits = 7;
        c->combo.damage = 12345;
        c->combo.timer = 1000;
        c->combo.newHit = 1;
        c->combo.changed = 1;
    }
}

void BM_HudFrame(benchmark::State &state) {
    Setup();
    KeepCombos();
    HudGauge_SetStatIcons(0, 15, 5);
    int bytes = 0;
    for (auto _ : state) {
        Dma_ResetBuffers();
        KeepCombos();
        Hud_PreUpdate();
        Hud_Draw();
        bytes = Dma_GetUsedSize();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["packet_bytes"] = bytes;
    Hud_Term();
    Bench_Budget(state, 500);
}
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMicrosecond);

// The same frame with the extras up: both team panels with their marker and a full switch gauge,
// the fight call bursting with its twelve echoes, a four-icon command row, and ten tag-team gauges
// (as many as there are fighter records) drawn after the frame.
void BM_HudFrameExtras(benchmark::State &state) {
    Setup();
    BtlChar_AllocAll(10);
    KeepCombos();
    HudGauge_SetStatIcons(0, 15, 5);
    HudENotice *e = Port_Ptr<HudENotice>(gHudNotice);
    HudNode *notice = Port_Ptr<HudNode>(e->node) + 1;
    int bytes = 0;
    for (auto _ : state) {
        Dma_ResetBuffers();
        KeepCombos();
        Hud_PreUpdate();
        for (int s = 0; s < 2; s++) {
            HudTeam_SetReserveCount(s, 2);
            HudTeam_SetSwitchGauge(s, 100000);
        }
        // Held in the burst: a ramp that never ends.
        notice->update = kHudCbNoticeUpdateFight;
        notice->draw = kHudCbNoticeDrawFight;
        e->state = 1;
        Ramp_Start(&e->rampB, F32(0x447A0000), kHalf, kOne);  // 1000 s
        // The feed clears the row each frame (no fighter asks for it); asked again it restarts.
        static const s32 icons[4] = {4, 32, 5, 20}, modes[4] = {0, 2, 1, 2};
        HudPrompt_SetCommand(0, 4, icons, modes, -1);
        Hud_Draw();
        for (int f = 0; f < 10; f++)
            HudGauge_TagDraw(f, f32::fromInt(40 * f), f32::fromInt(300), kHalf, kHalf, f & 1, f >= 5);
        bytes = Dma_GetUsedSize();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["packet_bytes"] = bytes;
    Hud_Term();
    Bench_Budget(state, 500);
}
BENCHMARK(BM_HudFrameExtras)->Unit(benchmark::kMicrosecond);
}  // namespace
