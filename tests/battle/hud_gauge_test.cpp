// The gauges: health bar geometry and pips, the lagging bar's drain, ki lamps and max power, the
// blast stock, the status icons' change animation, the aura and the low-health pulse.
#include <algorithm>
#include <cstdlib>

#include "battle/flow/battle_work_flags.h"
#include "hud_fixture.h"

namespace {

// Drives side 0's gauges one node at a time and checks the sprites and work fields that result.
// Values go in through the HudGauge setters, or straight into the work block where a test needs an
// exact state, and a node update then moves the shown values and animations by one frame. The bar
// and ki displays keep a shown value beside the real one: it jumps up with a rise and drains after
// a drop. SetUp must build the HUD, reset it and select side 0 before the sprites are read.
class HudGaugeTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        InitHud();
        ASSERT_NE(gHudGauge, 0u);
        Hud_Reset();
        HudGauge_SelectSide(0);
    }
    static void Update(int node) { HudNode_Update(GNode(node)); }
    static int Palette(int i) { return GSpr(i)->texSub; }
    // Pixels the mask sprite `mask` leaves of the bar under it.
    static int Cut(int mask, int bar) { return GSpr(mask)->pos.x0 - GSpr(bar)->pos.x0; }
    // The pips' visibility is settled when node 2 is drawn, so draw that node before calling this.
    static std::vector<int> PipsShown() {
        std::vector<int> v;
        for (int i = 0; i < 6; i++)
            if (Shown(GSpr(9 + i))) v.push_back(i);
        return v;
    }
};

// One pair of shown and real health with the bar picture expected from it. A bar holds 10,000
// points over 160 pixels, and the shown value picks which bar is on top: 10,000 is still bar 0,
// while 10,001 begins bar 1.
struct BarCase {
    const char *name;
    int shown, hp;
    int topCut;       // sprite 7's cut of the top bar (8)
    int topPalette;   // sprite 8
    int lower;        // lower bar's palette, -1 hidden
    bool lagShown;    // sprites 5, 6
    int lagCut;
    std::vector<int> pips;
};

// With 35,000 the top bar holds 5,000, so its cut is 5,000 x 160 / 10,000 = 80 pixels, and the
// three bars beneath give three pips. The 3-pixel minimum applies in bar 0: 50 points would be 0
// pixels but show 3, whereas 100 points in bar 1 stay at 1. With 20,000 shown and 10,000 real, bar
// 1 stays on top, empty, and the lag covers its whole width.
TEST_F(HudGaugeTest, BarGeometry) {
    const std::vector<BarCase> cases = {
        {"one full bar, no pips", 10000, 10000, 160, 3, 3, false, 0, {}},
        {"10,001: bar 1 at 0 pixels over a full bar, one pip", 10001, 10001, 0, 4, 3, false, 0, {0}},
        {"the last point is 3 pixels wide", 1, 1, 3, 3, -1, false, 0, {}},
        {"a nearly empty bar 1 has no minimum", 10100, 10100, 1, 4, 3, false, 0, {0}},
        {"three bars and a half", 35000, 35000, 80, 1, 1, false, 0, {0, 1, 2}},
        {"five full bars and more", 60001, 60001, 0, 5, 5, false, 0, {0, 1, 2, 3, 4, 5}},
        {"one whole bar lost: empty top, full lower", 20000, 10000, 0, 4, 3, true, 160, {0}},
        {"a lag inside bar 0", 5000, 1000, 16, 3, -1, true, 80, {}},
        {"a small shown lag keeps 3 pixels", 100, 50, 3, 3, -1, true, 3, {}},
    };
    for (const BarCase &c : cases) {
        // Both values are written directly, so the pair is drawn as given, with no drain step in
        // between.
        Gauge()->hpShown[0] = c.shown;
        Gauge()->hp[0] = c.hp;
        HudGauge_UpdateHp();
        EXPECT_EQ(Cut(7, 8), c.topCut) << c.name;
        EXPECT_EQ(Palette(8), c.topPalette) << c.name;
        EXPECT_EQ(Shown(GSpr(3)), c.lower >= 0) << c.name;
        if (c.lower >= 0) {
            EXPECT_EQ(Palette(3), c.lower) << c.name;
        }
        EXPECT_EQ(Shown(GSpr(6)), c.lagShown) << c.name;
        if (c.lagShown) {
            EXPECT_EQ(Cut(5, 6), c.lagCut) << c.name;
        }
        HudNode_Draw(GNode(2), 0);
        EXPECT_EQ(PipsShown(), c.pips) << c.name;
    }
}

TEST_F(HudGaugeTest, LaggingBarDrainsAndFadesCrossedPips) {
    HudGauge_SetHp(0, 25000);
    Update(3);
    ASSERT_EQ(Gauge()->hpShown[0], 25000) << "a rise shows at once";
    HudGauge_SetHp(0, 4000);
    std::vector<int> fadeStarts;
    int frames = 0;
    while (Gauge()->hpShown[0] > 4000 && frames < 200) {
        const int before = Gauge()->hpShown[0];
        Update(3);
        frames++;
        // The last step is cut to what remains, so the shown value lands on the real health and
        // never passes it. Here 21,000 points at 200 a frame take 105 frames.
        ASSERT_EQ(before - Gauge()->hpShown[0], std::min(200, before - 4000)) << "frame " << frames;
        // The fade holds exactly one just on the frame that starts it, so each crossing is
        // recorded once.
        if (Gauge()->hpBarFade[0].value == kOne) fadeStarts.push_back(Gauge()->hpShown[0]);
    }
    EXPECT_EQ(frames, 105);
    EXPECT_EQ(fadeStarts, (std::vector<int>{20000, 10000})) << "pips 1 and 0 start fading as the bars empty";
    // Pip 0 fades over 6 frames once bar 1 is gone.
    HudGauge_SetHp(0, 15000);
    Update(3);
    HudGauge_SetHp(0, 4000);
    // Starting just above the boundary saves draining the bar down from 15,000.
    Gauge()->hpShown[0] = 10100;
    Update(3);  // crosses 10,000: the fade starts at 1 and steps from the next frame
    int fading = 0;
    HudNode_Draw(GNode(2), 0);
    while (Shown(GSpr(9))) {
        Update(3);
        HudNode_Draw(GNode(2), 0);
        fading++;
        ASSERT_LT(fading, 20);
    }
    EXPECT_EQ(fading, 6);
}

TEST_F(HudGaugeTest, FrozenBattleHoldsBarsAndShakes) {
    HudGauge_SetHp(0, 30000);
    Update(3);
    HudGauge_SetHp(0, 1000);
    HudGauge_ShakeHp(0, 15, 3);
    Update(3);
    // A copy is needed, since the node itself is what the following updates could move.
    const HudNode bar = *GNode(3);
    const int shown = Gauge()->hpShown[0];
    gBattleWork.flags |= kBwPaused;
    for (int i = 0; i < 5; i++) Update(3);
    EXPECT_EQ(Gauge()->hpShown[0], shown);
    // The one update before the pause took the count from 15 to 14. Paused updates must not use up
    // the shake, so 14 frames of it remain afterwards.
    EXPECT_EQ(Gauge()->shake[0][1].count, 14);
    EXPECT_EQ(GNode(3)->ofsX, bar.ofsX);
    EXPECT_EQ(GNode(3)->ofsY, bar.ofsY);
    // Widening to 64 bits before the complement keeps the upper flag bits set in the mask.
    gBattleWork.flags &= ~u64{kBwPaused};
    for (int i = 0; i < 14; i++) {
        Update(3);
        EXPECT_LE(std::abs(GNode(3)->ofsX), 3);
    }
    Update(3);
    EXPECT_EQ(GNode(3)->ofsX, 0) << "the shake is over";
    EXPECT_EQ(GNode(1)->ofsY, 0);
}

TEST_F(HudGaugeTest, KiLampsAndMaxPower) {
    // A ki cell holds 20,000, so 40,000 fills two and the lamp of the second, index 1, lights.
    HudGauge_SetKi(0, 40000);
    Update(4);
    std::vector<int> lit;
    for (int k = 0; k < 5; k++)
        if (Shown(GSpr(65 + k))) lit.push_back(k);
    EXPECT_EQ(lit, std::vector<int>{1}) << "ki 40,000 lights lamp 1";
    // Starts at one because the update that lit the lamp is the first frame of its fade.
    int frames = 1;
    while (GSpr(66)->a > 0 && frames < 60) {
        Update(4);
        frames++;
    }
    EXPECT_EQ(frames, 30) << "and it fades out over one second";

    HudGauge_SetKi(0, 100000);
    for (int i = 0; i < 31; i++) Update(4);
    for (int k = 0; k < 5; k++) EXPECT_TRUE(Shown(GSpr(65 + k))) << "all lamps pulse at full ki";
    const int a0 = GSpr(65)->a;
    Update(4);
    EXPECT_NE(GSpr(65)->a, a0);

    HudGauge_SetKi(0, 30000);
    HudGauge_SetMaxPower(0, 12000);
    // More than a second of updates, so that lamps left over from full ki have time to go out
    // before the check.
    for (int i = 0; i < 31; i++) Update(4);
    Update(6);
    EXPECT_TRUE(Shown(GSpr(70)) && Shown(GSpr(71)));
    EXPECT_FALSE(Shown(GSpr(72)));
    EXPECT_FALSE(Shown(GSpr(65)) || Shown(GSpr(66))) << "max-power lamps replace ki lamps 0 and 1";
    // The cells: two full, the rest hidden.
    EXPECT_TRUE(Shown(GSpr(30)) && Shown(GSpr(31)));
    EXPECT_FALSE(Shown(GSpr(32)));
}

TEST_F(HudGaugeTest, KiRowFillsFromTheBottomAndLags) {
    HudGauge_SetKi(0, 50000);
    Update(4);
    HudGauge_SetKi(0, 0);
    // After one step 49,200 is shown: two full cells of 20,000 and 9,200 in cell 2. The real ki is
    // already zero, so the lagging sprite alone shows there.
    Update(4);
    EXPECT_EQ(Gauge()->kiShown[0], 50000 - 800) << "a 50,000 drop drains 800 a frame";
    EXPECT_FALSE(Shown(GSpr(27))) << "ki cell 2 of nothing";
    const HudSprite *lag = GSpr(22);  // lagging cell 2: 9,200 of 20,000, 7 rows from the bottom
    EXPECT_TRUE(Shown(lag));
    // The top edge on screen and the top of the texture rectangle move down together, which
    // uncovers the cell from the bottom without stretching it.
    EXPECT_EQ(lag->pos.y0, 10);
    EXPECT_EQ(lag->uv.y0, 26);
    EXPECT_EQ(lag->pos.x0, 16);
    HudGauge_SetKi(0, 60000);
    Update(4);
    EXPECT_EQ(Gauge()->kiShown[0], 60000) << "a rise shows at once";
    HudGauge_SetKi(0, 50000);
    Update(4);
    EXPECT_EQ(Gauge()->kiShown[0], 60000 - 400) << "a small drop drains 400 a frame";
}

TEST_F(HudGaugeTest, BlastStockAndBar) {
    SetUpDuel();
    BtlChar_AllocAll(2);
    // Sets the maximum so that the later feed of 700,000 counts as a full gauge.
    BtlChar_Get(0)->members[0].gauge.blastMax = 700000;
    // A stock is 100,000 points, so this gives two stocks and a half-filled bar. Digit 2 is the
    // third 32-pixel cell of the first row, u 64 to 96.
    HudGauge_SetBlast(0, 250000);
    Update(8);
    const HudSprite *stock = GSpr(35);
    EXPECT_EQ((std::vector<int>{stock->uv.x0, stock->uv.x1, stock->uv.y0, stock->uv.y1}),
              (std::vector<int>{64, 96, 0, 32}))
        << "stock 2";
    EXPECT_EQ(GSpr(37)->pos.x0 - 111, 12) << "a 12-pixel bar";
    EXPECT_TRUE(Shown(GSpr(38)) && Shown(GSpr(36)));
    EXPECT_TRUE(Shown(GSpr(75))) << "a new stock flashes";
    HudGauge_SetBlast(0, 700000);
    Update(8);
    EXPECT_FALSE(Shown(GSpr(38)) || Shown(GSpr(36)) || Shown(GSpr(37))) << "full: bar and labels hide";
    EXPECT_EQ(stock->uv.x0, 96) << "stock 7";
    HudGauge_SetBlast(0, -5);
    Update(8);
    EXPECT_EQ(stock->uv.x0, 0) << "a negative gauge shows stock 0";
    BtlChar_FreeAll();
}

TEST_F(HudGaugeTest, RemovingAnIconFadesItThenSlidesTheRest) {
    HudGauge_SetStatIcons(0, 0b0111, 0b0111);
    for (int i = 0; i < 20; i++) Update(9);
    // Adding 54 puts the first slot at 0, with slots 17 pixels apart. A hidden icon reads -1.
    const auto x = [](int i) { return Shown(GSpr(43 + i)) ? GSpr(43 + i)->pos.x0 + 54 : -1; };
    ASSERT_EQ((std::vector<int>{x(0), x(1), x(2), x(3)}), (std::vector<int>{0, 17, 34, -1}));
    // Clearing bit 1 first fades icon 1 in state 1 for 6 frames, then icon 2 slides from 34 to 17
    // over 9 frames. State -1 means no change is running.
    HudGauge_SetStatIcons(0, 0b0101, 0b0101);
    int fade = 0;
    do {
        Update(9);
        fade++;
        EXPECT_EQ(x(2), 34) << "icon 2 waits while icon 1 fades";
    } while (Gauge()->statState[0] == 1 && fade < 20);
    EXPECT_EQ(fade, 6);
    std::vector<int> path;
    while (Gauge()->statState[0] != -1 && path.size() < 20) {
        Update(9);
        path.push_back(x(2));
    }
    ASSERT_EQ(path.size(), 9u);
    EXPECT_EQ(path.back(), 17);
    EXPECT_GT(path[0], 17);
    EXPECT_LT(path[0], 34);
    for (size_t i = 1; i < path.size(); i++) EXPECT_LE(path[i], path[i - 1]);
    EXPECT_EQ(x(1), -1);
}

TEST_F(HudGaugeTest, AddingAnIconFadesItInAtItsSlot) {
    HudGauge_SetStatIcons(0, 0b0011, 0b0011);
    for (int i = 0; i < 20; i++) Update(9);
    // The new icon 3 takes the third slot, at 34, because slots are packed and icon 2 is absent.
    // Its bit is missing from the last argument, which marks the raised modifiers, so it is drawn
    // dim.
    HudGauge_SetStatIcons(0, 0b1011, 0b0011);
    int frames = 0;
    while (Gauge()->statState[0] != 6 && frames < 40) {
        Update(9);
        frames++;
        EXPECT_EQ(GSpr(43)->pos.x0 + 54, 0);
        EXPECT_EQ(GSpr(44)->pos.x0 + 54, 17) << "present icons keep their slots";
    }
    // The same two lengths as in a removal: 9 frames to make room and 6 to fade.
    EXPECT_EQ(frames, 9 + 6);
    EXPECT_EQ(GSpr(46)->pos.x0 + 54, 34);
    EXPECT_EQ(GSpr(46)->a, 128);
    EXPECT_EQ(GSpr(46)->r, 64) << "a lowered modifier is dim";
    // Raised to lowered without a change of the set only recolours.
    HudGauge_SetStatIcons(0, 0b1011, 0b0001);
    Update(9);
    EXPECT_EQ(Gauge()->statState[0], -1);
    EXPECT_EQ(GSpr(44)->r, 64);
}

TEST_F(HudGaugeTest, AuraJittersUnlessFrozenAndLowHealthPulses) {
    Update(10);
    HudSprite before[10];
    for (int i = 0; i < 10; i++) before[i] = *GSpr(53 + i);
    Update(10);
    // The tenth flame's sprite becomes the blue overlay, so nine are seen.
    for (int i = 0; i < 9; i++) {
        const HudRect &a = before[i].uv, &b = GSpr(53 + i)->uv;
        EXPECT_FALSE(a.x0 == b.x0 && a.y0 == b.y0) << "flame " << i << " changes its cell every frame";
    }
    gBattleWork.flags |= kBwPaused;
    Update(10);
    for (int i = 0; i < 9; i++) {
        // Flames stand five to a row, 46 pixels apart, with rows 20 apart. Flame 7 is at x 92 and
        // y 20 - 8 = 12.
        EXPECT_EQ(GSpr(53 + i)->pos.x0, 46 * (i % 5)) << "frozen flames stand at their places";
        EXPECT_EQ(GSpr(53 + i)->pos.y0, 20 * (i / 5) - 8) << "8 pixels up";
    }
    gBattleWork.flags &= ~u64{kBwPaused};

    // Health in the last bar pulses red; above it the pulse fades out.
    SetUpDuel();
    BtlChar_AllocAll(2);
    HudGauge_SetHp(0, 10000);
    // Updates made earlier in this test may have left a pulse running. Clearing the ramp makes the
    // recorded alpha start from 0.
    Gauge()->lowHpPulse[0] = Ramp{};
    std::vector<int> alpha;
    for (int i = 0; i < 32; i++) {
        Update(10);
        alpha.push_back(GSpr(63)->a);
    }
    EXPECT_EQ(alpha[0], 0);
    EXPECT_EQ(*std::max_element(alpha.begin(), alpha.end()), 44);
    EXPECT_LT(alpha.back(), 44) << "and back down";
    // One point above the last bar is enough to stop new pulses. The first 32 updates let the
    // running one finish, and the next 32 show that none follows.
    HudGauge_SetHp(0, 10001);
    for (int i = 0; i < 32; i++) Update(10);
    EXPECT_EQ(GSpr(63)->a, 0) << "the running pulse ends and fades";
    for (int i = 0; i < 32; i++) {
        Update(10);
        EXPECT_EQ(GSpr(63)->a, 0) << "and stays out";
    }
    BtlChar_FreeAll();
}

TEST_F(HudGaugeTest, MemberSwitchSlidesThePanelAndRefills) {
    HudGauge_SetHp(0, 50000);
    Update(3);
    HudGauge_SetSwitching(0, 1);
    // Nine updates complete the slide, which carries the panel 256 pixels left of its resting x of
    // -2.
    for (int i = 0; i < 9; i++) Update(1);
    EXPECT_EQ(GNode(1)->x, -256 - 2);
    EXPECT_EQ(GNode(1)->y, -224 + 8);
    HudGauge_SetSwitching(0, 0);
    // The shown health drops to 0 as soon as switching ends, before any update.
    EXPECT_EQ(Gauge()->hpShown[0], 0) << "the new member's bars fill up";
    for (int i = 0; i < 9; i++) Update(1);
    EXPECT_EQ(GNode(1)->x, -2);
    // The argument is the slide's length in seconds, so one second needs the 30 updates that
    // follow.
    HudGauge_SlideOut(kOne);
    for (int i = 0; i < 30; i++) Update(0);
    EXPECT_EQ(GNode(0)->x, -256);
}

}  // namespace
