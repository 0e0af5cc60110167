// Whole battles of the game program on the synthetic data set: two computer fighters fight a duel
// headless from a replay file until the clock or a knock-out ends it, every health fall is the
// damage of the attack record that caused it, and the same replay ends in the same state bit for
// bit; a story battle whose script asks for the stage's destruction moves to the stage the stage
// data names. The battle watch ("KRV_BATTLE_WATCH") reports the hits, the stage and the end state.
#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/flow/battle_work.h"
#include "battle_fixture.h"
#include "support/btl_script_files.h"
#include "support/game_run.h"
#include "support/synthetic_data.h"
#include "support/test_support.h"

namespace {

struct Hit {
    int frame = 0, actor = 0, before = 0, after = 0, by = 0, action = 0, anim = 0, atk = 0, combo = 0;
};
struct EndState {
    bool seen = false;
    int frames = 0, winner = 0, judgedAt = 0, judged = 0;
    unsigned reason = 0, judgedReason = 0;
    std::string line;
};
struct StageSeen {
    int frame = 0, stage = 0, id = 0;
};
struct Watch {
    std::vector<Hit> hits;
    std::vector<StageSeen> stages;
    EndState end;
};

Watch ReadWatch(const std::string &out) {
    Watch w;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        Hit h;
        if (std::sscanf(line.c_str(),
                        "battle watch: hit frame=%d actor=%d hp=%d->%d by=%d action=%d anim=%d atk=%d combo=%d",
                        &h.frame, &h.actor, &h.before, &h.after, &h.by, &h.action, &h.anim, &h.atk, &h.combo) == 9)
            w.hits.push_back(h);
        StageSeen st;
        if (std::sscanf(line.c_str(), "battle watch: stage frame=%d stage=%d id=%d", &st.frame, &st.stage, &st.id) == 3)
            w.stages.push_back(st);
        EndState e;
        if (std::sscanf(line.c_str(), "battle watch: end frames=%d winner=%d reason=%x judged=%d,%d,%x", &e.frames,
                        &e.winner, &e.reason, &e.judgedAt, &e.judged, &e.judgedReason) == 6) {
            e.seen = true;
            e.line = line;
            w.end = e;
        }
    }
    return w;
}

// The health a blow of `damage` takes after `hitsBefore` hits of the combo: from the fifth hit on
// each takes 3 % less (at least half), rounded up to tens.
int ComboDamage(int damage, int hitsBefore) {
    if (hitsBefore >= 5) damage = static_cast<int>(static_cast<long long>(damage) * std::max(112 - 3 * hitsBefore, 50) / 100);
    return damage >= 10 && damage % 10 ? (damage / 10 + 1) * 10 : damage;
}

class WholeBattle : public BattleFixture {
protected:
    // The attract demo's battle of the two computer fighters of the set (4 against 9 on stage 12,
    // 75 seconds on the clock), or the replay `replay` when given.
    TestRunResult Run(const std::string &dir, const std::string &replay = "", const std::string &replayOut = "",
                      const std::vector<std::string> &more = {}) {
        std::vector<std::string> env = {"QOR_DATA", "QOR_SETTINGS=", "KRV_RENDER_TEST=1", "KRV_BATTLE_WATCH=1",
                                        // A far guard only: the battle ends by itself long before.
                                        "KRV_BATTLE_FRAMES=20000", "QOR_GS=off", "QOR_PAD_PLAY", "QOR_TRACE=30",
                                        "KRV_REPLAY_OUT" + (replayOut.empty() ? "" : "=" + replayOut)};
        if (replay.empty()) {
            for (const char *e : {"QOR_DEMO=1", "QOR_CHARA=4", "KRV_TEST_OPP_CHARA=9", "KRV_TEST_STAGE=12", "QOR_REPLAY"})
                env.push_back(e);
        } else {
            for (const char *e : {"QOR_DEMO", "QOR_CHARA", "KRV_TEST_OPP_CHARA", "KRV_TEST_STAGE"}) env.push_back(e);
            env.push_back("QOR_REPLAY=" + replay);
        }
        env.insert(env.end(), more.begin(), more.end());
        return Test_Run({dir + "/Zarnoth"}, env, dir, 600);
    }
    static std::string Traces(const std::string &out) {
        std::string t;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("vb ", 0) == 0 || line.rfind("battle watch: ", 0) == 0) t += line + "\n";
        return t;
    }
};

TEST_F(WholeBattle, TwoComputerFightersFightUntilTheClockOrAKnockOutEndsIt) {
    const std::string dir = Test_InstallGame("whole-battle");
    const TestRunResult r = Run(dir);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("qor: battle finished\n"), std::string::npos) << r.out;
    const Watch w = ReadWatch(r.out);
    ASSERT_TRUE(w.end.seen) << r.out << r.err;
    EXPECT_GE(w.end.frames, 2000) << w.end.line;
    // The fight was judged before the end: side 0 (1) or side 1 (2) won, by a knock-out (reason
    // bit 0) or at time up (bit 1).
    EXPECT_GT(w.end.judgedAt, 0) << w.end.line;
    EXPECT_TRUE(w.end.judged == 1 || w.end.judged == 2) << w.end.line;
    EXPECT_NE(w.end.judgedReason & 3u, 0u) << w.end.line;

    // Every fall of health is the damage (or the guard damage) of the attack record the fighter
    // that struck was using, for every record used (melee blows among them), as the combo scales
    // it: a blow that lands counts itself in the combo, a guarded one does not. Both fighters
    // struck and both gauges fell.
    ASSERT_FALSE(w.hits.empty()) << "no attack landed\n" << r.out;
    std::map<std::pair<int, int>, int> perRecord;
    int lost[2] = {0, 0};
    for (const Hit &h : w.hits) {
        ASSERT_GE(h.by, 0);
        ASSERT_LE(h.by, 1);
        const int chara = synth::kCharas[h.by];
        const int taken = h.before - h.after;
        ASSERT_GE(h.atk, 0) << "frame " << h.frame << ": a fall of " << taken << " with no attack of fighter " << h.by;
        // A blow never takes the last point of health: one that would is cut to leave it.
        const auto fits = [&](int damage) { return taken == (h.after == 1 ? std::min(damage, h.before - 1) : damage); };
        EXPECT_TRUE(fits(ComboDamage(synth::AttackDamage(chara, h.atk), h.combo - 1)) ||
                    fits(ComboDamage(synth::AttackGuardDamage(chara, h.atk), h.combo)))
            << "frame " << h.frame << ": fighter " << h.actor << " lost " << taken << " to record " << h.atk
            << " of action " << h.action << " at combo " << h.combo << " (record damage "
            << synth::AttackDamage(chara, h.atk) << ")";
        if (synth::MeleeRecord(h.action) >= 0) {
            EXPECT_EQ(h.atk, synth::MeleeRecord(h.action)) << "frame " << h.frame << ": action " << h.action;
        }
        perRecord[{h.by, h.atk}]++;
        lost[h.actor] += taken;
    }
    EXPECT_GE(perRecord.size(), 2u);
    EXPECT_GT(lost[0], 0);
    EXPECT_GT(lost[1], 0);

    // The computer's five-tap string reaches the rush's fifth blow (motion 59, record 5); landed, it
    // goes on into the melee attack actions, each link of the low string landing in turn.
    EXPECT_TRUE(std::any_of(w.hits.begin(), w.hits.end(), [](const Hit &h) { return h.anim == 59 && h.atk == 5; }));
    const auto landed = [&](int action) {
        return std::any_of(w.hits.begin(), w.hits.end(), [&](const Hit &h) { return h.action == action; });
    };
    for (int action = 123, link = 0; link < synth::kStringLinks; action += 9, link++)
        EXPECT_TRUE(landed(action)) << "melee action " << action << " never landed";
}

// The same battle with ten independent actors (the actor-count switch): every fighter's model
// binds, and each of the ten takes blows, the duel's two as much as the eight the tag layer adds.
TEST_F(WholeBattle, TenComputerFightersAllTakeBlows) {
    const std::string dir = Test_InstallGame("whole-battle-ten");
    const TestRunResult r = Run(dir, "", "", {"KRV_TAG_ACTOR_TEST=10", "KRV_BATTLE_FRAMES=1800"});
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_NE(r.err.find("tag actors: loading 10 independent actors"), std::string::npos) << r.err;
    for (const char *refused : {"qor: model: the texture file", "qor: model: the model file"})
        EXPECT_EQ(r.err.find(refused), std::string::npos) << r.err;
    const Watch w = ReadWatch(r.out);
    std::set<int> struck;
    for (const Hit &h : w.hits) struck.insert(h.actor);
    for (int actor = 0; actor < 10; actor++)
        EXPECT_EQ(struck.count(actor), 1u) << "fighter " << actor << " took no blow";
}

TEST_F(WholeBattle, TheReplayOfTheBattleEndsInTheSameStateBitForBit) {
    const std::string dir = Test_InstallGame("whole-battle-replay");
    const TestRunResult first = Run(dir, "", dir + "/battle.rep");
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    ASSERT_TRUE(Test_FileExists(dir + "/battle.rep")) << first.err;
    const TestRunResult again = Run(dir, dir + "/battle.rep");
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    const Watch a = ReadWatch(first.out), b = ReadWatch(again.out);
    ASSERT_TRUE(a.end.seen);
    ASSERT_FALSE(a.hits.empty());
    // The end line holds the judgement, every fighter's health and position bits and a hash of
    // the fighter records; the traces every 30 blanks and every hit and action line agree too.
    EXPECT_EQ(a.end.line, b.end.line);
    EXPECT_EQ(Traces(first.out), Traces(again.out));
}

}  // namespace

namespace {

// Battle script command ids: the battle command (code 1 skips the opening talk, code 3 asks for
// the stage's change) and the wait.
constexpr int kCmdBattle = 8, kCmdWait = 100;
constexpr int kScript = 3;
constexpr int kNextStage = 13;

// A scripted duel of the set's two computer fighters on stage 12 with the stage destruction rule on:
// the script's main action skips the talk, waits and asks for the stage's change.
void WriteStageChangeBattle(const std::string &dir) {
    const std::string data = dir + "/gamedata/phnvus1/";
    // Stage 12 breaks into stage 13, which has a file and a sound bank of its own; the transition
    // burst (kind 0) is file 443.
    Test_WriteFile(data + "01534.bin", synth::StageFile(synth::kStage, kNextStage));
    Test_WriteFile(data + "01535.bin", synth::StageFile(kNextStage));
    Test_WriteFile(data + "01436.bin", Test_ReadFile(data + "01435.bin"));
    Test_WriteFile(data + "00442.bin", std::string(2048, '\0'));
    using btlscript::Val;
    const std::string script = btlscript::ScriptFile(
        {{1000, {}},
         {-1,
          {{kCmdBattle, {Val(1), Val(0)}, {}},
           {kCmdWait, {Val(10.0f)}, {}},
           {kCmdBattle, {Val(3), Val(0)}, {}},
           {kCmdWait, {Val(600.0f)}, {}}}}});
    Test_WriteFile(data + "00" + std::to_string(511 + kScript - 1) + ".bin", script);

    Battle_ClearWork();
    BattleSetup_SetRule(0, 1, 8, 5, 1, synth::kStage, 1);
    for (int side = 0; side < 2; side++) {
        BattleSetup_SetSide(side, 2, side, 1, 1, 1, 0, nullptr);
        BattleSetup_SetMember(side, 0, synth::kCharas[side], side, 0, 29, F32(0x42C80000), nullptr);
    }
    BattleSetup_SetScript(kScript);
    Test_WriteFile(dir + "/stage-change.rep", Test_ReplayFileOfSetup(9000));
}

TEST_F(WholeBattle, AScriptedDestructionMovesTheBattleToTheStageTheStageDataNames) {
    const std::string dir = Test_InstallGame("whole-battle-stage-change");
    WriteStageChangeBattle(dir);
    const TestRunResult r = Run(dir, dir + "/stage-change.rep");
    EXPECT_EQ(r.signal, 0) << r.err;
    const Watch w = ReadWatch(r.out);
    ASSERT_FALSE(w.stages.empty()) << r.out << r.err;
    // The battle moves to the stage stage 12's data names: the battle's stage and, once loaded, the
    // stage bound both become 13.
    const auto moved = std::find_if(w.stages.begin(), w.stages.end(),
                                    [](const StageSeen &s) { return s.stage == kNextStage && s.id == kNextStage; });
    ASSERT_NE(moved, w.stages.end()) << r.out << r.err;
    ASSERT_TRUE(w.end.seen) << r.out << r.err;
    EXPECT_GT(w.end.frames, moved->frame);
    for (const StageSeen &s : w.stages) EXPECT_TRUE(s.stage == synth::kStage || s.stage == kNextStage) << s.stage;
}

}  // namespace
