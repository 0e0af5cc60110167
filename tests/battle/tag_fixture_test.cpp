// The in-battle test fixtures over a whole tag battle of noting placeholders: their switches act
// only with KRV_RENDER_TEST, the damage fixture's script and its exits, the online test packet
// and the exchange's audit hooks.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_place.h"
#include "battle/flow/battle.h"
#include "battle/object/btl_obj.h"
#include "battle/stage/stage.h"
#include "battle/flow/tag_online.h"
#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_coop.h"
#include "battle/tag/tag_fusion.h"
#include "battle_fixture.h"
#include "devtest/tag_fixture.h"
#include "port/console/dma_channel.h"
#include "port/core/env.h"
#include "port/core/pending.h"
#include "port/core/settings.h"
#include "support/battle_duel.h"
#include "support/quiet_stream.h"
#include "tag_fusion_entry.h"
#include "sys/dev_hooks.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/stream.h"

namespace {
void StartById(ADXT, int) {}
const StreamNeighbours kStream = QuietStream(StartById);
void NoGif(u32, u32, int) {}
void NoVif(u32, int) {}
constexpr PortDmaTargets kNoChip = {NoGif, NoVif};

// A four-actor local tag battle in free fighting, run frame by frame through the real loop.
class TagFixtures : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        BattleTest_SetUpDuel(&kNoChip, &kStream);
        TagFixture_ResetForTest();
    }
    void TearDown() override {
        Pending_SetRecorderForTest(nullptr);
        Stream_SetNeighboursForTest(nullptr);
        Port_DmaSetTargetsForTest(nullptr);
        TagFixture_ResetForTest();
        BattleFixture::TearDown();
    }
    static void Env(const std::vector<std::string> &vars) {
        for (const std::string &v : vars) {
            const size_t eq = v.find('=');
            setenv(v.substr(0, eq).c_str(), v.substr(eq + 1).c_str(), 1);
        }
        Port_EnvResetForTest();
    }
    // Starts the battle with the switches given and runs `frames` frames. With `tagRules` the
    // battle counts as configured from the tag rules once loaded: set before the load, the load
    // would take the roster as configured already and keep two actors.
    static void Run(const std::vector<std::string> &vars, int frames, int fighting = 1, int actors = 4,
                    bool tagRules = false) {
        Env(vars);
        setenv("KRV_TAG_ACTOR_TEST", std::to_string(actors).c_str(), 1);
        Port_EnvResetForTest();
        Fake_Tag().active = 1;
        Battle_Init();
        if (tagRules) Fake_Relay().local = 1;
        Fake_Sequence().fighting = fighting;
        Fake_Sequence().endAt = frames;
        Battle_Loop();
    }
    // Every fighter record and battle object, as bytes.
    static std::string World() {
        std::string w;
        for (int i = 0; i < BtlChar_GetCount(); i++)
            w.append(reinterpret_cast<const char *>(BtlChar_Get(i)), sizeof(BtlChar));
        for (int id = 0; id < 12; id++)
            if (const BtlObj *o = BtlObj_Get(id)) w.append(reinterpret_cast<const char *>(o), sizeof(BtlObj));
        return w;
    }
    static std::string RunWorld(const std::vector<std::string> &vars, int frames, int network = 0) {
        TagFixture_ResetForTest();
        Heap_ResetForTest();
        BattleTest_SetUpDuel(&kNoChip, &kStream);
        Fake_Tag().network = network;
        // Networked fixtures count online frames: here four to a battle frame, so their set-ups
        // and ends fall inside the run.
        TagFixture_SetOnlineFrameForTest([] { return static_cast<u32>(Fake_Sequence().updates * 4); });
        Run(vars, frames);
        std::string w = World();
        Battle_Term();
        Test_ClearSwitches();
        Fake_NeighboursReset();
        return w;
    }
};

TEST_F(TagFixtures, SwitchesWithoutRenderTestLeaveTheBattleAsItWas) {
    const std::string plain = RunWorld({}, 300);
    ASSERT_FALSE(plain.empty());
    const char *const kSwitches[] = {
        "KRV_TAG_DAMAGE_TEST=1",     "KRV_DAMAGE_MELEE_TICK=100", "KRV_TAG_HEALTH_TEST=1",
        "KRV_TAG_SPECTATOR_TEST=1",  "KRV_TAG_OFFLINE_BATTLE_CAPTURE=1", "KRV_TAG_ONLINE_TEST=1",
        "KRV_TAG_WAIT_TEST=1",       "KRV_TAG_INPUT_AUDIT=1",     "KRV_TAG_HIT_REPRO=3",
        "KRV_TAG_NET_CUT_TEST=1",    "KRV_TAG_BATTLE_RULE_TEST=1 2", "KRV_TAG_SPLIT_SPECTATOR_TEST=1",
        "KRV_TAG_ASSIST_TEST=1",     "KRV_TAG_RELAY_TEST=1",      "KRV_TAG_REVIVE_TEST=1",
        "KRV_TAG_RENDER_AUDIT=1",    "KRV_TAG_PAUSE_TEST=1",      "KRV_TAG_RETURN_TEST=1",
        "KRV_MAP_ART_CAPTURE=1",     "KRV_DAMAGE_SHOOTER=2",      "KRV_TAG_HIT_ACTOR=1",
        "KRV_TAG_FUSION_TEST=1",
    };
    for (const char *sw : kSwitches) {
        // The damage fixture needs its case switch for the tick switch to matter.
        std::vector<std::string> vars = {sw, "KRV_TAG_DAMAGE_TEST=1"};
        EXPECT_TRUE(RunWorld(vars, 300) == plain) << sw;
    }
    // The fixtures of networked tag battles, in a battle that says it is one.
    const std::string net = RunWorld({}, 300, 1);
    for (const char *sw : {"KRV_TAG_COOP_TEST=5", "KRV_TAG_COOP_TEST=3", "KRV_TAG_NET_RULE_TEST=9",
                           "KRV_TAG_RENDER_SEQUENCE=1", "KRV_TAG_ONLINE_CAPTURE=1"})
        EXPECT_TRUE(RunWorld({sw}, 300, 1) == net) << sw;
    // The same fixture with KRV_RENDER_TEST does change the fighters: the comparison sees it.
    EXPECT_FALSE(RunWorld({"KRV_RENDER_TEST=1", "KRV_TAG_DAMAGE_TEST=3", "KRV_DAMAGE_MELEE_TICK=100"}, 120) ==
                 RunWorld({}, 120));
    EXPECT_FALSE(RunWorld({"KRV_RENDER_TEST=1", "KRV_TAG_COOP_TEST=3"}, 150, 1) == RunWorld({}, 150, 1));
}

// The game without its test code: the hook table left empty runs the same battle as the filled
// one does without switches, local and networked.
TEST_F(TagFixtures, AnEmptyHookTableRunsTheBattleTheFilledOneRunsWithoutSwitches) {
    const DevHooks filled = gDevHooks;
    for (int network : {0, 1}) {
        const std::string withTests = RunWorld({}, 300, network);
        gDevHooks = DevHooks{};
        const std::string without = RunWorld({}, 300, network);
        gDevHooks = filled;
        ASSERT_FALSE(without.empty());
        EXPECT_TRUE(withTests == without) << "network " << network;
    }
}

TEST_F(TagFixtures, DamageFixturePlacesTheAllyAtItsMeleeTickAndClearsThePads) {
    // Whatever the pads read this frame, the fixture's frames see no buttons.
    Pending_SetRecorderForTest([](const char *call) {
        if (std::string(call) != "TagBattle_UpdatePairs") return;
        for (int p = 0; p < 2; p++) {
            gPad[p].held = gPad[p].pressed = gPad[p].repeat = kPadCross;
            gPad[p].gameHeld = gPad[p].gamePressed = gPad[p].gameRepeat = kGameCross;
        }
    });
    Run({"KRV_RENDER_TEST=1", "KRV_TAG_DAMAGE_TEST=3", "KRV_DAMAGE_MELEE_TICK=100"}, 99);
    for (int p = 0; p < 2; p++) {
        EXPECT_EQ(gPad[p].held | gPad[p].pressed | gPad[p].repeat, 0u) << p;
        EXPECT_EQ(gPad[p].gameHeld | gPad[p].gamePressed | gPad[p].gameRepeat, 0u) << p;
    }
    const Vec4 before = BtlChar_Get(2)->pose.pos;
    Fake_Sequence().endAt = 100;
    Fake_Sequence().updates = 99;
    Battle_Loop();
    // Tick 100: the ally stands 14 in front of actor 1 (which stands 35 along z from actor 0).
    const Vec4 victim = BtlChar_Get(1)->pose.pos, ally = BtlChar_Get(2)->pose.pos;
    EXPECT_NE(before.x.bits, ally.x.bits);
    EXPECT_EQ(ally.x.bits, victim.x.bits);
    EXPECT_EQ(ally.z.bits, (victim.z - F32(0x41600000)).bits);
    EXPECT_EQ(victim.z.bits, (BtlChar_Get(0)->pose.pos.z + F32(0x420C0000)).bits);
    Battle_Term();
}

TEST_F(TagFixtures, DamageFixtureEndsAtItsFinalTickWithTheResultLine) {
    // The technique queues, but no hit pass lands it and no melee confirms, so the case fails.
    EXPECT_EXIT(Run({"KRV_RENDER_TEST=1", "KRV_TAG_DAMAGE_TEST=1", "KRV_DAMAGE_MELEE_TICK=100"}, 1000),
                testing::ExitedWithCode(3),
                "technique_queued=PASS(.|\n)*tick=255 actor=2(.|\n)*technique_hit_victim=FAIL(.|\n)*other_ally_melee_deals_damage=FAIL(.|\n)*"
                "tag damage result: case=1 FAIL\n$");
}

TEST_F(TagFixtures, DamageFixtureRefusesActorsTheBattleDoesNotHave) {
    for (const char *shooter : {"5", "1", "-1", "3"}) {
        EXPECT_EXIT(Run({"KRV_RENDER_TEST=1", "KRV_TAG_DAMAGE_TEST=1", std::string("KRV_DAMAGE_SHOOTER=") + shooter},
                        50),
                    testing::ExitedWithCode(2), std::string("tag damage fixture: shooter ") + shooter)
            << shooter;
    }
    // Shooter 2 with ally 0 is a valid pair: the battle simply runs on.
    Run({"KRV_RENDER_TEST=1", "KRV_TAG_DAMAGE_TEST=1", "KRV_DAMAGE_SHOOTER=2"}, 50);
    Battle_Term();
}

TEST_F(TagFixtures, AFixtureInABattleThatNeverFightsGivesUp) {
    TagFixture_SetFightBoundForTest(40);
    EXPECT_EXIT(Run({"KRV_RENDER_TEST=1", "KRV_TAG_DAMAGE_TEST=1"}, 1000, 0), testing::ExitedWithCode(2),
                "tag damage fixture: no free fighting within 40 frames\n$");
    // Short of the bound nothing is printed and the battle ends on its own.
    testing::internal::CaptureStderr();
    Run({"KRV_RENDER_TEST=1", "KRV_TAG_DAMAGE_TEST=1"}, 39, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("tag damage"), std::string::npos);
    Battle_Term();
}

TEST_F(TagFixtures, HealthAuditRunsInALocalTagBattleAndExits) {
    EXPECT_EXIT(Run({"KRV_RENDER_TEST=1", "KRV_TAG_HEALTH_TEST=1"}, 10), testing::ExitedWithCode(0),
                "tag health: actor=0 hp=(.|\n)*tag health: actor=3 (.|\n)*tag health: spectator=0 ");
}

// The local rules fixture reports its set-up at tick 5, every actor, and ends at tick 430 (no
// stage changes here: the stage has no change target, so both expectations fail).
TEST_F(TagFixtures, LocalRulesFixtureReportsAndEndsAtItsTick) {
    struct Case {
        const char *value;
        const char *lines;
    };
    const Case cases[] = {
        {"0 2", "tag rules setup: referee=[0-9]+ destruction=0 stage=[-0-9]+ target=-1 actors=4\n(.|\n)*"
                "tag rules actor: slot=3 team=1 form=0 voluntary=0 expected=0\n(.|\n)*"
                "tag rules result: FAIL selected-stage=[-0-9]+ stage-asset=[-0-9]+ actors=4\n$"},
        {"1 0", "tag rules actor: slot=0 team=0 form=0 voluntary=0 expected=0\n(.|\n)*"
                "tag rules repeated destruction: accepted=0 expected=0 stage=[-0-9]+ next=-1\n"
                "tag rules result: FAIL "},
    };
    for (const Case &c : cases) {
        EXPECT_EXIT(Run({"KRV_RENDER_TEST=1", std::string("KRV_TAG_BATTLE_RULE_TEST=") + c.value}, 1000),
                    testing::ExitedWithCode(3), c.lines)
            << c.value;
    }
}

// The split-screen spectator fixture checks its set-up at tick 10: this test battle is neither two
// human sides nor the revival roster (actors 0 and 1 are enemies here), so both checks fail.
TEST_F(TagFixtures, SplitSpectatorFixtureChecksItsSetUp) {
    gBattleWork.setup.rule.screenMode = 1;
    EXPECT_EXIT(Run({"KRV_RENDER_TEST=1", "KRV_TAG_SPLIT_SPECTATOR_TEST=1"}, 1000), testing::ExitedWithCode(1),
                "tag spectator check: local_two_player=FAIL\ntag spectator check: requested_roster=FAIL\n"
                "(.|\n)*tag spectator result: FAIL\n$");
}

// The online co-op fixture in a battle that is networked: its set-up at online frame 500 (here
// frame = update + 490), its checks, and its result at online frame 1,200.
u32 sFrameBase;
u32 FrameFromUpdates() { return sFrameBase + static_cast<u32>(Fake_Sequence().updates); }

TEST_F(TagFixtures, CoopFixtureSetsUpAtFrame500AndReportsAt1200) {
    sFrameBase = 490;
    TagFixture_SetOnlineFrameForTest(FrameFromUpdates);
    Fake_Tag().network = 1;
    // Mode 5: none of the room's answers is in place (no health rule, no options, no version-2
    // rules, damage unchanged), so only the seat check passes.
    EXPECT_EXIT(Run({"KRV_RENDER_TEST=1", "KRV_TAG_COOP_TEST=5"}, 2000), testing::ExitedWithCode(3),
                "tag online coop check: human_allies_in_independent_seats=PASS seat=-1\n"
                "tag online coop check: host_health_reaches_guest=FAIL seat=-1\n"
                "tag online coop check: host_gameplay_options=FAIL seat=-1\n"
                "tag online coop check: host_boss_rules_reach_guest=FAIL seat=-1\n"
                "tag online coop check: independent_damage_and_resistance=FAIL seat=-1\n"
                "(.|\n)*tag online coop result: FAIL seat=-1\n$");
    // Mode 2 asks for a fusion at frame 600: no technique of actor 0 fuses with seat 2's character.
    EXPECT_EXIT(Run({"KRV_RENDER_TEST=1", "KRV_TAG_COOP_TEST=2"}, 2000), testing::ExitedWithCode(3),
                "host_gameplay_options=FAIL seat=-1\n(.|\n)*"
                "tag online coop check: native_fusion_request=FAIL seat=-1\n(.|\n)*tag online coop result: FAIL");
    // A roster without actor 2 cannot run it: a line and status 2 (the console read past it).
    EXPECT_EXIT(Run({"KRV_RENDER_TEST=1", "KRV_TAG_COOP_TEST=1"}, 2000, 1, 2), testing::ExitedWithCode(2),
                "\ntag online coop fixture: actors 0 and 2 are needed, the battle has 2\n$");
}

TEST_F(TagFixtures, CoopFixturePlacesEveryActorForItsMode) {
    sFrameBase = 490;
    TagFixture_SetOnlineFrameForTest(FrameFromUpdates);
    Fake_Tag().network = 1;
    testing::internal::CaptureStderr();
    Run({"KRV_RENDER_TEST=1", "KRV_TAG_COOP_TEST=3"}, 20);
    testing::internal::GetCapturedStderr();
    // Allies of actor 0 stand at side 0's start, actor 2 24 along x from it; the others at side 1's.
    const Vec4 a0 = BtlChar_Get(0)->pose.pos, a2 = BtlChar_Get(2)->pose.pos;
    EXPECT_EQ(a2.x.bits, (a0.x + F32(0x41C00000)).bits);
    EXPECT_EQ(a2.z.bits, a0.z.bits);
    for (int a = 1; a < 4; a++) {
        const BtlMemberGauge *g = BtlMember_GetActiveGauge(BtlChar_Get(a));
        EXPECT_EQ(g->health, 200000) << a;
        EXPECT_EQ(g->healthMax, 200000) << a;
        EXPECT_EQ(g->blast, 500000) << a;
        EXPECT_EQ(g->blastMax, 500000) << a;
        EXPECT_EQ(g->ki, g->kiMax) << a;
    }
    // Mode 3 knocks actor 0 out for the revival checks.
    EXPECT_EQ(BtlMember_GetActiveGauge(BtlChar_Get(0))->health, 0);
    Battle_Term();
}

// The networked rules fixture: set-up at online frame 600, the hit at 650, a stage line every 30
// frames from there, the result at 1,500. Here the room's rules word is 0, not the 9 asked for,
// and the stage has no change target.
TEST_F(TagFixtures, NetworkedRulesFixtureRunsByOnlineFrame) {
    sFrameBase = 590;
    TagFixture_SetOnlineFrameForTest(FrameFromUpdates);
    Fake_Tag().network = 1;
    EXPECT_EXIT(Run({"KRV_RENDER_TEST=1", "KRV_TAG_NET_RULE_TEST=9"}, 2000), testing::ExitedWithCode(3),
                "tag net rules setup: seat=-1 rules=0 referee=[0-9]+ destruction=[0-9]+ stage=[-0-9]+ target=-1\n"
                "(tag net rules actor: slot=[0-3] team=[01] control=0 form=0 can=0 expected=0\n){4}"
                "tag net rules hit: accepted=0\n"
                "tag net rules stage: frame=660 id=[-0-9]+ asset=[-0-9]+ ready=[01]\n(.|\n)*"
                "tag net rules stage: frame=1500 [^\n]*\ntag net rules result: FAIL seat=-1\n$");
    // The co-op fixture has the room to itself: with its switch set the rules fixture stays quiet.
    testing::internal::CaptureStderr();
    Run({"KRV_RENDER_TEST=1", "KRV_TAG_NET_RULE_TEST=9", "KRV_TAG_COOP_TEST=9"}, 100);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("tag net rules"), std::string::npos);
    Battle_Term();
}

// The joint, relay and revival fixtures: case 1 of each is scripted; other cases end at once with
// status 2, and the joint cases 14 to 19 first ask for four actors.
TEST_F(TagFixtures, CaseFixturesRunTheirScriptedCaseAndRefuseTheRest) {
    struct Case {
        std::string sw;
        int actors, status;
        const char *out;
    };
    const Case cases[] = {
        {"KRV_TAG_ASSIST_TEST=1", 4, 3,
         "tag joint check: cooperative_human_teams=(PASS|FAIL)\ntag joint check: two_native_controllers=FAIL\n"
         "tag joint result: case=1 FAIL\n$"},
        {"KRV_TAG_RELAY_TEST=1", 4, 0,
         "tag relay check: requires_normal_test_build=PASS\ntag relay check: restart_clears_all_cues=PASS\n"
         "tag relay result: case=1 PASS\n$"},
        {"KRV_TAG_REVIVE_TEST=1", 4, 0,
         "tag revive check: restart_clears_revival=PASS\ntag revive result: case=1 PASS\n$"},
        {"KRV_TAG_REVIVE_TEST=7", 4, 2, "tag revive fixture: case=7 has no script\n$"},
        {"KRV_TAG_ASSIST_TEST=14", 4, 2, "tag joint fixture: case=14 has no script\n$"},
        {"KRV_TAG_ASSIST_TEST=19", 6, 2, "tag joint fixture: cases 14..19 require exactly four actor slots\n$"},
        {"KRV_TAG_ASSIST_TEST=13", 6, 2, "tag joint fixture: case=13 has no script\n$"},
    };
    for (const Case &c : cases)
        EXPECT_EXIT(Run({"KRV_RENDER_TEST=1", c.sw}, 1000, 1, c.actors), testing::ExitedWithCode(c.status), c.out)
            << c.sw;
}

// The fusion fixture in the ten-actor local battle: actor 0 carries an entry naming its first
// ally's character; the fixture refuses a bad request, invites the nearest ally (a computer
// here), which accepts on the ninth update, and the start carries both healths and the cost.
TEST_F(TagFixtures, FusionFixtureInvitesTheNearestAllyInATenActorBattle) {
    static BtlParamRec params;
    Run({"KRV_RENDER_TEST=1", "KRV_TAG_FUSION_TEST=1"}, 2, 1, 10);
    // Configured from the tag rules from here on (before the load it would skip the roster).
    Fake_Relay().local = 1;
    ASSERT_TRUE(TagFusionTest_GiveEntry(params, 0, 2));
    EXPECT_EXIT(
        {
            Fake_Sequence().endAt = 1000;
            Battle_Loop();
        },
        testing::ExitedWithCode(0),
        "tag fusion fixture: actor=0 index=0 result=200 sequence=1 cost=100000 [^\n]*\n(.|\n)*"
        "tag fusion check: no_unconsented_or_invalid_fusion=PASS\n"
        "tag fusion: invited actors=0,2 index=0\n"
        "tag fusion check: native_compatible_pair=PASS\n"
        "tag fusion: native start actors=0,2 result=200 hp=60000 max=100000\n"
        "tag fusion check: native_start_waits_for_consent=PASS\n"
        "tag fusion check: native_fusion_keeps_hp_and_cost=PASS\n"
        "tag fusion check: partner_watches_fusion=PASS\n(.|\n)*"
        "tag fusion result: case=1 PASS\n$");
    Battle_Term();
    // A case without a script ends at once with status 2.
    TagFixture_ResetForTest();
    EXPECT_EXIT(Run({"KRV_RENDER_TEST=1", "KRV_TAG_FUSION_TEST=7"}, 100, 1, 10), testing::ExitedWithCode(2),
                "tag fusion fixture: case=7 has no script\n$");
}

// The cooperative cases in the ten-actor local battle (teams by actor parity, actor 0 the only
// human), revival switched on through the tag option, run through the real loop.
TEST_F(TagFixtures, CoopCasesPassInATenActorBattle) {
    struct Case {
        const char *sw;
        const char *out;
    };
    const Case cases[] = {
        {"KRV_TAG_ASSIST_TEST=2",
         "tag joint check: ordinary_R3_preserved=PASS\ntag joint check: owned_R3_still_consumed=PASS\n"
         "tag joint check: no_ki_deducted=PASS\ntag joint check: human_keeps_control=PASS\n"
         "tag joint result: case=2 PASS\n$"},
        // Actor 0 and its ally 4 (2 is down) launch enemy 1 in turn: links 0 to 3, one a frame.
        {"KRV_TAG_RELAY_TEST=2",
         "tag relay check: ordinary_hit_does_not_start_chain=PASS\n"
         "tag relay check: friendly_hit_does_not_start_chain=PASS\n"
         "tag relay contact: actor=0 target=1 [^\n]*\ntag relay hit: actor=0 target=1 links=0 [^\n]*\n"
         "tag relay contact: actor=4 target=1 [^\n]*\ntag relay hit: actor=4 target=1 links=1 [^\n]*\n"
         "tag relay contact: actor=0 target=1 [^\n]*\ntag relay hit: actor=0 target=1 links=2 [^\n]*\n"
         "tag relay contact: actor=4 target=1 [^\n]*\ntag relay hit: actor=4 target=1 links=3 [^\n]*\n"
         "tag relay check: three_real_alternating_launches=PASS\ntag relay result: case=2 PASS\n$"},
        // Actor 2 is down beside actor 0, a human helper: a quarter of its 10,000 comes back.
        {"KRV_TAG_REVIVE_TEST=2",
         "tag revive check: partial_progress=PASS\ntag revive: actor=2 hp=2500 max=10000 helpers=1 count=1\n"
         "tag revive check: restores_correct_health=PASS\ntag revive result: case=2 PASS\n$"},
    };
    for (const Case &c : cases) {
        EXPECT_EXIT(
            {
                Fake_Relay().joint = 1;
                for (int a = 0; a < 10; a++) Fake_Tag().hp[a] = Fake_Tag().hpMax[a] = 1000;
                Fake_Tag().hp[2] = 0;
                Port_SettingSave("tag_revive_team1", 1);
                Port_SettingSave("tag_revive_seconds", 5);
                Run({"KRV_RENDER_TEST=1", c.sw}, 2000, 1, 10, true);
            },
            testing::ExitedWithCode(0), c.out)
            << c.sw;
    }
}

// Every cooperative feature in one ten-actor local battle, scripted from the sequence's updates:
// computer actor 8 asks actor 0 to join an assist, actor 2 lies downed beside actor 0, enemy 1 is
// launched by actors 0 and `relayAlly` in turn, and then actor 0 invites ally 4 to a fusion;
// the added rules are switched on in the settings (a tag battle never starts them). Each frame
// adds one hash: the state hash of the online trace and the co-op records.
struct CoopRun {
    std::vector<u32> hashes;
    std::string world, log;
    bool fused = false, asked = false, revived = false, chained = false, rules = false;
};
int sRelayAlly;
CoopRun sCoop;
BtlParamRec sCoopFusionParams;

u32 Fnv(u32 h, const void *p, size_t n) {
    for (size_t i = 0; i < n; i++) h = (h ^ static_cast<const u8 *>(p)[i]) * 0x01000193u;
    return h;
}

// Actor 0 helps first; its fusion starts once the revival is done.
constexpr int kFusionAt = 200;

void CoopScript(int update) {
    constexpr int kDowned = 216, kLaunched = 184, kLaunch = 17, kStand = 11;
    // The request was taken up by the assist update: still waiting for actor 0's answer, or ended
    // for both (these fighters have no technique to fire).
    if (update == 6) {
        const TagAssistSlot &asker = *TagAssist_Slot(8), &asked = *TagAssist_Slot(0);
        sCoop.asked = asker.wait == 89 || (asker.partner == -1 && asked.partner == -1 && asked.wait == 0);
    }
    // The downed actor 2 lies 20 units beside actor 0; later ally 4 stands there for the fusion.
    const auto beside = [](int a) {
        BtlChar *c = BtlChar_Get(a);
        Vec4 at = BtlChar_Get(0)->pose.pos;
        at.x = at.x + F32(0x41A00000);
        BtlChar_Place(c, &at, &c->pose.rot, BtlStage_FindZoneNear(-1, &at));
    };
    if (update == 5) {
        beside(2);
        // Computer actor 8 asks actor 0 to join its assist.
        TagAssistSlot &asker = *TagAssist_Slot(8), &asked = *TagAssist_Slot(0);
        asker.partner = 0;
        asker.target = TagBattle_Target(8);
        asker.wait = 90;
        asked.partner = 8;
        asked.wait = -1;
    }
    if (update == kFusionAt) {
        beside(4);
        // Both stand, with the blast the entry costs.
        for (int a : {0, 4}) {
            BtlChar_Get(a)->act.current = kStand;
            BtlChar_Get(a)->act.request = -1;
            BtlMemberGauge &g = *BtlMember_GetActiveGauge(BtlChar_Get(a));
            g.blast = g.blastMax = 2 * kTagFusionTestCost;
        }
        TagFusionTest_GiveEntry(sCoopFusionParams, 0, 4);
        TagFusion_Request(0, 0);
    }
    if (update >= 5 && update < kFusionAt) {
        BtlChar_Get(2)->act.current = kDowned;
        BtlChar_Get(0)->act.current = kStand;
    }
    if (update >= 20 && update < 24) {
        BtlChar_Get(1)->act.current = kLaunched;
        TagRelay_Hit(update % 2 ? sRelayAlly : 0, 1, kLaunch, kLaunched);
    }
    u32 h = TagOnline_StateHash(0);
    for (int a = 0; a < 10; a++) {
        h = Fnv(h, TagAssist_Slot(a), sizeof(TagAssistSlot));
        h = Fnv(h, TagRevive_Slot(a), sizeof(TagReviveSlot));
        h = Fnv(h, &TagFusion_Slot(a)->state, 4 * sizeof(s32));
    }
    h = Fnv(h, TagRelay_State(), sizeof(TagRelayState));
    sCoop.hashes.push_back(h);
    sCoop.fused = sCoop.fused || TagFusion_Busy(0);
    sCoop.revived = sCoop.revived || TagRevive_Slot(2)->progress > 0;
    sCoop.chained = sCoop.chained || TagRelay_State()->chain[1].links >= 3;
    sCoop.rules = sCoop.rules || QorGameplay_MatchActive();
}

TEST_F(TagFixtures, AllCoopFeaturesInOneBattleRunTheSameTwice) {
    constexpr int kFrames = 400;
    auto run = [](int relayAlly) {
        TagFixture_ResetForTest();
        Heap_ResetForTest();
        BattleTest_SetUpDuel(&kNoChip, &kStream);
        sCoop = CoopRun{};
        sRelayAlly = relayAlly;
        Fake_Relay().joint = 1;
        for (int a = 0; a < 10; a++) {
            Fake_Tag().hp[a] = Fake_Tag().hpMax[a] = 1000;
            Fake_Relay().target[a] = a ^ 1;
        }
        Fake_Tag().hp[2] = 0;
        for (const char *key : {"tag_revive_team1", "tech_swiftcounter2", "tech_bombardment"})
            Port_SettingSave(key, 1);
        Port_SettingSave("tag_revive_seconds", 5);
        Env({"KRV_RENDER_TEST=1"});
        setenv("KRV_TAG_ACTOR_TEST", "10", 1);
        Port_EnvResetForTest();
        Fake_Tag().active = 1;
        Battle_Init();
        Fake_Relay().local = 1;
        Fake_Sequence().fighting = 1;
        Fake_Sequence().endAt = kFrames;
        Fake_Sequence().onUpdate = CoopScript;
        testing::internal::CaptureStderr();
        Battle_Loop();
        sCoop.log = testing::internal::GetCapturedStderr();
        sCoop.world = World();
        Battle_Term();
        Port_SettingsResetForTest();
        Test_ClearSwitches();
        Fake_NeighboursReset();
        return sCoop;
    };
    const CoopRun first = run(4), second = run(4);
    ASSERT_EQ(first.hashes.size(), static_cast<size_t>(kFrames));
    EXPECT_TRUE(first.fused && first.asked && first.revived && first.chained)
        << first.fused << first.asked << first.revived << first.chained;
    EXPECT_FALSE(first.rules) << "the added rules never start in a tag battle";
    EXPECT_EQ(first.hashes, second.hashes);
    EXPECT_TRUE(first.world == second.world);
    EXPECT_EQ(first.log, second.log);
    for (const char *line : {"tag relay hit: actor=4 target=1 links=3 ", "tag revive: actor=2 hp=2500 ",
                             "tag fusion: native start actors=0,4 "})
        EXPECT_NE(first.log.find(line), std::string::npos) << line << "\n" << first.log;
    // The hashes see the script: another ally carrying the chain changes them from its frame on.
    const CoopRun other = run(6);
    ASSERT_EQ(other.hashes.size(), first.hashes.size());
    EXPECT_EQ(std::mismatch(first.hashes.begin(), first.hashes.end(), other.hashes.begin()).first -
                  first.hashes.begin(),
              20);
}

// The pause script of networked tag battles: host only, from online frame 650, one step per pass
// that has not sent its packet yet.
TEST(TagFixturePause, PauseScriptPressesItsButtonsInOrder) {
    Test_ClearSwitches();
    TagFixture_ResetForTest();
    setenv("KRV_RENDER_TEST", "1", 1);
    setenv("KRV_TAG_PAUSE_TEST", "1", 1);
    Port_EnvResetForTest();
    gPad[0].gamePressed = kGameL2;
    TagFixture_PauseScript(649, 1, 0);
    TagFixture_PauseScript(700, 0, 0);
    TagFixture_PauseScript(700, 1, 1);
    EXPECT_EQ(gPad[0].gamePressed, u32{kGameL2}) << "too early, a guest, or a pass that has sent: untouched";
    std::vector<std::pair<int, u32>> pressed;
    testing::internal::CaptureStderr();
    for (int step = 1; step <= 110; step++) {
        TagFixture_PauseScript(650 + step, 1, 0);
        if (gPad[0].gamePressed) pressed.push_back({step, gPad[0].gamePressed});
    }
    const std::string err = testing::internal::GetCapturedStderr();
    const std::vector<std::pair<int, u32>> want = {
        {1, kGameStart}, {30, kGameDown}, {50, kGameTriangle}, {70, kGameStart}, {90, kGameCross}};
    EXPECT_EQ(pressed, want);
    EXPECT_EQ(err, "tag pause fixture: START DOWN TRIANGLE START CROSS completed\n");
    Test_ClearSwitches();
    TagFixture_ResetForTest();
}

// With KRV_TAG_RETURN_TEST the second script opens the menu, returns to the fight and opens it
// again, a picture after each press.
TEST(TagFixturePause, ReturnScriptOpensReturnsAndOpensAgain) {
    Test_ClearSwitches();
    TagFixture_ResetForTest();
    setenv("KRV_RENDER_TEST", "1", 1);
    setenv("KRV_TAG_PAUSE_TEST", "1", 1);
    setenv("KRV_TAG_RETURN_TEST", "1", 1);
    Port_EnvResetForTest();
    std::vector<std::pair<int, u32>> pressed;
    testing::internal::CaptureStderr();
    for (int step = 1; step <= 110; step++) {
        TagFixture_PauseScript(650 + step, 1, 0);
        if (gPad[0].gamePressed | gPad[0].gameRepeat) pressed.push_back({step, gPad[0].gamePressed});
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tag pause fixture: START START START return completed\n");
    const std::vector<std::pair<int, u32>> want = {{1, 0x1000}, {30, 0x1000}, {60, 0x1000}};
    EXPECT_EQ(pressed, want);
    Test_ClearSwitches();
    TagFixture_ResetForTest();
}

// Online test packet: buttons by the frame within each 240, byte 6 on multiples of 150.
TEST(TagFixturePacket, OnlineTestScriptsTheLocalPacket) {
    Test_ClearSwitches();
    setenv("KRV_RENDER_TEST", "1", 1);
    setenv("KRV_TAG_ONLINE_TEST", "1", 1);
    Port_EnvResetForTest();
    struct Case {
        u32 frame, buttons;
        u8 byte6;
    };
    const Case cases[] = {
        {0, 0x12, 1},          {69, 0x12, 0},          {70, 0x40100008, 0},  {139, 0x40100008, 0},
        {140, 0x200, 0},       {150, 0x200, 1},        {189, 0x200, 0},      {190, 0x21000004, 0},
        {239, 0x21000004, 0},  {240, 0x12, 0},         {300, 0x12, 1},       {2099, 0x200, 0},
        {2100, 0x200, 1},
    };
    for (const Case &c : cases) {
        static u8 packet[18];
        std::memset(packet, 0xAA, sizeof packet);
        TagFixture_ScriptPacket(c.frame, 0, 0, packet);
        u32 b;
        std::memcpy(&b, packet, 4);
        EXPECT_EQ(b, c.buttons) << c.frame;
        EXPECT_EQ(packet[4], 0x7F) << c.frame;
        EXPECT_EQ(packet[5], 0x7F) << c.frame;
        EXPECT_EQ(packet[6], c.byte6) << c.frame;
        EXPECT_EQ(packet[7], 0) << c.frame;
        for (int i = 8; i < 18; i++) EXPECT_EQ(packet[i], 0xAA) << c.frame << " byte " << i;
        // A pending pause keeps the exchange's own packet.
        std::memset(packet, 0xAA, sizeof packet);
        TagFixture_ScriptPacket(c.frame, 0, 1, packet);
        EXPECT_EQ(packet[0], 0xAA) << c.frame;
    }
    // Without the switch the packet is left alone.
    Test_ClearSwitches();
    static u8 packet[18] = {1, 2, 3};
    TagFixture_ScriptPacket(0, 0, 0, packet);
    EXPECT_EQ(packet[0], 1);
    EXPECT_EQ(packet[6], 0);
}

TEST(TagFixturePacket, OnlineTestCompletesAtFrame2100) {
    Test_ClearSwitches();
    setenv("KRV_RENDER_TEST", "1", 1);
    setenv("KRV_TAG_ONLINE_TEST", "1", 1);
    Port_EnvResetForTest();
    testing::internal::CaptureStderr();
    TagFixture_AfterHash(2070, 0xDEADBEEF, 1);
    const std::string line = testing::internal::GetCapturedStderr();
    EXPECT_EQ(line.rfind("tag online frame=2070 hash=DEADBEEF actors=", 0), 0u) << line;
    EXPECT_NE(line.find(" seat=1 hp0="), std::string::npos) << line;
    EXPECT_EXIT(TagFixture_AfterHash(2100, 0x1234, 0), testing::ExitedWithCode(0),
                "tag online frame=2100 hash=00001234 (.|\n)*tag online test completed\n$");
    Test_ClearSwitches();
}

TEST(TagFixturePacket, DeliveredInputAuditHashesEveryPacket) {
    Test_ClearSwitches();
    static u8 packets[4 * 18];
    for (int i = 0; i < 4 * 18; i++) packets[i] = static_cast<u8>(i * 7);
    // FNV-1a: the bare basis over nothing; "a" is a published test vector.
    EXPECT_EQ(TagFixture_PacketHash(packets, 0), 0x811C9DC5u);
    static const u8 kA[18] = {'a'};
    u32 one = 0x811C9DC5u;
    for (u8 b : kA) one = (one ^ b) * 0x01000193u;
    EXPECT_EQ(TagFixture_PacketHash(kA, 1), one);
    EXPECT_EQ((0x811C9DC5u ^ 'a') * 0x01000193u, 0xE40C292Cu);
    // Every byte of every actor's packet counts.
    const u32 all = TagFixture_PacketHash(packets, 4);
    packets[3 * 18 + 17] ^= 1;
    EXPECT_NE(TagFixture_PacketHash(packets, 4), all);
    setenv("KRV_RENDER_TEST", "1", 1);
    setenv("KRV_TAG_INPUT_AUDIT", "1", 1);
    Port_EnvResetForTest();
    testing::internal::CaptureStderr();
    TagFixture_FrameTaken(77, packets, 4);
    const std::string line = testing::internal::GetCapturedStderr();
    char want[128];
    std::snprintf(want, sizeof want, "tag delivered input: frame=77 hash=%08X p0=00070E15 p1=7E858C93\n",
                  TagFixture_PacketHash(packets, 4));
    EXPECT_EQ(line, want);
    Test_ClearSwitches();
}

TEST(TagFixturePacket, WaitTestHoldsThreePassesInFour) {
    Test_ClearSwitches();
    TagFixture_ResetForTest();
    EXPECT_EQ(TagFixture_HoldPass(), 0);
    setenv("KRV_RENDER_TEST", "1", 1);
    setenv("KRV_TAG_WAIT_TEST", "1", 1);
    Port_EnvResetForTest();
    int held = 0;
    for (int pass = 0; pass < 40; pass++) held += TagFixture_HoldPass();
    EXPECT_EQ(held, 30);
    Test_ClearSwitches();
}
}  // namespace
