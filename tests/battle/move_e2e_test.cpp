// Steps and jumps from a replayed pad, end to end: the replay's back-and-guard tap reaches neutral
// as predicate 25 and fighter 0 steps back (0x01B) and returns to neutral; the jump button takes it
// through the crouch (0x010) into the air (0x011), down onto a flat floor at height 0 (landing
// motion 34, standing flag 15) and back to neutral. Two runs of the same replay match.
#include <vector>

#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_input.h"
#include "battle/fighter/btl_move.h"
#include "battle/fighter/btl_place.h"
#include "battle/flow/battle_work.h"
#include "hit_fixture.h"

namespace {

struct FrameSeen {
    int act0, motion0;
    bool standing;
    u32 y;  // bits of the height
    bool operator==(const FrameSeen &) const = default;
};

class MoveEndToEnd : public HitTest {
protected:
    static constexpr u32 kBackGuard = (1u << 1) | (1u << 5);
    void SetUp() override {
        HitTest::SetUp();
        UseRealInput();
        for (int i = 0; i < 2; ++i) {
            Obj(i).anim.layer[0].length = F32(0x41200000);  // 10
            Obj(i).anim.step = kOne;
            Obj(i).hit.scale = kOne;
            F(i)->pose.unkAC = kOne;
            F(i)->pose.ground = Vec4{kZero, kZero, kZero, kOne};
            F(i)->act.current = F(i)->act.prev = ACT_NEUTRAL;
            BtlChar_SetHeldFlag(F(i), BtlFlag::OnGround);
        }
        sec[0].Move().height[0] = Fl(3.0f);  // a 30-unit jump
        FakeWorld::seq = 3;
        BattleReplay_SetActive(1);
    }
    void TearDown() override {
        BattleReplay_SetActive(0);
        HitTest::TearDown();
    }
    // Fighter 0's track: `buttons` with the stick at `stickY` for the first `held` frames, then
    // nothing; fighter 1's is empty.
    static void Track(u32 buttons, u8 stickY, int held) {
        ReplayFighter0(60, held, buttons, stickY);
        placed = false;
    }
    static inline bool placed;
    // A frame: input, the fighters' places, each fighter's lock-on and action, then the floor: the
    // movement since the frame began is kept, and a fighter at or below height 0 stands on it.
    static void Frame() {
        BtlChars_SampleInput();
        BtlChars_UpdateInput();
        if (!placed) {
            // Once the replay's first frame has put them at their start marks: thirty apart, face to
            // face, close enough for the close-range moves.
            F(0)->pose.pos = Vec4{kZero, kZero, kZero, kOne};
            F(1)->pose.pos = Vec4{kZero, kZero, Fl(30.0f), kOne};
            placed = true;
        }
        // Where each fighter stood when the frame began: what its opponent aims at.
        for (int i = 0; i < 2; ++i) BtlChar_Snapshot(F(i), &F(i)->pose.pos, &F(i)->pose.rot, 6);
        for (int i = 0; i < 2; ++i) {
            BtlChar *c = F(i);
            const Vec4 before = c->pose.pos;
            BtlChar_UpdateLockOn(c);
            BtlMove_UpdateAction(c);
            BtlPose &p = c->pose;
            p.move = Vec4{p.pos.x - before.x, p.pos.y - before.y, p.pos.z - before.z, kZero};
            if (p.pos.y >= kZero) {
                p.pos.y = kZero;
                if (p.fallSpeed > kZero) p.fallSpeed = kZero;
                BtlChar_SetHeldFlag(c, BtlFlag::OnGround);
            } else {
                BtlChar_ClearFlag(c, BtlFlag::OnGround);
            }
        }
        KeepPlaces();
    }
    static std::vector<FrameSeen> Run(int frames) {
        std::vector<FrameSeen> seen;
        for (int f = 0; f < frames; ++f) {
            Frame();
            seen.push_back({F(0)->act.current, F(0)->anim.cur, Has(0, BtlFlag::OnGround), F(0)->pose.pos.y.bits});
        }
        return seen;
    }
    static int First(const std::vector<FrameSeen> &s, int act, int from = 0) {
        for (int f = from; f < static_cast<int>(s.size()); ++f)
            if (s[f].act0 == act) return f;
        return -1;
    }
};

TEST_F(MoveEndToEnd, AReplayedBackTapStepsBackAndReturnsToNeutral) {
    Track(kBackGuard, 0x7F, 1);  // guard with the stick pulled back, one frame
    const std::vector<FrameSeen> seen = Run(30);
    const int step = First(seen, ACT_STEP_0);
    ASSERT_GE(step, 0) << "predicate 25 steps back";
    EXPECT_EQ(seen[step].motion0, 28) << "on foot";
    const int back = First(seen, ACT_NEUTRAL, step);
    ASSERT_GT(back, step) << "the step ends in neutral";
    for (int f = step; f < back; ++f) EXPECT_EQ(seen[f].act0, ACT_STEP_0) << f;

    TearDown();
    SetUp();
    Track(kBackGuard, 0x7F, 1);
    EXPECT_EQ(Run(30), seen) << "a second run from the same replay plays the same";
}

TEST_F(MoveEndToEnd, AReplayedJumpRisesFallsLandsOnTheFloorAndEndsInNeutral) {
    Track(1u << 11, 0x7F, 1);
    const std::vector<FrameSeen> seen = Run(60);
    const int crouch = First(seen, ACT_JUMP_START);
    ASSERT_GE(crouch, 0);
    const int air = First(seen, ACT_JUMP_AIR, crouch);
    ASSERT_GT(air, crouch);
    bool rose = false;
    int landing = -1;
    for (int f = air; f < static_cast<int>(seen.size()); ++f) {
        if (seen[f].act0 != ACT_JUMP_AIR) break;
        if (!seen[f].standing) rose = true;
        if (seen[f].motion0 == 34 && landing < 0) landing = f;
    }
    EXPECT_TRUE(rose) << "the take-off leaves the floor";
    ASSERT_GT(landing, air) << "the fall turns into the landing";
    EXPECT_TRUE(seen[landing].standing);
    const int back = First(seen, ACT_NEUTRAL, landing);
    ASSERT_GT(back, landing) << "the landing ends in neutral";
    EXPECT_TRUE(seen[back].standing);
    EXPECT_EQ(seen[back].y, kZero.bits);

    TearDown();
    SetUp();
    Track(1u << 11, 0x7F, 1);
    EXPECT_EQ(Run(60), seen) << "a second run from the same replay plays the same";
}
}  // namespace
