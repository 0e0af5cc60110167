// The joint-attack, relay-pursuit and revival case fixtures of tag battles. Their check names,
// lines and exit statuses are what test runners read; the scripts behind the cases grow case by
// case, and a case without a script ends at once with status 2 so a runner never mistakes it for
// a pass.
#include <cstdio>

#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/tag/tag_battle.h"
#include "devtest/tag_fixture.h"
#include "port/core/env.h"
#include "port/core/quit.h"
#include "port/core/test_lines.h"
#include "port/netplay/net_session.h"
#include "port/tagnet/tag_team_net.h"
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

constexpr CaseScript kJointScripts[] = {{1, JointRoster}};
constexpr CaseScript kRelayScripts[] = {{1, RelayRestart}};
constexpr CaseScript kReviveScripts[] = {{1, ReviveRestart}};

CaseFixture sFixtures[] = {
    {"joint", Sw::TagAssistTest, ExitStatus::TestFailed, kJointScripts, 1, {}},
    {"relay", Sw::TagRelayTest, ExitStatus::TestFailed, kRelayScripts, 1, {}},
    {"revive", Sw::TagReviveTest, ExitStatus::FixtureFailed, kReviveScripts, 1, {}},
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
