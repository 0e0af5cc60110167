// The clock and the combo counters: digit layout, palettes and the last-seconds pulse; hit counts
// that slide in and pop, damage that counts up (and scrambles its lowest digit meanwhile), the
// message banner's timing.
#include <functional>

#include "hud_fixture.h"

namespace {

// Feeds the clock and side 0's combo counters through their setters, steps single HUD nodes by
// hand and reads back the sprites and work fields. Setters store the new value and a node update
// turns it into positions, palettes and texture cells, so the tests update the node before reading
// sprites. SetUp must build and reset the HUD first, because the helpers dereference its work
// blocks. The frame counts assume 30 updates to a second.
class HudCounterTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        InitHud();
        ASSERT_NE(gHudTimer, 0u);
        ASSERT_NE(gHudCombo, 0u);
        Hud_Reset();
        HudCombo_SelectSide(0);
    }
    static void Clock() { HudNode_Update(Port_Ptr<HudNode>(Timer()->node) + 1); }
    // Digits lie four to a row in 32-pixel cells, with the texture rectangle starting one pixel
    // inside its cell. A rectangle at u 65, v 33 gives 2 + 4 x 1 = 6.
    static int Digit(const HudSprite *s) { return (s->uv.x0 - 1) / 32 + 4 * ((s->uv.y0 - 1) / 32); }
    // The damage counter as shown, -1 for a hidden place.
    static std::vector<int> DamageDigits() {
        std::vector<int> d;
        // Sprite 3 is the ones place and sprite 7 the ten-thousands, so counting down puts the
        // highest digit first and leaves the ones in element 4.
        for (int i = 4; i >= 0; i--) d.push_back(Shown(CSpr(3 + i)) ? Digit(CSpr(3 + i)) : -1);
        return d;
    }
};

struct ClockCase {
    const char *name;
    std::function<void()> feed;
    std::vector<int> x0;  // hundreds, tens, ones; -1 hidden
    std::vector<int> u0;  // their texture u (cells), same order
    int palette;
};

// Digits stand 11 pixels apart and the row shifts with its length: the ones digit is at -18 alone,
// -12 in a pair and -7 in three. In the infinity case the ones sprite's x of -1 is a real
// position, as its u of 96 shows.
TEST_F(HudCounterTest, ClockDigits) {
    const std::vector<ClockCase> cases = {
        {"100 shifts left by 27", [] { HudTimer_SetTime(100); }, {-29, -18, -7}, {32, 0, 0}, 0},
        {"1000 shows 999", [] { HudTimer_SetTime(1000); }, {-29, -18, -7}, {32, 32, 32}, 0},
        {"12 seconds", [] { HudTimer_SetTime(12); }, {-1, -23, -12}, {-1, 32, 64}, 0},
        {"5 seconds: palette 1", [] { HudTimer_SetTime(5); }, {-1, -1, -18}, {-1, -1, 32}, 1},
        {"count 5: palette 0", [] { HudTimer_SetCount(5); }, {-1, -1, -18}, {-1, -1, 32}, 0},
        {"unlimited: the infinity sign", [] { HudTimer_SetTime(-1); }, {-1, -33, -1}, {-1, 64, 96}, 0},
    };
    for (const ClockCase &c : cases) {
        c.feed();
        Clock();
        std::vector<int> x0, u0;
        for (int i : {3, 2, 1}) {
            const HudSprite *s = TSpr(i);
            x0.push_back(Shown(s) ? s->pos.x0 : -1);
            u0.push_back(Shown(s) ? s->uv.x0 : -1);
        }
        EXPECT_EQ(x0, c.x0) << c.name;
        EXPECT_EQ(u0, c.u0) << c.name;
        EXPECT_EQ(TSpr(1)->texSub, c.palette) << c.name;
        EXPECT_EQ(TSpr(1)->pos.y1, 4) << c.name;
    }
}

TEST_F(HudCounterTest, ClockPulsesOverTheLastSeconds) {
    HudTimer_SetTime(4);
    Clock();
    EXPECT_EQ(TSpr(1)->pos.y0, -28) << "no pulse at 4";
    HudTimer_SetTime(3);
    Clock();
    EXPECT_EQ(TSpr(1)->texSub, 2);
    // The pulse grows about the digit's centre: -28 to 4 becomes -44 to 20, 64 pixels high instead
    // of 32, with the middle still at -12.
    EXPECT_EQ(TSpr(1)->pos.y0, -44) << "twice the size at the start";
    EXPECT_EQ(TSpr(1)->pos.y1, 20);
    for (int i = 0; i < 15; i++) {
        // Feeding the same second again must not restart the pulse, or the digit would never
        // shrink back.
        HudTimer_SetTime(3);
        Clock();
    }
    EXPECT_EQ(TSpr(1)->pos.y0, -28) << "back to size after half a second";
    HudTimer_SetTime(2);
    Clock();
    EXPECT_EQ(TSpr(1)->pos.y0, -44) << "each second restarts it";
    HudTimer_SetCount(3);
    Clock();
    EXPECT_EQ(TSpr(1)->texSub, 0) << "a count does not pulse";
    EXPECT_TRUE(Shown(TSpr(4))) << "the counter label";
    EXPECT_FALSE(Shown(TSpr(5)));
    HudTimer_ShowMark();
    Clock();
    EXPECT_TRUE(Shown(TSpr(5)));
    HudTimer_Reset();
    Clock();
    EXPECT_FALSE(Shown(TSpr(5)));
}

TEST_F(HudCounterTest, HitsSlideInFromTheSecondAndPop) {
    HudNode *hits = CNode(5);
    HudCombo_SetHits(0, 1);
    HudNode_Update(hits);
    EXPECT_FALSE(Shown(hits)) << "one hit stays hidden";
    HudCombo_SetHits(0, 2);
    std::vector<int> x;
    for (int i = 0; i < 3; i++) {
        // The offset runs from -80 to 5, a way of 85 pixels. The middle frame is half of it,
        // -37.5, cut to -37.
        HudNode_Update(hits);
        x.push_back(hits->ofsX);
        EXPECT_TRUE(Shown(hits));
    }
    EXPECT_EQ(x, (std::vector<int>{-80, -37, 5})) << "in from the edge over 3 frames";
    EXPECT_EQ(Combo()->hitState[0], 3);
    for (int pop = 0; pop < 2; pop++) {
        // The second pass feeds the same 3 again and still expects a pop, so the feed starts it
        // and not a change of the number.
        HudCombo_SetHits(0, 3);
        HudNode_Update(hits);
        EXPECT_EQ(Combo()->hitState[0], 5) << "pop " << pop;
        EXPECT_EQ(CSpr(9)->pos.y0, -37) << "digits grow upward";
        for (int i = 0; i < 6; i++) HudNode_Update(hits);
        EXPECT_EQ(Combo()->hitState[0], 3);
        EXPECT_EQ(CSpr(9)->pos.y0, -32);
    }
    EXPECT_FALSE(Shown(CSpr(10)) || Shown(CSpr(11))) << "3 hits: one digit";
    HudCombo_SetHits(0, 123);
    HudNode_Update(hits);
    EXPECT_EQ((std::vector<int>{Digit(CSpr(11)), Digit(CSpr(10)), Digit(CSpr(9))}), (std::vector<int>{1, 2, 3}));
    // Falling from 123 to 2 marks a new combo, so the counter goes back to state 1 instead of
    // popping in place.
    HudCombo_SetHits(0, 2);
    HudNode_Update(hits);
    EXPECT_EQ(Combo()->hitState[0], 1) << "a new combo slides in again";
    HudCombo_SetHits(0, 0);
    for (int i = 0; i < 4; i++) HudNode_Update(hits);
    EXPECT_FALSE(Shown(hits));
    EXPECT_EQ(Combo()->hitState[0], 10);
}

TEST_F(HudCounterTest, DamageCountsUp) {
    HudNode *dmg = CNode(4);
    HudCombo_SetHits(0, 2);
    HudCombo_SetDamage(0, 19000, 1);
    int frames = 0, flickers = 0, prevOnes = -1;
    while (DamageDigits() != std::vector<int>{1, 9, 0, 0, 0} && frames < 100) {
        HudNode_Update(dmg);
        frames++;
        const int ones = DamageDigits()[4];
        // The first frame has no earlier digit to compare with, so at most 44 changes can be
        // counted over the 45 frames. The bound of 40 leaves room for a few repeats.
        if (frames > 1 && ones != prevOnes) flickers++;
        prevOnes = ones;
    }
    EXPECT_EQ(frames, 45) << "a 19,000 jump takes 1.5 seconds";
    EXPECT_GE(flickers, 40) << "the lowest digit scrambles while counting";
    // Capped: 250,000 is kept as 199,998 and shows 99,999.
    HudCombo_SetDamage(0, 250000, 0);
    // The stored cap is twice 99,999, while the display stops at 99,999.
    EXPECT_EQ(Combo()->damage[0], 199998);
    for (int i = 0; i < 50; i++) HudNode_Update(dmg);
    EXPECT_EQ(DamageDigits(), (std::vector<int>{9, 9, 9, 9, 9}));
    // A 6,000 jump takes 18 frames; at 99 or below nothing scrambles.
    HudCombo_Reset();
    HudCombo_SetDamage(0, 90, 0);
    int last = 0;
    for (int i = 0; i < 18; i++) {
        HudNode_Update(dmg);
        const std::vector<int> d = DamageDigits();
        // A hidden tens place reads -1 and counts as zero. The expected value climbs by 90 / 18 =
        // 5 a frame.
        const int shown = (d[3] < 0 ? 0 : 10 * d[3]) + d[4];
        EXPECT_GE(shown, last) << "frame " << i << ": counts up without scrambling";
        EXPECT_NEAR(shown, 90 * (i + 1) / 18, 1) << "frame " << i;
        last = shown;
    }
    EXPECT_EQ(last, 90);
    // From 90 to 6,090 is the 6,000 jump. The loop watches the ramp, since the scrambled ones
    // digit cannot tell when the count ends.
    HudCombo_SetDamage(0, 6090, 0);
    int n = 0;
    while (Combo()->countRamp[0].value != kOne && n < 40) {
        HudNode_Update(dmg);
        n++;
    }
    EXPECT_EQ(n, 18);
    // -1 hides the counter, then it resets.
    HudCombo_SetDamage(0, -1, 0);
    for (int i = 0; i < 4; i++) HudNode_Update(dmg);
    EXPECT_FALSE(Shown(dmg));
    EXPECT_EQ(Combo()->damage[0], 0);
}

TEST_F(HudCounterTest, NewComboCountsFromZero) {
    HudNode *dmg = CNode(4);
    HudCombo_SetHits(0, 5);
    HudCombo_SetDamage(0, 5000, 1);
    for (int i = 0; i < 30; i++) HudNode_Update(dmg);
    // Hits are fed before damage here, and the state drops to 0 at once, before any node update.
    HudCombo_SetHits(0, 2);
    EXPECT_EQ(Combo()->hitState[0], 0);
    HudCombo_SetDamage(0, 700, 1);
    EXPECT_EQ(Combo()->damageFrom[0], 0) << "a new combo counts from 0";
    // Five frames leave the count to 700 unfinished, so the next feed has to start from a partly
    // counted value.
    for (int i = 0; i < 5; i++) HudNode_Update(dmg);
    HudCombo_SetDamage(0, 1400, 0);
    EXPECT_GT(Combo()->damageFrom[0], 0) << "a later hit counts on from what is on screen";
}

TEST_F(HudCounterTest, BannerSlidesInHoldsAndSlidesOut) {
    HudNode *msg = CNode(2);
    HudCombo_SetMessage(0, 4);
    int frames = 0;
    // The update that hides the sprite is counted too, so the banner is visible after 41 updates
    // and gone after the 42nd.
    do {
        HudNode_Update(msg);
        frames++;
    } while (Shown(CSpr(0)) && frames < 100);
    EXPECT_EQ(frames, 3 + 36 + 3);
    EXPECT_EQ(msg->ofsY, 310) << "kind 4 sits low";
    EXPECT_EQ(CSpr(0)->tex, 7);
    HudNode_Update(msg);
    EXPECT_FALSE(Shown(CSpr(0))) << "idle";
}

}  // namespace
