// Tag battles configured from a room and run through the real battle loop: an offline room of two
// players on a split screen carries the split spectator fixture's script to its end, and the
// online co-op fixture passes over the exchange tests' room, which hands out the host's health
// rule, options, rules revision and combat words as an online room does.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/battle_fixture.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_place.h"
#include "battle/flow/battle.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_battle_setup.h"
#include "devtest/tag_fixture.h"
#include "port/console/dma_channel.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/tagnet/tag_team_net.h"
#include "support/battle_duel.h"
#include "support/quiet_stream.h"
#include "sys/heap.h"
#include "sys/stream.h"
#include "tag_net/fake_room.h"

namespace {
void StartById(ADXT, int) {}
const StreamNeighbours kStream = QuietStream(StartById);
void NoGif(u32, u32, int) {}
void NoVif(u32, int) {}
constexpr PortDmaTargets kNoChip = {NoGif, NoVif};
constexpr int kFighters[2] = {4, 5};  // the duel's two fighters, whose records the battle builds

class TagRoomBattle : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        BattleTest_SetUpDuel(&kNoChip, &kStream);
        TagFixture_ResetForTest();
        Room_Reset();
        Port_TagClose();
        Port_SettingsResetForTest();
        // The tag layer answers for itself: its activity, targets and the fighters' health.
        TagBattle_SetHooksForTest(nullptr);
        Fake_InstallCharHooks(true);
    }
    void TearDown() override {
        Port_TagClose();
        Port_SettingsResetForTest();
        Stream_SetNeighboursForTest(nullptr);
        Port_DmaSetTargetsForTest(nullptr);
        TagFixture_ResetForTest();
        Fake_InstallTagHooks();
        BattleFixture::TearDown();
    }
    static void Env(const std::vector<std::string> &vars) {
        for (const std::string &v : vars) {
            const size_t eq = v.find('=');
            setenv(v.substr(0, eq).c_str(), v.substr(eq + 1).c_str(), 1);
        }
        Port_EnvResetForTest();
    }
    // Every seat's choice in the room's draft order, then the battle from the room.
    static void Draft() {
        for (int seat; (seat = Port_TagDraftSeat()) >= 0;) Port_TagChoiceItems(kFighters[seat & 1], 0, nullptr);
        TagBattle_SetArena(gBattleWork.setup.rule.stage, gBattleWork.setup.rule.bgm);
        ASSERT_EQ(TagBattle_ConfigureLocal(), 1) << Port_TagError();
    }
    static void Run(int frames, void (*onUpdate)(int) = nullptr) {
        Battle_Init();
        Fake_Sequence().fighting = 1;
        Fake_Sequence().endAt = frames;
        Fake_Sequence().onUpdate = onUpdate;
        Battle_Loop();
    }
};

// Pane lines in the order the fixture's script runs them, each passing.
std::string Passes(const std::vector<const char *> &checks) {
    std::string re;
    for (const char *c : checks) re += std::string("tag spectator check: ") + c + "=PASS\n(.|\n)*";
    return re + "tag spectator result: PASS\n$";
}

TEST_F(TagRoomBattle, SplitScreenPanesFollowTheirPlayersThroughTheSpectatorScript) {
    EXPECT_EXIT(
        {
            ASSERT_EQ(Port_TagStartOffline(2, 5, 5, 4, 2, 0, 0), 1);
            Draft();
            Env({"KRV_RENDER_TEST=1", "KRV_TAG_SPLIT_SPECTATOR_TEST=2"});
            Run(3000);
            std::exit(99);
        },
        testing::ExitedWithCode(0),
        Passes({"local_two_player", "requested_roster", "own_body_on_ko", "cycles_to_living_ally",
                "live_second_pad_keeps_view", "fallen_viewed_ally_returns_to_own_body",
                "return_and_independent_second_pad", "pause_ignores_switch", "first_pad_rotates_own_render_camera",
                "second_camera_remains_independent", "cinematic_preserves_split_views",
                "native_revival_restores_own_view", "native_pad_and_orbit_reset", "reset_clears_spectator_choices"}));
}

// These fighters have no motions: one knocked out lies where it fell, in the downed action, as a
// lying motion would keep it.
Vec4 sFellAt[10];
bool sDown[10];
void LieDown(int) {
    for (int a = 0; a < BtlChar_GetCount() && a < 10; a++) {
        BtlChar *c = BtlChar_Get(a);
        if (BtlMember_GetActiveGauge(c)->health > 0) {
            sDown[a] = false;
            continue;
        }
        if (!sDown[a]) sFellAt[a] = c->pose.pos;
        sDown[a] = true;
        BtlChar_Place(c, &sFellAt[a], &c->pose.rot, BtlStage_FindZoneNear(-1, &sFellAt[a]));
        c->act.current = 216;
        c->act.request = c->act.queue[0] = -1;
    }
}

// The revival variant: two players on one team, the second stands by the fallen first until the
// room's revival brings it back.
TEST_F(TagRoomBattle, TheSecondPlayerRevivesTheFirstAndItsPaneComesHome) {
    EXPECT_EXIT(
        {
            Port_SettingSave("tag_revive_team1", 1);
            ASSERT_EQ(Port_TagStartOffline(4, 2, 2, 4, 2, 0, 0), 1);
            Draft();
            Env({"KRV_RENDER_TEST=1", "KRV_TAG_SPLIT_SPECTATOR_TEST=1"});
            Run(3000, LieDown);
            std::exit(99);
        },
        testing::ExitedWithCode(0),
        Passes({"local_two_player", "requested_roster", "own_body_on_ko", "cycles_to_living_ally",
                "live_second_pad_keeps_view", "native_revival_restores_own_view", "native_pad_and_orbit_reset",
                "reset_clears_spectator_choices"}));
    // Without the room's revival the fallen player stays down: the script says so and fails.
    EXPECT_EXIT(
        {
            ASSERT_EQ(Port_TagStartOffline(4, 2, 2, 4, 2, 0, 0), 1);
            Draft();
            Env({"KRV_RENDER_TEST=1", "KRV_TAG_SPLIT_SPECTATOR_TEST=1"});
            Run(3000, LieDown);
            std::exit(99);
        },
        testing::ExitedWithCode(1), "native_revival_restores_own_view=FAIL\n(.|\n)*tag spectator result: FAIL\n$");
}

// The online co-op fixture's mode 5 in a ten-seat online room: the host (seat 0) and its ally on
// seat 2 are people, the others computers; the room carries actor 0's health rule (80,000 at most,
// 40,000 to start), three healing items and team 1's revival, the second rules revision with
// actor 0 a boss dealing 150 % and taking 50 %. The exchange runs on the room's quiet peers.
TEST_F(TagRoomBattle, TheCoopFixturePassesOverTheOnlineRoom) {
    FakeRoom &r = Room();
    Room_TenSeats();
    r.network = 1;
    r.rulesV2 = 1;
    r.humans = 2;
    r.delay = 0;
    r.quietPeers = 1;
    r.stage = gBattleWork.setup.rule.stage;
    r.bgm = gBattleWork.setup.rule.bgm;
    r.time = 4;
    for (int s = 0; s < 10; s++) {
        r.cpu[s] = s != 0 && s != 2;
        r.chara[s] = kFighters[s & 1];
    }
    r.combat[0] = 150u | 50u << 9 | 1u << 18;
    r.hasHealth[0] = 1;
    const int rule[5] = {1, 80000, 40000, 100, 0};
    std::copy(rule, rule + 5, r.health[0]);
    r.options = {{"tag_off_tovari", 3}, {"tag_revive_team1", 1}};
    ASSERT_EQ(TagBattle_ConfigureLocal(), 1);
    EXPECT_EXIT(
        {
            Env({"KRV_RENDER_TEST=1", "KRV_TAG_COOP_TEST=5"});
            Run(4000);
            std::exit(99);
        },
        testing::ExitedWithCode(0),
        "tag online coop check: human_allies_in_independent_seats=PASS seat=0\n"
        "tag online coop check: host_health_reaches_guest=PASS seat=0\n"
        "tag online coop check: host_gameplay_options=PASS seat=0\n"
        "tag online coop check: host_boss_rules_reach_guest=PASS seat=0\n"
        "tag online coop check: independent_damage_and_resistance=PASS seat=0\n"
        // The scripted packets went out through the exchange and came back as seat 0's pad.
        "(.|\n)*tag online coop input: frame=621 packet=01/10 [^\n]*\n"
        "(.|\n)*tag online coop input: frame=706 packet=01/11 [^\n]*\n"
        "tag online coop result: PASS seat=0\n$");
}
}  // namespace
