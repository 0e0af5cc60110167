// A rush super from a replayed pad, end to end: the replay holds the technique button and taps the
// blast button, the command reaches neutral as the first super's predicate, the straight rush dash
// (class 2) winds up, measures its three steps' hits and dashes into fighter 1; the rush collision
// starts the throw, the attacker enters its sequence (301) and the victim, thrown (reaction 34),
// its own (313). Both play their step motions together, the attacker's queue holds the technique's
// damage, the victim's health falls on the attacker's hit events, and when the last step ends the
// attacker goes back to neutral and the victim to its landing action. The frame-by-frame trace
// matches a trace written out by hand, and a second run from the same replay is byte-equal.
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_input.h"
#include "battle/fighter/btl_move.h"
#include "battle/flow/battle_work.h"
#include "battle/object/btl_obj_anim.h"
#include "hit_fixture.h"
#include "support/btl_obj_files.h"
#include "sys/heap.h"

namespace {

constexpr int kBase = 34 * 2 + 193;        // class 2's motions
constexpr int kAtkStep = kBase + 23;       // the attacker's step motions, then the victim's
constexpr int kVicStep = kBase + 28;
constexpr int kSteps = 3;
constexpr int kStepLength = 10;
constexpr int kDamage = 1234;              // the technique's base damage: 1,240 rounded to tens
constexpr u64 kHitEvent = 0x200000000ull;  // a step's hit: one share of the queue

class RushEndToEnd : public HitTest {
protected:
    static constexpr int kFrames = 80;

    // Motion n of both fighters: `length` frames with hit events at `hits`.
    static void Motion(int n, u16 length, std::vector<u16> hits = {}) {
        ObjMotion m;
        m.length = length;
        for (u16 f : hits) m.events.push_back({kHitEvent, f, 0, 0});
        const ObjBytes packed = ObjPacked(m.Bytes());
        const GAddr at = Heap_Alloc(static_cast<int>(packed.size() + 16), 64, 0, kHeapAny);
        ASSERT_NE(at, 0u);
        std::memcpy(Port_Ptr(at), packed.data(), packed.size());
        for (int i = 0; i < 2; ++i) Obj(i).tbl.anims[n] = at;
    }

    void SetUp() override {
        HitTest::SetUp();
        UseRealInput();
        std::memset(FF::animFlags, 0, sizeof FF::animFlags);
        // Slot 2 is a straight rush dash (type 6, action 286) that never walks up first.
        FF::Set(0, ActParam::SuperType, 2, 6);
        FF::Set(0, ActParam::SuperFlags, 2, 0x200);
        BtlSuperData &s = sec[0].Super();
        s.id[0] = 600;
        s.damage[0] = kDamage;
        s.ki[0] = 20000;
        s.steps[0] = kSteps;
        s.lastStep[0] = -1;
        s.unk220[0] = -1;  // no partner
        s.rushSpeed[0] = Fl(20.0f);  // 1.85 a frame
        s.shotTime[0] = Fl(2.0f);
        for (auto &row : s.throwChara) row[0] = -1;
        // The dash: wind-up, fire and its loop, recovery; the steps, the attacker's with two hits.
        Motion(kBase, 3);
        Motion(kBase + 1, 3);
        Motion(kBase + 2, 4);
        Motion(kBase + 3, 30);
        Motion(kBase + 6, 6);
        for (int k = 0; k < kSteps; ++k) {
            Motion(kAtkStep + k, kStepLength, {3, 7});
            Motion(kVicStep + k, kStepLength);
        }
        for (int i = 0; i < 2; ++i) StandReady(i);
        FakeWorld::seq = 3;
        BtlChar_SetStageHookForTest(FakeWorld::RestartNewMotions);
        // The technique button held, the blast button tapped under it: the first super's command.
        BtlReplay *rec = BattleReplay_Record();
        BtlReplayTrack &t = rec->track[0];
        t.count = kFrames;
        for (int f = 0; f < kFrames; ++f) {
            t.buttons[f] = f < 4 ? (1u << 9) | (f >= 2 ? 1u << 2 : 0u) : 0u;
            t.stick[f][0] = t.stick[f][1] = 0x7F;
        }
        rec->track[1].count = 0;
        BattleReplay_SetActive(1);
        for (int p = 0; p < 2; ++p) {
            const BtlReplayChr rc{p};
            BtlReplay_Rewind(&rc);
        }
    }
    void TearDown() override {
        BattleReplay_SetActive(0);
        HitTest::TearDown();
    }

    // One frame in the fighter stages' order: input (with the frame's first snapshot), each
    // fighter's action and motion events, the push apart (which marks a dash stopped by its
    // opponent's body), the floor, the queued damage, the hit pass with its rush collision and the
    // frame's end.
    static void Frame() {
        BtlChars_SampleInput();
        BtlChars_UpdateInput();
        for (int i = 0; i < 2; ++i) {
            BtlMove_UpdateAction(F(i));
            BtlObjAnim_UpdateEvents(&Obj(i));
        }
        BtlChars_Snapshot(1);
        for (int i = 0; i < 2; ++i) BtlMove_PushOut(F(i));
        BtlChars_Snapshot(2);
        StandOnFloor();
        BtlMembers_UpdateQueuedDamage();
        BtlColl_Update();
        for (int i = 0; i < 2; ++i) BtlChar_EndFrame(F(i));
        KeepPlaces();
    }

    struct Seen {
        int act0, motion0, act1, motion1, total, perHit, hits, hp1, hit;
        u32 z0, z1;  // where the two stand along the line between them
        bool operator==(const Seen &) const = default;
    };
    static std::vector<Seen> Run(int frames) {
        std::vector<Seen> seen;
        for (int f = 0; f < frames; ++f) {
            Frame();
            const BtlMemberQueue &q = F(0)->queue;
            seen.push_back({F(0)->act.current, F(0)->anim.cur, F(1)->act.current, F(1)->anim.cur, q.total, q.perHit,
                            q.hits, BtlSide_GetHp(1), BtlAnim_TestAttr(F(0), kHitEvent), F(0)->pose.pos.z.bits,
                            F(1)->pose.pos.z.bits});
        }
        return seen;
    }
    // One line per frame on which anything traced changed: "frame attacker-action motion victim-action
    // motion queued-total share hits victim-health attacker-z victim-z".
    static std::string Trace(const std::vector<Seen> &seen) {
        std::string trace, last;
        for (size_t f = 0; f < seen.size(); ++f) {
            const Seen &s = seen[f];
            char line[128];
            std::snprintf(line, sizeof line, "%03X %d %03X %d %d %d %d %d %.2f %.2f", s.act0, s.motion0, s.act1,
                          s.motion1, s.total, s.perHit, s.hits, s.hp1, static_cast<double>(std::bit_cast<float>(s.z0)),
                          static_cast<double>(std::bit_cast<float>(s.z1)));
            if (line != last) trace += std::to_string(f) + " " + line + "\n";
            last = line;
        }
        return trace;
    }
};

// Written out by hand from the rules: the technique button alone guards (0x037); on frame 2 the
// blast button under it is the first super's command and the straight rush dash (0x11E, base 261)
// starts: wind-up 261 and 262, fire 263 and its loop 264 moving 20 x 10 x 0.009259258 = 1.85 a
// frame, measuring steps 0..2 (two hits each) on its first three frames. On frame 16 fighter 1's
// body stops it one radius pair (10) short of 30, the rush collision starts the throw, and on
// frame 17 the attacker is in its sequence (0x12D, steps 284..286) and the victim in its own
// (0x139, steps 289..291): 1,240 queued over 6 hits at 1,240 / 11 = 112 rounded up to 120. Each
// step (10 frames at two a frame) hits on its frames 3 and 7; the last hit deals the 640 left.
// The last step has ended by frame 32: the attacker is back in neutral, the victim down (0x0D8).
constexpr const char *kGolden =
    "0 037 52 00B 0 0 0 0 100000 0.00 30.00\n"
    "2 11E 261 00B 0 0 0 0 100000 0.00 30.00\n"
    "4 11E 262 00B 0 0 0 0 100000 0.00 30.00\n"
    "6 11E 263 00B 0 0 0 0 100000 1.85 30.00\n"
    "7 11E 263 00B 0 0 0 0 100000 3.70 30.00\n"
    "8 11E 264 00B 0 0 0 0 100000 5.56 30.00\n"
    "9 11E 264 00B 0 0 0 0 100000 7.41 30.00\n"
    "10 11E 264 00B 0 0 0 0 100000 9.26 30.00\n"
    "11 11E 264 00B 0 0 0 0 100000 11.11 30.00\n"
    "12 11E 264 00B 0 0 0 0 100000 12.96 30.00\n"
    "13 11E 264 00B 0 0 0 0 100000 14.81 30.00\n"
    "14 11E 264 00B 0 0 0 0 100000 16.67 30.00\n"
    "15 11E 264 00B 0 0 0 0 100000 18.52 30.00\n"
    "16 11E 264 00B 0 0 0 0 100000 20.00 30.00\n"
    "17 12D 284 139 289 1240 120 6 100000 20.00 30.00\n"
    "18 12D 284 139 289 1120 120 5 99880 20.00 30.00\n"
    "20 12D 284 139 289 1000 120 4 99760 20.00 30.00\n"
    "22 12D 285 139 290 1000 120 4 99760 20.00 30.00\n"
    "23 12D 285 139 290 880 120 3 99640 20.00 30.00\n"
    "25 12D 285 139 290 760 120 2 99520 20.00 30.00\n"
    "27 12D 286 139 291 760 120 2 99520 20.00 30.00\n"
    "28 12D 286 139 291 640 120 1 99400 20.00 30.00\n"
    "30 12D 286 139 291 0 120 0 98760 20.00 30.00\n"
    "32 00B 0 0D8 213 0 0 0 98760 20.00 30.00\n";

TEST_F(RushEndToEnd, ARushDashCatchesAndBothFightersStepThroughTheSequence) {
    const std::vector<Seen> seen = Run(kFrames);
    const int n = static_cast<int>(seen.size());
    int dash = -1, caught = -1, over = -1;
    for (int f = 0; f < n; ++f) {
        if (dash < 0 && seen[f].act0 == ACT_SUPER_RUSH_DASH_3) dash = f;
        if (caught < 0 && seen[f].act0 == ACT_SUPER_RUSH_SEQUENCE_0) caught = f;
        if (caught >= 0 && over < 0 && seen[f].act0 != ACT_SUPER_RUSH_SEQUENCE_0) over = f;
    }
    ASSERT_GE(dash, 0) << Trace(seen);
    ASSERT_GT(caught, dash) << Trace(seen);
    ASSERT_GT(over, caught) << Trace(seen);
    // Thrown and caught in the same frame: both sequences start together and step together.
    EXPECT_EQ(seen[caught].act1, ACT_SUPER_RUSH_SEQUENCE_3);
    for (int f = caught; f < over; ++f) {
        EXPECT_EQ(seen[f].act1, ACT_SUPER_RUSH_SEQUENCE_3) << f;
        EXPECT_EQ(seen[f].motion0 - kAtkStep, seen[f].motion1 - kVicStep) << f << "\n" << Trace(seen);
    }
    // The queue: the measured six hits, 1,240 in all, shares of 1,240 / 11 rounded up to tens.
    EXPECT_EQ(seen[caught].total, 1240);
    EXPECT_EQ(seen[caught].hits, 2 * kSteps);
    EXPECT_EQ(seen[caught].perHit, 120);
    const int hp = seen[caught].hp1;
    EXPECT_EQ(hp, 100000) << "nothing dealt before the sequence";
    // Health falls exactly on the attacker's hit events, the last taking what is left.
    int hits = 0, prev = hp;
    for (int f = caught; f < over; ++f) {
        if (seen[f].hit) ++hits;
        EXPECT_EQ(seen[f].hp1 != prev, seen[f].hit != 0) << f << "\n" << Trace(seen);
        prev = seen[f].hp1;
    }
    EXPECT_EQ(hits, 2 * kSteps);
    EXPECT_EQ(hp - seen[over].hp1, 1240) << Trace(seen);
    // Then neutral for the attacker and the landing action for the victim.
    EXPECT_EQ(seen[over].act0, ACT_NEUTRAL);
    EXPECT_NE(seen[over].act1, ACT_SUPER_RUSH_SEQUENCE_3);
    EXPECT_EQ(Trace(seen), kGolden);

    TearDown();
    SetUp();
    EXPECT_EQ(Trace(Run(kFrames)), Trace(seen)) << "a second run from the same replay plays the same";
}
}  // namespace
