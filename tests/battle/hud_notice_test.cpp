// Notices: which voice each notice plays, what an id out of range does, how every notice runs to
// its end and hides, the streak's frames, the knock-out's echoes catching up, and the packets
// around the masked and additive draws.
#include <functional>

#include "battle/flow/battle_work.h"
#include "battle/hud/hud_parts.h"
#include "hud_fixture.h"
#include "sys/save.h"
#include "sys/stream.h"

namespace {

// Stands in for the calls the stream code makes, so that a voice request leaves nothing behind but
// its id. The lambdas capture nothing, so the list they write to has to be static, and it must be
// emptied before each count.
struct Voices {
    static inline std::vector<int> played;
    static inline StreamNeighbours fake = {
        [](ADXT, int, int) {}, [](ADXT, int) {}, [](ADXT) { return 0; }, [](ADXT, int) {}, [](ADXT) {},
        [](ADXT) { return 0; }, [](int) {},     [](ADXT, const char *) {},
        [](ADXT, int id) { played.push_back(id); },
        [] {}, [](int) {}, [](int, int) { return 0; }, [] { return 0; },
    };
};

class HudNoticeTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        InitHud();
        ASSERT_NE(gHudNotice, 0u);
        Hud_Reset();
        Voices::played.clear();
        Stream_SetNeighboursForTest(&Voices::fake);
        // The tests read their voice set from this static record. The old pointer is kept before
        // it is replaced, so that TearDown can put it back.
        save = {};
        savedSave = gSaveData;
        gSaveData = GamePtr<SaveData>::of(&save);
    }
    void TearDown() override {
        Stream_SetNeighboursForTest(nullptr);
        gSaveData = savedSave;
        Battle_GetSetup()->rule = {};
        HudTest::TearDown();
    }
    static HudENotice *Notice() { return Port_Ptr<HudENotice>(gHudNotice); }
    static HudSprite *Spr(int i) { return Port_Ptr<HudSprite>(Notice()->spr) + i; }
    static HudNode *Node(int i) { return Port_Ptr<HudNode>(Notice()->node) + i; }
    // Node 0 is the root of the notice's nodes, so one update of it is one frame of the notice.
    static void Step() { HudNode_Update(Node(0)); }
    // Both ends count: 0 to 13 looks at fourteen sprites and leaves out sprite 15, the replay
    // mark, which has its own switch.
    static bool AnyShown(int from, int to) {
        for (int i = from; i <= to; i++)
            if (Shown(Spr(i))) return true;
        return false;
    }
    static inline SaveData save;
    GamePtr<SaveData> savedSave;
};

struct VoiceCase {
    const char *name;
    // saveFlags goes into the save record and announcer into the battle rule; both are set before
    // the notice is shown, because the voice is chosen during that call.
    int id, saveFlags, announcer;
    std::vector<int> voices;
};

TEST_F(HudNoticeTest, ShowingANoticePlaysItsVoice) {
    const std::vector<VoiceCase> cases = {
        {"ready, first set", 0, 0, 0, {2361}},
        {"fight, second set, announcer 2", 1, 1, 2, {2432}},
        {"knock-out", 2, 0, 1, {2370}},
        {"band A", 3, 0, 0, {2364}},
        {"time-out spin", 5, 0, 0, {2366}},
        {"win-talk trail: none", 6, 0, 0, {}},
        {"win-talk banner: none", 7, 0, 0, {}},
        {"9: none", 9, 0, 0, {}},
        {"negative: none", -1, 0, 0, {}},
    };
    for (const VoiceCase &c : cases) {
        // Without this the list would still hold the ids of earlier cases, and an empty expected
        // list could not prove silence.
        Voices::played.clear();
        save.flags = c.saveFlags;
        Battle_GetSetup()->rule.announcer = c.announcer;
        HudNotice_Show(c.id);
        EXPECT_EQ(Voices::played, c.voices) << c.name;
        EXPECT_EQ(Notice()->state, 0) << c.name;
    }
    // The mid-battle call picks one of two lines at random.
    for (int i = 0; i < 20; i++) HudNotice_Show(8);
    // The last table case played nothing, so the count starts from zero: twenty calls must give
    // twenty voices. Either line is accepted, since a random pick need not produce both.
    ASSERT_EQ(Voices::played.size(), 20u);
    for (int v : Voices::played) EXPECT_TRUE(v == 2363 || v == 2364) << v;
}

TEST_F(HudNoticeTest, OutOfRangeIdsOnlyHideAndKeepTheCallbacks) {
    // Notice 7 is left running so that there are callbacks and a position to keep. A bad id hides
    // the sprites and sets the state back to 0, and the next step then runs notice 7's first step
    // again.
    HudNotice_Show(7);
    for (int f = 0; f < 3; f++) Step();
    EXPECT_TRUE(Shown(Spr(0)));
    for (int id : {9, 1000, -1, -100}) {
        SCOPED_TRACE(id);
        HudNotice_Show(id);
        EXPECT_FALSE(AnyShown(0, 13));
        EXPECT_EQ(Node(1)->update, kHudCbNoticeUpdateBanner);
        EXPECT_EQ(Node(1)->y, 352);
        Step();
        EXPECT_EQ(Notice()->state, 1) << "the previous notice's first step runs";
    }
}

struct RunCase {
    const char *name;
    int id;
    int lastState;
    int y;
};

TEST_F(HudNoticeTest, EveryNoticeRunsToItsEndAndHides) {
    const std::vector<RunCase> cases = {
        {"ready", 0, 5, 224}, {"fight", 1, 6, 224},  {"knock-out", 2, 7, 224}, {"band A", 3, 8, 224},
        {"spin A", 4, 4, 224}, {"spin B", 5, 4, 224}, {"trail", 6, 7, 352},    {"banner", 7, 5, 352},
        {"band B", 8, 8, 224},
    };
    for (const RunCase &c : cases) {
        HudNotice_Show(c.id);
        EXPECT_EQ(Node(1)->y, c.y) << c.name;
        bool seenWord = false;
        int f = 0;
        // The limit of 400 frames makes a notice that never reaches its last state fail the check
        // below instead of hanging the test.
        for (; f < 400 && Notice()->state != c.lastState; f++) {
            Step();
            // Gathered over the whole run, because the word is hidden again by the time the result
            // is checked.
            seenWord |= Shown(Spr(0));
            const GAddr from = gDmaCur;
            HudNode_Draw(Node(0), 0);
            EXPECT_EQ(Decode(from).error, "") << c.name;
        }
        EXPECT_EQ(Notice()->state, c.lastState) << c.name;
        EXPECT_TRUE(seenWord) << c.name;
        // Reaching the last state is not yet the end: it takes one step in that state to hide the
        // sprites and clear the rotation.
        Step();
        EXPECT_FALSE(AnyShown(0, 13)) << c.name << ": everything hidden at the end";
        EXPECT_EQ(Node(1)->rot, kZero) << c.name;
        Step();
        EXPECT_EQ(Notice()->state, c.lastState) << c.name << ": it stays in its last state";
    }
}

TEST_F(HudNoticeTest, StreakRowsCycleWhileShown) {
    HudNotice_Show(1);
    std::vector<int> rows;
    for (int f = 0; f < 200 && rows.size() < 5; f++) {
        Step();
        if (Shown(Spr(13))) rows.push_back(Spr(13)->uv.y0);
    }
    ASSERT_EQ(rows.size(), 5u);
    // Rows are 42 texels high and there are three, so 84 + 42 = 126 wraps to 0. Comparing
    // neighbours lets the cycle begin at whichever row is shown first.
    for (size_t i = 1; i < rows.size(); i++) EXPECT_EQ(rows[i], (rows[i - 1] + 42) % 126) << "0, 42, 84, 0 ...";
    EXPECT_EQ(Spr(13)->uv.y1 - Spr(13)->uv.y0, 42);
}

TEST_F(HudNoticeTest, KnockOutLeavesItsEchoPhaseOnlyWhenTheLastEchoCaughtUp) {
    HudNotice_Show(2);
    int f = 0;
    for (; f < 100 && Notice()->state < 2; f++) Step();
    ASSERT_EQ(Notice()->state, 2);
    int doneAt = -1;
    // The frame count runs on from the first loop, so the limit of 200 covers both phases
    // together.
    for (; f < 200 && Notice()->state == 2; f++) {
        Step();
        if (doneAt < 0 && Notice()->rampB.frames <= F32(0x38D1B717)) doneAt = f;
    }
    // The loop adds one after the step that leaves state 2, hence the minus one: if the ramp is
    // done at frame 27 and the step at frame 30 leaves, f ends at 31 and the difference is 3.
    const int leftAt = f - 1;
    ASSERT_GE(doneAt, 0);
    EXPECT_EQ(leftAt - doneAt, 3) << "three more frames for the history to fill with the last value";
    EXPECT_FALSE(Shown(Spr(4)));
    EXPECT_FALSE(Shown(Spr(1))) << "echo 1 stays hidden";
}

TEST_F(HudNoticeTest, ReplayMarkFollowsItsSwitch) {
    HudNotice_ShowReplayMark(1);
    EXPECT_TRUE(Shown(Spr(15)));
    HudNotice_ShowReplayMark(0);
    EXPECT_FALSE(Shown(Spr(15)));
}

TEST_F(HudNoticeTest, MaskedAndAdditivePacketsBracketTheWords) {
    HudNotice_Show(1);
    Step();
    const GAddr from = gDmaCur;
    HudNode_Draw(Node(0), 0);
    const Writes w = RegsFrom(from);
    // Whole lists are compared, so the count and order of the writes matter too: the second value
    // has to be the one that restores the register after the word.
    EXPECT_EQ(Only(w, kGsFba_1), (std::vector<u64>{1, 0})) << "the band mask opens and closes";
    EXPECT_EQ(Only(w, kGsAlpha_2), (std::vector<u64>{0x58, 0x44})) << "the additive word";
    const std::vector<u64> test1 = Only(w, kGsTest_1);
    ASSERT_EQ(test1.size(), 2u);
    EXPECT_EQ(test1[0], 0x3301Bu);
    EXPECT_EQ(test1[1], 0x30000u);
    const std::vector<u64> m = Markers(from);
    ASSERT_GE(m.size(), 2u);
    EXPECT_EQ(m.front(), 24u);
    EXPECT_EQ(m.back(), 18u);
}

}  // namespace
