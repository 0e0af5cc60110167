// The tag roster HUD on fake fighters: the layout markers it writes, the page-kit shapes and texts it
// draws, and its helpers' sums (plate marker words, revival seconds, empty bars).
#include <gtest/gtest.h>

#include <cmath>

#include "battle/camera/tag_hud.h"
#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_hud.h"
#include "gfx/dma.h"
#include "port/overlay/gs_marker.h"
#include "support/gs_packets.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "tag_hud_fakes.h"
#include "vu0/vu0.h"

namespace {
// Ten fighters at full health stand in a row in front of the fake camera: x runs from -45 to 45,
// which projects to page x 211 to 301, and z = 1 passes the 0.5 limit. Tests change single
// fighters from there.
class TagRosterTest : public ::testing::Test {
protected:
    // Memory is mapped first and the heap and DMA state are reset before the DMA buffers are set
    // up, so each test's packets start from a known state.
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Dma_ResetForTest();
        Dma_InitBuffers();
        Vu0_Init();
        TagHudFakes_Reset(10);
        Room().active = 1;
        for (int a = 0; a < 10; a++) {
            Fighters().hp[a] = Fighters().hpMax[a] = 40000;
            Fighters().pos[a][0] = static_cast<float>(a * 10 - 45);
            Fighters().pos[a][2] = 1;
        }
        TagHudFakes_CaptureView();
    }
    void TearDown() override { TagHudFakes_Remove(); }

    // The markers the roster wrote, in order.
    static std::vector<u32> Draw() {
        // Clearing the kit first means that Kit() and Texts() afterwards describe this draw alone.
        Kit().clear();
        const GAddr from = gDmaCur;
        TagBattle_DrawRoster();
        GsQword *end = Port_Ptr<GsQword>(gDmaCur);
        // The roster leaves its chain open at gDmaCur, so an end tag is put there for the decoder
        // and the old quadword is restored afterwards. Without the tag the decoder would run on
        // into whatever follows.
        const GsQword keep = *end;
        end->d[0] = Dma_Tag(kDmaTagEnd, 0, 0);
        end->d[1] = 0;
        const GsPktDecode d = GsPkt_DecodeChain(from, true);
        *end = keep;
        EXPECT_EQ(d.error, "");
        std::vector<u32> m;
        // Markers travel as writes to one GS register among the ordinary ones; only the low 32
        // bits carry the word.
        for (auto &[reg, v] : d.regs())
            if (reg == kGsMarkerReg) m.push_back(static_cast<u32>(v));
        return m;
    }
    // Matches the whole string and returns copies, which stay valid after the next Draw clears the
    // kit.
    static std::vector<KitCall> Texts(const std::string &text) {
        std::vector<KitCall> out;
        for (const KitCall &c : Kit())
            if (c.kind == 'T' && c.text == text) out.push_back(c);
        return out;
    }
    // Markers from `open` to the 384 that closes it.
    static std::vector<u32> Element(const std::vector<u32> &m, u32 open) {
        // If the element is never closed, the list runs to the end of the markers and its last
        // entry is not 384, which is what the callers check.
        std::vector<u32> out;
        bool in = false;
        for (u32 v : m) {
            if (v == open) in = true;
            if (!in) continue;
            out.push_back(v);
            if (v == kGsMarkerHudPlace) break;
        }
        return out;
    }
};

// Bit 1 of hudShow is the gauge and bit 2 the clock. Without the gauge bit the roster skips the
// clock as well, but it must still clear the old ally feed, which is why a stale entry is planted
// first.
TEST_F(TagRosterTest, GaugeFlagOffLeavesOnlyTheResetAndTheStartMarker) {
    Fighters().hudShow = 2;  // clock only
    Room().allyFeeds.push_back({0, 0, 2, 1, 1});
    EXPECT_EQ(Draw(), std::vector<u32>{0x60000000u});
    EXPECT_TRUE(Kit().empty());
    EXPECT_EQ(Room().allyResets, 1);
    EXPECT_TRUE(Room().allyFeeds.empty());

    Room().active = 0;
    Fighters().hudShow = 3;
    EXPECT_EQ(Draw(), std::vector<u32>{0x60000000u}) << "outside tag battles";
}

TEST_F(TagRosterTest, SingleViewOpensWithGaugeAlliesRadarAndClockEachClosed) {
    const std::vector<u32> m = Draw();
    // The range 398 to 410 picks out the opening markers: the closing 384 lies below it, and the
    // start and plate words far above it.
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m[0], 0x60000000u);
    std::vector<u32> elements;
    for (size_t i = 0; i < m.size(); i++)
        if (m[i] >= 398 && m[i] <= 410) elements.push_back(m[i]);
    EXPECT_EQ(elements, (std::vector<u32>{398, 400, 402, 406})) << "not fighting: no target, prompt or revival";
    for (u32 e : elements) EXPECT_EQ(Element(m, e).back(), kGsMarkerHudPlace) << e;

    // Fighting adds three elements after the clock and leaves the order of the first four
    // unchanged.
    Fighters().fighting = 1;
    elements.clear();
    for (u32 v : Draw())
        if (v >= 398 && v <= 410) elements.push_back(v);
    EXPECT_EQ(elements, (std::vector<u32>{398, 400, 402, 406, 403, 404, 407}));
}

// The first text is the health pair and the second the bar count; an empty list means that the
// pair must not appear.
struct FigureCase {
    const char *name;
    int hp, max;
    std::vector<std::string> texts;  // the gauge's figures, or none
};

// The count is current health divided by 10,000, rounded up: 1 gives 1, 90,000 gives 9 and 90,001
// gives 10. It follows health and not the maximum, as the first row shows with 1 of 90,000.
TEST_F(TagRosterTest, LargeGaugesShowHealthFiguresAndBarCount) {
    const std::vector<FigureCase> cases = {
        {"1 of 90,000", 1, 90000, {"1 / 90000", "1"}},
        {"full 90,000", 90000, 90000, {"90000 / 90000", "9"}},
        {"90,001 gets a tenth bar", 90001, 90001, {"90001 / 90001", "10"}},
        {"70,000 is not above the limit", 5000, 70000, {}},
    };
    // The gauge belongs to the followed actor, so the view is fixed on fighter 0, whose health the
    // cases set.
    TagBattle_SetTestView(0);
    for (const FigureCase &c : cases) {
        Fighters().hp[0] = c.hp;
        Fighters().hpMax[0] = c.max;
        Draw();
        if (c.texts.empty()) {
            EXPECT_TRUE(Texts(std::to_string(c.hp) + " / " + std::to_string(c.max)).empty()) << c.name;
            continue;
        }
        // The pair must be unique, but a bare count such as "1" may be drawn elsewhere too, so
        // only its first match is used.
        const auto pair = Texts(c.texts[0]), bars = Texts(c.texts[1]);
        ASSERT_EQ(pair.size(), 1u) << c.name;
        ASSERT_FALSE(bars.empty()) << c.name;
        // The pair sits 68 x 0.86 below the gauge's top, the bar count level with it.
        EXPECT_NEAR(pair[0].pts[1], 8 + 68 * 0.86, 0.01) << c.name;
        EXPECT_NEAR(bars[0].pts[1], 8, 0.01) << c.name;
    }
}

// Rows are 39 units apart and the last stays at 400, so five allies start at 400 - 4 x 39 = 244.
// The KO text sits 10 below its row's top, hence the subtraction.
TEST_F(TagRosterTest, DeadAlliesStackUpwardFromTheLastAtFourHundred) {
    // Followed fighter 0 with allies 2, 4, 6, 8 and a fifth made by putting 9 on the team.
    TagBattle_SetTeam(9, 0);
    TagBattle_SetTestView(0);
    for (int a : {2, 4, 6, 8, 9}) Fighters().hp[a] = 0;
    Draw();
    std::vector<float> ys;
    for (const KitCall &c : Texts("KO")) ys.push_back(c.pts[1] - 10);
    EXPECT_EQ(ys, (std::vector<float>{244, 283, 322, 361, 400}));
}

TEST_F(TagRosterTest, ClockShowsSecondsOrInfinity) {
    // A time of -1 means no limit and is drawn as the infinity sign, given here in UTF-8.
    for (const auto &[left, text] : std::vector<std::pair<int, std::string>>{{-1, "\xE2\x88\x9E"}, {42, "42"}}) {
        Fighters().timeLeft = left;
        Draw();
        const auto t = Texts(text);
        ASSERT_EQ(t.size(), 1u) << text;
        EXPECT_EQ(t[0].align, 2) << "right-aligned in the single view";
    }
    // With only the gauge bit set the roster still draws, but the clock's opening marker 406 must
    // be gone.
    Fighters().hudShow = 1;
    const std::vector<u32> m = Draw();
    EXPECT_EQ(std::count(m.begin(), m.end(), 406u), 0) << "clock flag off";
}

// Quads within `r` of a page point.
int QuadsNear(float x, float y, float r) {
    // Tests only a quad's first point, against a square of half-width r and not a circle.
    int n = 0;
    for (const KitCall &c : Kit())
        if (c.kind == 'Q' && std::fabs(c.pts[0] - x) < r && std::fabs(c.pts[1] - y) < r) n++;
    return n;
}

TEST_F(TagRosterTest, TargetInFrontGetsRingsAndBehindTheCameraAnEdgeArrow) {
    Fighters().fighting = 1;
    TagBattle_SetTestView(0);
    // The fake view puts this base at page point (276, 224). World y grows downward, so the head
    // and the marker point have smaller y values.
    Fighters().pos[1][0] = 20, Fighters().pos[1][1] = 0, Fighters().pos[1][2] = 1;
    Room().names[1] = "Rival";
    Draw();
    // The marker point is 56 % up from the base to the head: (276, 224 - 0.56 x 20).
    EXPECT_GE(QuadsNear(276, 224 - 11.2f, 40), 64) << "two rings of 32 strokes";
    ASSERT_EQ(Texts("Rival").size(), 1u);

    Fighters().pos[1][2] = -5;  // behind the camera
    Draw();
    EXPECT_EQ(QuadsNear(276, 224 - 11.2f, 40), 0) << "no ring";
    EXPECT_TRUE(Texts("Rival").empty());
    // The rear direction (20 x 0.857, 5) reaches the right edge band first: x = 256 + 242, y = 294.6.
    bool arrow = false;
    // A quad whose third and fourth points coincide is a triangle, which is how the arrow is
    // recognised. The direction (17.14, 5) stretched to x = 242 gives y = 70.6, so the arrow lies
    // near (498, 294.6), well inside these limits.
    for (const KitCall &c : Kit())
        if (c.kind == 'Q' && c.pts[4] == c.pts[6] && c.pts[5] == c.pts[7] && c.pts[0] > 400 && c.pts[1] > 250)
            arrow = true;
    EXPECT_TRUE(arrow) << "an edge arrow at the right edge";
}

// Both distances must be small for plates to merge. Allies 2 and 4 differ by 40 and 20, so the
// first one stands for both; ally 6 shares ally 2's x but lies 110 lower and keeps its own plate.
TEST_F(TagRosterTest, SplitAlliesWithin61By28GiveOnePlate) {
    Fighters().split = 1;
    Fighters().fighting = 1;
    Room().offlineMode = 2;
    // Pane 0 follows actor 0; allies 2 and 4 project 40 x 20 apart, ally 6 far from both.
    auto show = [](int a, float x, float y) {
        Fighters().allyVisible[0][a] = true;
        Fighters().allyPoint[0][a][0] = x, Fighters().allyPoint[0][a][1] = y;
    };
    show(2, 100, 150);
    show(4, 140, 170);
    show(6, 100, 260);
    const std::vector<u32> m = Draw();
    ASSERT_EQ(Room().allyFeeds.size(), 2u);
    EXPECT_EQ(Room().allyFeeds[0][2], 2);
    EXPECT_EQ(Room().allyFeeds[1][2], 6);
    // Feed positions are whole hundred-thousandths of the 512 x 448 page, with the plate 24 units
    // above the projected point: x = 100 gives 19531 and y = 126 gives 28125.
    EXPECT_EQ(Room().allyFeeds[0][3], 100 * 100000 / 512);
    EXPECT_EQ(Room().allyFeeds[0][4], (150 - 24) * 100000 / 448);
    EXPECT_EQ(std::count(m.begin(), m.end(), TagHud_PlateMarker(2, 0, Game(100), Game(126), kZero)), 1);
    // Each half opens its own gauge once; the single view has 398 without 399.
    EXPECT_EQ(std::count(m.begin(), m.end(), 398u), 1);
    EXPECT_EQ(std::count(m.begin(), m.end(), 399u), 1);
}

// The word packs the actor from bit 24, the pane in bit 23, x in 12 bits from bit 11 and y in the
// low 11 bits. Values are cut, not rounded: x = 256 gives 2047 from 2047.5 and y = 224 gives 1023
// from 1023.5. x is measured from the left edge passed in, so a negative edge still maps to 0.
TEST(TagRosterSums, PlateMarkerWords) {
    struct Case {
        int actor, pane;
        float x, y, left;
        u32 word;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, 0, 0, 0x50000000u},
        {9, 1, 512, 448, 0, 0x50000000u | 9u << 24 | 1u << 23 | 4095u << 11 | 2047u},
        {3, 0, 256, 224, 0, 0x50000000u | 3u << 24 | 2047u << 11 | 1023u},
        {3, 0, -85.5f, 0, -85.5f, 0x50000000u | 3u << 24},  // a wide screen's left edge
    };
    for (const Case &c : cases)
        EXPECT_EQ(TagHud_PlateMarker(c.actor, c.pane, Game(c.x), Game(c.y), Game(c.left)), c.word) << c.actor;
}

TEST(TagRosterSums, ReviveSecondsCountAtMostFiveHelpers) {
    struct Case {
        int progress, total, helpers, seconds;
    };
    // Helpers are held between 1 and 5: none counts as one (10 s) and six as five (5 s). A part of
    // a second rounds up, so 1199 of 1200 still shows 1, while a finished revival or a total of
    // zero shows 0.
    const std::vector<Case> cases = {
        {0, 1200, 1, 10}, {0, 1200, 5, 5}, {0, 1200, 6, 5}, {0, 1200, 0, 10},
        {1199, 1200, 1, 1}, {1200, 1200, 2, 0}, {0, 0, 1, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TagHud_ReviveSeconds(c.progress, c.total, c.helpers), c.seconds) << c.helpers << " " << c.total;
}

TEST(TagRosterSums, BarsOverNoMaximumAreEmpty) {
    // Comparing bits demands an exact positive zero, so a NaN or a negative zero from the division
    // would fail.
    EXPECT_EQ(TagHud_Ratio(500, 0).bits, kZero.bits);
    EXPECT_EQ(TagHud_Ratio(500, -3).bits, kZero.bits);
    EXPECT_EQ(Host(TagHud_Ratio(1, 4)), 0.25f);
    TagHudFakes_Reset(2);  // the recording kit
    TagHud_Fill(kZero, kZero, Game(58), Game(3), TagHud_Ratio(7, 0), 0xFFu);
    ASSERT_EQ(Kit().size(), 1u) << "the track only";
    // The kit is not cleared between the two calls: the first left one shape, and this one adds a
    // track and a fill, so index 2 is the fill. Unclamped, it would reach 3 x 58 = 174.
    TagHud_Fill(kZero, kZero, Game(58), Game(3), Game(3.0f), 0xFFu);
    ASSERT_EQ(Kit().size(), 3u);
    EXPECT_EQ(Kit()[2].pts[2], 58.0f) << "a fill over 1 stops at the bar's end";
    TagHudFakes_Remove();
}
}  // namespace
