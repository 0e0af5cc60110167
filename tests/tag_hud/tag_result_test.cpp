// The tag result screen: its texts in both languages (with a peer's name that is too long or looks
// like a format), the offline and online choices, the host's pending choice, leaving on a lost room,
// and the stick's key repeat.
#include <gtest/gtest.h>

#include <string>

#include "battle/flow/battle_work.h"
#include "battle/flow/btl_seq.h"
#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_hud.h"
#include "port/core/env.h"
#include "support/test_support.h"
#include "sys/pad.h"
#include "tag_hud_fakes.h"

namespace {
// The result is read up to its first zero unit, so TagResult_BuildLine has to end the line inside
// kTagResultLineUnits.
std::u16string Line(int id, const TagResultWords &w) {
    u16 out[kTagResultLineUnits];
    EXPECT_EQ(TagResult_BuildLine(id, w, out), 1);
    return std::u16string(reinterpret_cast<const char16_t *>(out));
}
// Widens byte by byte, which is right for ASCII only; accented text in these tests is written as
// u"" literals instead.
std::u16string U(const std::string &ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Each row starts as English; the test flips the same words to Spanish, so one row checks both
// titles.
struct TitleCase {
    const char *name;
    TagResultWords words;
    std::string english, spanish;
};

// Team titles follow the team number, while free-for-all titles follow the actor: the row without
// a winner still carries team 2 and must read as a draw. A nameless actor shows its index plus one
// in two digits, so actor 2 becomes CPU 03.
TEST(TagResultText, TitlesAndChoicesInBothLanguages) {
    const std::vector<TitleCase> cases = {
        {"team 2", {1, 0, -1, nullptr, 2, 0, 0}, "TEAM 2 WINS", "GANA EL EQUIPO 2"},
        {"team 1", {1, 0, -1, nullptr, 1, 0, 0}, "TEAM 1 WINS", "GANA EL EQUIPO 1"},
        {"draw", {1, 0, -1, nullptr, 0, 0, 0}, "DRAW", "EMPATE"},
        {"free-for-all named", {1, 1, 4, "Ilse", 0, 0, 0}, "Ilse WINS", "GANA Ilse"},
        {"free-for-all nameless actor 2", {1, 1, 2, "", 0, 0, 0}, "CPU 03 WINS", "GANA CPU 03"},
        {"free-for-all without a winner", {1, 1, -1, nullptr, 2, 0, 0}, "DRAW", "EMPATE"},
        {"a name that looks like a format", {1, 1, 0, "%s%n%x", 0, 0, 0}, "%s%n%x WINS", "GANA %s%n%x"},
    };
    // The case is copied because the loop body changes its language.
    for (TitleCase c : cases) {
        EXPECT_EQ(Line(0x7110, c.words), U(c.english)) << c.name;
        c.words.english = 0;
        EXPECT_EQ(Line(0x7110, c.words), U(c.spanish)) << c.name;
    }
    TagResultWords w{1, 0, -1, nullptr, 0, 0, 0};
    EXPECT_EQ(Line(0x7111, w), U("Rematch"));
    EXPECT_EQ(Line(0x7112, w), U("Return to Character Select"));
    EXPECT_EQ(Line(0x7113, w), U("Morvast Kelvoro Online"));
    // The two fields act on different lines: pending replaces the rematch text and dedicatedMenu
    // replaces the leave text. The character select line keeps its wording.
    w.pending = 1, w.dedicatedMenu = 1;
    EXPECT_EQ(Line(0x7111, w), U("Waiting for players..."));
    EXPECT_EQ(Line(0x7113, w), U("Back to Rar Aver"));
    w.english = 0;
    EXPECT_EQ(Line(0x7111, w), U("Esperando jugadores..."));
    EXPECT_EQ(Line(0x7112, w), U("Volver a elegir personaje"));
    EXPECT_EQ(Line(0x7113, w), U("Volver a Rar Aver"));
    // The 7 is a sentinel: an unknown id must return 0 and leave the caller's buffer as it was.
    u16 out[kTagResultLineUnits] = {7};
    EXPECT_EQ(TagResult_BuildLine(0x7114, w, out), 0);
    EXPECT_EQ(out[0], 7) << "other ids write nothing";
}

TEST(TagResultText, ALongNameIsCutOnACharacterBoundaryInsideTheTitle) {
    // "x" then 60 two-byte characters: the 96-byte title keeps 90 bytes of name beside " WINS" (or
    // "GANA "), which would end inside the 45th character: it is left out whole.
    std::string name = "x";
    for (int i = 0; i < 60; i++) name += "\xC3\xA9";  // e with acute accent
    // The 96 bytes include the terminator, so 95 - 5 = 90 remain for the name. "x" and 44
    // characters take 1 + 88 = 89; the 45th would end at byte 91.
    const std::u16string en = Line(0x7110, {1, 1, 1, name.c_str(), 0, 0, 0});
    EXPECT_EQ(en, u"x" + std::u16string(44, u'\u00E9') + u" WINS");
    const std::u16string es = Line(0x7110, {0, 1, 1, name.c_str(), 0, 0, 0});
    EXPECT_EQ(es, u"GANA x" + std::u16string(44, u'\u00E9'));
    // Broken sequences become '?', never a character built of the next bytes.
    EXPECT_EQ(Line(0x7110, {1, 1, 1, "a\xE2\x88" "b\xF0\x9F\x98\x80", 0, 0, 0}), u"a?b? WINS");
}

class TagResultTest : public ::testing::Test {
protected:
    // The pad, the battle result and the pending return are globals that outlive a test.
    // TagBattle_TakeReturn is called here only to discard what an earlier test left behind.
    void SetUp() override {
        TestMem_MapGameRegions();
        TagHudFakes_Reset(4);
        Room().active = 1;
        gPad[0] = Pad{};
        gBattleWork.result = BattleResult{};
        TagBattle_TakeReturn();
    }
    void TearDown() override {
        gPad[0] = Pad{};
        TagHudFakes_Remove();
        Test_ClearSwitches();
        Port_EnvResetForTest();
    }
    // Frames with nothing pressed until the input hold is over.
    static void PastHold() {
        // ASSERT_EQ leaves only this helper, not the test that called it. Every one of these
        // frames must return 0, even when the room is already lost.
        for (int i = 0; i < 30; i++) ASSERT_EQ(Frame(), 0);
    }
    // Runs one update with exactly this input. The repeat bits stay zero, so any repeated step
    // comes from the screen's own stick timing, and the pressed bits are cleared afterwards so
    // that a press lasts one frame.
    static int Frame(u32 pressed = 0, float stickY = 0) {
        gPad[0].gamePressed = pressed;
        gPad[0].gameRepeat = 0;
        gPad[0].gameLeft[1] = Game(stickY);
        const int r = TagBattle_ResultUpdate();
        gPad[0].gamePressed = 0;
        return r;
    }
    static int Cursor() { return TagResult_ViewForTest().cursor; }
};

// Rematch and character select leave by different routes: the first sets the battle's result
// reason, the second sends command 18 with the choice index and leaves return code 1. The command
// list covers both screens, so it also shows that the offline rematch sent nothing.
TEST_F(TagResultTest, OfflineRematchAndCharacterSelect) {
    gBattleWork.result.winner = 2;
    TagBattle_ResultBegin();
    EXPECT_EQ(TagResult_ViewForTest().winner, 2);
    EXPECT_EQ(Cursor(), 0);
    EXPECT_EQ(Frame(kGameCross), 0) << "the first 30 frames ignore input";
    PastHold();
    ASSERT_EQ(Frame(kGameCross), 1);
    EXPECT_EQ(gBattleWork.result.reason, 0x8000) << "rematch restarts";
    EXPECT_EQ(TagBattle_ResultActive(), 0);

    TagBattle_ResultBegin();
    PastHold();
    Frame(0, 1.0f);  // one step down
    EXPECT_EQ(Cursor(), 1);
    ASSERT_EQ(Frame(kGameStart), 1);
    EXPECT_EQ(Room().commands, (std::vector<std::vector<int>>{{18, 1, 0}}));
    EXPECT_EQ(TagBattle_TakeReturn(), 1);
}

TEST_F(TagResultTest, StickHeldDownStepsOnceThenRepeatsAfterTheDelay) {
    TagBattle_ResultBegin();
    PastHold();
    std::vector<int> steps;
    int last = Cursor();
    // Comparing with the previous row also catches the wrap from 2 to 0, so each step is logged
    // with its frame.
    for (int f = 0; f < 40; f++) {
        Frame(0, 0.9f);
        if (Cursor() != last) steps.push_back(f);
        last = Cursor();
    }
    // The first frame steps; the repeat starts once the 20-frame delay has run, then keeps its interval.
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps[0], 0);
    EXPECT_GT(steps[1], 20);
    EXPECT_EQ(steps[2] - steps[1], steps[3] - steps[2]);
    EXPECT_LE(steps[2] - steps[1], 5);
    // Released and pressed again: one step at once.
    Frame(0, 0);
    // Adding 2 modulo 3 is one step back without going negative: row 0 gives 2.
    const int before = Cursor();
    Frame(0, -0.9f);
    EXPECT_EQ(Cursor(), (before + 2) % 3) << "up wraps backwards";
}

// With network set and host left at 0 the screen opens on row 2, and opening it sends command 21
// at once.
TEST_F(TagResultTest, AGuestStaysOnLeaveAndItsConfirmLeavesTheRoom) {
    Room().network = 1;
    Room().phase = 5;
    TagBattle_ResultBegin();
    EXPECT_EQ(Cursor(), 2);
    EXPECT_EQ(Room().commands, (std::vector<std::vector<int>>{{21, 0, 0}}));
    PastHold();
    // Thirty frames outlast the 20-frame repeat delay, so both the first step and the repeats are
    // shown to be blocked.
    for (int i = 0; i < 30; i++) Frame(0, 1.0f);
    EXPECT_EQ(Cursor(), 2) << "a guest cannot move";
    ASSERT_EQ(Frame(kGameCross), 1);
    EXPECT_EQ(Room().closes, 1);
    EXPECT_EQ(TagBattle_TakeReturn(), 2);
}

TEST_F(TagResultTest, HostChoiceWaitsForEverySeatCanBeWithdrawnAndGoesOnce) {
    // The language switch fixes the text compared below. The environment is reset after the
    // switches are set and before the screen opens, so that the new values are the ones read.
    Test_SetSwitches({"KRV_RENDER_TEST=1", "KRV_UI_LANGUAGE_TEST=en"});
    Port_EnvResetForTest();
    Room().network = 1;
    Room().host = 1;
    Room().phase = 5;
    TagBattle_ResultBegin();
    PastHold();
    // Confirming only stores choice 0 as pending, because allEnded is still 0.
    Frame(kGameCross);
    EXPECT_EQ(TagResult_ViewForTest().pending, 0);
    const u16 *text = TagBattle_ResultText(0x7111);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(text)).substr(0, 7), u"Waiting");
    Frame(kGameTriangle);
    EXPECT_EQ(TagResult_ViewForTest().pending, -1) << "withdrawn";
    Frame(kGameCross);
    for (int i = 0; i < 5; i++) EXPECT_EQ(Frame(), 0);
    EXPECT_EQ(Room().commands.size(), 1u) << "only the reached-screen word until all have ended";
    Room().allEnded = 1;
    // The frame that sees allEnded sends the choice but still returns 0: the host, too, leaves
    // only when the room reports the result choice.
    EXPECT_EQ(Frame(), 0);
    for (int i = 0; i < 5; i++) EXPECT_EQ(Frame(kGameTriangle), 0);
    EXPECT_EQ(Room().commands, (std::vector<std::vector<int>>{{21, 0, 0}, {18, 0, 0}})) << "sent once";
    EXPECT_EQ(TagResult_ViewForTest().pending, 0) << "a sent choice cannot be withdrawn";
    Room().resultChoice = 0;
    ASSERT_EQ(Frame(), 1);
    EXPECT_EQ(gBattleWork.result.reason, 0x8000);
}

TEST_F(TagResultTest, ALostRoomOrAnUnknownChoiceLeaves) {
    struct Case {
        const char *name;
        int phase, choice;
    };
    // A choice of -1 means the room has given none, so the first two rows leave because of the
    // phase alone. The third has a working phase but a choice outside 0 to 2.
    for (const Case &c : std::vector<Case>{{"room closed", 0, -1}, {"room failed", 6, -1}, {"choice 7", 5, 7}}) {
        Room().network = 1;
        Room().host = 1;
        Room().phase = c.phase;
        Room().resultChoice = c.choice;
        // The room and the return code persist between rows, so both are cleared before each
        // screen opens.
        Room().closes = 0;
        TagBattle_TakeReturn();
        TagBattle_ResultBegin();
        PastHold();
        ASSERT_EQ(Frame(), 1) << c.name;
        EXPECT_EQ(Cursor(), 2) << c.name;
        EXPECT_EQ(TagBattle_TakeReturn(), 2) << c.name;
        // Only a lost room is closed from here; the unknown choice leaves with the same return
        // code but without a close.
        EXPECT_EQ(Room().closes, c.choice < 0 ? 1 : 0) << c.name;
    }
}

// No input is passed in, so the steps and the confirm come from the update itself. The bound of
// 200 frames turns a screen that never finishes into a failed check instead of a hang.
TEST_F(TagResultTest, TheSelfTestPicksItsChoiceAndPrintsItsLines) {
    Test_SetSwitches({"KRV_TAG_RESULT_TEST=2"});
    Port_EnvResetForTest();
    testing::internal::CaptureStdout();
    TagBattle_ResultBegin();
    int frames = 0;
    // Each frame starts from fresh pad bits, as the pad read gives them.
    while (frames < 200 && !Frame()) frames++;
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("tag result: winner=0 opened native=1 options=3"), std::string::npos) << out;
    EXPECT_NE(out.find("tag result: choice=2 confirmed"), std::string::npos) << out;
    EXPECT_EQ(TagBattle_TakeReturn(), 2);
}
}  // namespace
