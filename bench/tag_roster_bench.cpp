// The tag roster HUD of a ten-actor battle, drawn into a fresh packet buffer each frame: the single
// view (gauge, four ally gauges, radar, clock, target ring, prompt box, and the revival walls and
// labels of the four allies lying downed) and the split screen (two gauges and eight floating ally
// plates). Budget: 0.3 ms a frame. The fighters' places, health and
// plate projections come from a fixed table (TagHudWorld); the gauges are the real HUD's.
#include <cstring>

#include <benchmark/benchmark.h>

#include "../tests/support/battle_fakes/hud_file_builder.h"
#include "battle/camera/tag_hud.h"
#include "battle/camera/view.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle_work.h"
#include "battle/hud/hud.h"
#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_coop.h"
#include "battle/tag/tag_hud.h"
#include "bench_battle_world.h"
#include "bench_budget.h"
#include "gfx/dma.h"
#include "port/core/settings.h"
#include "sys/common.h"
#include "vu0/vu0.h"

namespace {
constexpr int kDowned = 216;
CommonRes sCommon;
int sSplit;

int Hp(int a) { return 30000 + 1000 * a; }
int HpMax(int) { return 90000; }
void Pos(int a, Vec4 *out) {
    *out = Vec4{{{f32::fromInt(20 * a - 90), kZero, f32::fromInt(3 + (a & 1)), kOne}}};
}
f32 Height(int) { return f32::fromInt(20); }
int One() { return 1; }
int Split() { return sSplit; }
u32 Show() { return 3; }
int Zero() { return 0; }
int Time() { return 87; }
int NoPortrait(int) { return 0; }
int Head(s32 a, f32 out[4]) {
    Vec4 p;
    Pos(a, &p);
    out[0] = p.x, out[1] = p.y - f32::fromInt(20), out[2] = p.z, out[3] = kOne;
    return 1;
}
// Every ally of each pane is on screen, apart enough to keep a plate.
int AllyProject(s32 pane, s32 a, f32 out[3]) {
    out[0] = f32::fromInt(pane == 0 ? 60 + 10 * a : 300 + 10 * a);
    out[1] = f32::fromInt(110 + 40 * (a / 2));
    out[2] = kOne;
    return 1;
}
const TagHudWorld kWorld = {Hp, HpMax, Pos, Height, One, Split, Show, Zero, Time, NoPortrait, Head, AllyProject};

void Setup() {
    BenchBattle_ResetFighters();
    BtlChar_AllocAll(10);
    Dma_InitBuffers();
    Vu0_Init();
    hudfile::Layout layout = hudfile::Standard();
    const std::string file = hudfile::Build(layout);
    const GAddr a = Heap_Alloc(static_cast<int>(file.size()), 64, 0, kHeapAny);
    std::memcpy(Port_Ptr<u8>(a), file.data(), file.size());
    gCommonRes.set(&sCommon);
    reinterpret_cast<u32 *>(sCommon.unk20)[2] = a;
    Hud_Init();
    Hud_Reset();
    Hud_ShowAll(1);
    TagBattle_SetCountForSetup(10);
    TagBattle_ResetPairs();
    TagHud_SetWorldForTest(&kWorld);
    static const GAddr view = Port_Addr(Port_LowAlloc(sizeof(View)));
    View *v = Port_Ptr<View>(view);
    std::memset(v, 0, sizeof *v);
    v->world2view2.m[0][0] = v->world2view2.m[1][1] = v->world2view2.m[2][2] = v->world2view2.m[3][3] = kOne;
    v->world2screen.m[0][0] = v->world2screen.m[1][1] = kOne;
    v->world2screen.m[2][0] = f32::fromInt(2048);
    v->world2screen.m[2][1] = f32::fromInt(2048);
    v->world2screen.m[2][3] = kOne;
    v->nearZ = kHalf;
    TagBattle_HudCaptureView(view);
    // Actor 0's four allies lie downed, each with a revival under way: four walls and labels.
    Port_SettingSave("tag_revive_team1", 1);
    TagBattle_SetLocal(1);
    TagRevive_Reset();
    for (int a = 2; a < 10; a += 2) {
        BtlChar *c = BtlChar_Get(a);
        c->act.current = kDowned;
        c->act.request = c->act.queue[0] = -1;
        TagReviveSlot *s = TagRevive_Slot(a);
        s->ready = 3;
        s->progress = 150 * a;
        s->helpers = 1;
    }
}

void BM_TagRoster(benchmark::State &state) {
    sSplit = static_cast<int>(state.range(0));
    Setup();
    // The walls are measured only if they are drawn: each downed ally answers a revival and stands
    // in the view. (The page kit's quads and texts still draw nothing: the walls cost their
    // projections here.)
    for (int a = 2; a < 10; a += 2) {
        Vec4 base;
        Pos(a, &base);
        const f32 at[3] = {base.x, base.y, base.z};
        f32 page[3];
        if (!sSplit && (!TagRevive_Hud(a, nullptr, nullptr, nullptr) || !TagBattle_HudProject(at, page)))
            state.SkipWithError("a revival wall is not drawn");
    }
    for (auto _ : state) {
        Dma_ResetBuffers();
        TagBattle_DrawRoster();
        benchmark::DoNotOptimize(gDmaCur);
    }
    Bench_Budget(state, 300);
    TagHud_SetWorldForTest(nullptr);
    TagBattle_SetLocal(0);
    Port_SettingsResetForTest();
    Hud_Term();
    TagBattle_SetCountForSetup(2);
}
// 0: the single view; 1: the split screen.
BENCHMARK(BM_TagRoster)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
}  // namespace
