// Duel cards: when the frame shows them and whom (session, replay viewer, preview), and where
// the two cards go for each HUD layout and battle kind. Tag cards: which view gets a card, where,
// and the local player's ping.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "overlay/ui_duel_cards.h"
#include "overlay_fakes.h"
#include "port/core/settings.h"
#include "port/overlay/fight_panels.h"
#include "port/overlay/hud_placement.h"

namespace {

// Plans the cards against a fake neighbour table whose callbacks read one global state, so a test
// sets plain fields, asks for a plan and compares the answer. The fixtures reset that state,
// install the table before each test and withdraw it afterwards. The planning tests check who is
// shown and with which flags, the placement test feeds the pure geometry function directly, and
// the last fixture goes through a whole frame build to see the card drawn or absent.
struct DuelWorld {
    int cardsOn = 1, pingOn = 1, hudUp = 1, net = 0, swap = 0, layout = 0, team = 0, modern = 0, aspect = 1333,
        preview = 0;
    // Both viewer names empty stands for no replay being watched; a ping of -1 means unknown.
    std::string viewer[2], session[2];
    int viewerPing[2] = {-1, -1}, sessionPing[2] = {-1, -1};
    int tagNet = 0, tagPing = -1;
    TagHudState tag{};
    std::string seat[kFpActors];
};
DuelWorld gD;

// Starts from the real table and replaces entries one by one, so an entry not named here keeps its
// real behaviour. The lambdas read gD when they are called, not when the table is built, so a test
// may change gD after installing the table.
UiDuelNeighbours Fake() {
    UiDuelNeighbours n = Ui_DuelRealNeighbours();
    n.cardsOn = [] { return gD.cardsOn; };
    n.pingOn = [] { return gD.pingOn; };
    n.battleHudUp = [] { return gD.hudUp; };
    n.viewerHud = [](char names[2][kUiDuelName], int pings[2]) {
        // One name is enough for a viewer: 0 is answered only when both sides are empty.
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
        // The answer follows what was written: an empty name counts as no name, even with a
        // session active.
        return out[0] ? 1 : 0;
    };
    n.latency = [](int out[2]) { out[0] = gD.sessionPing[0], out[1] = gD.sessionPing[1]; };
    n.hudSwap = [] { return gD.swap; };
    n.hudLayout = [] { return gD.layout; };
    n.team = [] { return gD.team; };
    n.modernHud = [] { return gD.modern; };
    n.aspectMilli = [] { return gD.aspect; };
    n.preview = [] { return gD.preview; };
    n.tagNetwork = [] { return gD.tagNet; };
    // The whole state is copied out before its active flag is returned, so the caller gets the
    // other fields even when no tag battle runs.
    n.tagRead = [](TagHudState *out) {
        *out = gD.tag;
        return out->active;
    };
    // A seat outside the array gives an empty name instead of reading past it. The pointer leads
    // into gD, so it holds only until that seat's string changes.
    n.tagName = [](int seat) { return seat >= 0 && seat < kFpActors ? gD.seat[seat].c_str() : ""; };
    n.tagCard = [](const char *, KrvProfileCard *out) { *out = KrvProfileCard{}; };
    n.tagPing = [] { return gD.tagPing; };
    return n;
}

class DuelCards : public ::testing::Test {
protected:
    // The table is a member because its address is handed over: it has to live until TearDown
    // takes the pointer back.
    UiDuelNeighbours n;
    void SetUp() override {
        gD = DuelWorld{};
        n = Fake();
        Ui_SetDuelNeighboursForTest(&n);
    }
    void TearDown() override { Ui_SetDuelNeighboursForTest(nullptr); }
};

// Names and pings must move together. With the HUD swapped, session side 1 goes left with its ping
// of 90, and side 0 goes right with the unknown -1.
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
        // Each case starts from the defaults, so a field set by the row before cannot leak into
        // it.
        gD = DuelWorld{};
        c.set();
        UiDuelView v;
        ASSERT_EQ(Ui_DuelCardsPlan(&v), c.shown) << c.name;
        // A hidden plan is not inspected further, so the names and pings in those rows are only
        // fillers.
        if (!c.shown) continue;
        EXPECT_STREQ(v.left, c.left) << c.name;
        EXPECT_STREQ(v.right, c.right) << c.name;
        EXPECT_EQ(v.leftPing, c.leftPing) << c.name;
        EXPECT_EQ(v.rightPing, c.rightPing) << c.name;
    }
}

TEST_F(DuelCards, ViewFlagsComeFromLayoutRulesAspectAndSettings) {
    // Only side 0 has a name, which is enough for a plan. Every flag is moved off its default
    // here, so a flag that ignored its source would fail.
    gD.net = 1, gD.session[0] = "Ana", gD.layout = 2, gD.team = 1, gD.modern = 1, gD.aspect = 1777, gD.pingOn = 0;
    UiDuelView v;
    ASSERT_TRUE(Ui_DuelCardsPlan(&v));
    EXPECT_TRUE(v.centered);
    EXPECT_TRUE(v.team);
    EXPECT_TRUE(v.modern);
    EXPECT_FALSE(v.latency);
    // The factor is the 4:3 width over the actual one: 1333.333 / 1777 is about 0.750.
    EXPECT_NEAR(v.narrow, 1333.333f / 1777, 1e-6);
    // A watched replay is never a team battle; a 4:3 picture is not narrowed.
    gD = DuelWorld{};
    gD.viewer[0] = "Cy", gD.team = 1;
    ASSERT_TRUE(Ui_DuelCardsPlan(&v));
    EXPECT_FALSE(v.team);
    // An exact 1 is expected although 1333.333 / 1333 is slightly more, so the factor must be
    // capped at 1.
    EXPECT_EQ(v.narrow, 1.0f);
    EXPECT_TRUE(v.latency);
}

// Outer insets scale with the narrowing: 106 * 0.75 = 79.5, mirrored to 512 - 79.5 = 432.5.
// Centred cards keep 7 units free before the middle and are at most 111 wide: at 0.75 the inset is
// 256 - 112.5 = 143.5 and the width 112.5 - 7 = 105.5; at 1 the room would be 143, so 111 holds.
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
    // Sizes scale per axis and the rectangle's origin is added: 160 + 106 * 1.875 = 358.75.
    EXPECT_FLOAT_EQ(p.leftX, 160 + 106 * 960.0f / 512);
    EXPECT_FLOAT_EQ(p.leftY, 49 * 720.0f / 448);
    EXPECT_FLOAT_EQ(p.height, 23 * 720.0f / 448);
}

// A networked tag battle of four: seats 0 and 2 people (Ana local), 1 and 3 the computer.
void TagBattle(bool split) {
    gD.tagNet = 1;
    gD.tag.active = 1;
    gD.tag.count = 4;
    gD.tag.local = 0;
    gD.tag.split = split;
    // Without a split the single view counts; with one, the pair in views does, here actors 0 and
    // 2.
    gD.tag.view = 0;
    gD.tag.views[0] = 0, gD.tag.views[1] = 2;
    for (int a = 0; a < 4; a++) gD.tag.actor[a].cpu = a % 2;
    // Seat 3 stays empty for the nameless case. Seat 1 has a name, so when its card is missing the
    // computer flag must be the reason.
    gD.seat[0] = "Ana", gD.seat[1] = "Cpu", gD.seat[2] = "Bo";
}

// A known ping widens the local player's card from 88 to 110; other players never get the badge
// here. A plan can be shown with no cards at all, when the viewed actor is nameless or past the
// count.
TEST_F(DuelCards, TagCardsFollowEachViewAndShowTheLocalPing) {
    const ImVec4 screen(0, 0, 512, 448);
    struct Want {
        const char *name;
        float x, y, width;
        bool latency;
    };
    struct Case {
        const char *name;
        void (*set)();
        bool shown;
        std::vector<Want> cards;
    } const cases[] = {
        {"local player, ping known", [] { TagBattle(false), gD.tagPing = 35; }, true, {{"Ana", 58, 76, 110, true}}},
        {"ping unknown: no badge", [] { TagBattle(false); }, true, {{"Ana", 58, 76, 88, false}}},
        {"ping off", [] { TagBattle(false), gD.tagPing = 35, gD.pingOn = 0; }, true, {{"Ana", 58, 76, 88, false}}},
        {"split: both panes, higher",
         [] { TagBattle(true), gD.tagPing = 35; },
         true,
         {{"Ana", 58, 51, 110, true}, {"Bo", 278, 51, 88, false}}},
        {"a computer's view", [] { TagBattle(true), gD.tag.views[1] = 1; }, true, {{"Ana", 58, 51, 88, false}}},
        {"a nameless player", [] { TagBattle(false), gD.tag.view = 3, gD.tag.actor[3].cpu = 0; }, true, {}},
        {"an actor past the count", [] { TagBattle(false), gD.tag.view = 4; }, true, {}},
        {"not networked", [] { TagBattle(false), gD.tagNet = 0; }, false, {}},
        {"no actors", [] { TagBattle(false), gD.tag.count = 0; }, false, {}},
        {"no tag battle", [] { TagBattle(false), gD.tag.active = 0; }, false, {}},
        {"cards off", [] { TagBattle(false), gD.cardsOn = 0; }, false, {}},
        {"HUD not up", [] { TagBattle(false), gD.hudUp = 0; }, false, {}},
    };
    for (const Case &c : cases) {
        gD = DuelWorld{};
        c.set();
        UiTagView v;
        ASSERT_EQ(Ui_TagCardsPlan(screen, false, &v), c.shown) << c.name;
        // The count is checked for refused plans too: they must leave it at 0.
        ASSERT_EQ(v.count, static_cast<int>(c.cards.size())) << c.name;
        for (int i = 0; i < v.count; i++) {
            const Want &w = c.cards[static_cast<size_t>(i)];
            EXPECT_STREQ(v.card[i].name, w.name) << c.name;
            EXPECT_FLOAT_EQ(v.card[i].x, w.x) << c.name;
            EXPECT_FLOAT_EQ(v.card[i].y, w.y) << c.name;
            EXPECT_FLOAT_EQ(v.card[i].width, w.width) << c.name;
            EXPECT_FLOAT_EQ(v.card[i].height, 19) << c.name;
            EXPECT_EQ(v.card[i].latency, w.latency) << c.name;
        }
    }
    // The HUD hidden by the player hides them.
    gD = DuelWorld{};
    TagBattle(false);
    UiTagView v;
    EXPECT_FALSE(Ui_TagCardsPlan(screen, true, &v));
}

TEST_F(DuelCards, TagCardsScaleIntoThePictureWithTheirPlacementOffsets) {
    // The offset is saved before the placement state is reset, so the plan starts afresh with it
    // in place. It moves the second pane's card only.
    Port_SettingSave("hud_pos_tagonline2", HudPlacement_Pack(10, -4));
    HudPlacement_ResetForTest();
    TagBattle(true);
    UiTagView v;
    const ImVec4 present(160, 20, 960, 720);
    ASSERT_TRUE(Ui_TagCardsPlan(present, false, &v));
    ASSERT_EQ(v.count, 2);
    const float sx = 960.0f / 512, sy = 720.0f / 448;
    EXPECT_FLOAT_EQ(v.card[0].x, 160 + 58 * sx);
    EXPECT_FLOAT_EQ(v.card[0].y, 20 + 51 * sy);
    // The offset is in layout units and is scaled with the position: 160 + 288 * 1.875 = 700.
    EXPECT_FLOAT_EQ(v.card[1].x, 160 + (278 + 10) * sx);
    EXPECT_FLOAT_EQ(v.card[1].y, 20 + (51 - 4) * sy);
    EXPECT_FLOAT_EQ(v.card[1].width, 88 * sx);
    EXPECT_FLOAT_EQ(v.card[1].height, 19 * sy);
    // Settings and placement outlive the test, so both are cleared for the tests that follow.
    HudPlacement_ResetForTest();
    Port_SettingsResetForTest();
}

// The frame draws the tag cards over the battle, and builds nothing once the room is local.
class TagCardsFrame : public overlay_test::OverlayTest {
protected:
    UiDuelNeighbours duel;
    void SetUp() override {
        // The base fixture comes up first and goes down last, so the fake table is installed only
        // while the overlay's own test state exists.
        OverlayTest::SetUp();
        gD = DuelWorld{};
        duel = Fake();
        Ui_SetDuelNeighboursForTest(&duel);
    }
    void TearDown() override {
        Ui_SetDuelNeighboursForTest(nullptr);
        OverlayTest::TearDown();
    }
};

TEST_F(TagCardsFrame, AFrameDrawsTheViewedPlayersCard) {
    overlay_test::gW.menuMode = 0;
    TagBattle(false);
    gD.tagPing = 35;
    ASSERT_TRUE(Ui_FrameBuild());
    EXPECT_GT(VerticesOf(IM_COL32(11, 22, 34, 0)), 0);  // the card's plate
    gD.tagNet = 0;
    EXPECT_FALSE(Ui_FrameBuild());
}

}  // namespace
