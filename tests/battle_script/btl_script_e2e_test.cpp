// A story battle run whole and headless with the real lifecycle, sequence and interpreter: its
// script sets up the battle in action 1000, skips the opening talk, arms an event on side 1's
// knock-out (event 74), knocks side 1 out; the event's Talk speaks and shows its line and its
// SetResult ends the battle with side 0's knock-out win.
#include <cstdlib>

#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/btl_load.h"
#include "gfx/dma.h"
#include "gfx/gfx.h"
#include "menu/font/font.h"
#include "port/console/dma_channel.h"
#include "script_fixture.h"
#include "support/battle_duel.h"
#include "sys/file.h"
#include "sys/job.h"
#include "sys/startup.h"

namespace {

struct E2e {
    int voiceLeft[2];  // stream state queries of voice players 0 and 1 that still find them playing
    std::vector<int> started;
    std::vector<int> shownLines;  // the script line shown at each subtitle print
    int loaded;
};
E2e gE;

const StreamNeighbours kE2eStream = {
    [](ADXT, int, int) {},
    [](ADXT, int) {},
    [](ADXT) { return 0; },
    [](ADXT, int) {},
    [](ADXT) {},
    [](ADXT h) {
        const int ch = ChannelOf(h);
        if (ch < kAdxChVoice) return 0;
        int &left = gE.voiceLeft[ch - kAdxChVoice];
        return left > 0 && left-- ? 3 : 0;
    },
    [](int) {},
    [](ADXT, const char *) {},
    [](ADXT h, int id) {
        gE.started.push_back(id);
        const int ch = ChannelOf(h);
        if (ch >= kAdxChVoice) gE.voiceLeft[ch - kAdxChVoice] = 40;
    },
    [] {},
    [](int) {},
    BtlScript_IsSlotBusy,
    [] { return 0; },
};
void NoGif(u32, u32, int) {}
void NoVif(u32, int) {}
constexpr PortDmaTargets kNoChip = {NoGif, NoVif};

constexpr int kLine = 5;

std::vector<Action> StoryScript() {
    return {
        {1000,
         {C(kSetStory, {2}), C(kSetRule, {12, 8, 0, 1, 0}), C(kSetSide, {0, 1}),
          C(kSetMember, {0x0000, 4, 1, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0}), C(kSetSide, {1, 1}),
          C(kSetMember, {0x8000, 9, 0, 0, 3, 0, 100, 0, 0, 0, 0, 0, 0, 0}),
          C(kSetSpeakers, {}, {{'v', {kLine, 0x8000}}})}},
        {-1,
         {C(kBattle, {1, 0}), C(kSetTriggers, {}, {{'a', {0x8000 | 74, 10000}}}), C(kWait, {5.0f}),
          C(kSetStatus1, {}, {{'h', {0}}}), C(kWait, {60.0f})}},
        {10000, {C(kTalk, {0x8000, kLine}, {{'w', {}}}), C(kSetResult, {1})}},
    };
}

// A story battle in which side 0 plays a scripted motion and is let go again, with no result until
// the safety net.
constexpr int kMotion = 50;
std::vector<Action> MotionScript() {
    return {
        {1000,
         {C(kSetStory, {2}), C(kSetRule, {12, 8, 0, 1, 0}), C(kSetSide, {0, 1}),
          C(kSetMember, {0x0000, 4, 1, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0}), C(kSetSide, {1, 1}),
          C(kSetMember, {0x8000, 9, 0, 0, 3, 0, 100, 0, 0, 0, 0, 0, 0, 0})}},
        {-1,
         {C(kBattle, {1, 0}), C(kWait, {0.1f}), C(kMoveChar, {0x0000, kMotion}, {{'l', {}}}), C(kWait, {0.1f}),
          C(kStopCharMoves), C(kWait, {0.1f}), C(kSetResult, {1})}},
    };
}
bool gMotionScript;

GAddr HeapCopy(const std::string &b) {
    const GAddr a = Heap_Alloc(static_cast<int>(b.size()), 32, 0, 2);
    std::memcpy(Port_Ptr(a), b.data(), b.size());
    return a;
}

// The real load steps over a file layer that also holds the story's script file; the battle text
// arrives with the script.
constexpr int kScript = 3;
int ScriptFileId() { return 511 + Battle_GetScript(); }
const std::string &ScriptBytes() {
    static const std::string story = ScriptFile(StoryScript());
    static const std::string motion = ScriptFile(MotionScript());
    return gMotionScript ? motion : story;
}
// Other files are empty: a headless battle runs without them.
int E2eFileSize(int id) { return id == ScriptFileId() ? static_cast<int>(ScriptBytes().size()) : 0; }
GAddr E2eFileRequest(int id, GAddr buf, int) {
    if (id == ScriptFileId()) std::memcpy(Port_Ptr(buf), ScriptBytes().data(), ScriptBytes().size());
    return buf;
}
int E2eGscLoad(GAddr file) {
    const int h = Gsc_LoadFile(file);
    std::vector<std::string> lines;
    for (int i = 0; i <= kLine; i++) lines.push_back(Text16(i == kLine ? u"Not yet!" : u"-"));
    gBtlScript.textFile = HeapCopy(TableFile(lines));
    gE.loaded = 1;
    return h;
}
BtlLoadNeighbours gE2eLoad;

// The fighters have no motion data in a headless battle, so a pose is reached once asked for.
BtlCharApiHooks PoseReached() {
    BtlCharApiHooks h{};
    h.ctrlIsPoseReached = [](int) { return 1; };
    return h;
}
const BtlCharApiHooks kPoseReached = PoseReached();

class StoryBattle : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        Gsc_Exit();
        BtlSeq_SetHooksForTest(nullptr);  // the real sequence
        gE = E2e{};
        gMotionScript = false;
        setenv("KRV_RENDER_TEST", "1", 1);
        // The files the battle reads past the load steps.
        const std::string data = Test_TempDir("story-battle") + "/gamedata";
        Test_WriteBattleFiles(data);
        setenv("QOR_DATA", data.c_str(), 1);
        setenv("KRV_BATTLE_FRAMES", "3000", 1);  // a safety net: a battle cut short ends as "quit"
        BattleTest_SetUpDuel(&kNoChip, &kE2eStream);
        BattleSetup_SetRule(0, 1, 8, 0, 1, 12, 0);
        BattleSetup_SetScript(kScript);
        gE2eLoad = BtlLoad_RealNeighbours();
        gE2eLoad.fileSize = E2eFileSize;
        gE2eLoad.fileRequest = E2eFileRequest;
        gE2eLoad.gscLoad = E2eGscLoad;
        gE2eLoad.fileUpdate = [] { return 1; };
        gE2eLoad.pendingFile = [] { return -1; };
        gE2eLoad.loadBank = [](int, GAddr, int) {};
        gE2eLoad.reloadBank = [](int, GAddr, int) {};
        gE2eLoad.unloadBank = [](int) {};
        gE2eLoad.uploadDone = [] { return 1; };
        BtlLoad_SetNeighboursForTest(&gE2eLoad);
        BtlCharApi_SetHooksForTest(&kPoseReached);
        Job_Init();  // the game's start-up makes the queue the load steps run on
        File_InitRequests();
        Font_InitEx(0, 120);  // the game's start-up makes the text queue the subtitles go to
        Font_SetQueueHookForTest([](const FontCmd *) { gE.shownLines.push_back(gBtlScript.textId); });
    }
    void TearDown() override {
        Font_SetQueueHookForTest(nullptr);
        Font_Term();
        Port_DmaSetTargetsForTest(nullptr);
        BtlLoad_SetNeighboursForTest(nullptr);
        BtlLoad_ResetForTest();
        BtlCharApi_SetHooksForTest(nullptr);
        gJobQueue = 0;
        Test_ClearSwitches();
        Gsc_InitDefault(BtlScript_Commands());  // the base fixture takes it down again
        ScriptTest::TearDown();
    }
};

TEST_F(StoryBattle, TheKnockOutEventTalksAndEndsTheBattleWithItsResult) {
    EXPECT_EQ(Battle_Main(0), 1);
    ASSERT_EQ(gE.loaded, 1);
    // Side 1's member came from action 1000.
    EXPECT_EQ(gBattleWork.setup.sides[1].members[0].chara, 9);
    // The event spoke its line (voice of line 5 in story 2) and showed it while the voice played.
    const int voice = BtlScript_VoiceFileFor(kLine, 2, gPortVariant, 0);
    EXPECT_EQ(std::count(gE.started.begin(), gE.started.end(), voice), 1) << ::testing::PrintToString(gE.started);
    ASSERT_FALSE(gE.shownLines.empty());
    for (int line : gE.shownLines) EXPECT_EQ(line, kLine);
    EXPECT_GE(gE.shownLines.size(), 60u);  // the text stays until 60 frames after the voice
    // SetResult ended the battle: side 0 won by knock-out.
    EXPECT_EQ(gBattleWork.result.winner, 1);
    EXPECT_EQ(gBattleWork.result.reason & 1, 1);
}

}  // namespace

namespace {
// What each fighter's action was when its run phase had ended, frame by frame.
struct ActFrame {
    int act[2];
    int hold[2];
};
std::vector<ActFrame> gActs;
void RecordActs(int player, int stage) {
    if (stage != 6 || player < 0 || player > 1) return;
    const BtlChar *c = BtlChar_Get(player);
    if (player == 0) gActs.push_back(ActFrame{{c->act.current, -1}, {c->holdAction, 0}});
    else if (!gActs.empty()) gActs.back().act[1] = c->act.current, gActs.back().hold[1] = c->holdAction;
}

TEST_F(StoryBattle, AScriptedMotionHoldsTheFighterUntilTheScriptLetsGo) {
    gMotionScript = true;
    gActs.clear();
    BtlChar_SetStageHookForTest(RecordActs);
    EXPECT_EQ(Battle_Main(0), 1);
    BtlChar_SetStageHookForTest(nullptr);
    ASSERT_FALSE(gActs.empty());
    // The first update takes both fresh records to neutral.
    EXPECT_EQ(gActs[0].act[0], 0x00B);
    EXPECT_EQ(gActs[0].act[1], 0x00B);
    // Fighter 0 then runs the scripted motion, held, and comes back to neutral; fighter 1 stays.
    size_t i = 0;
    while (i < gActs.size() && gActs[i].act[0] != 0x004) ++i;
    ASSERT_LT(i, gActs.size()) << "never entered the scripted motion";
    size_t held = 0;
    for (; i < gActs.size() && gActs[i].act[0] == 0x004; ++i, ++held) EXPECT_EQ(gActs[i].hold[0], 1) << i;
    EXPECT_GE(held, 2u);
    ASSERT_LT(i, gActs.size()) << "never let go";
    EXPECT_EQ(gActs[i].act[0], 0x00B);
    // The script never reaches fighter 1: whatever its own decisions take it to (it stands in the
    // air here and falls), it is never held in the scripted motion.
    for (const ActFrame &f : gActs)
        if (f.act[1] != -1) {
            EXPECT_NE(f.act[1], 0x004);
            EXPECT_EQ(f.hold[1], 0);
        }
}
}  // namespace
