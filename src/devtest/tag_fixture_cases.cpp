// The joint-attack, relay-pursuit and revival case fixtures of tag battles. Their check names,
// lines and exit statuses are what test runners read; the scripts behind the cases grow case by
// case, and a case without a script ends at once with status 2 so a runner never mistakes it for
// a pass.
#include <cstdio>

#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/fighter/btl_member.h"
#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_coop.h"
#include "devtest/tag_fixture.h"
#include "port/core/env.h"
#include "port/core/quit.h"
#include "port/core/test_lines.h"
#include "port/netplay/net_session.h"
#include "port/tagnet/tag_team_net.h"
#include "sys/pad.h"
#include "tag_fixture_private.h"

namespace tagfix {
namespace {
struct CaseFixture;
// One scripted case: its after-frame step runs on every tick and returns true at its final tick.
struct CaseScript {
    int kase;
    bool (*after)(CaseFixture &f, int tick);
};

struct CaseFixture {
    const char *name;  // as printed: "joint", "relay", "revive"
    Sw sw;
    ExitStatus failStatus;
    const CaseScript *scripts;
    int scriptCount;
    // This battle's run of the fixture.
    struct Run {
        CaseClock clock;
        int kase;
        const CaseScript *script;
        bool started;
    } run;
};

// Prints one check line and marks the fixture failed on FAIL. The joint and relay lines come from
// the tag layer; the revival line is the fixture's own.
void Check(CaseFixture &f, const char *check, bool ok) {
    int passed;
    if (f.sw == Sw::TagAssistTest) {
        passed = TagJoint_Check(check, ok);
    } else if (f.sw == Sw::TagRelayTest) {
        passed = TagRelay_Check(check, ok);
    } else {
        TEST_LINE(TagReviveCheck, check, ok ? "PASS" : "FAIL");
        passed = ok;
    }
    if (!passed) f.run.clock.failed = true;
}

// Joint case 1: the roster the joint cases stand on.
bool JointRoster(CaseFixture &f, int tick) {
    if (tick < 10) return false;
    const bool humans = BattleSide_GetControl(0) == 0 && BattleSide_GetControl(2) == 0;
    Check(f, "cooperative_human_teams", humans && TagBattle_Allied(0, 2));
    const int p0 = BattleSide_GetPad(0), p2 = BattleSide_GetPad(2);
    Check(f, "two_native_controllers", p0 != p2 && p0 >= 0 && p0 < 2 && p2 >= 0 && p2 < 2);
    return true;
}

// Relay case 1: a local test build, and a restart that leaves no pursuit cue behind.
bool RelayRestart(CaseFixture &f, int tick) {
    if (tick < 10) return false;
    Check(f, "requires_normal_test_build", LocalTag() && !Port_NetActive());
    TagRelay_Reset();
    const TagRelayState *r = TagRelay_State();
    bool clear = true;
    for (int a = 0; a < 10; a++)
        clear = clear && r->action[a] == -1 && r->travel[a] == 0 && r->press[a] == 0 && r->chain[a].links == 0;
    Check(f, "restart_clears_all_cues", clear);
    return true;
}

// Revival case 1: a restart leaves no rescue running.
bool ReviveRestart(CaseFixture &f, int tick) {
    if (tick < 10) return false;
    TagRevive_Reset();
    bool idle = true;
    for (int a = 0; a < BtlChar_GetCount(); a++) idle = idle && !TagRevive_Busy(a);
    Check(f, "restart_clears_revival", idle);
    return true;
}

// Joint case 2: R3 alone stays the game's; an asked actor's R3 answer is hidden from the game
// until released, and answering costs no ki and no control.
constexpr int kPadTick = 10;
void PressR3(bool held, bool pressed) {
    Pad &p = gPad[BattleSide_GetPad(0) == 1 ? 1 : 0];
    p.held = held ? u32{kPadR3} : 0u;
    p.pressed = pressed ? u32{kPadR3} : 0u;
    p.gameHeld = held ? u32{kGameR3} : 0u;
    p.gamePressed = pressed ? u32{kGameR3} : 0u;
}
bool JointPads(CaseFixture &f, int tick) {
    static int ki;
    static bool ordinary, owned;
    const Pad &p = gPad[BattleSide_GetPad(0) == 1 ? 1 : 0];
    TagAssistSlot *s = TagAssist_Slot(0);
    if (tick == kPadTick) {
        ordinary = (p.gamePressed & kGameR3) && !s->press;
        ki = Gauge(0).ki;
        // Actor 0 is asked by its team mate from here on.
        s->partner = 2;
        s->wait = -1;
    }
    if (tick == kPadTick + 1) owned = s->press && !(p.gamePressed & kGameR3);
    if (tick < kPadTick + 2) return false;
    const bool still = !(p.gameHeld & kGameR3) && s->consume;
    s->partner = -1;
    s->wait = 0;
    Check(f, "ordinary_R3_preserved", ordinary);
    Check(f, "owned_R3_still_consumed", owned && still);
    Check(f, "no_ki_deducted", Gauge(0).ki == ki);
    Check(f, "human_keeps_control", BattleSide_GetControl(0) == 0);
    return true;
}
void JointPadsInput(int tick) {
    // Pressed alone, pressed again while asked, then held.
    if (tick == kPadTick || tick == kPadTick + 1) PressR3(true, true);
    if (tick == kPadTick + 2) PressR3(true, false);
}

// Relay case 2: a plain hit and a hit on an ally open no chain; three alternating launches by
// two allies complete one.
bool RelayLinks(CaseFixture &f, int tick) {
    constexpr int kAirborne = 184, kLaunch = 17, kPlainReaction = 5;
    const int first = 10;
    static int ally, victim, other;
    if (tick == first) {
        // Two living allies and two enemies, none of them in a one-on-one pair.
        ally = victim = other = -1;
        for (int a = 1; a < BtlChar_GetCount(); a++) {
            if (TagBattle_Pair(a) >= 0 || BtlCharApi_GetHp(a) <= 0) continue;
            int &slot = TagBattle_Allied(0, a) ? ally : (victim < 0 ? victim : other);
            if (slot < 0) slot = a;
        }
        TagRelay_Hit(0, other, kPlainReaction, 11);
        TagRelay_Hit(0, ally, kLaunch, kAirborne);
        Check(f, "ordinary_hit_does_not_start_chain", other >= 0 && TagRelay_State()->chain[other].state == 0);
        Check(f, "friendly_hit_does_not_start_chain", ally >= 0 && TagRelay_State()->chain[ally].state == 0);
    }
    if (victim < 0 || ally < 0) {
        Check(f, "fighters_present", false);
        return true;
    }
    if (tick >= first && tick < first + 4) {
        BtlChar_Get(victim)->act.current = kAirborne;
        TagRelay_Hit(tick % 2 ? ally : 0, victim, kLaunch, kAirborne);
        return false;
    }
    if (tick < first + 4) return false;
    const TagRelayChain &c = TagRelay_State()->chain[victim];
    Check(f, "three_real_alternating_launches", c.links == 3 && c.state >= 2);
    return true;
}

// Revival case 2: a downed ally beside a still helper fills its bar and gets up with its share.
bool ReviveHelped(CaseFixture &f, int tick) {
    constexpr int kDownedAction = 216;
    static int max;
    if (!Present(0) || !Present(2)) {
        Check(f, "fighters_present", false);
        return true;
    }
    if (tick == 10) {
        Vec4 pos = Base(0);
        pos.x = pos.x + F32(0x41A00000);  // 20 units beside the helper
        Place(2, pos, BtlChar_Get(2)->pose.rot);
        max = Gauge(2).healthMax;
    }
    if (tick >= 10) {
        BtlChar_Get(2)->act.current = kDownedAction;
        BtlChar_Get(0)->act.current = 11;
    }
    const TagReviveSlot *s = TagRevive_Slot(2);
    if (tick == 40) Check(f, "partial_progress", s->progress > 0 && s->progress < TagRevive_Options().ticks);
    if (!s->completed && tick < 1000) return false;
    Check(f, "restores_correct_health",
          s->completed == 1 && Gauge(2).health == TagRevive_RestoredHealth(max, TagRevive_Options().percent));
    return true;
}

constexpr CaseScript kJointScripts[] = {{1, JointRoster}, {2, JointPads}};
constexpr CaseScript kRelayScripts[] = {{1, RelayRestart}, {2, RelayLinks}};
constexpr CaseScript kReviveScripts[] = {{1, ReviveRestart}, {2, ReviveHelped}};

CaseFixture sFixtures[] = {
    {"joint", Sw::TagAssistTest, ExitStatus::TestFailed, kJointScripts, 2, {}},
    {"relay", Sw::TagRelayTest, ExitStatus::TestFailed, kRelayScripts, 2, {}},
    {"revive", Sw::TagReviveTest, ExitStatus::FixtureFailed, kReviveScripts, 2, {}},
};

bool On(const CaseFixture &f) { return Test(f.sw) && TagBattle_Active(); }

void Start(CaseFixture &f) {
    f.run.started = true;
    f.run.kase = Number(f.sw, 0);
    if (f.sw == Sw::TagAssistTest && f.run.kase >= 14 && f.run.kase <= 19 && BtlChar_GetCount() != 4) {
        TEST_LINE(TagJointFixtureSlots);
        Port_ExitFlushed(ExitStatus::FixtureCannotRun);
    }
    for (int i = 0; i < f.scriptCount; i++)
        if (f.scripts[i].kase == f.run.kase) f.run.script = &f.scripts[i];
    if (!f.run.script) {
        TEST_LINE(TagFixtureNoScript, f.name, f.run.kase);
        Port_ExitFlushed(ExitStatus::FixtureCannotRun);
    }
}
}  // namespace

void CasesPad() {
    for (CaseFixture &f : sFixtures) {
        if (!On(f) || !Advance(f.run.clock, f.name)) continue;
        if (!f.run.started) Start(f);
        if (f.sw == Sw::TagAssistTest && f.run.kase == 2) JointPadsInput(f.run.clock.tick);
    }
}

void CasesInput() {
    for (CaseFixture &f : sFixtures) {
        if (!On(f) || !f.run.started || !FreeFighting()) continue;
        // Joint case 13 lets the computer play again after its tick 210.
        if (f.sw == Sw::TagAssistTest && f.run.kase == 13 && f.run.clock.tick > 210) continue;
        EmptyInputs(ComputerSide);
    }
}

void CasesAfter() {
    for (CaseFixture &f : sFixtures) {
        if (!On(f) || !f.run.started || !FreeFighting()) continue;
        if (!f.run.script->after(f, f.run.clock.tick)) continue;
        const bool failed = f.run.clock.failed;
        TEST_LINE(TagFixtureResult, f.name, f.run.kase, failed ? "FAIL" : "PASS");
        Port_ExitFlushed(ExitIf(failed, f.failStatus));
    }
}

void CasesReset() {
    for (CaseFixture &f : sFixtures) f.run = CaseFixture::Run{};
}
}  // namespace tagfix
