// A ten-actor frame of the cooperative tag features with all of them at work: a fusion running,
// a joint assist asking a computer partner, a downed ally revived by a helper, a relay chain on a
// launched enemy; and one capture of the counter rule's ghost (the copy of a 71-node fighter
// object with 24 body parts and its simulated neutral step). Budgets: 0.1 ms the frame, 50 us the
// capture.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "../tests/support/btl_obj_files.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_member.h"
#include "battle/flow/battle.h"
#include "battle/flow/btl_seq.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_anim.h"
#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_battle_setup.h"
#include "battle/tag/tag_coop.h"
#include "battle/tag/tag_fusion.h"
#include "bench_battle_world.h"
#include "bench_budget.h"
#include "port/core/memory.h"
#include "port/core/settings.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
constexpr int kActors = 10;
constexpr int kDowned = 216, kLaunched = 184, kNeutral = 11;
constexpr int kBodyParts = 24, kNodes = 71;

// The battle sequence fights throughout.
const BtlSeqTestHooks kFighting{
    [] {}, [] {}, [] {}, [] {}, [] {}, [] {}, [] { return 0; }, [] { return 1; }, [] { return 0; },
    [] { return 3; }, [] { return 0; }, [](int) {}, [] { return static_cast<const BtlClock *>(nullptr); },
    [] { return static_cast<const BtlClock *>(nullptr); },
};

void Gauges(int a, int health) {
    BtlMemberGauge &g = BtlChar_ActiveMember(BtlChar_Get(a))->gauge;
    g.healthMax = 10000;
    g.health = health;
    g.kiMax = g.ki = 10000;
}

// Ten fighters of a local tag battle by actor parity, in a ring of 30 units round the centre.
void SetUpBattle() {
    BenchBattle_TenInNeutral();
    BtlSeq_SetHooksForTest(&kFighting);
    TagBattle_SetCountForSetup(kActors);
    TagBattle_SetLocal(1);
    TagBattle_SetFreeForAll(0);
    TagBattle_ResetPairs();
    Port_SettingSave("tag_revive_team1", 1);
    Port_SettingSave("tag_revive_team2", 1);
    for (int a = 0; a < kActors; a++) {
        TagBattle_SetTeam(a, a & 1);
        TagBattle_StoreTarget(a, a ^ 1);
        BattleSide_Get(a)->control = a == 0 ? 0 : 2;
        BtlChar *c = BtlChar_Get(a);
        c->objId = a;
        c->act.request = -1;
        c->pose.pos = Vec4{f32::fromInt(30 * (a % 5) - 60), kZero, f32::fromInt(a & 1 ? 20 : -20), kOne};
        Gauges(a, 10000);
    }
    TagAssist_Reset();
    TagRelay_Reset();
    TagRevive_Reset();
    TagFusion_Reset();
}

// The features' work put back each frame: actor 2 lies downed beside its helper 0, actor 4 asks
// computer partner 6, enemy 1 is launched in a chain of actors 0 and 8, actor 9 fuses with 7.
void Arm() {
    BtlChar_Get(2)->act.current = kDowned;
    BtlChar_Get(2)->act.request = -1;
    BtlChar_ActiveMember(BtlChar_Get(2))->gauge.health = 0;
    BtlChar_Get(2)->pose.pos = BtlChar_Get(0)->pose.pos;
    BtlChar_Get(2)->pose.pos.x = BtlChar_Get(0)->pose.pos.x + F32(0x41A00000);
    BtlChar_Get(1)->act.current = kLaunched;
    TagAssistSlot &asker = *TagAssist_Slot(4);
    if (asker.wait <= 0) {
        TagAssist_Cancel(4);
        TagAssist_Start(4, 6);
        asker.cooldown = TagAssist_Slot(6)->cooldown = 0;
    }
    TagRelayChain &c = TagRelay_State()->chain[1];
    if (c.state == 0) {
        c.state = 1;
        c.last = 0;
        c.links = 1;
        c.partner = 8;
        c.ticks = 90;
    }
    TagFusionSlot fused{};
    fused.state = static_cast<s32>(TagFusionState::Fused);
    fused.peer = 7;
    fused.index = 0;
    fused.ticks = fused.total = 4500;
    fused.controller = 9;
    TagFusion_SetSlotForTest(9, fused);
    TagFusionSlot absorbed{};
    absorbed.state = static_cast<s32>(TagFusionState::Absorbed);
    absorbed.peer = 9;
    absorbed.index = -1;
    absorbed.controller = 9;
    TagFusion_SetSlotForTest(7, absorbed);
}

// The co-op layer's share of one battle frame, in the battle's order.
void CoopFrame() {
    TagFusion_ReadPads();
    TagAssist_ReadPads();
    TagRevive_PrepareInput();
    TagAssist_PrepareInput();
    TagFusion_Update();
    TagAssist_Update();
    TagRelay_Update();
    TagRevive_Update();
    for (int a = 0; a < kActors; a++) {
        benchmark::DoNotOptimize(TagAssist_TakeTechnique(a));
        benchmark::DoNotOptimize(TagRelay_TakeAction(a));
    }
}

void BM_CoopFrameTenActors(benchmark::State &state) {
    SetUpBattle();
    // What shows the features at work in the timed frames: revival progress made, frames with a
    // request waiting, with a chain running and with the fusion in place.
    s64 progress = 0, asking = 0, chained = 0, fused = 0;
    for (auto _ : state) {
        Arm();
        const int before = TagRevive_Slot(2)->progress;
        CoopFrame();
        progress += TagRevive_Slot(2)->progress > before;
        asking += TagAssist_Slot(4)->wait > 0;
        chained += TagRelay_State()->chain[1].state != 0;
        fused += TagFusion_Busy(9) != 0;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["revive"] = static_cast<double>(progress) / n;
    state.counters["assist"] = static_cast<double>(asking) / n;
    state.counters["relay"] = static_cast<double>(chained) / n;
    state.counters["fusion"] = static_cast<double>(fused) / n;
    Bench_Budget(state, 100);
    BtlSeq_SetHooksForTest(nullptr);
    TagBattle_End();
    Port_SettingsResetForTest();
}
BENCHMARK(BM_CoopFrameTenActors)->Unit(benchmark::kMicrosecond);

GAddr Put(const ObjBytes &b) {
    const GAddr at = Heap_Alloc(static_cast<int>(b.size() + 16), 64, 0, kHeapAny);
    std::memcpy(Port_Ptr(at), b.data(), b.size());
    return at;
}

// Fighter 1 of the ten with a 71-node object playing a turning motion and 24 body parts on its nodes, pressing guard in
// neutral while the counter rule runs. Cold: no decoded key kept from the capture before (the
// first frame of a motion); else the keys the frames before decoded are kept, as in a battle.
void CaptureLoop(benchmark::State &state, bool cold) {
    BenchBattle_TenInNeutral();
    Vu0_Init();
    BtlObj_Init(1);
    BtlChar *d = BtlChar_Get(1);
    const int id = BtlObj_Create(0, 0, 1);
    BtlObj *obj = BtlObj_Get(id);
    d->objId = id;
    static BtlBodyPart parts[kBodyParts];
    std::vector<ObjBone> bones;
    ObjMotion m;
    m.length = 30;
    for (u16 n = 0; n < kNodes; n++) {
        bones.push_back({n, static_cast<u16>(n % 5 == 4), {0, -1, 0}, true, {0, 0, 0}, {1, 1, 1}});
        ObjTrack t{n, n % 4 == 3, {}};
        for (int k = 0; k < 11; k++)
            t.keys.push_back({static_cast<u32>(3 * k), static_cast<float>(k), static_cast<float>(n), 0.5f,
                              ObjPackedYaw(0.01 * ((k + n) % 20))});
        m.tracks.push_back(t);
    }
    obj->bounds = Put(ObjBoundChain(bones));
    for (const ObjBone &b : bones) obj->nodes[b.node] = Port_Addr(BtlObjPoolE0_Alloc());
    obj->tbl.anims[1] = Put(ObjPacked(m.Bytes()));
    BtlObjAnim_PlayAuto(obj, 1, 2);
    for (int i = 0; i < kBodyParts; i++) {
        parts[i] = BtlBodyPart{};
        parts[i].node = i * 3;
        parts[i].part = obj->nodes[i * 3];
        parts[i].bone = BtlObj_FindBound(obj, i * 3);  // as the body's set-up gives them: boxes made
        parts[i].radius = F32(0x40A00000);
        for (int k = 0; k < 8; k++)
            parts[i].box.local[k] = Vec4{k & 1 ? kHalf : -kHalf, k & 2 ? kOne : kMinusOne, kOne, kOne};
    }
    parts[kBodyParts - 1].flags = 1;
    obj->body.parts = Port_Addr(parts);
    const u64 rules = QorGameplay_MakeRules(1, 0, 0);
    QorGameplay_EndMatch();
    QorGameplay_BeginMatch(&rules, 0);
    u32 captured = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            BtlObjAnim_ForgetDecodedKeys();
            state.ResumeTiming();
        }
        d->act.current = kNeutral;
        d->anim.cur = 0;
        d->input.pressed = 0x18;
        QorSwiftCounter2_Capture(d);
        captured = QorSwiftCounter2_Stats().captures;
    }
    if (!captured) state.SkipWithError("no ghost was taken");
    Bench_Budget(state, 50);
    QorGameplay_EndMatch();
    BtlObj_Term();
}
void BM_CounterGhostCapture(benchmark::State &state) { CaptureLoop(state, false); }
BENCHMARK(BM_CounterGhostCapture)->Unit(benchmark::kMicrosecond);
void BM_CounterGhostCaptureColdKeys(benchmark::State &state) { CaptureLoop(state, true); }
BENCHMARK(BM_CounterGhostCaptureColdKeys)->Unit(benchmark::kMicrosecond);
}  // namespace
