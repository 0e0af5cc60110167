// The test fixtures of networked tag battles: the online co-op fixture and its scripted packets,
// the networked rules fixture, the pause button scripts, the held-frame audit and the captures.
// Each acts only under its switch and "KRV_RENDER_TEST".
#include <cstdio>

#include "battle/action/btl_act.h"
#include "battle/action/btl_char_param.h"
#include "battle/ai/btl_ai.h"
#include "battle/camera/btl_cam.h"
#include "battle/effect/eft_vram.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/flow/tag_online.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "devtest/tag_fixture.h"
#include "port/core/env.h"
#include "port/core/quit.h"
#include "port/core/test_lines.h"
#include "port/tagnet/tag_team_net.h"
#include "sys/pad.h"
#include "tag_fixture_private.h"

namespace tagfix {
namespace {
constexpr int kKnockedOut = 216;
// The co-op cases' scripts end by online frame 1,053; the result follows once they have settled.
constexpr u32 kCoopEnd = 1200;

// ---- online co-op fixture ----
struct Coop {
    CaseClock clock;
    bool setUp, fusionTried;
} sCoop;

// Case 4 shares case 2's packets and fusion attempt. The checks and set-up read the raw switch
// value instead, since they single out cases 3 and 5.
int CoopMode() {
    const int m = Number(Sw::TagCoopTest, 0);
    return m == 4 ? 2 : m;
}
int Seat() { return Port_TagSeat(); }
// One failed check latches the clock's failed flag, which CoopAfter turns into the result line and
// exit status. Later passes do not clear it.
void CoopCheck(const char *name, bool ok) {
    if (!TagCoop_Check(name, ok, Seat())) sCoop.clock.failed = true;
}

void CoopChecks() {
    CoopCheck("human_allies_in_independent_seats", !Port_TagCPU(0) && !Port_TagCPU(2) && TagBattle_Allied(0, 2));
    const TagHealthRule *rule = TagBattle_HealthRule(0);
    CoopCheck("host_health_reaches_guest",
              rule && rule->maximum == 80000 && rule->starting == 40000 && Gauge(0).healthMax == 80000);
    CoopCheck("host_gameplay_options",
              Port_TagOption("tag_off_tovari", 0) == 3 && Port_TagOption("tag_revive_team1", 0) == 1);
    if (Number(Sw::TagCoopTest, 0) != 5) return;
    CoopCheck("host_boss_rules_reach_guest", Port_TagRulesV2() && TagBattle_Boss(0) && !TagBattle_Boss(2));
    // The same 200 points are tried three ways: with actor 0, the boss, as first argument they
    // become 300, as second argument 100, and between actors 2 and 1 they stay 200.
    CoopCheck("independent_damage_and_resistance", TagBattle_CombatDamage(0, 1, 200) == 300 &&
                                                       TagBattle_CombatDamage(1, 0, 200) == 100 &&
                                                       TagBattle_CombatDamage(2, 1, 200) == 200);
}

void CoopSetUp() {
    // Actors 0 and 2 come from the fixture, not the battle: a roster without them cannot run it
    // (the console used them unchecked).
    if (!Present(0) || !Present(2)) {
        TEST_LINE(TagCoopFixtureActors, BtlChar_GetCount());
        Port_ExitFlushed(ExitStatus::FixtureCannotRun);
    }
    // The checks have to run before the loop below, which raises every healthMax to 200000 while
    // the host health check expects 80000.
    CoopChecks();
    for (int a = 0; a < BtlChar_GetCount(); a++) {
        BtlChar *c = BtlChar_Get(a);
        BtlMemberGauge &g = Gauge(a);
        g.health = g.healthMax = 200000;
        g.ki = g.kiMax;
        g.blast = g.blastMax = 500000;
        BtlAct_ClearQueue(c);
        BtlAct_Request(c, kStand);
        BtlChar_SetFlag(c, BtlFlag::LockOn);
        const bool ally = TagBattle_Allied(a, 0) != 0;
        Vec4 pos, rot;
        BtlStage_GetStartPlace(ally ? 0 : 1, &pos, &rot, 0);
        // With 0 and 2 allied, actor 2 stands 24 along x from actor 0, close enough to share one
        // start place. Actors above 2 are moved 300 along x from their own side's start place.
        if (a == 2) pos.x = pos.x + F32(0x41C00000);      // 24
        else if (a > 2) pos.x = pos.x + F32(0x43960000);  // 300
        Place(a, pos, rot);
        TagBattle_SetTarget(a, ally ? 1 : 0);
    }
    // Case 3 begins with actor 0 down. This comes after the loop because the loop fills everyone's
    // health and requests the standing action.
    if (Number(Sw::TagCoopTest, 0) == 3) {
        Gauge(0).health = 0;
        BtlAct_Request(BtlChar_Get(0), kKnockedOut);
    }
}

// The last of actor 0's techniques 0..2 that fuses with seat 2's character, or -1.
int FusionSlot() {
    BtlChar *c = BtlChar_Get(0);
    const int partner = Port_TagPlayerChara(2);
    // A result of -1 makes CoopPad skip the request and fail its fusion check.
    int slot = -1;
    for (int k = 0; k < 3; k++) {
        if (BtlParam_GetUnkB1(c, k) != 1) continue;
        for (int m = 0; m < 4; m++)
            if (BtlParam_GetUnkBA(c, k, m) == partner) slot = k;
    }
    return slot;
}

bool CoopComputer(int a) { return Port_TagCPU(a) != 0; }

// The local packet of co-op mode `mode` (4 counts as 2) at online frame f.
void CoopPacket(int mode, int seat, u32 f, u8 *p) {
    // Frames outside every window below keep this neutral packet, apart from bytes 0 to 3, which
    // the last loop overwrites with zero buttons.
    TagOnline_NeutralPacket(p);
    u32 buttons = 0;
    // Replaces the step's values instead of merging them, so two windows that matched the same
    // frame would leave only the later one. The windows below do not overlap for a given mode and
    // seat.
    auto set = [&](u32 b, u8 b6, u8 b17) {
        buttons = b;
        p[6] = b6;
        p[17] = b17;
    };
    if ((mode == 1 || mode == 2) && seat == 2 && f >= 610 && f <= 613) set(0x2000, 0, 1);
    if (mode == 1 && seat == 0 && f >= 600 && f <= 603) set(0x2200, 0, 3);
    // Neither this window nor the next tests the seat, so in mode 2 both players send the same
    // buttons in the same frames.
    if (mode == 2 && f >= 1000 && f <= 1003) set(0x0800000C, 0, 0);
    if (mode == 2 && f >= 1050 && f <= 1053) set(0xA000, 0, 0x11);
    // Each step here lasts a single frame, unlike the four-frame windows above, and the frames
    // between steps fall back to neutral.
    if (mode == 5 && seat == 0) {
        switch (f) {
        case 600: set(0x800000, 0, 4); break;
        case 620: set(0, 1, 0x10); break;
        case 640: set(0x200, 1, 0x12); break;
        case 655: set(0x4000, 1, 0x10); break;
        case 675: set(0, 0x21, 0x10); break;
        case 690: set(0, 0x11, 0x10); break;
        case 705: set(0xA000, 1, 0x11); break;
        default: break;
        }
    }
    // The button word goes out lowest byte first: 0x2200 becomes 00 22 00 00.
    for (int i = 0; i < 4; i++) p[i] = static_cast<u8>(buttons >> (8 * i));
}

// ---- networked rules fixture ----
struct NetRules {
    // "noted" means the set-up values were recorded, and "hit" that the stage hit was tried,
    // whether or not it was accepted. The target and first stage are kept from before the hit to
    // judge the final stage against.
    bool noted, hit, failed;
    int target, firstStage, firstAsset;
} sNetRules;

// Takes the condition that should hold: false latches the failure, true changes nothing.
void NetRulesFail(bool ok) {
    if (!ok) sNetRules.failed = true;
}

// Unpacks the rule word and compares it with what the battle runs under. Bits 0 to 2 hold the
// referee plus one, with 0 standing for value 4; bit 3 is stage destruction; the bits from 4 up,
// one per team, bar computer fighters from transforming of their own will. For example 0x1A gives
// referee 1, destruction on and team 0 barred.
void NetRulesSetUp(u32 v) {
    NetRules &r = sNetRules;
    r.noted = true;
    r.target = BtlStage_GetChangeTarget();
    r.firstStage = SelectedStage();
    r.firstAsset = BtlStage_GetId();
    const int destruction = (v >> 3) & 1;
    const int referee = (v & 7) ? static_cast<int>(v & 7) - 1 : 4;
    const int announcer = gBattleWork.setup.rule.announcer;
    NetRulesFail(Port_TagBattleRules() == v && announcer == referee && Battle_GetRuleUnk10() == destruction);
    TEST_LINE(TagNetRulesSetup, Seat(), Port_TagBattleRules(), announcer, Battle_GetRuleUnk10(), r.firstStage,
              r.target);
    for (int a = 0; a < BtlChar_GetCount(); a++) {
        bool form, can;
        Forms(a, &form, &can);
        const int team = TagBattle_Team(a), control = Port_TagCPU(a);
        // Only a computer actor whose team bit is set must be refused. For a human, or a team
        // without the bit, the voluntary answer has to equal the general one, so a fighter with no
        // form available still expects false.
        const bool expected = control && (v >> (4 + team) & 1) ? false : form;
        TEST_LINE(TagNetRulesActor, a, team, control, form, can, expected);
        NetRulesFail(can == expected);
    }
}

// ---- held-frame audit ----
struct HeldAudit {
    // The image and clut cursors and the AI frame are the snapshot TagFixture_PassBegin takes;
    // "waits" counts the held passes that matched it.
    int waits;
    s32 image, clut;
    int ai;
} sHeld;

// ---- pause script and captures ----
int sPauseStep;
bool sCaptured;
}  // namespace

bool CoopOn() { return Test(Sw::TagCoopTest) && NetworkTag(); }

void CoopPad() {
    Coop &c = sCoop;
    if (!CoopOn() || !Advance(c.clock, "online coop")) return;
    const u32 f = OnlineFrame();
    // The flag together with >= runs the set-up once even if frame 500 itself is not seen here. It
    // has to be done before the scripted packets, which start at frame 600.
    if (!c.setUp && f >= 500) {
        c.setUp = true;
        CoopSetUp();
    }
    const int mode = CoopMode();
    // Both fighters must be busy right after the request, so the check covers the partner's side
    // as well as actor 0's.
    if (c.setUp && mode == 2 && !c.fusionTried && f >= 600) {
        c.fusionTried = true;
        const int slot = FusionSlot();
        if (slot >= 0) TagFusion_Request(0, slot);
        CoopCheck("native_fusion_request", slot >= 0 && TagFusion_Busy(0) && TagFusion_Busy(2));
    }
}

void CoopInput() {
    if (!CoopOn() || !sCoop.setUp || !FreeFighting()) return;
    EmptyInputs(CoopComputer);
    const int seat = Seat();
    // A negative seat has no pad to look up. Otherwise the seat number also serves as the actor
    // index in the printed line, which appears only when byte 6 or 17 is non-zero.
    const u8 *pad = seat >= 0 ? TagBattle_NetPad(seat) : nullptr;
    if (pad && (pad[6] || pad[17]))
        TEST_LINE(TagCoopInput, OnlineFrame(), pad[6], pad[17], TagBattle_Target(seat), TagBattle_Focus(seat),
                  TagBattle_Pair(seat));
}

void CoopAfter() {
    if (!CoopOn() || !sCoop.setUp || OnlineFrame() < kCoopEnd) return;
    TEST_LINE(TagCoopResult, sCoop.clock.failed ? "FAIL" : "PASS", Seat());
    Port_ExitFlushed(ExitIf(sCoop.clock.failed, ExitStatus::TestFailed));
}

void NetRulesAfter() {
    // The co-op switch, whatever its value, turns this fixture off, so the two do not both end the
    // process.
    if (!Test(Sw::TagNetRuleTest) || Port_GetEnv(Sw::TagCoopTest) || !NetworkTag()) return;
    NetRules &r = sNetRules;
    const u32 v = static_cast<u32>(Number(Sw::TagNetRuleTest, 0));
    const u32 f = OnlineFrame();
    const int destruction = (v >> 3) & 1;
    // The steps build on each other: values are noted from frame 600, the hit is tried from 650
    // against the noted target, and the stage is judged from 1500, which leaves 850 frames for a
    // change to finish.
    if (!r.noted && f >= 600) NetRulesSetUp(v);
    if (r.noted && !r.hit && f >= 650) {
        r.hit = true;
        const bool accepted = DestructionHit(TagBattle_Target(0));
        TEST_LINE(TagNetRulesHit, accepted);
        // A change target must exist even when destruction is off; the hit must then be accepted
        // exactly when bit 3 is set.
        NetRulesFail(r.target >= 0 && accepted == (destruction != 0));
    }
    if (f >= 650 && f % 30 == 0) TEST_LINE(TagNetRulesStage, f, SelectedStage(), BtlStage_GetId(), BtlStage_IsReady());
    if (!r.hit || f < 1500) return;
    const int stage = SelectedStage();
    // With destruction on, the selected stage must be the noted target and the loaded stage id
    // must have changed too. With it off, the selection must still be the first stage.
    NetRulesFail(BtlStage_IsReady() &&
                 (destruction ? stage == r.target && BtlStage_GetId() != r.firstAsset : stage == r.firstStage));
    TEST_LINE(TagNetRulesResult, r.failed ? "FAIL" : "PASS", Seat());
    Port_ExitFlushed(ExitIf(r.failed, ExitStatus::TestFailed));
}

void NetFixturesReset() {
    sCoop = Coop{};
    sNetRules = NetRules{};
    sHeld = HeldAudit{};
    sPauseStep = 0;
    sCaptured = false;
}
}  // namespace tagfix

using namespace tagfix;

// The exchange calls this only in networked tag battles.
void TagFixture_ScriptPacket(u32 frame, int seat, int pausePending, u8 *packet) {
    // OnlinePacket receives the same buffer afterwards, so anything it writes replaces the co-op
    // script's bytes.
    if (Test(Sw::TagCoopTest)) CoopPacket(CoopMode(), seat, frame, packet);
    OnlinePacket(frame, pausePending, packet);
}

// The first script walks the pause menu; the second ("KRV_TAG_RETURN_TEST") opens it, returns to
// the fight and opens it again, with a picture after each press.
void TagFixture_PauseScript(u32 frame, int host, int sent) {
    // Calls turned away here do not advance the step, so the script counts accepted calls and not
    // online frames.
    if (!Test(Sw::TagPauseTest) || !host || sent || frame < 650) return;
    Pad &pad = gPad[0];
    // Clears real presses and repeats so that only the scripted button reaches the menu in this
    // step.
    pad.gamePressed = pad.gameRepeat = 0;
    const int step = ++sPauseStep;
    if (Port_GetEnv(Sw::TagReturnTest)) {
        switch (step) {
        case 1:
        case 30:
        case 60: pad.gamePressed = kGameStart; break;
        case 12: Port_TagUiCaptureRequest(1); break;
        case 42: Port_TagUiCaptureRequest(2); break;
        case 72:
            Port_TagUiCaptureRequest(3);
            TEST_LINE(TagPauseFixtureReturn);
            break;
        default: break;
        }
        return;
    }
    // Each capture comes some steps after a press, as with down at 30 and its picture at 35, so
    // the menu has had time to react.
    switch (step) {
    case 1: pad.gamePressed = kGameStart; break;
    case 12: Port_TagUiCaptureRequest(1); break;
    case 30: pad.gamePressed = pad.gameRepeat = kGameDown; break;
    case 35: Port_TagUiCaptureRequest(2); break;
    case 50: pad.gamePressed = kGameTriangle; break;
    case 60: Port_TagUiCaptureRequest(3); break;
    case 70: pad.gamePressed = kGameStart; break;
    case 90: pad.gamePressed = kGameCross; break;
    case 100:
        Port_TagUiCaptureRequest(4);
        TEST_LINE(TagPauseFixtureMenu);
        break;
    default: break;
    }
}

void TagFixture_PassBegin() {
    if (!Test(Sw::TagRenderAudit)) return;
    EftVram_GetCursor(&sHeld.image, &sHeld.clut);
    sHeld.ai = BtlAiMgr_GetFrame();
}

// A held pass must leave the effect memory cursors and the AI frame as TagFixture_PassBegin found
// them; any difference ends the process as failed. The snapshot is not renewed here, so PassBegin
// has to run first.
void TagFixture_HeldPass() {
    if (!Test(Sw::TagRenderAudit)) return;
    s32 image, clut;
    EftVram_GetCursor(&image, &clut);
    if (image != sHeld.image || clut != sHeld.clut || BtlAiMgr_GetFrame() != sHeld.ai) {
        TEST_LINE(TagHeldFrameAuditFailed);
        Port_ExitFlushed(ExitStatus::TestFailed);
    }
    if (++sHeld.waits % 100 == 0) TEST_LINE(TagHeldFrameAudit, sHeld.waits);
}

void TagFixture_Captures(u32 frame) {
    // Covers 60 frame numbers, both ends included, and is independent of the single capture below.
    if (Test(Sw::TagRenderSequence) && frame >= 600 && frame <= 659) Port_TagCapture();
    if (!Test(Sw::TagOnlineCapture) || sCaptured || frame < 1050) return;
    bool cut = DemoCam_IsActive() != 0;
    for (int a = 0; a < BtlChar_GetCount(); a++) cut = cut || ChrCam_IsCutActive(BtlChar_Get(a));
    // Waits for a frame without a cut-scene camera, but from frame 1800 takes the picture
    // regardless, so a long cut cannot put it off for good.
    if (cut && frame < 1800) return;
    sCaptured = true;
    Port_TagCapture();
}
