// The team panel and the caption: when the panel and its marker show, the health and switch-gauge
// masks, the full label's fade and pulse, the faces' slide on a target step, the mirrored side, the
// face drawn from the member record, and the caption's pulse and replay rules.
#include <functional>

#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/hud/hud_parts.h"
#include "hud_fixture.h"

namespace {

class HudTeamTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        InitHud();
        ASSERT_NE(gHudTeam, 0u);
        ASSERT_NE(gHudCaption, 0u);
        Hud_Reset();
    }
    static HudTeam *Team() { return Port_Ptr<HudTeam>(gHudTeam); }
    static HudSprite *Spr(int i) { return Port_Ptr<HudSprite>(Team()->sprites) + i; }
    static HudNode *Node(int i) { return Port_Ptr<HudNode>(Team()->nodes) + i; }
    static HudCaption *Caption() { return Port_Ptr<HudCaption>(gHudCaption); }
    static HudSprite *CapSpr(int i) { return Port_Ptr<HudSprite>(Caption()->sprites) + i; }
    static HudNode *CapNode(int i) { return Port_Ptr<HudNode>(Caption()->nodes) + i; }
    // One frame of the panel for a side: select, then the whole tree's updates.
    static void Frame(int side) {
        HudTeam_SelectSide(side);
        HudNode_Update(Node(0));
    }
    static std::pair<int, int> Pos(int node) { return {Node(node)->x, Node(node)->y}; }
};

struct ReserveCase {
    const char *name;
    int reserve;
    bool panel, marker;
    int faceX;
};

TEST_F(HudTeamTest, ReserveDecidesPanelMarkerAndFacePlace) {
    const std::vector<ReserveCase> cases = {
        {"one living member: no panel", 0, false, false, 0},
        {"two living members: no marker, face at 0", 1, true, false, 0},
        {"three living members: marker, face at 14", 2, true, true, 14},
        {"five living members", 4, true, true, 14},
    };
    for (const ReserveCase &c : cases) {
        HudTeam_SetReserveCount(0, c.reserve);
        Frame(0);
        EXPECT_EQ(Shown(Node(0)), c.panel) << c.name;
        EXPECT_EQ(Shown(Node(8)), c.marker) << c.name;
        EXPECT_EQ(Node(3)->x, c.faceX) << c.name;
        EXPECT_EQ(Node(4)->x, c.faceX) << c.name;
    }
}

struct MaskCase {
    const char *name;
    int cur, max, gauge;
    int hpCut, gaugeCut;  // mask sprite offsets: the bar shows up to them
};

TEST_F(HudTeamTest, MasksCutTheBarsToTheirFraction) {
    const std::vector<MaskCase> cases = {
        {"full", 10000, 10000, 100000, 30, 30},
        {"half", 5000, 10000, 50000, 15, 15},
        {"truncated", 9999, 10000, 99999, 29, 29},
        {"empty", 0, 10000, 0, 0, 0},
        // A side without a target has a maximum of 0: an empty bar, not a division by zero.
        {"no maximum", 500, 0, 0, 0, 0},
    };
    for (const MaskCase &c : cases) {
        HudTeam_SetTargetHp(0, c.cur);
        HudTeam_SetTargetHpMax(0, c.max);
        HudTeam_SetSwitchGauge(0, c.gauge);
        HudTeam_SetReserveCount(0, 1);
        Frame(0);
        EXPECT_EQ(Spr(1)->pos.x0, c.hpCut) << c.name;
        EXPECT_EQ(Spr(1)->pos.x1, c.hpCut + 32) << c.name;
        EXPECT_EQ(Spr(5)->pos.x0, c.gaugeCut) << c.name;
    }
}

TEST_F(HudTeamTest, FullGaugeLabelFadesThenPulses) {
    HudTeam_SetReserveCount(0, 1);
    HudTeam_SetSwitchGauge(0, 99999);
    Frame(0);
    EXPECT_FALSE(Shown(Spr(7))) << "99,999 is not full";
    EXPECT_EQ(Spr(7)->a, 128);

    HudTeam_SetSwitchGauge(0, 100000);
    EXPECT_EQ(Team()->flash[0].value, kOne) << "the label starts at full alpha";
    std::vector<int> alpha;
    for (int f = 0; f < 60; f++) {
        // Feeding the same full value every frame does not restart the fade.
        HudTeam_SetSwitchGauge(0, 100000);
        Frame(0);
        alpha.push_back(Spr(7)->a);
    }
    EXPECT_TRUE(Shown(Spr(7)));
    // The gauge node hangs under both face groups, so its one-second ramp steps twice a frame.
    EXPECT_EQ(alpha[0], 119);
    EXPECT_EQ(alpha[7], 59);
    EXPECT_EQ(alpha[14], 0) << "faded out after thirty steps";
    EXPECT_GT(alpha[22], 0) << "then pulses back up";
    EXPECT_EQ(alpha[29], 128);
    EXPECT_EQ(alpha[44], 0);

    // Frozen, the label holds its alpha.
    gBattleWork.flags |= kBwPaused;
    HudTeam_SetSwitchGauge(0, 100000);
    Frame(0);
    Frame(0);
    EXPECT_EQ(Spr(7)->a, 128);
    gBattleWork.flags &= ~u64{kBwPaused};
}

TEST_F(HudTeamTest, TargetStepsSlideTheFaces) {
    HudTeam_SetReserveCount(0, 1);
    HudTeam_SetTarget(0, 2);
    HudTeam_SetTargetHp(0, 700);
    HudTeam_SetTargetHpMax(0, 1000);
    Frame(0);
    EXPECT_FALSE(Shown(Node(2))) << "no outgoing face before a step";

    HudTeam_StartFlipNext(0);
    EXPECT_EQ(Team()->prevTarget[0], 2);
    EXPECT_EQ(Team()->prevHp.cur[0], 700);
    HudTeam_SetTarget(0, 3);
    // Start points as the ramps stand.
    EXPECT_EQ(Team()->flipA[0].value, kOne);
    EXPECT_EQ(Team()->flipB[0].value, kZero);
    Frame(0);
    const auto a1 = Pos(1), b1 = Pos(2);
    EXPECT_EQ(a1, std::make_pair(-110, 27)) << "the incoming face comes from (-128, 32)";
    EXPECT_EQ(b1, std::make_pair(-17, -4)) << "the outgoing face leaves (0, 0) for (-128, -32)";
    EXPECT_TRUE(Shown(Node(2)));
    for (int f = 0; f < 3; f++) Frame(0);
    // A second step within the quarter second restarts both from their start points.
    HudTeam_StartFlipNext(0);
    Frame(0);
    EXPECT_EQ(Pos(1), a1);
    EXPECT_EQ(Pos(2), b1);
    for (int f = 0; f < 6; f++) Frame(0);
    EXPECT_TRUE(Shown(Node(2))) << "still moving on the seventh frame";
    Frame(0);
    EXPECT_EQ(Pos(1), std::make_pair(0, 0));
    EXPECT_EQ(Pos(2), std::make_pair(-128, -32));
    EXPECT_FALSE(Shown(Node(2))) << "the outgoing face is hidden once it arrives";

    // A step to the previous member moves the other way up and down.
    HudTeam_StartFlipPrev(0);
    Frame(0);
    EXPECT_EQ(Pos(1), std::make_pair(-110, -27));
    EXPECT_EQ(Pos(2), std::make_pair(-17, 4));
}

TEST_F(HudTeamTest, SwitchingAndHidingSlideThePanel) {
    HudTeam_SetReserveCount(0, 1);
    HudTeam_SetSwitching(0, 1);
    for (int f = 0; f < 9; f++) Frame(0);
    EXPECT_EQ(Pos(0), std::make_pair(12 - 256, 66 - 224));
    HudTeam_SetSwitching(0, 1);
    Frame(0);
    EXPECT_EQ(Pos(0), std::make_pair(12 - 256, 66 - 224)) << "the same state does not restart the slide";
    HudTeam_SetSwitching(0, 0);
    for (int f = 0; f < 9; f++) Frame(0);
    EXPECT_EQ(Pos(0), std::make_pair(12, 66));

    // The whole-element slide steps on side 0's frame only.
    HudTeam_SlideOut(F32(0x3F000000));  // 0.5 s
    for (int f = 0; f < 15; f++) {
        Frame(0);
        Frame(1);
    }
    EXPECT_EQ(Pos(0), std::make_pair(12 - 256, 66 - 224));
}

TEST_F(HudTeamTest, SideOneIsMirroredButItsFaceIsNot) {
    HudTeam_SetReserveCount(0, 1);
    HudTeam_SetReserveCount(1, 1);
    const GAddr from = gDmaCur;
    HudTeam_SelectSide(1);
    EXPECT_TRUE(Node(0)->flags & kHudNodeMirror);
    EXPECT_TRUE(Spr(8)->flags & kHudSprMirror);
    EXPECT_TRUE(Spr(9)->flags & kHudSprMirror);
    HudTeam_SelectSide(0);
    EXPECT_FALSE(Node(0)->flags & kHudNodeMirror);
    EXPECT_FALSE(Spr(8)->flags & kHudSprMirror);
    EXPECT_EQ(Markers(from), (std::vector<u64>{17, 16}));
}

TEST_F(HudTeamTest, FaceComesFromTheTargetMember) {
    BattleMember *m = BattleSide_GetMember(0, 1);
    ASSERT_NE(m, nullptr);
    const GAddr face = Port_Ptr<Hud>(gHud)->res[0];  // any bound texture resource serves as a face
    m->data = face;
    HudTeam_SetReserveCount(0, 1);
    Hud_ShowGauges(1);

    HudTeam_SetTarget(0, 1);
    Frame(0);
    GAddr from = gDmaCur;
    HudNode_Draw(Node(0), 0);
    EXPECT_EQ(Team()->faceRes[0], face);
    EXPECT_EQ(Spr(8)->pos.x0, -10);
    EXPECT_EQ(Spr(8)->pos.y0, -11);
    bool faceTbp = false;
    for (u64 t : Only(RegsFrom(from), kGsTex0_1)) faceTbp |= (t & 0x3FFF) == kHudFaceTbp;
    EXPECT_TRUE(faceTbp) << "the face is drawn from the face area";

    // No target, or a member without a face: the background only.
    for (int target : {-1, 2}) {
        SCOPED_TRACE(target);
        HudTeam_SetTarget(0, target);
        Team()->faceRes[0] = 0;
        Frame(0);
        from = gDmaCur;
        HudNode_Draw(Node(0), 0);
        bool any = false;
        for (u64 t : Only(RegsFrom(from), kGsTex0_1)) any |= (t & 0x3FFF) == kHudFaceTbp;
        EXPECT_FALSE(any);
        EXPECT_EQ(Team()->faceRes[0], 0u);
    }
    m->data = 0;
}

TEST_F(HudTeamTest, CaptionPulsesAndSkipsItsLineInReplays) {
    std::vector<int> alpha;
    for (int f = 0; f < 31; f++) {
        HudNode_Update(CapNode(0));
        alpha.push_back(CapSpr(2)->a);
    }
    EXPECT_EQ(alpha[0], 96) << "restarted at once from a cleared pulse";
    for (int a : alpha) {
        EXPECT_GE(a, 64);
        EXPECT_LE(a, 128);
    }
    EXPECT_EQ(alpha[7], 127) << "a quarter second in";
    EXPECT_EQ(alpha[22], 64) << "three quarters in";
    EXPECT_EQ(CapSpr(1)->pos.x0, 240);
    EXPECT_EQ(CapSpr(2)->pos.y0, 386);

    const auto draws = [&] {
        const GAddr from = gDmaCur;
        HudNode_Draw(CapNode(0), 0);
        return Only(RegsFrom(from), kGsPrim).size();
    };
    const size_t both = draws();
    EXPECT_EQ(both, 2u);
    BattleReplay_SetActive(1);
    EXPECT_EQ(draws(), 1u) << "a replay shows the title only";
    BattleReplay_SetActive(0);
}

}  // namespace
