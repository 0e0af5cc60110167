// Prompts: when a button request restarts the prompt, the turning stick, fades and what counts as
// visible; command rows kept, clamped, cleared and accepted; the icon animation's frame window;
// the cue's picture; and the packets and markers of the drawn element.
#include <algorithm>
#include <functional>
#include <tuple>

#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/hud/hud_parts.h"
#include "hud_fixture.h"
#include "menu/font/font_icon.h"
#include "port/overlay/fight_panels.h"
#include "sys/pad.h"

namespace {

// A stick picture's number is also its entry's index, which lets the stick test compare texture
// and value directly.
constexpr int kPromptEntries = 9;  // frame 0, stick pictures 1..6, glow 7, cue frame 8

class HudPromptTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        // The icon tables are wiped and then given a few known records, so the expected textures
        // and widths in these tests follow from the lines below.
        std::memset(gHudPromptIconDefs, 0, sizeof gHudPromptIconDefs);
        std::memset(gHudPromptCueDefs, 0, sizeof gHudPromptCueDefs);
        std::memset(gFontIconDefs, 0, sizeof gFontIconDefs);
        // Group 0's buttons name text-engine icons 20..23, whose first byte is the icon to show.
        for (int i = 20; i < 24; i++) gFontIconDefs[i].tex = static_cast<u8>(i - 18);
        // The loop above maps 20..23 to 2..5, and those four get real records here. A record gives
        // the texture, the cell size, the width, the first pressed frame, the frame count and the
        // time of each frame.
        for (int i = 2; i < 6; i++) gFontIconDefs[i] = {static_cast<u8>(i), 32, 27, 1, 2, {3, 3}};
        gHudPromptIconDefs[4] = {4, 32, 23, 1, 2, {6, 6}};
        gHudPromptIconDefs[20] = {6, 16, 11, 0, 3, {2, 2, 2}};
        gHudPromptIconDefs[32] = {7, 16, 7, 0, 1, {5}};
        // The cue's pictures are textures 10 to 13, so picture 2 is expected as texture 12.
        for (int t = 0; t < 4; t++) gHudPromptCueDefs[t] = {static_cast<u8>(10 + t), 32, 19, 0, 1, {1}};
        gPad[0].status = 0;
        gPad[0].lastStatus = 0;
        hudFile = hudfile::Standard();
        // The resource has to grow before the file is built, and the file has to be in place
        // before Hud_Init binds it.
        hudFile.res[3].resize(kPromptEntries);
        PlaceFile(hudfile::Build(hudFile));
        Hud_Init();
        ASSERT_NE(gHudPrompt, 0u);
        Hud_Reset();
    }
    void TearDown() override {
        gBattleWork.flags = 0;
        gPad[0] = Pad{};
        std::memset(gFontIconDefs, 0, sizeof gFontIconDefs);
        HudTest::TearDown();
    }
    // The block's address is read again on each call, because one test ends the HUD and makes a
    // new one.
    static HudPrompt *P() { return Port_Ptr<HudPrompt>(gHudPrompt); }
    // The tests rely on this layout: 0 is the button frame, 1 its icon and 3 its glow; 4 and 5 are
    // the cue's frame and picture; the row's icons start at 6, their ghosts at 14 and the ghosts'
    // glows at 18.
    static HudSprite *Spr(int i) { return Port_Ptr<HudSprite>(P()->spr) + i; }
    // Node 24 belongs to the button, 25 to the cue and 26 to the command row. Both sides share
    // them.
    static HudNode *Node(int i) { return Port_Ptr<HudNode>(P()->node) + i; }
    static HudNode *Root() { return Port_Ptr<HudNode>(Port_Ptr<Hud>(gHud)->prompt); }
    // An update works on the side selected last, so the side is chosen anew before each frame.
    // With zero frames nothing runs at all.
    static void Step(int side = 0, int frames = 1) {
        for (int f = 0; f < frames; f++) {
            HudPrompt_SelectSide(side);
            HudNode_Update(Root());
        }
    }
    // This overwrites the whole flag word, so any other battle flag a test has set is lost.
    static void Freeze(bool on) { gBattleWork.flags = on ? u64{kBwPaused} : 0; }
    static inline s32 icons[8], modes[8];
    // The count is taken from the icon list. The mode list must be as long, or modes of an earlier
    // row are used, and neither may hold more than eight. The arrays keep the last row, which lets
    // a test pass them again with another count.
    static void Row(int side, std::initializer_list<s32> i, std::initializer_list<s32> m, int name) {
        std::copy(i.begin(), i.end(), icons);
        std::copy(m.begin(), m.end(), modes);
        HudPrompt_SetCommand(side, static_cast<int>(i.size()), icons, modes, name);
    }
};

// ---- button prompt ----

struct RequestCase {
    const char *name;
    // A button of -1 means no first request. A frame count of -1 means the first prompt is brought
    // to its fade-out instead of simply running.
    int button, group, frames;  // the first request and the frames it runs
    int again, againGroup;      // the second request
    // A state of -2 stands for whatever state the prompt was in just before the second request.
    int state, kind;            // right after the second request
};

TEST_F(HudPromptTest, ARequestRestartsOnlyForAnotherButton) {
    const std::vector<RequestCase> cases = {
        {"same button keeps running", 2, 0, 20, 2, 0, 3, 2},
        {"same button, other group, keeps running", 5, 0, 20, 5, 3, 6, 5},
        {"same stick keeps turning", 12, 0, 20, 12, 0, -2, 12},
        {"0..3 restart at 1", 6, 0, 20, 3, 0, 1, 3},
        {"4..7 restart at 4", 2, 0, 20, 7, 0, 4, 7},
        {"8..11 restart at 7", 2, 0, 20, 8, 0, 7, 8},
        {"12 restarts the stick at 10", 2, 0, 20, 12, 0, 10, 12},
        {"12 in group 1 only changes the kind", 2, 0, 20, 12, 1, 3, 12},
        {"12 in group 1 from idle starts nothing", -1, 0, 0, 12, 1, -1, 12},
        {"13 only changes the kind", 2, 0, 20, 13, 0, 3, 13},
        {"a negative button only changes the kind", 2, 0, 20, -5, 0, 3, -5},
        {"a prompt fading out restarts with its own button", 2, 0, -1, 2, 0, 1, 2},
    };
    for (const RequestCase &c : cases) {
        Hud_Reset();
        if (c.button >= 0) HudPrompt_SetButton(0, c.button, c.group);
        Step(0, c.frames > 0 ? c.frames : 0);
        // Twenty frames bring the prompt to its held state, clearing sets state 40, and two more
        // frames reach 41, where a request for the same button must start over.
        if (c.frames < 0) {
            Step(0, 20);
            HudPrompt_ClearButton(0);
            Step(0, 2);
            ASSERT_EQ(P()->btnState[0], 41) << c.name << ": fading out";
        }
        const int before = P()->btnState[0];
        HudPrompt_SetButton(0, c.again, c.againGroup);
        // The turning stick passes through several states, so its case compares with the state
        // read just before the request, not with a fixed number.
        const int state = c.state == -2 ? before : c.state;
        EXPECT_EQ(P()->btnState[0], state) << c.name;
        EXPECT_EQ(P()->btn.kind[0], c.kind) << c.name;
        // The group is stored even when the prompt does not restart: button 5 asked for again in
        // group 3 stays in state 6, but its group becomes 3.
        EXPECT_EQ(P()->btnGroup[0], c.againGroup) << c.name;
    }
}

TEST_F(HudPromptTest, StickButtonInGroupOneShowsNothingAndGoesIdle) {
    HudPrompt_SetButton(0, 12, 1);
    Step();
    // There are two idle states: -1 after a reset and 0 once a prompt has ended. Kind 13 means no
    // button.
    EXPECT_EQ(P()->btnState[0], 0);
    EXPECT_EQ(P()->btn.kind[0], 13);
    EXPECT_FALSE(Shown(Node(24)));
    EXPECT_EQ(Port_HudPromptVisible(0), 0);
}

TEST_F(HudPromptTest, ButtonFadesInHoldsAndFadesOut) {
    HudPrompt_SetButton(0, 1, 0);
    // The prompt counts as visible from the request on, before its first update has drawn anything
    // into the sprites.
    EXPECT_EQ(Port_HudPromptVisible(0), 1);
    std::vector<int> alpha;
    for (int f = 0; f < 10; f++) {
        Step();
        alpha.push_back(Spr(0)->a);
    }
    EXPECT_EQ(P()->btnState[0], 3);
    // The alpha may stay level but never drop: it starts below a quarter of its full value of 128
    // and has reached 128 by the tenth frame.
    EXPECT_TRUE(std::is_sorted(alpha.begin(), alpha.end())) << "fading in";
    EXPECT_LT(alpha.front(), 32);
    EXPECT_EQ(alpha.back(), 128);
    EXPECT_TRUE(Shown(Node(24)));
    EXPECT_FALSE(Shown(Spr(3))) << "no glow while held";
    // Group 0, button 1: text-engine icon 21 names icon 3, whose picture is texture 3.
    EXPECT_EQ(P()->btn.icon[0].icon, 3);
    EXPECT_EQ(Spr(1)->tex, 3);
    EXPECT_TRUE(Shown(Spr(1)));

    HudPrompt_ClearButton(0);
    EXPECT_EQ(P()->btnState[0], 40);
    // Twelve frames are enough for the fade-out to go from state 40 to its end, where the state
    // becomes 0 and the kind 13.
    Step(0, 12);
    EXPECT_EQ(P()->btnState[0], 0);
    EXPECT_EQ(P()->btn.kind[0], 13);
    EXPECT_FALSE(Shown(Node(24)));
    EXPECT_EQ(Port_HudPromptVisible(0), 0);
    EXPECT_EQ(Port_HudPromptVisible(1), 0);
}

TEST_F(HudPromptTest, FrozenBattleHoldsTheFade) {
    HudPrompt_SetButton(0, 0, 0);
    Step(0, 3);
    const int a = Spr(0)->a;
    Freeze(true);
    // Thirty frames would finish the fade several times over, since ten are enough in a running
    // battle. An unchanged state and alpha therefore show that the pause stops it, and the ten
    // frames after it show that it resumes.
    Step(0, 30);
    EXPECT_EQ(P()->btnState[0], 2);
    EXPECT_EQ(Spr(0)->a, a);
    Freeze(false);
    Step(0, 10);
    EXPECT_EQ(P()->btnState[0], 3);
}

TEST_F(HudPromptTest, PressedButtonBlinksItsPressedPicture) {
    HudPrompt_SetButton(0, 8, 0);
    std::vector<int> frames;
    for (int f = 0; f < 60; f++) {
        Step();
        frames.push_back(P()->btn.icon[0].frame);
    }
    // Buttons 8..11 start at state 7 and stay in state 9 while held, as 0..3 do with 1 and 3.
    EXPECT_EQ(P()->btnState[0], 9);
    EXPECT_NE(std::find(frames.begin(), frames.end(), 1), frames.end()) << "the pressed picture shows";
    // The first ten frames are skipped, so that the unpressed picture the prompt begins with does
    // not count as its return.
    EXPECT_NE(std::find(frames.begin() + 10, frames.end(), 0), frames.end()) << "and goes";
}

TEST_F(HudPromptTest, StickStepsUpFourDownFourMirroredBack) {
    HudPrompt_SetButton(0, 12, 0);
    EXPECT_EQ(P()->btnState[0], 10);
    std::vector<int> values, flips;
    for (int f = 0; f < 120 && values.size() < 18; f++) {
        // The value is read before the step and compared after it, so one entry is kept for each
        // change of picture and not for each frame. The first step is always kept.
        const int v = P()->btn.value[0];
        Step();
        if (P()->btn.value[0] != v || values.empty()) {
            values.push_back(P()->btn.value[0]);
            flips.push_back(P()->btn.flip[0]);
            EXPECT_EQ(Spr(1)->tex, P()->btn.value[0]) << "the stick shows its picture entry";
            // The mirror flag on the sprite has to follow the stored flip in the same frame, or a
            // picture would show for a moment facing the wrong way.
            EXPECT_EQ((Spr(1)->flags & kHudSprMirror) != 0, P()->btn.flip[0] != 0);
        }
    }
    // After the first picture the stick repeats a cycle of eight: 2, 3, 4, 5 as they are, then 6,
    // 5, 4, 3 mirrored. Eighteen values hold the start, two full cycles and the first step of a
    // third.
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 3, 4, 5, 6, 5, 4, 3, 2}));
    EXPECT_EQ(flips, (std::vector<int>{0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0}));
}

TEST_F(HudPromptTest, OtherSidePromptIsMirroredAndItsOwn) {
    HudPrompt_SetButton(1, 0, 0);
    Step(1, 10);
    EXPECT_EQ(P()->btnState[1], 3);
    EXPECT_EQ(P()->btnState[0], -1);
    // The node is mirrored to put the prompt on the other side, which would also turn the icon's
    // picture around. Mirroring the icon's sprite once more cancels that.
    EXPECT_TRUE(Node(24)->flags & kHudNodeMirror);
    EXPECT_TRUE(Spr(1)->flags & kHudSprMirror) << "side 1 mirrors the icon back";
    // Both sides use the same node, so updating side 0 must clear the flag that side 1 left there.
    Step(0);
    EXPECT_FALSE(Node(24)->flags & kHudNodeMirror);
    EXPECT_EQ(Port_HudPromptVisible(1), 1);
    EXPECT_EQ(Port_HudPromptVisible(0), 0);
}

TEST_F(HudPromptTest, GroupOutsideItsTableHasNoIcon) {
    for (int group : {4, -1, 1000}) {
        // The button is the same on each pass, and a running prompt does not restart for its own
        // button, so each group needs a reset first.
        Hud_Reset();
        HudPrompt_SetButton(0, 1, group);
        Step(0, 3);
        EXPECT_EQ(P()->btn.icon[0].icon, -1) << group;
        EXPECT_FALSE(Shown(Spr(1))) << group;
        EXPECT_TRUE(Shown(Spr(0))) << group << ": the button frame still shows";
    }
}

struct VisibleCase {
    const char *name;
    // Runs right after a reset and leaves the HUD in the state that is asked about.
    std::function<void()> setup;
    int side, visible;
};

TEST_F(HudPromptTest, VisibleAnswersPerSide) {
    const std::vector<VisibleCase> cases = {
        {"idle", [] {}, 0, 0},
        {"side 2", [] { HudPrompt_SetButton(0, 0, 0); }, 2, 0},
        {"side -1", [] { HudPrompt_SetButton(0, 0, 0); }, -1, 0},
        {"a button", [] { HudPrompt_SetButton(0, 0, 0); }, 0, 1},
        {"a row", [] { Row(1, {4}, {2}, -1); }, 1, 1},
        {"a row fading", [] {
             // Ten frames bring the row fully on. Two frames after the clear it is still fading
             // and counts as visible; in the next case fifteen frames have ended the fade.
             Row(0, {4}, {2}, -1);
             Step(0, 10);
             HudPrompt_ClearCommand(0);
             Step(0, 2);
         }, 0, 1},
        {"a row faded", [] {
             Row(0, {4}, {2}, -1);
             Step(0, 10);
             HudPrompt_ClearCommand(0);
             Step(0, 15);
         }, 0, 0},
        {"the other side's row", [] { Row(0, {4}, {2}, 3); }, 1, 0},
        {"after a reset", [] {
             Row(0, {4}, {2}, 3);
             Step(0, 10);
             Hud_Reset();
         }, 0, 0},
    };
    for (const VisibleCase &c : cases) {
        Hud_Reset();
        c.setup();
        EXPECT_EQ(Port_HudPromptVisible(c.side), c.visible) << c.name;
    }
    // The question may also come when there is no HUD, and then the answer must be 0 rather than a
    // read through an empty address.
    Hud_Term();
    EXPECT_EQ(Port_HudPromptVisible(0), 0) << "no HUD";
}

// ---- command rows ----

TEST_F(HudPromptTest, IdenticalRowKeepsItsAnimation) {
    // Icon 20 has three frames of time 2 each, so after seven frames its animation is under way
    // and a restart would show.
    Row(0, {20, 32}, {2, 2}, 5);
    Step(0, 7);
    ASSERT_EQ(P()->cmd.state[0], 2);
    // This is a copy, not a reference, so it keeps the old frame and timer while the request may
    // change the row.
    const HudPromptIcon before = P()->row.icon[0][0];
    Row(0, {20, 32}, {2, 2}, 5);
    EXPECT_EQ(P()->cmd.state[0], 2);
    EXPECT_EQ(P()->row.icon[0][0].frame, before.frame);
    EXPECT_EQ(P()->row.icon[0][0].timer, before.timer);

    // Another mode, icon or name starts the icons afresh; the row stays on without a new fade.
    for (auto [icon, mode, name] : {std::tuple{20, 1, 5}, {21, 2, 5}, {20, 2, 6}}) {
        // Each request is compared with the row just before it, not with the first one. The first
        // case changes only the mode, the second the icon and the mode, the third the icon and the
        // name.
        Step(0, 3);
        Row(0, {icon, 32}, {mode, 2}, name);
        EXPECT_EQ(P()->row.icon[0][0].timer, 0) << icon << " " << mode << " " << name;
        EXPECT_EQ(P()->cmd.state[0], 2);
        EXPECT_EQ(P()->nameIdx[0], name);
    }
}

TEST_F(HudPromptTest, RowRequestsThatAreIgnored) {
    Row(0, {4}, {2}, 1);
    HudPrompt_SetCommand(0, 0, icons, modes, 2);
    HudPrompt_SetCommand(0, -3, icons, modes, 2);
    // Both refused calls pass name 2, so a name that is still 1 shows that neither of them touched
    // the row.
    EXPECT_EQ(P()->nameIdx[0], 1) << "count < 1";
    HudPrompt_SetButton(1, 0, 0);
    Row(1, {4}, {2}, 1);
    EXPECT_EQ(P()->cmd.on[1], 0) << "a running button blocks a row";
    // The reset ends side 1's button and side 0's row, so the reverse order can be tried from an
    // idle state.
    Hud_Reset();
    Row(0, {4}, {2}, 1);
    HudPrompt_SetButton(0, 0, 0);
    EXPECT_EQ(P()->btnState[0], -1) << "a running row blocks a button";
}

TEST_F(HudPromptTest, LongRowShowsItsFirstFour) {
    // Copied before the request: a row without a name (-1) must leave the name's position as it
    // was.
    const HudPromptPos pos = P()->namePos[0];
    Row(0, {4, 32, 4, 32, 4, 32, 4}, {0, 2, 0, 2, 0, 2, 0}, -1);
    EXPECT_EQ(P()->row.count[0], 4);
    EXPECT_EQ(P()->row.icon[0][3].icon, 32);
    // The icons are stored by side, so a fifth icon of side 0 would land in the first slot of side
    // 1.
    EXPECT_EQ(P()->row.icon[1][0].icon, 0) << "nothing written past the row";
    EXPECT_EQ(P()->namePos[0].x, pos.x);
    Step(0, 5);
    // Icons of widths 23 and 7 laid side by side, each centred on its place.
    const std::vector<int> centres = {0, 23, 30, 53};
    for (int i = 0; i < 4; i++) {
        EXPECT_TRUE(Shown(Spr(6 + i))) << i;
        EXPECT_EQ((Spr(6 + i)->pos.x0 + Spr(6 + i)->pos.x1) / 2, centres[i]) << i;
    }
}

TEST_F(HudPromptTest, ClearedRowFadesButHidesAtOnceWhenFrozen) {
    for (bool frozen : {false, true}) {
        SCOPED_TRACE(frozen);
        Hud_Reset();
        Row(0, {4, 20}, {0, 2}, 2);
        Step(0, 8);
        ASSERT_TRUE(Shown(Spr(6)));
        ASSERT_EQ(P()->nameIdx[0], 2);
        // The pause has to be set before the clear, because the clear itself chooses between the
        // fade (3) and hiding at once (9).
        Freeze(frozen);
        HudPrompt_ClearCommand(0);
        EXPECT_EQ(P()->cmd.state[0], frozen ? 9 : 3);
        Step();
        if (frozen) {
            EXPECT_EQ(P()->cmd.state[0], -1);
            EXPECT_FALSE(Shown(Spr(6)));
            EXPECT_FALSE(Shown(Spr(7)));
            EXPECT_EQ(P()->nameIdx[0], -1) << "the name goes with it";
            EXPECT_EQ(Port_HudPromptVisible(0), 0);
        } else {
            // The first update moves the fade on to state 4. The row counts as visible until the
            // fade ends, twelve frames later at most.
            EXPECT_EQ(P()->cmd.state[0], 4);
            EXPECT_TRUE(Shown(Spr(6)));
            EXPECT_LT(Spr(6)->a, 128);
            EXPECT_EQ(Port_HudPromptVisible(0), 1);
            Step(0, 12);
            EXPECT_EQ(P()->cmd.state[0], -1);
            EXPECT_FALSE(Shown(Spr(6)));
            EXPECT_EQ(Port_HudPromptVisible(0), 0);
        }
        Freeze(false);
    }
}

TEST_F(HudPromptTest, AcceptedRowBurstsAndFades) {
    Row(0, {4}, {1}, -1);
    Step(0, 8);
    HudPrompt_AcceptCommand(0);
    EXPECT_EQ(P()->cmd.state[0], 5);
    std::vector<int> states;
    // The state is stored after each step, so the final -1 is still recorded before the loop
    // condition ends the run. The limit of 80 frames stops a row that never goes idle.
    for (int f = 0; f < 80 && P()->cmd.state[0] != -1; f++) {
        Step();
        if (f == 10) {
            EXPECT_EQ(P()->cmd.state[0], 6);
            EXPECT_TRUE(Shown(Spr(14))) << "ghost icon";
            EXPECT_TRUE(Shown(Spr(18))) << "ghost glow";
            EXPECT_GT(Spr(14)->pos.x1 - Spr(14)->pos.x0, Spr(6)->pos.x1 - Spr(6)->pos.x0) << "the ghost grows";
            EXPECT_LT(Spr(14)->a, 128) << "and fades";
        }
        // Only changes are kept. State 5 is missing from the expected list because the first step
        // already leaves it, and state 9 is the same one a clear in a paused battle uses.
        if (states.empty() || states.back() != P()->cmd.state[0]) states.push_back(P()->cmd.state[0]);
    }
    EXPECT_EQ(states, (std::vector<int>{6, 7, 9, -1}));
    EXPECT_EQ(P()->cmd.state[0], -1);
    EXPECT_FALSE(Shown(Spr(14)));
    EXPECT_EQ(Port_HudPromptVisible(0), 0);
}

TEST_F(HudPromptTest, NamePositionFollowsTheRowAndDraws) {
    Row(0, {4}, {2}, 3);
    Step(0, 5);
    // Both sides lay out their row in the same sprites, so side 0's numbers have to be checked
    // before side 1 is stepped.
    const HudSprite *first = Spr(6);
    EXPECT_EQ(P()->namePos[0].x, first->pos.x0 + 60);
    EXPECT_EQ(P()->namePos[0].y, first->pos.y0 - 32 + 400);
    // Side 1's row is laid out from the right: its name hangs from the first icon's right edge.
    Row(1, {4}, {2}, 3);
    Step(1, 5);
    EXPECT_EQ(P()->namePos[1].x, Spr(6)->pos.x1 + 60);
    // That is 357: the left edge of a 23 wide icon centred on 0 is -12, moved right by the
    // screen's 512 and back by the icon's width and a margin of 120.
    EXPECT_EQ(Spr(6)->pos.x0, -12 + 512 - 23 - 120) << "laid out from the right edge";

    const GAddr from = gDmaCur;
    HudPrompt_DrawNames();
    // Both names lie inside one pair, 120 and 121. For each side its selection comes first (16 or
    // 17), then its place (390 or 391) and the closing 384.
    EXPECT_EQ(Markers(from), (std::vector<u64>{120, 16, 390, 384, 17, 391, 384, 121}));
    // A row whose first icon shows frame 0 only keeps the name where it was.
    Row(0, {4}, {3}, 3);
    const HudPromptPos pos = P()->namePos[0];
    Step(0, 3);
    EXPECT_EQ(P()->namePos[0].x, pos.x);
}

// ---- icon animation ----

struct AnimCase {
    const char *name;
    HudPromptIconDef def;
    // The values in order are the icon number, the frame, the time spent on it, the mode, the last
    // frame and the restart switch.
    HudPromptIcon in;
    // A frame of -1 means the animation has ended. shown is the cell that must be drawn, which is
    // not always the stored frame.
    int frame, last, shown;  // after one application
};

TEST_F(HudPromptTest, IconAnimationPlaysItsFrameWindow) {
    // Frames 0 and 1 of this icon are the released ones and 2 and 3 the pressed ones. The second
    // icon claims ten frames but a record has room for six times, so its pressed frame 8 has none.
    const HudPromptIconDef four = {3, 32, 20, 2, 4, {2, 2, 2, 2}};
    const HudPromptIconDef ten = {3, 32, 20, 8, 10, {1, 1, 1, 1, 1, 1}};
    const std::vector<AnimCase> cases = {
        {"mode 0 steps within the released frames", four, {0, 0, 2, 0, 0, 0}, 1, 0, 1},
        {"mode 0 ends at the pressed frame", four, {0, 1, 2, 0, 0, 0}, -1, 1, 1},
        {"a frame waits for its time", four, {0, 1, 1, 0, 0, 0}, 1, 0, 1},
        {"mode 1 jumps to the pressed frames", four, {0, 0, 0, 1, 0, 0}, 2, 0, 2},
        {"mode 3 shows frame 0 only", four, {0, 0, 5, 3, 0, 0}, -1, 0, 0},
        {"mode 4 holds the first pressed frame", four, {0, 0, 0, 4, 0, 0}, 2, 0, 2},
        {"run out, restart set", four, {0, -1, 7, 2, 3, 1}, 0, 3, 0},
        {"run out, shows the last frame", four, {0, -1, 19, 2, 3, 0}, -1, 3, 3},
        {"run out, restarts after 20 frames", four, {0, -1, 20, 2, 3, 0}, 0, 3, 0},
        {"a zero time ends the animation", {3, 32, 20, 2, 4, {2, 0}}, {0, 0, 2, 2, 0, 0}, -1, 0, 0},
        {"the sixth frame is the last", ten, {0, 5, 1, 2, 0, 0}, -1, 5, 5},
        {"frames past the six times end it", ten, {0, 0, 0, 1, 0, 0}, -1, 8, 8},
    };
    for (const AnimCase &c : cases) {
        static HudSprite spr;
        spr = HudSprite{};
        // The call moves the frame and the timer on, so it works on a copy of the case. With frame
        // 0 and timer 2 the frame's time of 2 is used up, and frame 1 is stored and shown.
        HudPromptIcon icon = c.in;
        HudPrompt_ApplyIconDef(&spr, &c.def, &icon);
        EXPECT_EQ(icon.frame, c.frame) << c.name;
        EXPECT_EQ(icon.last, c.last) << c.name;
        // Cells two to a row, 21 of the 32 texels wide, centred.
        const int u0 = (c.shown & 1) * 32, v0 = (c.shown >> 1) * 32;
        EXPECT_EQ(spr.uv.x0, u0) << c.name;
        EXPECT_EQ(spr.uv.x1, u0 + 21) << c.name;
        EXPECT_EQ(spr.uv.y0, v0) << c.name;
        EXPECT_EQ(spr.uv.y1, v0 + 32) << c.name;
        EXPECT_EQ(spr.pos.x1 - spr.pos.x0, 21) << c.name;
        EXPECT_EQ(spr.pos.y0, -16) << c.name;
        EXPECT_EQ(spr.tex, 3) << c.name;
    }
}

TEST_F(HudPromptTest, IconNumbersPickTheirTable) {
    static HudSprite spr;
    // Numbers above 32 name the text engine's table, which holds fewer: no picture.
    for (auto [number, tex, shown] : {std::tuple{4, 4, true}, {20, 6, true}, {32, 7, true}, {33, 0, false},
                                      {-1, 0, false}, {100000, 0, false}}) {
        // A blank sprite for each number keeps the picture of the number before it from being
        // taken for this one's.
        spr = HudSprite{};
        HudPromptIcon icon{number, 0, 0, 2, 0, 0};
        HudPrompt_ApplyIcon(&spr, &icon);
        EXPECT_EQ(Shown(&spr), shown) << number;
        if (shown) {
            EXPECT_EQ(spr.tex, tex) << number;
        }
    }
}

// ---- cue ----

TEST_F(HudPromptTest, CueShowsTheFirstPadsPictureForSideZeroOnly) {
    // A pad status of 255 makes the cue use the last status instead, so 255 with 1 gives texture
    // 10 + 1 = 11. When both are 255 there is no picture, but the cue's frame still shows. A
    // status of 0 is a real value and wins over the last one.
    for (auto [status, last, tex] : {std::tuple{2, 0, 12}, {0, 3, 10}, {255, 1, 11}, {255, 255, -1}}) {
        SCOPED_TRACE(status);
        Hud_Reset();
        gPad[0].status = status;
        gPad[0].lastStatus = last;
        HudPrompt_ShowCue();
        Step(0, 12);
        EXPECT_EQ(P()->cueState, 2);
        EXPECT_TRUE(Shown(Spr(4)));
        EXPECT_EQ(Shown(Spr(5)), tex >= 0);
        if (tex >= 0) {
            EXPECT_EQ(Spr(5)->tex, tex);
        }
        EXPECT_EQ(Spr(4)->a, 128);
    }
    HudPrompt_SetCueDim(0);
    Step();
    EXPECT_EQ(Spr(4)->a, 64) << "dimmed while the player cannot act";
    HudPrompt_SelectSide(1);
    // An unmoved DMA cursor proves that side 1 wrote nothing; the same call for side 0 has to move
    // it.
    const GAddr from = gDmaCur;
    HudPrompt_DrawCue(Node(25));
    EXPECT_EQ(gDmaCur, from) << "side 1 draws no cue";
    HudPrompt_SelectSide(0);
    HudPrompt_DrawCue(Node(25));
    EXPECT_NE(gDmaCur, from);

    HudPrompt_HideCue();
    EXPECT_EQ(P()->cueState, 3);
    Step(0, 12);
    EXPECT_EQ(P()->cueState, 4);
    EXPECT_FALSE(Shown(Spr(4)));
    // The hidden cue rests in state 4, and a new request takes it back to the start of its
    // fade-in.
    HudPrompt_ShowCue();
    EXPECT_EQ(P()->cueState, 0) << "an idle cue restarts";
}

// ---- the drawn element ----

TEST_F(HudPromptTest, DrawnPromptsSitBetweenTheirMarkers) {
    Hud_ShowPrompt(1);
    HudPrompt_SetButton(0, 0, 0);
    Row(1, {4}, {0}, -1);
    // The first pass lies before the recorded cursor, so only the second one is looked at.
    Hud_Draw();
    const GAddr from = gDmaCur;
    Hud_Draw();
    const std::vector<u64> m = Markers(from);
    // For a code that is not there this gives the size of the list, which the check below has to
    // rule out before the neighbours of 390 are read.
    const auto at = [&](u64 code) { return std::find(m.begin(), m.end(), code) - m.begin(); };
    ASSERT_LT(at(390), static_cast<long>(m.size()));
    EXPECT_EQ(m[at(390) - 1], 16u) << "side 0 selected before its place";
    EXPECT_EQ(m[at(390) + 1], 120u);
    EXPECT_LT(at(120), at(121));
    // The button frame is drawn inside the prompt root's markers.
    const GsPktDecode d = Decode(from);
    ASSERT_EQ(d.error, "");
    bool inside = false;
    int drawn = 0;
    for (const GsPktEvent &e : d.events) {
        if (e.kind != GsPktEvent::kReg) continue;
        // Only the two root markers switch the flag; any other marker leaves it alone, and a
        // primitive counts only between them.
        if (e.a == kGsMarker && (e.b == 120 || e.b == 121)) inside = e.b == 120;
        else if (inside && e.a == kGsPrim) drawn++;
    }
    EXPECT_GE(drawn, 1);
}

// With the text engine's icon set bound: the row's icons are sent from it to their own place in GS
// memory, again every frame.
TEST_F(HudPromptTest, RowIconsComeFromTheIconSet) {
    // The HUD from SetUp was made without an icon set. It has to go first, and the set must be in
    // memory and initialised before the new HUD is made.
    Hud_Term();
    const std::string boot = hudfile::IconBoot(8);
    const GAddr a = Heap_Alloc(static_cast<int>(boot.size()), 64, 0, kHeapAny);
    std::memcpy(Port_Ptr<u8>(a), boot.data(), boot.size());
    common.boot = a;
    FontIcon_Init();
    ASSERT_NE(FontIcon_GetRes(), 0u);
    Hud_Init();
    Hud_Reset();
    Row(0, {4}, {1}, -1);
    Step(0, 5);
    for (int frame = 0; frame < 2; frame++) {
        const GAddr from = gDmaCur;
        HudPrompt_DrawCommand(Node(26));
        const Writes w = RegsFrom(from);
        const std::vector<u64> tex0 = Only(w, kGsTex0_1);
        ASSERT_FALSE(tex0.empty()) << frame;
        // In the GS TEX0 register the low 14 bits are the texture's base block and the 14 bits
        // from bit 37 the palette's. Each is expected at its own area's base plus the block of
        // entry 4, the icon in this row.
        EXPECT_EQ(tex0[0] & 0x3FFF, 10880u + hudfile::ImageBlock(4)) << frame;
        EXPECT_EQ(tex0[0] >> 37 & 0x3FFF, 11408u + hudfile::ClutBlock(4)) << frame;
        EXPECT_FALSE(Only(w, kGsBitbltbuf).empty()) << "sent again on frame " << frame;
    }
    Hud_Term();
    FontIcon_ResetForTest();
    common.boot = 0;
}

TEST_F(HudPromptTest, SlideMovesTheWholeElement) {
    HudPrompt_SlideOut(F32(0x3E800000));  // 0.25 s
    Step(0, 8);
    EXPECT_EQ(Root()->x, -256);
    EXPECT_EQ(Root()->y, 224);
    HudPrompt_SlideIn(F32(0x3E800000));
    // Only side 0's update moves the slide, so a frame that updates both sides advances it once
    // and not twice.
    Step(1, 8);
    EXPECT_EQ(Root()->x, -256) << "side 1's update does not step the slide";
    Step(0, 8);
    EXPECT_EQ(Root()->x, 0);
}

}  // namespace
