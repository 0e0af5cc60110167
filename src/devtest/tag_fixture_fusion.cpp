// The fusion fixture of local tag battles (KRV_TAG_FUSION_TEST): known gauges and places, actor
// 0's fusion entries printed, an invalid request refused, then an invitation to the nearest
// compatible ally watched frame by frame: a human partner that never presses R3 must see the
// whole consent window close without a fusion; a computer partner accepts on the ninth frame and
// the start carries both fighters' health and pays the entry's cost once.
#include "battle/action/btl_act.h"
#include "battle/action/btl_char_param.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_member.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_fusion.h"
#include "port/core/env.h"
#include "port/core/quit.h"
#include "port/core/test_lines.h"
#include "tag_fixture_private.h"

namespace tagfix {
namespace {
constexpr int kSetUpTick = 15, kRequestTick = 30, kInviteFrames = 90, kComputerAccepts = 9;  // updates
constexpr int kFinalTick = kRequestTick + kInviteFrames + 10;
constexpr s32 kHealth0 = 25000, kMax0 = 40000, kHealth = 35000, kMax = 60000;
constexpr s32 kKi = 65000, kBlast = 500000;

struct Fusion {
    CaseClock clock;
    int kase;
    bool started;
    int partner, entry;
    bool humanPartner;
    bool acceptedEarly, startChecked;
} sFusion;

bool On() { return Test(Sw::TagFusionTest) && LocalTag(); }

void Check(const char *name, bool ok) {
    TEST_LINE(TagFixtureCheck, "fusion", name, ok ? "PASS" : "FAIL");
    if (!ok) sFusion.clock.failed = true;
}

int State(int a) {
    const TagFusionSlot *s = TagFusion_Slot(a);
    return s ? s->state : -1;
}

void SetUp() {
    const int n = BtlChar_GetCount();
    Vec4 start, rot;
    BtlStage_GetStartPlace(0, &start, &rot, 0);
    for (int a = 0; a < n; a++) {
        BtlMemberGauge &g = Gauge(a);
        g.health = a == 0 ? kHealth0 : kHealth;
        g.healthMax = a == 0 ? kMax0 : kMax;
        g.ki = g.kiMax = kKi;
        g.blast = g.blastMax = kBlast;
        BtlAct_Request(BtlChar_Get(a), kStand);
        // Allies of actor 0 stand 36 apart along x from it, enemies 36 apart along z far behind.
        Vec4 pos = start;
        if (TagBattle_Allied(0, a)) pos.x = pos.x + F32(0x42100000) * f32::fromInt(a / 2);  // 36
        else pos.z = pos.z + F32(0x43960000) + F32(0x42100000) * f32::fromInt(a);          // 300 + 36 a
        Place(a, pos, rot);
    }
}

// The nearest compatible entry: the fixture's ally is actor 0's first ally.
void Request() {
    Fusion &f = sFusion;
    BtlChar *c = BtlChar_Get(0);
    for (int a = 1; a < BtlChar_GetCount() && f.partner < 0; a++)
        if (TagBattle_Allied(0, a)) f.partner = a;
    for (int i = 0; i < 3; i++) {
        const BtlParamRec &p = BtlCharParam_Rec(c);
        s32 slot = -1;
        const int compatible = BtlAct_CanFuse(c, i, 0, 0, &slot);
        TEST_LINE(TagFusionFixtureEntry, i, BtlParam_GetUnkB4(c, i), BtlParam_GetUnkB1(c, i), BtlParam_GetCostAE(c, i),
                  compatible, p.fusionPartner[i][0], p.fusionPartner[i][1], p.fusionPartner[i][2],
                  p.fusionPartner[i][3]);
    }
    // Refused: an entry past the three, and the enemy's request toward actor 0's team.
    TagFusion_Request(0, 3);
    TagFusion_Request(1, 0);
    Check("no_unconsented_or_invalid_fusion", !TagFusion_Busy(0) && !TagFusion_Busy(1));
    for (int i = 0; i < 3 && f.entry < 0; i++) {
        TagFusion_Request(0, i);
        if (TagFusion_Busy(0)) f.entry = i;
    }
    const TagFusionSlot *s = TagFusion_Slot(0);
    Check("native_compatible_pair", f.entry >= 0 && s->peer == f.partner && State(f.partner) == 1);
    f.humanPartner = f.partner >= 0 && BattleSide_GetControl(f.partner) == 0;
}

void Watch(int t) {
    Fusion &f = sFusion;
    if (f.entry < 0) return;
    const TagFusionSlot *s = TagFusion_Slot(0);
    const int n = t - kRequestTick + 1;  // fusion updates since the request, this frame's included
    if (f.humanPartner) {
        if (n == kInviteFrames - 1)
            Check("human_gets_full_consent_window", State(0) == 1 && !s->accepted && s->ticks == 1);
        if (n == kInviteFrames) Check("ignored_invites_never_fuse", State(0) == 0 && State(f.partner) == 0);
        return;
    }
    if (n == kComputerAccepts - 1) f.acceptedEarly = s->accepted != 0 || State(0) > 1;
    if (n == kComputerAccepts && !f.startChecked) {
        f.startChecked = true;
        Check("native_start_waits_for_consent", !f.acceptedEarly && State(0) >= 3 && State(f.partner) == 2);
        Check("native_fusion_keeps_hp_and_cost", s->health == kHealth0 + kHealth && s->maximum == kMax0 + kMax &&
                                                     s->blast == kBlast - BtlParam_GetCostAE(BtlChar_Get(0), f.entry));
        Check("partner_watches_fusion", TagFusion_Absent(f.partner) && TagFusion_ViewActor(f.partner) == 0);
    }
}
}  // namespace

void FusionPad() {
    Fusion &f = sFusion;
    if (!On() || !Advance(f.clock, "fusion")) return;
    if (!f.started) {
        f.started = true;
        f.kase = Number(Sw::TagFusionTest, 0);
        f.partner = f.entry = -1;
        if (f.kase != 1) {
            TEST_LINE(TagFixtureNoScript, "fusion", f.kase);
            Port_ExitFlushed(ExitStatus::FixtureCannotRun);
        }
    }
    if (f.clock.tick == kSetUpTick) SetUp();
    if (f.clock.tick == kRequestTick) Request();
}

void FusionAfter() {
    Fusion &f = sFusion;
    if (!On() || !f.started || !FreeFighting()) return;
    const int t = f.clock.tick;
    if (t >= kRequestTick) Watch(t);
    if (t % 120 == 0 && BtlChar_GetCount() > 0) {
        BtlChar *c = BtlChar_Get(0);
        TEST_LINE(TagFusionFixtureTick, t, State(0), f.partner >= 0 ? State(f.partner) : -1, c->act.current,
                  BtlChar_ActiveMember(c)->chara, Gauge(0).health, Gauge(0).healthMax);
    }
    if (t != kFinalTick) return;
    TEST_LINE(TagFixtureResult, "fusion", f.kase, f.clock.failed ? "FAIL" : "PASS");
    Port_ExitFlushed(ExitIf(f.clock.failed, ExitStatus::FusionFailed));
}

void FusionReset() { sFusion = Fusion{}; }
}  // namespace tagfix
