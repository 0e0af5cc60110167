// Movement on a scripted arena: what the entry's argument selects, arrival against the line of
// sight, path planning when the way is blocked, the frame limit between path points, and the
// steering's stick in the fighter's frame.
#include <cmath>

#include <gtest/gtest.h>

#include "ai_act_fixture.h"
#include "battle/ai/btl_ai_atk.h"
#include "battle/ai/btl_ai_move.h"
#include "battle/ai/btl_ai_pad.h"

namespace {
using namespace ai_act;

class AiMove : public AiActTest {
protected:
    void SetUp() override {
        AiActTest::SetUp();
        BtlAiWork *w = W0();
        // The stopping distances of movement types 0 to 4, in order.
        const float dist[5] = {20, 30, 150, 300, 300};
        for (int i = 0; i < 5; ++i) w->move.dist[i] = F(dist[i]);
        w->move.mode = 1;
        gArena.f[0].pos = V(0, 0, 0);
        gArena.f[1].pos = V(30, 0, 0);
        // The distance is scripted apart from the positions, so it has to match the 30 units
        // between the two fighters.
        gActAi.distance = F(30);
    }
    // One runner frame of the movement entry.
    void Frame() {
        // The pad is cleared before the dispatch and closed after it, so buttons seen afterwards
        // come from this frame.
        BtlAiWork *w = W0();
        BtlAiPad_Clear(&w->pad, 1);
        BtlAiMove_Dispatch(w);
        BtlAiPad_EndFrame(&w->pad);
    }
    // Returns after the entry's first frame, so the phase a test then reads is already the one
    // that frame led to.
    void Start(int arg) {
        Push(W0(), kSeqIdMove, arg);
        Frame();
    }
};

// The tens digit is the mode and the units digit the type: 21 gives mode 2, type 1. Tens digits 0
// and 3 leave the starting mode 1 in place, and units from 5 up, as in 17, become type 0. Division
// truncates toward zero, so -21 splits into -2 and -1: the mode stays and the type is 0.
TEST_F(AiMove, TheArgumentSelectsModeAndType) {
    struct Case {
        int arg, mode, type;
    };
    const Case cases[] = {
        {21, 2, 1},   // mode 2, close range with height
        {34, 1, 4},   // keeps the mode, random point
        {12, 1, 2},
        {3, 1, 3},
        {17, 1, 0},   // types past the five distances move as type 0
        {29, 2, 0},
        {-3, 1, 0},   // a negative remainder too
        {-21, 1, 0},
    };
    for (const Case &c : cases) {
        // An earlier case may have left mode 2, so each one starts again from mode 1.
        SetUp();
        Start(c.arg);
        EXPECT_EQ(W0()->move.mode, c.mode) << "argument " << c.arg;
        EXPECT_EQ(W0()->move.type, c.type) << "argument " << c.arg;
    }
}

TEST_F(AiMove, ArrivalNeedsAClearLineOfSightAndABlockedWayPlansAPath) {
    struct Case {
        const char *name;
        int sight;
        bool wall;
        int phase, pathCalls;
        s32 seqFlags;
    };
    // The target point lies 10 units away (20 from the opponent at 30).
    const Case cases[] = {
        {"within 20 in clear sight ends at once", 0, false, 3, 0, 0},
        {"blocked sight, clear way steers straight", 1, false, 2, 0, 0},
        {"blocked sight and way plans a path", 1, true, 2, 1, kAiMovePath | kAiMoveBlocked},
    };
    for (const Case &c : cases) {
        SetUp();
        gActAi.sight = c.sight;
        // The box spans x 4 to 6 and z -5 to 5, across the straight way from x 0 to the target
        // point at x 10.
        if (c.wall) gArena.boxes.push_back({4, -100, -5, 6, 100, 5});
        // Paths are stored goal first, with the point to head for next at the end.
        gArena.path = {V(10, 0, 0), V(5, 0, 40)};
        Start(0);
        EXPECT_EQ(W0()->seq.phase, c.phase) << c.name;
        // The planner is asked in the blocked case alone; planning also starts the timer at 60.
        EXPECT_EQ(gArena.pathCalls, c.pathCalls) << c.name;
        EXPECT_EQ(W0()->seq.flags & (kAiMovePath | kAiMoveBlocked), c.seqFlags) << c.name;
        EXPECT_EQ(W0()->move.pathTimer, c.pathCalls ? 60 : 0) << c.name;
    }
}

// The timer starts at 60 on the planning frame and movement ends on the 61st frame of waiting, so
// frames 1 to 61 without a point end at 61. Reaching one on frame 40 restarts the wait: frames 40
// to 100 are again 61.
TEST_F(AiMove, AtMost61FramesPassBetweenPathPoints) {
    struct Case {
        const char *name;
        int passAt;  // frame on which the fighter reaches the next point, 0 never
        int endAt;
    };
    const Case cases[] = {{"no point reached", 0, 61}, {"a point reached on frame 40", 40, 100}};  // frames 40..100
    for (const Case &c : cases) {
        SetUp();
        // With so small a radius, the wobble between z 0 and 19 stays well short of the near point
        // at z 40.
        gArena.f[0].radius = 0.5f;
        gArena.f[0].pos = V(-50, 0, 0);
        // The wall is far wider than the fighter's moves, so the straight way stays blocked
        // throughout the run.
        gArena.boxes.push_back({4, -100, -5000, 6, 100, 5000});  // a wall between fighter and target
        gActAi.sight = 1;
        gArena.path = {V(10, 0, 0), V(10, 0, 3000), V(-50, 0, 40)};
        int ended = 0;
        // The bound of 200 ends the loop if the movement never does; ended then stays 0 and the
        // check fails.
        for (int frame = 1; frame <= 200 && !ended; ++frame) {
            // Keep moving so the stuck detector stays quiet; arrive at the near point when asked.
            gArena.f[0].pos = V(-50, 0, frame == c.passAt ? 40.0f : static_cast<float>(frame % 20));
            if (frame == 1) Start(0);
            else Frame();
            if (W0()->seq.phase == 3) ended = frame;
        }
        EXPECT_EQ(ended, c.endAt) << c.name;
        EXPECT_EQ(W0()->move.flags & 1, 0) << c.name;
    }
}

TEST_F(AiMove, TheEndPhasePopsOnlyInClass0) {
    BtlAiWork *w = W0();
    Push(w, 9);
    Push(w, kSeqIdMove);
    // The end phase is set by hand, so no arrival is needed to reach it.
    w->seq.phase = 3;
    gArena.f[0].state = 40;
    Class(40, 10);
    Frame();
    // In class 10 the entry waits on the stack and holds 0x2. Once the class is 0 it pops, and the
    // entry below starts at phase 0.
    EXPECT_EQ(w->seq.depth, 2);
    EXPECT_EQ(w->pad.buttons, 0x2);
    Class(40, 0);
    Frame();
    EXPECT_EQ(w->seq.depth, 1);
    EXPECT_EQ(w->seq.phase, 0);
}

// Outside the radius the stick has length 0.5 here. Facing 0, +x maps to stick x and +z to
// negative stick y; a quarter turn moves +z onto negative stick x. At distance 5 of radius 10 the
// length halves to 0.25. For (60, 80), close gives 0.3 and -0.4 and drops the smaller.
TEST_F(AiMove, SteeringTurnsTheDirectionIntoTheFightersFrame) {
    struct Case {
        const char *name;
        float yaw, toX, toZ;
        float radius;
        int close;
        float sx, sy;
        s32 hold;
    };
    const float kPi2 = 1.5707964f;
    const Case cases[] = {
        {"straight along +x, facing 0", 0, 100, 0, 10, 0, 0.5f, 0, 0x2},
        {"along +z gives stick y -1", 0, 0, 100, 10, 0, 0, -0.5f, 0x2},
        {"turned a quarter", kPi2, 0, 100, 10, 0, -0.5f, 0, 0x2},
        {"inside the radius the stick shrinks", 0, 5, 0, 10, 0, 0.25f, 0, 0x2},
        {"radius 0 on the point: no stick, no fault", 0, 0, 0, 0, 0, 0, 0, 0x2},
        {"close keeps the larger axis", 0, 60, 80, 10, 1, 0, -0.4f, 0},
    };
    for (const Case &c : cases) {
        SetUp();
        BtlAiWork *w = W0();
        gArena.f[0].yaw = c.yaw;
        gArena.f[0].radius = c.radius;
        gArena.f[0].close = c.close;
        Class(0, 11);
        BtlAiPad_Clear(&w->pad, 0);
        const Vec4 to = V(c.toX, 0, c.toZ);
        BtlAiMove_Steer(w, &to, 0);
        // With radius 0 and the fighter on the point, a plain division would be 0 / 0, which is
        // NaN.
        EXPECT_FALSE(std::isnan(H(w->pad.stickX)) || std::isnan(H(w->pad.stickY))) << c.name;
        EXPECT_NEAR(H(w->pad.stickX), c.sx, 1e-5) << c.name;
        EXPECT_NEAR(H(w->pad.stickY), c.sy, 1e-5) << c.name;
        EXPECT_EQ(w->pad.buttons, c.hold) << c.name;
    }
}

// Button 0x2 is held in each case; height adds 0x800 to climb or 0x1000 to descend, and kind 1
// adds neither.
TEST_F(AiMove, SteeringClimbsAndDescendsTowardPathPoints) {
    struct Case {
        const char *name;
        float toY;
        int kind;
        s32 hold;
    };
    // y points down: a point 40 above has y -40.
    const Case cases[] = {
        {"point above climbs", -40, 0, 0x802},
        {"point below descends", 40, 0, 0x1002},
        {"heading for the target ignores height", -40, 1, 0x2},
    };
    for (const Case &c : cases) {
        SetUp();
        BtlAiWork *w = W0();
        BtlAiPad_Clear(&w->pad, 0);
        const Vec4 to = V(500, c.toY, 0);
        BtlAiMove_Steer(w, &to, c.kind);
        EXPECT_EQ(w->pad.buttons, c.hold) << c.name;
    }
}

}  // namespace

namespace {
using namespace ai_act;
using AiDispatch = AiActTest;

// All cases start with two entries at phase 2 and differ in what the interruption leaves. Movement
// and action 36 both empty the stack, but movement leaves the phase at 2 while action 36 sets it
// to 0. The follow-up keeps both entries and moves to phase 3.
TEST_F(AiDispatch, AnInterruptedMovementDropsTheStackWhileAttacksEnd) {
    struct Case {
        const char *name;
        u32 id;
        int depth, phase;
    };
    const Case cases[] = {
        {"movement drops every entry, phase untouched", kSeqIdMove, 0, 2},
        {"follow-up goes to its end phase", kSeqIdFollow, 2, 3},
        {"action 36 ends", kSeqIdAct36, 0, 0},
    };
    for (const Case &c : cases) {
        SetUp();
        nb_.oppSkillKind = [](int) { return 2; };  // the opponent runs a super technique
        gActTable.seqFlags[c.id] = 0x10;
        BtlAiWork *w = W0();
        Push(w, 9);
        Push(w, c.id);
        w->seq.phase = 2;
        gArena.f[0].state = 5;
        Class(5, 11);  // the follow-up's end waits out class 11
        // The dispatchers are called directly, so the result comes from the entry's own handling
        // and not from a runner.
        switch (c.id) {
        case kSeqIdMove: BtlAiMove_Dispatch(w); break;
        case kSeqIdFollow: BtlAiFollow_Dispatch(w); break;
        default: BtlAiAct36_Dispatch(w); break;
        }
        EXPECT_EQ(w->seq.depth, c.depth) << c.name;
        EXPECT_EQ(w->seq.phase, c.phase) << c.name;
    }
}

}  // namespace
