// Tag-team assist and rescue steering on a scripted arena: the stick's length by distance, the
// climb bits, progress watching and its give-up, detour candidates and the refused actors.
#include <cmath>

#include <gtest/gtest.h>

#include "ai_act_fixture.h"
#include "battle/ai/btl_ai_tag.h"

namespace {
using namespace ai_act;

class AiTagSteer : public AiActTest {
protected:
    void SetUp() override {
        AiActTest::SetUp();
        BtlAi_TagRescueReset();
    }
};

TEST_F(AiTagSteer, AssistStickGrowsToFullLengthAt12Units) {
    struct Case {
        const char *name;
        float x, y, z, yaw;
        float sx, sy;
        u32 buttons;
    };
    const float kPi2 = 1.5707964f;
    const Case cases[] = {
        {"half a stick at 6 units", 6, 0, 0, 0, 0.5f, 0, 0},
        {"full at 12", 12, 0, 0, 0, 1, 0, 0},
        {"full beyond", 0, 0, 50, 0, 0, -1, 0},
        {"facing turns the stick", 0, 0, 50, kPi2, -1, 0, 0},
        {"within 3 no stick but climbs", 2, -6, 0, 0, 0, 0, 0x800},
        {"within 3 no stick but descends", 0, 6, 2, 0, 0, 0, 0x1000},
        {"5 above is level", 6, -5, 0, 0, 0.5f, 0, 0},
    };
    for (const Case &c : cases) {
        SetUp();
        gArena.f[3].yaw = c.yaw;
        const Vec4 goal = V(c.x, c.y, c.z);
        BtlAi_TagAssistInput(3, &goal);
        ASSERT_EQ(gArena.injected.size(), 1u) << c.name;
        EXPECT_EQ(gArena.injected[0].obj, 3) << c.name;
        EXPECT_NEAR(gArena.injected[0].x, c.sx, 1e-6) << c.name;
        EXPECT_NEAR(gArena.injected[0].y, c.sy, 1e-6) << c.name;
        EXPECT_EQ(gArena.injected[0].buttons, c.buttons) << c.name;
    }
    // No goal: an empty input.
    SetUp();
    BtlAi_TagAssistInput(2, nullptr);
    ASSERT_EQ(gArena.injected.size(), 1u);
    EXPECT_EQ(gArena.injected[0].buttons, 0u);
}

TEST_F(AiTagSteer, ActorsOutsideTheTenAreRefused) {
    const Vec4 goal = V(100, 0, 0);
    for (int actor : {-1, -100, 10, 1 << 30}) {
        BtlAi_TagAssistInput(actor, &goal);
        BtlAi_TagAssistInput(actor, nullptr);
        EXPECT_EQ(BtlAi_TagRescueInput(actor, &goal, 0, 0), 0) << actor;
        EXPECT_EQ(BtlAi_TagRescueInput(actor, nullptr, 0, 0), 0) << actor;
        EXPECT_EQ(BtlAi_TagRescueRoute(actor), nullptr) << actor;
    }
    EXPECT_TRUE(gArena.injected.empty());
}

TEST_F(AiTagSteer, ArrivalInjectsTheChargeButtonOnlyAndClearsTheRoute) {
    struct Case {
        int charge;
        u32 buttons;
    };
    for (const Case c : {Case{0, 0}, Case{1, 0x200}}) {
        SetUp();
        const Vec4 goal = V(100, 0, 0);
        EXPECT_EQ(BtlAi_TagRescueInput(4, &goal, 0, 0), 1);
        EXPECT_EQ(BtlAi_TagRescueRoute(4)->sampled, 1);
        EXPECT_EQ(BtlAi_TagRescueInput(4, &goal, 1, c.charge), 1);
        EXPECT_EQ(gArena.injected.back().buttons, c.buttons);
        EXPECT_EQ(gArena.injected.back().x, 0.0f);
        EXPECT_EQ(gArena.injected.back().y, 0.0f);
        EXPECT_EQ(BtlAi_TagRescueRoute(4)->sampled, 0);
    }
}

TEST_F(AiTagSteer, TheRescueGivesUpOnThe150thFrameWithout10UnitsGained) {
    struct Case {
        const char *name;
        int gainAt;  // frame on which the rescuer gets 10 units nearer, 0 never
        int giveUp;
    };
    const Case cases[] = {{"never nearer", 0, 151}, {"nearer on frame 100", 100, 250}};
    for (const Case &c : cases) {
        SetUp();
        const Vec4 goal = V(0, 0, 0);
        float radius = 200;
        int gaveUp = 0;
        for (int frame = 1; frame <= 400 && !gaveUp; ++frame) {
            if (frame == c.gainAt) radius = 189;
            // Circling the goal: always moving, never nearer.
            const float a = static_cast<float>(frame) * 0.05f;
            gArena.f[5].pos = V(radius * std::cos(a), 0, radius * std::sin(a));
            if (!BtlAi_TagRescueInput(5, &goal, 0, 0)) gaveUp = frame;
        }
        EXPECT_EQ(gaveUp, c.giveUp) << c.name;
        EXPECT_EQ(BtlAi_TagRescueRoute(5)->attempts, 0) << c.name;
    }
}

TEST_F(AiTagSteer, WithAttempts2Candidate2ComesFirst) {
    TagRescueRoute route{};
    route.attempts = 2;
    const Vec4 pos = V(0, 0, 0), goal = V(0, -100, 0);  // straight above: the direction is (1, 0)
    ASSERT_EQ(BtlAi_RescueFind(&route, &pos, &goal), 1);
    EXPECT_EQ(gArena.pathCalls, 0);  // waypoints only on the first attempt
    ASSERT_FALSE(gArena.segs.empty());
    // The first candidate traced is 36 above, none sideways (segments lowered by 4).
    EXPECT_FLOAT_EQ(H(gArena.segs[0].b.x), 0.0f);
    EXPECT_FLOAT_EQ(H(gArena.segs[0].b.y), -40.0f);
    EXPECT_FLOAT_EQ(H(gArena.segs[0].b.z), 0.0f);
    EXPECT_FLOAT_EQ(H(route.point.y), -36.0f);
    EXPECT_FLOAT_EQ(H(route.point.z), 0.0f);
}

TEST_F(AiTagSteer, DetourCandidatesSkipBlockedOnesAndPreferAClearLineOn) {
    struct Case {
        const char *name;
        int attempts;
        std::vector<Box> boxes;
        int found;
        float px, py, pz;
    };
    // Fighter at the origin, goal 200 along +x: sideways is z (L = -48 gives z -48).
    const Case cases[] = {
        {"first candidate when all are equal", 0, {}, 1, 0, 0, -48},
        {"blocked first is skipped", 0, {{-5, -20, -60, 5, 20, -30}}, 1, 0, 0, 48},
        {"everything blocked", 1, {{-60, -60, -60, 60, 60, 60}}, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SetUp();
        gArena.boxes = c.boxes;
        TagRescueRoute route{};
        route.attempts = c.attempts;
        const Vec4 pos = V(0, 0, 0), goal = V(200, 0, 0);
        EXPECT_EQ(BtlAi_RescueFind(&route, &pos, &goal), c.found) << c.name;
        if (!c.found) continue;
        EXPECT_FLOAT_EQ(H(route.point.x), c.px) << c.name;
        EXPECT_FLOAT_EQ(H(route.point.y), c.py) << c.name;
        EXPECT_FLOAT_EQ(H(route.point.z), c.pz) << c.name;
    }
}

TEST_F(AiTagSteer, ABlockedLineTakesTheFirstVisibleWaypointAtLeast12Away) {
    gArena.boxes.push_back({90, -50, -20, 110, 50, 20});  // a pillar between rescuer and goal
    // Path end first; the next point (last) is too near, the one after is visible.
    gArena.path = {V(200, 0, 0), V(100, 0, 80), V(50, 0, 60), V(5, 0, 5)};
    gArena.f[6].pos = V(0, 0, 0);
    gArena.f[6].ki = 5000;
    const Vec4 goal = V(200, 0, 0);
    EXPECT_EQ(BtlAi_TagRescueInput(6, &goal, 0, 0), 1);
    const TagRescueRoute *r = BtlAi_TagRescueRoute(6);
    EXPECT_EQ(r->detour, 1);
    EXPECT_FLOAT_EQ(H(r->point.x), 50.0f);
    EXPECT_FLOAT_EQ(H(r->point.z), 60.0f);
    // 78 flat units to the waypoint, more than 30 on a detour, ki to spare: the fast approach.
    EXPECT_EQ(gArena.injected.back().buttons & 0x2, 0x2u);
}

}  // namespace
