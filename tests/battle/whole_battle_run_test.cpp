// Whole battles of the game program on the synthetic data set: two computer fighters fight a duel
// headless from a replay file until the clock or a knock-out ends it, every health fall is the
// damage of the attack record that caused it, and the same replay ends in the same state bit for
// bit. The battle watch ("KRV_BATTLE_WATCH") reports the hits and the end state.
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle_fixture.h"
#include "support/game_run.h"
#include "support/synthetic_data.h"
#include "support/test_support.h"

namespace {

struct Hit {
    int frame = 0, actor = 0, before = 0, after = 0, by = 0, action = 0, anim = 0, atk = 0;
};
struct EndState {
    bool seen = false;
    int frames = 0, winner = 0;
    unsigned reason = 0;
    std::string line;
};
struct Watch {
    std::vector<Hit> hits;
    EndState end;
};

Watch ReadWatch(const std::string &out) {
    Watch w;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        Hit h;
        if (std::sscanf(line.c_str(), "battle watch: hit frame=%d actor=%d hp=%d->%d by=%d action=%d anim=%d atk=%d",
                        &h.frame, &h.actor, &h.before, &h.after, &h.by, &h.action, &h.anim, &h.atk) == 8)
            w.hits.push_back(h);
        EndState e;
        if (std::sscanf(line.c_str(), "battle watch: end frames=%d winner=%d reason=%x", &e.frames, &e.winner,
                        &e.reason) == 3) {
            e.seen = true;
            e.line = line;
            w.end = e;
        }
    }
    return w;
}

class WholeBattle : public BattleFixture {
protected:
    // A duel of the two computer fighters (level 29) on the set's stage, 90 seconds on the clock.
    std::string Install(const std::string &name) {
        const std::string dir = Test_InstallGame(name);
        Test_WriteFile(dir + "/duel.rep", Test_DuelReplayFile(2, 29, 9000, 0, false, 3, 2));
        return dir;
    }
    TestRunResult Run(const std::string &dir, std::vector<std::string> extra = {}) {
        std::vector<std::string> env = {"QOR_DATA", "QOR_SETTINGS=", "KRV_RENDER_TEST=1", "KRV_BATTLE_WATCH=1",
                                        // A far guard only: the battle ends by itself long before.
                                        "KRV_BATTLE_FRAMES=20000", "QOR_GS=off", "QOR_PAD_PLAY", "QOR_DEMO",
                                        "QOR_REPLAY=" + dir + "/duel.rep", "QOR_TRACE=30"};
        env.insert(env.end(), extra.begin(), extra.end());
        return Test_Run({dir + "/Zarnoth"}, env, dir, 600);
    }
};

TEST_F(WholeBattle, TwoComputerFightersFightUntilTheClockOrAKnockOutEndsIt) {
    const std::string dir = Install("whole-battle");
    const TestRunResult r = Run(dir);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("qor: battle finished\n"), std::string::npos) << r.out;
    const Watch w = ReadWatch(r.out);
    ASSERT_TRUE(w.end.seen) << r.out << r.err;
    EXPECT_GE(w.end.frames, 2000) << w.end.line;
    // Side 0 (1) or side 1 (2) won, by a knock-out (reason bit 0) or at time up (bit 1); no quit.
    EXPECT_TRUE(w.end.winner == 1 || w.end.winner == 2) << w.end.line;
    EXPECT_NE(w.end.reason & 3u, 0u) << w.end.line;

    // Every fall of health is one attack record's damage (or its guard damage) of the fighter that
    // struck, and the gauges fell.
    ASSERT_FALSE(w.hits.empty()) << "no attack landed\n" << r.out;
    std::map<int, int> perRecord;
    for (const Hit &h : w.hits) {
        ASSERT_GE(h.by, 0);
        ASSERT_LE(h.by, 1);
        const int chara = synth::kCharas[h.by];
        const int taken = h.before - h.after;
        ASSERT_GE(h.atk, 0) << "frame " << h.frame << ": a fall of " << taken << " with no attack of fighter " << h.by;
        EXPECT_TRUE(taken == synth::AttackDamage(chara, h.atk) || taken == synth::AttackGuardDamage(chara, h.atk))
            << "frame " << h.frame << ": fighter " << h.actor << " lost " << taken << " to record " << h.atk
            << " of action " << h.action << " (record damage " << synth::AttackDamage(chara, h.atk) << ")";
        perRecord[h.atk]++;
    }
    EXPECT_GE(perRecord.size(), 1u);
}

TEST_F(WholeBattle, TheReplayEndsInTheSameStateBitForBit) {
    const std::string dir = Install("whole-battle-again");
    Watch runs[2];
    std::string traces[2];
    for (int i = 0; i < 2; i++) {
        const TestRunResult r = Run(dir);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        runs[i] = ReadWatch(r.out);
        std::istringstream in(r.out);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("vb ", 0) == 0) traces[i] += line + "\n";
    }
    ASSERT_TRUE(runs[0].end.seen);
    // The end line holds the result, every fighter's health and position bits and a hash of the
    // fighter records.
    EXPECT_EQ(runs[0].end.line, runs[1].end.line);
    EXPECT_EQ(runs[0].hits.size(), runs[1].hits.size());
    EXPECT_FALSE(traces[0].empty());
    EXPECT_EQ(traces[0], traces[1]);
}

}  // namespace
