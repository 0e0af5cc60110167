// A charged smash from a replayed pad, end to end: the replay holds the attack button, the held
// button becomes the smash command in neutral, the smash winds up and charges to full while the
// button stays down, and letting go releases it at full power. The release's blow (a blow-away
// attack record) sends the defender flying; it falls, lands, lies and gets up by itself after 90
// frames down. The frame-by-frame trace of both fighters' actions, the attacker's motion, charge and
// hit outcome flags 91..93 matches a trace written out by hand, and a second run from the same replay
// is byte-equal.
#include <cstdio>
#include <cstring>
#include <string>

#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_input.h"
#include "battle/fighter/btl_move.h"
#include "battle/flow/battle_work.h"
#include "battle/object/btl_obj_anim.h"
#include "hit_fixture.h"

namespace {

// The release motion: one attack window from frame 1 to frame 3, no tracks.
struct ReleaseMotion {
    alignas(16) u8 bytes[kBtlMotionHeader + 16 * 2];
    void Build() {
        std::memset(bytes, 0, sizeof bytes);
        bytes[1] = 2;
        u8 *open = bytes + kBtlMotionHeader, *close = open + 16;
        open[0] = 1, open[8] = 1;
        close[0] = 2, close[8] = 3;
    }
};
constexpr int kRelease = 76;          // the release of smash 0x04B
constexpr int kFullSmashAttack = 33;  // its attack record at full charge (tier 2)
constexpr int kBlowAway = 17;         // the reaction code of a blow-away (0x0D5)

class SmashEndToEnd : public HitTest {
protected:
    static constexpr int kHeld = 40;  // the attack button is held this many frames, then let go
    static constexpr int kFrames = 220;
    static inline ReleaseMotion release;

    void SetUp() override {
        HitTest::SetUp();
        UseRealInput();
        Par(0).chargeRateA = Par(0).chargeRateB = kOne;
        release.Build();
        Rec(0, kFullSmashAttack).damage = 2000;
        Rec(0, kFullSmashAttack).react = kBlowAway;
        for (int i = 0; i < 2; ++i) {
            Obj(i).anim.layer[0].length = F32(0x41200000);  // 10
            Obj(i).anim.step = kOne;
            Obj(i).hit.scale = kOne;
            F(i)->pose.unkAC = kOne;
            F(i)->act.current = F(i)->act.prev = ACT_NEUTRAL;
            BtlChar_SetHeldFlag(F(i), BtlFlag::OnGround);
        }
        FakeWorld::seq = 3;
        BtlChar_SetStageHookForTest(FakeWorld::RestartNewMotions);
        ReplayFighter0(kFrames, kHeld, 1u << 3);
    }
    void TearDown() override {
        BattleReplay_SetActive(0);
        HitTest::TearDown();
    }
    static void Frame() {
        BtlChars_SampleInput();
        BtlChars_UpdateInput();
        for (int i = 0; i < 2; ++i) {
            BtlMove_UpdateAction(F(i));
            Obj(i).anim.layer[0].data = i == 0 && F(i)->anim.cur == kRelease ? Port_Addr(release.bytes) : 0;
            BtlObjAnim_UpdateEvents(&Obj(i));
            // Within reach: the attack volume touches the defender while a window is open.
            if (Obj(i).hit.hitIndex >= 0) work[i].contact |= 1u << 24;
            else work[i].contact &= ~(1u << 24);
        }
        StandOnFloor();
        BtlColl_Update();
        KeepPlaces();
    }
    // One line per frame on which anything traced changed: "frame attacker-action motion charge
    // flags-91-92-93 defender-action".
    static std::string Run(int frames) {
        std::string trace, last;
        for (int f = 0; f < frames; ++f) {
            Frame();
            BtlChar *c = F(0);
            char line[96];
            std::snprintf(line, sizeof line, "%03X %d %.4f %d%d%d %03X", c->act.current, c->anim.cur,
                          static_cast<double>(std::bit_cast<float>(c->charge.bits)), Has(0, BtlFlag::AttackLanded),
                          Has(0, BtlFlag::AttackMissed), Has(0, BtlFlag::AttackGuarded), F(1)->act.current);
            if (line != last) trace += std::to_string(f) + " " + line + "\n";
            last = line;
        }
        return trace;
    }
};

// Written out by hand from the rules: the button held six frames is the smash command, entered on
// frame 7 as 0x04B (rush step 0); the level grows 1/22.5 a frame from the wind-up's first frame
// (rates 1.0) and is full on the 23rd; the wind-up (step 2.0) ends after five frames; the hold
// would last 1.5 s, but letting go on frame 40 releases it; the release lands at once (flag 91), the
// defender is blown away on its next update, and against a blown-away opponent the release takes the
// dash strike 0x09B past 0.7, which strikes after its 21 decide frames. The defender flies 50
// frames, falls, lands hard (0x0DC), rolls flat (0x0DB), lies (0x0D8) and gets up on its 91st frame
// down.
constexpr const char *kGolden =
    "0 00B 0 0.0000 000 00B\n"
    "7 04B 74 0.0444 000 00B\n"
    "8 04B 74 0.0889 000 00B\n"
    "9 04B 74 0.1333 000 00B\n"
    "10 04B 74 0.1778 000 00B\n"
    "11 04B 74 0.2222 000 00B\n"
    "12 04B 75 0.2667 000 00B\n"
    "13 04B 75 0.3111 000 00B\n"
    "14 04B 75 0.3556 000 00B\n"
    "15 04B 75 0.4000 000 00B\n"
    "16 04B 75 0.4444 000 00B\n"
    "17 04B 75 0.4889 000 00B\n"
    "18 04B 75 0.5333 000 00B\n"
    "19 04B 75 0.5778 000 00B\n"
    "20 04B 75 0.6222 000 00B\n"
    "21 04B 75 0.6667 000 00B\n"
    "22 04B 75 0.7111 000 00B\n"
    "23 04B 75 0.7556 000 00B\n"
    "24 04B 75 0.8000 000 00B\n"
    "25 04B 75 0.8444 000 00B\n"
    "26 04B 75 0.8889 000 00B\n"
    "27 04B 75 0.9333 000 00B\n"
    "28 04B 75 0.9778 000 00B\n"
    "29 04B 75 1.0000 000 00B\n"
    "40 04B 76 1.0000 100 00B\n"
    "41 04B 76 1.0000 100 0D5\n"
    "44 09B 407 0.0000 000 0D5\n"
    "65 09B 408 0.0000 000 0D5\n"
    "74 00B 0 0.0000 000 0D5\n"
    "92 00B 0 0.0000 000 0D9\n"
    "93 00B 0 0.0000 000 0DC\n"
    "98 00B 0 0.0000 000 0DB\n"
    "103 00B 0 0.0000 000 0D8\n"
    "194 00B 0 0.0000 000 0E1\n"
    "199 00B 0 0.0000 000 00B\n";

TEST_F(SmashEndToEnd, AHeldButtonChargesTheSmashFullAndLettingGoReleasesIt) {
    const std::string trace = Run(kFrames);
    EXPECT_EQ(trace, kGolden);
    TearDown();
    SetUp();
    EXPECT_EQ(Run(kFrames), trace) << "a second run from the same replay plays the same";
}
}  // namespace
