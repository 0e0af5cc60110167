// A rush blow from a replayed pad, end to end at close range: the replay's button tap reaches the
// neutral handler as predicate 52, the rush plays its first blow, the blow's window opens from the
// motion's events, the hit pass deals the attack record's damage and the defender staggers at its
// next update; the HUD's combo feed counts one hit for the attacker's side. Two runs match.
#include <cstring>
#include <string>
#include <vector>

#include "battle/battle_work.h"
#include "battle/btl_char.h"
#include "battle/btl_input.h"
#include "battle/btl_move.h"
#include "battle/btl_obj_anim.h"
#include "hit_fixture.h"

namespace {

// The first rush blow's motion: one attack window from frame 3 to frame 6, no tracks.
struct BlowMotion {
    alignas(16) u8 bytes[kBtlMotionHeader + 16 * 2];
    static constexpr int kOpens = 3, kCloses = 6;
    void Build() {
        std::memset(bytes, 0, sizeof bytes);
        bytes[1] = 2;
        u8 *open = bytes + kBtlMotionHeader, *close = open + 16;
        open[0] = 1, open[8] = kOpens;
        close[0] = 2, close[8] = kCloses;
    }
};

struct FrameSeen {
    int act0, motion0, window0, act1, hp1, combo0;
    bool landed;  // the attacker's flag 91
    bool operator==(const FrameSeen &) const = default;
};

class MeleeEndToEnd : public HitTest {
protected:
    static inline BlowMotion blow;
    static constexpr int kTapFrames = 2;  // the rush button is held two frames, then let go

    void SetUp() override {
        HitTest::SetUp();
        // The action code reads the fighters' real predicates; everything else stays scripted.
        acts = BtlAct_N();
        acts.predicate = [](BtlChar *c, int id) { return BtlInput_TestAction(c, id, 1); };
        BtlAct_SetNeighboursForTest(&acts);
        blow.Build();
        Rec(0, 0).damage = 1234;
        Rec(0, 0).react = 5;
        for (int i = 0; i < 2; ++i) {
            Obj(i).anim.layer[0].length = F32(0x41200000);  // 10
            Obj(i).anim.step = kOne;
            Obj(i).hit.scale = kOne;
            F(i)->pose.unkAC = kOne;
            F(i)->act.current = F(i)->act.prev = ACT_NEUTRAL;
            BtlChar_SetHeldFlag(F(i), 15);  // on the ground
        }
        // In the fight, thirty apart (the fixture's duel): close enough that fighter 0 locks on.
        FakeWorld::seq = 3;
        BtlChar_SetStageHookForTest(FakeWorld::RestartNewMotions);
        // Fighter 0's replay track: the rush button tapped, then nothing; fighter 1's is empty.
        ReplayFighter0(40, kTapFrames, 1u << 3);
    }
    void TearDown() override {
        BattleReplay_SetActive(0);
        HitTest::TearDown();
    }

    // One frame in the fighter stages' order: input, each fighter's action and motion events
    // (the first rush blow's motion carries the window), then the hit pass. The attack volume
    // touches the defender while a window is open: the two stand within reach.
    static void Frame() {
        BtlChars_SampleInput();
        BtlChars_UpdateInput();
        for (int i = 0; i < 2; ++i) {
            BtlMove_UpdateAction(F(i));
            Obj(i).anim.layer[0].data = F(i)->anim.cur == 55 ? Port_Addr(blow.bytes) : 0;
            BtlObjAnim_UpdateEvents(&Obj(i));
            if (Obj(i).hit.hitIndex >= 0) work[i].contact |= 1u << 24;
            else work[i].contact &= ~(1u << 24);
        }
        BtlColl_Update();
    }
    static std::vector<FrameSeen> Run(int frames) {
        std::vector<FrameSeen> seen;
        for (int f = 0; f < frames; ++f) {
            Frame();
            seen.push_back({F(0)->act.current, F(0)->anim.cur, Obj(0).hit.hitIndex, F(1)->act.current, BtlSide_GetHp(1),
                            BtlSide_GetComboHits(0), Has(0, 91)});
        }
        return seen;
    }
    static inline BtlActNeighbours acts;
};

TEST_F(MeleeEndToEnd, ReplayedRushLandsItsRecordDamageAndTheDefenderStaggers) {
    const int hp = BtlSide_GetHp(1);
    const std::vector<FrameSeen> seen = Run(20);
    int rush = -1, open = -1;
    for (int f = 0; f < static_cast<int>(seen.size()); ++f) {
        if (rush < 0 && seen[f].act0 == ACT_RUSH) rush = f;
        if (open < 0 && seen[f].window0 == 0) open = f;
    }
    ASSERT_EQ(rush, kTapFrames) << "the rush starts the frame the tap is let go";
    EXPECT_EQ(seen[rush].motion0, 55) << "the first blow";
    ASSERT_GT(open, rush) << "the blow's window opens";
    for (int f = 0; f < open; ++f) {
        EXPECT_EQ(seen[f].hp1, hp) << "frame " << f << ": nothing dealt before the window";
        EXPECT_EQ(seen[f].combo0, 0) << f;
    }
    EXPECT_EQ(hp - seen[open].hp1, 1240) << "1,234 rounded up to the next ten";
    EXPECT_EQ(seen[open].combo0, 1);
    ASSERT_LT(open + 1, static_cast<int>(seen.size()));
    EXPECT_EQ(seen[open + 1].act1, 0x0C2) << "the defender staggers at its next update";
    EXPECT_EQ(seen[open + 1].hp1, seen[open].hp1) << "the window connects once";
    EXPECT_TRUE(seen[open].landed) << "the attacker landed";

    TearDown();
    SetUp();
    EXPECT_EQ(Run(20), seen) << "a second run from the same replay plays the same";
}
}  // namespace
