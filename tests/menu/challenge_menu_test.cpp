// The challenge top menu over recording neighbours: the locked survival plate, greeting,
// descriptions, confirm, the farewell script that fades out by itself, idle talk; and the voice
// runner's waiting and skipping.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/challenge/ub_main.h"
#include "menu/challenge/ub_menu.h"
#include "menu/core/progress.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "sys/pad.h"

namespace {

// Shared by the fakes below. In these tests a voiceStat of 3 stands for a line still playing and 5
// for one that has ended; rand picks which branch a random choice takes.
struct World {
    std::vector<std::string> calls;
    u32 rand = 0;
    int voiceStat = 5;
};
World w;

void Note(const std::string &s) { w.calls.push_back(s); }
void ClipGoto(Flash *, const char *clip, const char *label) { Note(std::string(clip) + " " + label); }
void GotoLabel(Flash *, const char *label) { Note(label); }
void Se(int bank, int id) { Note("se " + std::to_string(bank) + " " + std::to_string(id)); }
void Voice(GAddr, int line) { Note("line " + std::to_string(line)); }
int VoiceStat() { return w.voiceStat; }
void VoiceStop() { Note("voice stop"); }
void FadeOut() { Note("fade out"); }
// The remainder keeps the answer within the caller's range, as a real draw would be: a rand of 2
// gives 2 out of three choices but 0 out of two.
u32 Rand(u32 n) { return w.rand % n; }
const UbScreenNeighbours kFake = {ClipGoto, GotoLabel, Se, Voice, VoiceStat, VoiceStop, FadeOut, Rand};

ViewProgress sProgress;

class ChallengeMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Ub_SetScreenNeighboursForTest(&kFake);
        UbMenu_ResetForTest();
        w = World{};
        std::memset(&sProgress, 0, sizeof sProgress);
        savedProgress = gProgress;
        gProgress = GamePtr<ViewProgress>::of(&sProgress);
        std::memset(gPad, 0, sizeof gPad);
        // The menu is reached through a game address, so it has to live on the game heap rather
        // than in the fixture. That is why the regions are mapped and the heap reset before this
        // allocation.
        const GAddr a = Heap_Alloc(sizeof(UbMenu), 32, 0, kHeapAny);
        ASSERT_NE(a, 0u);
        std::memset(Port_Ptr<UbMenu>(a), 0, sizeof(UbMenu));
        gUbMenu = GamePtr<UbMenu>{a};
        m = gUbMenu.get();
        m->flash->flags = kFlashInput;
        // Zero is a real line, one of the two greetings, so the cleared memory would read as a
        // line already chosen. -1 means none.
        m->voice.line = -1;
        // Starts with the greeting frame already behind, so a test's first Press acts as normal
        // input. The greeting test takes kUbFlagFirstInput away again.
        m->flags = kUbFlagFirstInput | kUbFlagReady;
    }
    void TearDown() override {
        Ub_SetScreenNeighboursForTest(nullptr);
        UbMenu_ResetForTest();
        // The pointer is global to the whole test program; left alone, it would go on pointing at
        // this file's own record.
        gProgress = savedProgress;
    }
    // Runs one input frame and returns only the calls of that frame. The result is kept between
    // presses, so a test that needs its starting value sets it again.
    std::vector<std::string> Press(u32 pressed, u32 repeat = 0) {
        gPad[0].gamePressed = pressed;
        gPad[0].gameRepeat = repeat;
        w.calls.clear();
        UbMenu_Input(&result);
        return w.calls;
    }
    // Runs one frame of the voice runner alone, without UbMenu_Input, so a script's steps can be
    // checked one by one.
    std::vector<std::string> Voice(u32 pressed = 0) {
        gPad[0].gamePressed = pressed;
        w.calls.clear();
        UbMenu_UpdateVoice();
        return w.calls;
    }
    UbMenu *m = nullptr;
    s32 result = 1;
    GamePtr<ViewProgress> savedProgress;
};

TEST_F(ChallengeMenuTest, CursorSkipsLockedSurvivalAndWraps) {
    struct Case {
        s32 open, from;
        u32 dir;
        s32 to;
    } const cases[] = {{0, 1, kUbDown, 3}, {0, 3, kUbUp, 1}, {0, 0, kUbUp, 3}, {0, 3, kUbDown, 0},
                       {1, 1, kUbDown, 2}, {1, 3, kUbUp, 2}, {1, 0, kUbUp, 3}};
    // With survival locked, down from 1 passes over 2 and lands on 3; once it is open the same
    // press stops at 2. Down from 3 wraps to 0, and up from 0 wraps to 3.
    for (const Case &c : cases) {
        gUbMenuPlate3Open = c.open;
        m->cur = c.from;
        const auto calls = Press(0, c.dir);
        EXPECT_EQ(m->cur, c.to) << c.open << " " << c.from;
        // Old plate off, new plate on, the guide's description, the cursor sound.
        const std::vector<std::string> want = {"mc_menu_plate_" + std::to_string(c.from + 1) + " fl_off_start",
                                               "mc_menu_plate_" + std::to_string(c.to + 1) + " fl_on_start",
                                               "line " + std::to_string(c.to + 2), "se 1 0"};
        EXPECT_EQ(calls, want);
        // The two guides share the entries: talker 1 describes 0 and 2, talker 0 describes 1 and
        // 3.
        EXPECT_EQ(m->talker, c.to == 0 || c.to == 2 ? 1 : 0);
    }
}

TEST_F(ChallengeMenuTest, FirstInputGreetsWithEitherGuide) {
    for (u32 r : {0u, 1u}) {
        // Without kUbFlagFirstInput the next input frame is the greeting frame. The confirm
        // pressed in it must be lost, which is why the result is still 1 afterwards.
        m->flags = kUbFlagReady;
        w.rand = r;
        m->cur = 3;
        const auto calls = Press(kUbConfirm);  // the first frame only greets
        EXPECT_EQ(calls, (std::vector<std::string>{"mc_menu_plate_4 fl_on_start"}));
        EXPECT_EQ(m->voice.request, r == 0 ? 11 : 1);
        EXPECT_EQ(result, 1);
        // The greeting plays, then once it has ended the guide describes the entry.
        m->voice.request = r == 0 ? 11 : 1;
        w.voiceStat = 3;
        EXPECT_EQ(Voice(), (std::vector<std::string>{r == 0 ? "line 1" : "line 0"}));
        EXPECT_EQ(m->talker, r == 0 ? 1 : 0);
        UbMenu_Update();  // still playing: no description
        EXPECT_EQ(m->voice.line, r == 0 ? 1 : 0);
        w.voiceStat = 5;
        w.calls.clear();
        UbMenu_Update();
        EXPECT_EQ(w.calls, (std::vector<std::string>{"line 5"}));
    }
}

TEST_F(ChallengeMenuTest, ConfirmDecidesWithTheEntrysResult) {
    m->cur = 1;
    const auto calls = Press(kUbConfirm);
    // Entry 1 answers 2, the value on which the challenge loop goes from this menu to the
    // missions.
    EXPECT_EQ(result, 2);
    EXPECT_EQ(m->timer, 15);
    EXPECT_EQ(m->flags & (kUbFlagDecided | kUbFlagLeaving), kUbFlagDecided | kUbFlagLeaving);
    EXPECT_EQ(calls, (std::vector<std::string>{"se 1 1", "voice stop"}));
    // An accepted press would at least have switched plates, so an empty record shows the input
    // was dropped.
    EXPECT_TRUE(Press(0, kUbDown).empty());  // decided: no more input
}

TEST_F(ChallengeMenuTest, BackSaysFarewellThenFadesOutByItself) {
    const struct {
        u32 rand;
        s32 request, line;
    } cases[] = {{0, 81, 14}, {1, 101, 15}, {2, 121, 16}};
    for (const auto &c : cases) {
        // Assigning the flags outright clears whatever the previous farewell left set, so each
        // case starts undecided. Ready is left out: backing out works without it.
        m->flags = kUbFlagFirstInput;
        m->voice = UbVoice{0, 0, 0, -1};
        w.rand = c.rand;
        result = 1;
        EXPECT_EQ(Press(kUbBack), (std::vector<std::string>{"fl_menu_cancel", "se 1 2"}));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(m->voice.request, c.request);
        w.voiceStat = 3;
        EXPECT_EQ(Voice(), (std::vector<std::string>{"line " + std::to_string(c.line)}));
        EXPECT_TRUE(Voice().empty());  // the line plays: the script waits
        w.voiceStat = 5;
        // The fade is the script's own next step once the line has ended; no button is pressed for
        // it. The request then returns to 0, which marks the script as finished.
        EXPECT_EQ(Voice(), (std::vector<std::string>{"fade out"}));
        EXPECT_EQ(m->voice.request, 0);
    }
}

TEST_F(ChallengeMenuTest, ConfirmSkipsAPlayingLineAndIdleTalkStartsAfterThirtySeconds) {
    m->voice.request = 41;
    w.voiceStat = 3;
    EXPECT_EQ(Voice(), (std::vector<std::string>{"line 9"}));
    // The status still says playing, so it is the confirm that ends the wait: this frame gives
    // only the sound, and the next one moves on to the script's second line.
    EXPECT_EQ(Voice(kUbConfirm), (std::vector<std::string>{"se 1 1"}));
    EXPECT_EQ(Voice(), (std::vector<std::string>{"line 10"}));
    EXPECT_EQ(m->talker, 0);

    m->voice = UbVoice{0, 0, 0, -1};
    w.rand = 2;
    // Each Press without a button counts one idle frame. After 1799 nothing is requested; the
    // 1800th, thirty seconds at 60 frames a second, starts the talk chosen by the draw and sets
    // the counter back to 0.
    for (int f = 0; f < 1799; f++) Press(0);
    EXPECT_EQ(m->voice.request, 0);
    Press(0);
    EXPECT_EQ(m->voice.request, 61);
    EXPECT_EQ(m->idle, 0);
}

}  // namespace
