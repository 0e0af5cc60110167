// Duel cards: when the frame shows them and whom (session, replay viewer, preview), and where
// the two cards go for each HUD layout and battle kind.
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "overlay/ui_duel_cards.h"

namespace {

struct DuelWorld {
    int cardsOn = 1, pingOn = 1, hudUp = 1, net = 0, swap = 0, layout = 0, team = 0, modern = 0, aspect = 1333,
        preview = 0;
    std::string viewer[2], session[2];
    int viewerPing[2] = {-1, -1}, sessionPing[2] = {-1, -1};
};
DuelWorld gD;

UiDuelNeighbours Fake() {
    UiDuelNeighbours n = Ui_DuelRealNeighbours();
    n.cardsOn = [] { return gD.cardsOn; };
    n.pingOn = [] { return gD.pingOn; };
    n.battleHudUp = [] { return gD.hudUp; };
    n.viewerHud = [](char names[2][kUiDuelName], int pings[2]) {
        if (gD.viewer[0].empty() && gD.viewer[1].empty()) return 0;
        for (int s = 0; s < 2; s++) {
            snprintf(names[s], kUiDuelName, "%s", gD.viewer[s].c_str());
            pings[s] = gD.viewerPing[s];
        }
        return 1;
    };
    n.netActive = [] { return gD.net; };
    n.netName = [](int side, char *out, int cap) {
        snprintf(out, static_cast<size_t>(cap), "%s", gD.session[side].c_str());
        return out[0] ? 1 : 0;
    };
    n.latency = [](int out[2]) { out[0] = gD.sessionPing[0], out[1] = gD.sessionPing[1]; };
    n.hudSwap = [] { return gD.swap; };
    n.hudLayout = [] { return gD.layout; };
    n.team = [] { return gD.team; };
    n.modernHud = [] { return gD.modern; };
    n.aspectMilli = [] { return gD.aspect; };
    n.preview = [] { return gD.preview; };
    return n;
}

class DuelCards : public ::testing::Test {
protected:
    UiDuelNeighbours n;
    void SetUp() override {
        gD = DuelWorld{};
        n = Fake();
        Ui_SetDuelNeighboursForTest(&n);
    }
    void TearDown() override { Ui_SetDuelNeighboursForTest(nullptr); }
};

TEST_F(DuelCards, ShowOnlyWithTheBattleHudAndSomeoneToShow) {
    struct Case {
        const char *name;
        void (*set)();
        bool shown;
        const char *left, *right;
        int leftPing, rightPing;
    } const cases[] = {
        {"nothing to show", [] {}, false, "", "", -1, -1},
        {"session", [] { gD.net = 1, gD.session[0] = "Ana", gD.session[1] = "Bo", gD.sessionPing[0] = 40, gD.sessionPing[1] = 90; },
         true, "Ana", "Bo", 40, 90},
        {"swapped HUD puts player 1 left", [] { gD.net = 1, gD.swap = 1, gD.session[0] = "Ana", gD.session[1] = "Bo", gD.sessionPing[1] = 90; },
         true, "Bo", "Ana", 90, -1},
        {"session without names", [] { gD.net = 1; }, false, "", "", -1, -1},
        {"names but no session", [] { gD.session[0] = "Ana"; }, false, "", "", -1, -1},
        {"replay viewer wins over the session", [] { gD.net = 1, gD.session[0] = "Ana", gD.viewer[0] = "Cy", gD.viewer[1] = "Di", gD.viewerPing[0] = 7; },
         true, "Cy", "Di", 7, -1},
        {"preview gives sample players", [] { gD.preview = 1; }, true, "Player 1", "Player 2", -1, -1},
        {"cards off", [] { gD.cardsOn = 0, gD.preview = 1; }, false, "", "", -1, -1},
        {"HUD not up", [] { gD.hudUp = 0, gD.preview = 1; }, false, "", "", -1, -1},
    };
    for (const Case &c : cases) {
        gD = DuelWorld{};
        c.set();
        UiDuelView v;
        ASSERT_EQ(Ui_DuelCardsPlan(&v), c.shown) << c.name;
        if (!c.shown) continue;
        EXPECT_STREQ(v.left, c.left) << c.name;
        EXPECT_STREQ(v.right, c.right) << c.name;
        EXPECT_EQ(v.leftPing, c.leftPing) << c.name;
        EXPECT_EQ(v.rightPing, c.rightPing) << c.name;
    }
}

TEST_F(DuelCards, ViewFlagsComeFromLayoutRulesAspectAndSettings) {
    gD.net = 1, gD.session[0] = "Ana", gD.layout = 2, gD.team = 1, gD.modern = 1, gD.aspect = 1777, gD.pingOn = 0;
    UiDuelView v;
    ASSERT_TRUE(Ui_DuelCardsPlan(&v));
    EXPECT_TRUE(v.centered);
    EXPECT_TRUE(v.team);
    EXPECT_TRUE(v.modern);
    EXPECT_FALSE(v.latency);
    EXPECT_NEAR(v.narrow, 1333.333f / 1777, 1e-6);
    // A watched replay is never a team battle; a 4:3 picture is not narrowed.
    gD = DuelWorld{};
    gD.viewer[0] = "Cy", gD.team = 1;
    ASSERT_TRUE(Ui_DuelCardsPlan(&v));
    EXPECT_FALSE(v.team);
    EXPECT_EQ(v.narrow, 1.0f);
    EXPECT_TRUE(v.latency);
}

TEST(DuelCardPlace, InsetRowAndWidthByLayout) {
    struct Case {
        float narrow;
        bool centered, team, modern;
        float leftX, rightX, y, width;
    } const cases[] = {
        // A 512 x 448 picture: one unit a pixel.
        {1, false, false, false, 106, 406, 49, 111},
        {1, false, true, false, 106, 406, 70, 111},
        {1, false, false, true, 106, 406, 53, 111},
        {1, false, true, true, 106, 406, 88, 111},
        {0.75f, false, false, false, 79.5f, 432.5f, 49, 111},
        // Centred: inset 256 - 150 narrow; the card narrows to what is left before the middle.
        {1, true, false, false, 106, 406, 49, 111},
        {0.75f, true, false, false, 143.5f, 368.5f, 49, 105.5f},
        {0.5f, true, false, false, 181, 331, 49, 68},
    };
    for (const Case &c : cases) {
        const UiDuelPlace p = Ui_DuelCardPlace(ImVec4(0, 0, 512, 448), c.narrow, c.centered, c.team, c.modern);
        EXPECT_FLOAT_EQ(p.leftX, c.leftX) << c.narrow << c.centered;
        EXPECT_FLOAT_EQ(p.rightX, c.rightX) << c.narrow << c.centered;
        EXPECT_FLOAT_EQ(p.leftY, c.y);
        EXPECT_FLOAT_EQ(p.rightY, c.y);
        EXPECT_FLOAT_EQ(p.width, c.width);
        EXPECT_FLOAT_EQ(p.height, 23);
    }
    // Scaled into a presented rectangle.
    const UiDuelPlace p = Ui_DuelCardPlace(ImVec4(160, 0, 960, 720), 1, false, false, false);
    EXPECT_FLOAT_EQ(p.leftX, 160 + 106 * 960.0f / 512);
    EXPECT_FLOAT_EQ(p.leftY, 49 * 720.0f / 448);
    EXPECT_FLOAT_EQ(p.height, 23 * 720.0f / 448);
}

}  // namespace
