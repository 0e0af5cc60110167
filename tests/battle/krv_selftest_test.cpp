// The in-battle self-tests over real fighter records: the rules regression's lines and result, the
// balance audit line and its animation hashes, the combat audits' shape checks, and the per-blank
// trace that starts them and ends the process.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "btl_char_fixture.h"
#include "support/battle_fakes/char_param_builder.h"
#include "devtest/krv_selftest.h"
#include "devtest/tag_audit.h"
#include "devtest/tag_fixture.h"
#include "port/core/env.h"
#include "port/core/menu_phase.h"
#include "support/test_support.h"

namespace {
std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

class SelfTest : public BtlCharTest {
protected:
    void SetUp() override {
        BtlCharTest::SetUp();
        Test_ClearSwitches();
    }
    void TearDown() override {
        gBattleWork.running = 0;
        Test_ClearSwitches();
        BtlCharTest::TearDown();
    }
    // `n` fighters on sides 0..n-1, one member each.
    static void Fighters(int n) {
        BattleSetup_Clear();
        for (int side = 0; side < n; side++) {
            BattleSetup_SetSide(side, 0, side, 1, 0, 0, 0, nullptr);
            BattleSetup_SetMember(side, 0, 4 + side, 0, 0, 0, F32(0x42C80000), nullptr);
        }
        BtlChar_AllocAll(n);
    }
    static void Env(std::initializer_list<const char *> vars) { Test_SetSwitches(vars); }
};

TEST_F(SelfTest, RulesRegressionPrintsEveryCheckThenAResultThatCountsThem) {
    // The fighters' parameter records define no form in any of the four slots.
    static CharParamSection sec[2];
    FakeWorld::withObjects = true;
    for (int i = 0; i < 2; i++) {
        FakeWorld::objs[i] = BtlObj{};
        sec[i].Clear();
        for (u8 &t : sec[i].Param().transTarget) t = 0xFF;
        sec[i].BindTo(&FakeWorld::objs[i], 4 + i);
    }
    Fighters(2);
    testing::internal::CaptureStdout();
    const int failures = Krv_RunRulesRegression();
    const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStdout());
    int checks = 0, failed = 0;
    size_t info = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        ASSERT_EQ(lines[i].rfind("krv-rule: ", 0), 0u) << lines[i];
        if (lines[i].rfind("krv-rule: PASS ", 0) == 0) checks++;
        if (lines[i].rfind("krv-rule: FAIL ", 0) == 0) checks++, failed++;
        if (lines[i].rfind("krv-rule: INFO ", 0) == 0) info = i;
    }
    // No slot defines a form: each of the four is rejected, then the rest still runs.
    ASSERT_GT(info, 0u);
    EXPECT_EQ(lines[info], "krv-rule: INFO eligible_transformations=0");
    EXPECT_EQ(lines[info - 1], "krv-rule: PASS undefined_form_rejected value=3");
    EXPECT_GT(lines.size() - info, 20u);
    EXPECT_EQ(lines.back(), "krv-rule: RESULT checks=" + std::to_string(checks) + " failures=" +
                                std::to_string(failed));
    EXPECT_EQ(failures, failed);
    // The checks that rest on rules already built pass with their values.
    for (const char *want : {"PASS extended_roster_target value=249", "PASS transform_drains_ki value=60000",
                             "PASS transform_keeps_blast value=300000", "PASS powered_transform_fraction value=24000",
                             "PASS reserved_map_38 value=38",
                             "PASS map_39_selectable value=39", "PASS map_98_selectable value=98",
                             "PASS cursor_reaches_custom_map value=3"}) {
        bool seen = false;
        for (const std::string &l : lines) seen = seen || l == std::string("krv-rule: ") + want;
        EXPECT_TRUE(seen) << want;
    }
}

TEST_F(SelfTest, BalanceAuditPrintsOneLineInItsFieldOrder) {
    Fighters(2);
    struct Case {
        int chara;
        const char *tail;
    };
    const std::string basis10 = "811c9dc5,811c9dc5,811c9dc5,811c9dc5,811c9dc5,811c9dc5,811c9dc5,811c9dc5,811c9dc5,"
                                "811c9dc5";
    const Case cases[] = {
        {4, ""},
        {35, " motion="},
        {203, " motion=811c9dc5,811c9dc5,811c9dc5"},
        {120, " throw=0"},
    };
    for (const Case &c : cases) {
        BtlChar_ActiveMember(BtlChar_Get(0))->chara = c.chara;
        testing::internal::CaptureStdout();
        EXPECT_EQ(Krv_RunBalanceAudit(), ExitStatus::Ok);
        const std::string out = testing::internal::GetCapturedStdout();
        int v[23];
        const int got = std::sscanf(
            out.c_str(),
            "balance audit: mode=%d enabled=%d fighter=%d hp=%d maxBlast=%d startKi=%d passive=%d regen=%d blast=%d "
            "charge=%d normal=%d rise=%d step=%d pursuit=%d costOne=%d costTwo=%d damageOne=%d damageTwo=%d "
            "unblockable=%d kiBlast=%d charged=%d ascending=%d limit=%d",
            &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12], &v[13],
            &v[14], &v[15], &v[16], &v[17], &v[18], &v[19], &v[20], &v[21], &v[22]);
        EXPECT_EQ(got, 23) << out;
        EXPECT_EQ(v[2], c.chara) << out;
        EXPECT_EQ(v[19], 1050) << out;  // kind 0 scales by 1.05; no ability adds to it
        std::string tail = c.tail;
        if (c.chara == 35) tail += basis10;
        const size_t at = out.find(" limit=");
        ASSERT_NE(at, std::string::npos);
        const size_t end = out.find_first_not_of("-0123456789", at + 7);
        EXPECT_EQ(out.substr(end), tail + "\n") << out;
        EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line";
    }
}

// The audit hashes at most 128 bytes of an entry, and never more than the entry holds.
TEST_F(SelfTest, AnimationHashStaysInsideItsEntry) {
    static u8 entry[256];
    struct Case {
        u32 packed;  // the entry's packed length (bytes after its 8-byte head)
        u32 hashed;
    };
    const Case cases[] = {{0, 8}, {4, 12}, {120, 128}, {121, 128}, {1000, 128}, {0xFFFFFFFFu, 128}};
    for (const Case &c : cases) {
        for (int i = 0; i < 256; i++) entry[i] = static_cast<u8>(i * 13 + 1);
        std::memcpy(entry + 4, &c.packed, 4);
        const u32 want = Krv_Fnv1a(entry, c.hashed);
        EXPECT_EQ(Krv_AnimHash(Port_Addr(entry)), want) << c.packed;
        // Bytes past what is hashed do not count.
        entry[c.hashed] ^= 0xFF;
        EXPECT_EQ(Krv_AnimHash(Port_Addr(entry)), want) << c.packed;
    }
    EXPECT_EQ(Krv_AnimHash(0), 0x811C9DC5u);
    EXPECT_EQ(Krv_Fnv1a(reinterpret_cast<const u8 *>("a"), 1), 0xE40C292Cu);
}

TEST_F(SelfTest, CombatAuditNeedsTenFighters) {
    Fighters(9);
    testing::internal::CaptureStdout();
    EXPECT_EQ(TagBattle_RunCombatAudit(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tag combat audit: ten_native_actors FAIL\n");
}

TEST_F(SelfTest, CameraAuditWithoutAnAllyPrintsNothing) {
    Fighters(2);
    Env({"KRV_TAG_CAMERA_AUDIT=1"});
    testing::internal::CaptureStdout();
    EXPECT_EQ(TagBattle_RunCombatAudit(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(SelfTest, CameraAuditGivesUpWhenNoAllyComesIntoFocus) {
    // Four fighters, teams by parity: fighter 2 is an ally, but nothing here ever moves the focus.
    Fighters(4);
    Env({"KRV_TAG_CAMERA_AUDIT=1"});
    testing::internal::CaptureStdout();
    EXPECT_EQ(TagBattle_RunCombatAudit(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tag camera audit: no ally in focus after 4 target changes\n");
}

// The hit reproduction's attacker comes from a switch: an actor outside the battle (or one whose
// victim is) ends the run with a line and status 2 instead of writing past the fighters.
TEST_F(SelfTest, HitReproductionNeutralisesPacketsAndRefusesAbsentActors) {
    Fighters(2);
    TagFixture_ResetForTest();
    static u8 packets[2 * 18];
    for (const char *actor : {"0", "1"}) {
        Test_ClearSwitches();
        Env({"KRV_RENDER_TEST=1", "KRV_TAG_HIT_REPRO=3", (std::string("KRV_TAG_HIT_ACTOR=") + actor).c_str()});
        std::memset(packets, 0x55, sizeof packets);
        BtlChar_Get(0)->injectOn = BtlChar_Get(1)->injectOn = 1;
        Fake_Sequence().state = 2;  // before the fight: nothing is placed yet
        TagFixture_FrameTaken(10, packets, 2);
        for (int a = 0; a < 2; a++) {
            const u8 *p = packets + 18 * a;
            EXPECT_EQ(p[0] | p[1] | p[2] | p[3], 0) << actor << " packet " << a;
            EXPECT_EQ(p[4], 0x7F) << actor;
            EXPECT_EQ(p[5], 0x7F) << actor;
            EXPECT_EQ(BtlChar_Get(a)->injectOn, 0) << actor;
        }
    }
    for (const char *actor : {"2", "-1", "7"}) {
        Test_ClearSwitches();
        Env({"KRV_RENDER_TEST=1", "KRV_TAG_HIT_REPRO=3", (std::string("KRV_TAG_HIT_ACTOR=") + actor).c_str()});
        EXPECT_EXIT(TagFixture_FrameTaken(10, packets, 2), testing::ExitedWithCode(2),
                    std::string("hit online repro: actors ") + actor + " and ")
            << actor;
    }
}

// The per-blank trace: which switches start which self-test, when, and the status it exits with.
TEST_F(SelfTest, TraceStartsEachSelfTestInTheFightAndExitsWithItsStatus) {
    Fighters(2);
    struct Case {
        std::vector<const char *> env;
        int state;
        u32 ticks;
        int net;
        int status;  // -1: the trace returns
        const char *out;
    };
    const Case cases[] = {
        {{"KRV_TEST_RULES=1"}, 3, 150, 0, 3, "krv-rule: RESULT checks="},
        {{"KRV_TEST_RULES=1"}, 3, 149, 0, -1, ""},
        {{"KRV_TEST_RULES=1"}, 2, 900, 0, -1, ""},
        {{"KRV_TEST_RULES=1"}, 3, 900, 1, -1, ""},
        {{"KRV_BALANCE_AUDIT=1"}, 3, 900, 0, -1, ""},
        {{"KRV_BALANCE_AUDIT=1", "KRV_RENDER_TEST=1"}, 3, 0, 0, 0, "balance audit: mode="},
        // A story test takes precedence over the balance audit, also before its own line is due.
        {{"KRV_BALANCE_AUDIT=1", "KRV_RENDER_TEST=1", "KRV_STORY_BATTLE_TEST=7"}, 3, 10, 0, -1, ""},
        {{"KRV_BALANCE_AUDIT=1", "KRV_RENDER_TEST=1", "KRV_STORY_BATTLE_TEST=7"}, 3, 60, 0, 0,
         "story-play script=7 state=3 tick=60 actors=[0-9]+,[0-9]+ PASS\n$"},
        {{"KRV_TAG_COMBAT_AUDIT=1"}, 3, 60, 0, 3, "tag combat audit: ten_native_actors FAIL"},
        {{"KRV_TAG_COMBAT_AUDIT=1"}, 3, 59, 0, -1, ""},
        {{}, 3, 900, 0, -1, ""},
    };
    gBattleWork.running = 1;
    for (const Case &c : cases) {
        Test_ClearSwitches();
        for (const char *v : c.env) Env({v});
        Fake_Sequence().state = c.state;
        Fake_Sequence().clock.ticks = c.ticks;
        Fake_Net().active = c.net;
        const std::string what = std::string(c.env.empty() ? "none" : c.env[0]) + " ticks " + std::to_string(c.ticks);
        if (c.status < 0) {
            testing::internal::CaptureStdout();
            Port_Trace(1);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << what;
        } else {
            // Standard output joins standard error in the child, so the line it flushed is seen.
            EXPECT_EXIT(
                {
                    dup2(2, 1);
                    Port_Trace(1);
                    std::exit(99);
                },
                testing::ExitedWithCode(c.status), c.out)
                << what;
        }
    }
    // Outside a battle nothing runs, whatever the sequence says.
    gBattleWork.running = 0;
    Env({"KRV_TEST_RULES=1"});
    Fake_Sequence().state = 3;
    Fake_Sequence().clock.ticks = 900;
    Port_Trace(1);
    Fake_Net().active = 0;
}
}  // namespace
