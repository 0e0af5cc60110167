// Battle scripts: the event scan over built script files, line and event requests with their
// triggers and voice slots, voice file ids, text and lip items inside their files, the camera path.
#include "battle/camera/btl_cam.h"
#include "battle/hud/hud.h"
#include "battle/hud/hud_parts.h"
#include "script_fixture.h"

namespace {

// ---- event scan ----

struct ScanCase {
    const char *name;
    int action;
    std::vector<Cmd> commands;
    // Expected values decoded from the one flag byte the scan writes for the action: two small
    // numbers (group and kind) and two yes/no bits.
    int group, side, kind, cmd4B1;
};
class ScanTest : public ScriptTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(ScanTest, ClassifiesTheEventAction) {
    const ScanCase &c = GetParam();
    // Action 1000 leads the file although it lies outside the event range, so the scan has to step
    // over it before it meets the action under test.
    const s32 h = Load({{1000, {C(kSetStory, {1})}}, {c.action, c.commands}});
    BtlScript_ScanEvents(h);
    // The flag byte's index is the action number less 10000, so action 10030 is read from
    // events[30] and 10051 from events[51].
    const u8 f = gBtlScript.events[c.action - 10000];
    EXPECT_TRUE(f & kBtlEvPresent);
    EXPECT_EQ(BtlScriptEvent_Group(f), c.group);
    EXPECT_EQ((f & kBtlEvSide) ? 1 : 0, c.side);
    EXPECT_EQ(BtlScriptEvent_Kind(f), c.kind);
    EXPECT_EQ((f & kBtlEvCmd4B1) ? 1 : 0, c.cmd4B1);
}
// The group follows from the action number alone: 10000 and 10029 give 0, 10030 gives 1, 10040
// gives 2, 10050 gives 3 and 10051 gives 4. Side and kind come from the first operand of kBattle:
// bit 15 is the side and the low bits are the code, so 0x8011 is side 1 with code 17 (kind 1) and
// 0x8017 is side 1 with code 23 (kind 2). Code 1 leaves the kind at 0 but still records the side.
// "scene" puts a wait first, so the scan must look beyond an action's first command.
INSTANTIATE_TEST_SUITE_P(Actions, ScanTest,
                         ::testing::Values(ScanCase{"member_change", 10030, {C(kBattle, {0x8011, 0})}, 1, 1, 1, 0},
                                           ScanCase{"transformation", 10040, {C(kBattle, {22, 3})}, 2, 0, 2, 0},
                                           ScanCase{"fusion", 10050, {C(kBattle, {0x8017, 3})}, 3, 1, 2, 0},
                                           ScanCase{"scene", 10029, {C(kWait, {0.5f}), C(kBeginScene)}, 0, 0, 0, 1},
                                           ScanCase{"last", 10051, {C(kWait, {1.0f})}, 4, 0, 0, 0},
                                           ScanCase{"other_code", 10000, {C(kBattle, {0x8001, 0})}, 0, 1, 0, 0}),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(ScriptTest, ScanIgnoresActionsPastTheLastEventAndStopsAtTheFilesEnd) {
    // 9999 and 10052 are the nearest numbers on either side of the range 10000 to 10051, and both
    // hold a command that would set a flag if they were taken in. 10051 is empty and must still be
    // marked present with its group.
    const s32 h =
        Load({{9999, {C(kBeginScene)}}, {10052, {C(kBeginScene)}}, {10051, {}}, {20000, {C(kBattle, {17, 0})}}});
    const u8 before[4] = {gBtlScript.spare[0], gBtlScript.spare[1], 0, 0};
    BtlScript_ScanEvents(h);
    for (int n = 0; n < 51; n++) EXPECT_EQ(gBtlScript.events[n], 0) << n;
    EXPECT_EQ(gBtlScript.events[51], kBtlEvPresent | 4 << kBtlEvGroupShift);
    EXPECT_EQ(gBtlScript.cur.action, 0);  // the record after the flags is untouched
    EXPECT_EQ(gBtlScript.spare[0], before[0]);

    // An action whose commands run to the end of the bytes without an end word: the scan stops there.
    std::string file = ScriptFile({{10001, {C(kBeginScene), C(kBattle, {17, 0})}}});
    const GAddr a = HeapCopy(file);
    // The first half left events[51] set, so the flags are cleared to let the second scan start
    // from nothing.
    std::memset(gBtlScript.events, 0, sizeof gBtlScript.events);
    const GAddr code = a + 16 + 40;
    const GAddr actions = code + 16;
    // The end bound falls 20 bytes into the action, after kBeginScene and before kBattle. Code 17
    // would have set a kind, so the exact comparison below also shows that the scan read nothing
    // beyond the bound.
    BtlScript_ScanActions(actions, 0, actions + 16 + 4);  // the header and the first command only
    EXPECT_EQ(gBtlScript.events[1], kBtlEvPresent | kBtlEvCmd4B1);
}

// ---- lines ----

constexpr int kTrig0 = 30;           // side 0's event 30
// Bit 15 of a trigger names the side and the low bits the event, so this is 0x801F: event 31
// raised by side 1.
constexpr int kTrig1 = 0x8000 | 31;  // side 1's event 31

TEST_F(ScriptTest, ALinePlayingInAnySlotHoldsEveryOtherLine) {
    BtlScript_SetSpeaker(1, 0);       // line 1: side 0, member 0 (on screen: window 0)
    BtlScript_SetSpeaker(2, 0x8000);  // line 2: side 1
    BtlScript_AddLine(kTrig0, 1, 0);
    BtlScript_AddLine(kTrig1, 2, 0);
    BtlEvent_Raise(0, 30);
    Frame();
    EXPECT_TRUE(BtlScript_IsSlotBusy(0, 0));
    EXPECT_EQ(gBtlScript.textId, 1);
    // The previous Frame already made event 30 old, so event 31 is the only new trigger in this
    // pass.
    BtlEvent_Raise(1, 31);  // the other side's line triggers while line 1 speaks
    Frame();
    EXPECT_FALSE(BtlScript_IsSlotBusy(1, 0));
    // The count of started files is checked as well as the text, because a voice started in the
    // other slot need not change the text on show.
    EXPECT_EQ(gWorld.started.size(), 1u);
    EXPECT_EQ(gBtlScript.textId, 1);
}

// The last argument of BtlScript_AddLine, and whether raising the same event a second time starts
// the voice again.
struct OnceCase {
    int once, playsAgain;
};
class LineOnceTest : public ScriptTest, public ::testing::WithParamInterface<OnceCase> {};

TEST_P(LineOnceTest, TextStaysSixtyFramesAfterTheVoiceAndOnceLinesFireOnce) {
    BtlScript_SetSpeaker(4, 0);
    BtlScript_AddLine(kTrig0, 4, GetParam().once);
    BtlEvent_Raise(0, 30);
    Frame();
    ASSERT_EQ(gWorld.started.size(), 1u);
    // Stream state 0 is idle. The fake does not finish a voice by itself, so the test decides the
    // frame from which the sixty are counted.
    gWorld.voiceStat[0] = 0;  // the voice ends
    // The text must hold in each of the sixty frames, and the assertion stops at the first frame
    // that loses it and prints its number.
    for (int f = 1; f <= 60; f++) {
        Frame();
        ASSERT_EQ(gBtlScript.textId, 4) << f;
    }
    Frame();  // the 61st frame after the voice
    EXPECT_EQ(gBtlScript.textId, -1);
    EXPECT_FALSE(BtlScript_IsLinePlaying());
    // The line is over by now, so nothing but the once flag can hold it back: with 1 the count of
    // started files stays at 1, with 0 it becomes 2.
    BtlEvent_Raise(0, 30);
    Frame();
    EXPECT_EQ(gWorld.started.size(), GetParam().playsAgain ? 2u : 1u);
}
INSTANTIATE_TEST_SUITE_P(Once, LineOnceTest, ::testing::Values(OnceCase{1, 0}, OnceCase{0, 1}));

// ---- events ----

struct ReplaceCase {
    const char *name;
    int laterAction, laterEvent;
    int started;
};
class ReplaceTest : public ScriptTest, public ::testing::WithParamInterface<ReplaceCase> {};

// Both events are raised before a single update, so the request for 10001 is met first and the
// later one either replaces it or is passed over. What is running afterwards shows which of them
// won.
TEST_P(ReplaceTest, APendingGroupZeroEventGivesWayOnlyToTriggers72And74OrLaterGroups) {
    const ReplaceCase &c = GetParam();
    // The nine-second waits keep whichever event starts from finishing, so it is still there to be
    // seen as running.
    const s32 h = Load({{1000, {}}, {10001, {C(kWait, {9.0f})}}, {c.laterAction, {C(kWait, {9.0f})}}});
    BtlScript_ScanEvents(h);
    BtlScript_AddEvent(50, 10001);
    BtlScript_AddEvent(c.laterEvent, c.laterAction);
    BtlEvent_Raise(0, 50);
    BtlEvent_Raise(0, c.laterEvent);
    // Called directly instead of through Frame, so the raised events are still new and no other
    // script pass comes between.
    BtlScript_UpdateEvents();
    EXPECT_EQ(gBtlScript.cur.action, c.started);
    EXPECT_TRUE(BtlScript_IsEventRunning());
    EXPECT_EQ(gBtlScript.talk.requestCount, 0);  // starting an event clears the armed requests
}
// The first three cases differ only in the later trigger: 72 and 74 replace the pending event, 73
// does not. In "group1" trigger 60 has no such right, but action 10030 belongs to group 1 and wins
// by its group.
INSTANTIATE_TEST_SUITE_P(Triggers, ReplaceTest,
                         ::testing::Values(ReplaceCase{"event72", 10002, 72, 10002},
                                           ReplaceCase{"event74", 10002, 74, 10002},
                                           ReplaceCase{"event73", 10002, 73, 10001},
                                           ReplaceCase{"group1", 10030, 60, 10030}),
                         [](const auto &i) { return std::string(i.param.name); });

// A change event waits until its side can act; the cue shows (dimmed while side 0 cannot act)
// only for events of side 0.
class ChangeEventTest : public ScriptTest, public ::testing::WithParamInterface<int> {};
TEST_P(ChangeEventTest, WaitsForItsSideAndShowsTheCueForSideZero) {
    const int side = GetParam();
    // The shift binds before the or, so side 0 gives operand 17 and side 1 gives 0x8011. Code 17
    // makes the scan mark the action as a change event of that side.
    const s32 h = Load({{1000, {}}, {10030, {C(kBattle, {side << 15 | 17, 0})}}});
    // The prompts element alone (no HUD file: its sprites have no pictures) shows the cue.
    GAddr root = 0;
    // The prompts element has to exist before the events are updated, since the cue is read back
    // from its record afterwards.
    HudPrompt_Init(&root, 0);
    ASSERT_NE(gHudPrompt, 0u);
    const HudPrompt *prompt = Port_Ptr<HudPrompt>(gHudPrompt);
    BtlScript_ScanEvents(h);
    BtlScript_AddEvent(50, 10030);
    BtlEvent_Raise(0, 50);
    BtlScript_UpdateEvents();
    EXPECT_EQ(gBtlScript.cur.action, 0) << "no fighter can act here";
    // The event is held, not dropped: no action runs, yet the pending entry stays set for a later
    // update.
    EXPECT_NE(gBtlScript.pending, 0u);
    // A cue state of -1 means no cue. Side 1 waits just as long, but the prompts are left as they
    // were.
    EXPECT_EQ(prompt->cueState, side ? -1 : 0) << "shown";
    EXPECT_EQ(prompt->cueDim, side ? 0 : 1) << "dimmed";
    // The fixture's TearDown does not end this element, so the test has to.
    HudPrompt_Term();
}
INSTANTIATE_TEST_SUITE_P(Sides, ChangeEventTest, ::testing::Values(0, 1));

TEST_F(ScriptTest, AbortingAnEventStopsItsTalk) {
    // The talk shows text 3 and keeps the action from reaching kSetStory, so story 8 can appear
    // only once the talk is over.
    const s32 h = Load({{1000, {}}, {10001, {C(kTalk, {0, 3}, {{'w', {}}}), C(kSetStory, {8})}}});
    BtlScript_ScanEvents(h);
    BtlScript_AddEvent(50, 10001);
    BtlEvent_Raise(0, 50);
    BtlScript_UpdateEvents();
    ASSERT_EQ(gBtlScript.cur.action, 10001);
    // BtlScript_UpdateEvents only starts the action; the talk command itself runs in this
    // interpreter pass.
    Gsc_Update();
    EXPECT_EQ(gBtlScript.textId, 3);
    EXPECT_TRUE(BtlScript_IsEventRunning());
    // Aborting ends the talk and not the action. One more interpreter pass clears the text, runs
    // kSetStory and lets the action end by itself.
    BtlScript_AbortEvents();
    Gsc_Update();
    EXPECT_EQ(gBtlScript.textId, -1);
    EXPECT_EQ(BtlScript_GetStory(), 8);  // the rest of the event runs on
    EXPECT_FALSE(BtlScript_IsEventRunning());
}

TEST_F(ScriptTest, RequestsPastFiftyAndSpeakersOutside300AreDropped) {
    // Lines and events share one list of 50 requests. The last ten lines find it full, and so does
    // the event added after them.
    for (int i = 0; i < 60; i++) BtlScript_AddLine(kTrig0, i, 1);
    EXPECT_EQ(gBtlScript.talk.requestCount, 50);
    BtlScript_AddEvent(50, 10001);
    EXPECT_EQ(gBtlScript.talk.requestCount, 50);
    // A copy of the whole record is compared byte by byte, so a write for index 300 or -1 that
    // landed in a neighbouring field would show too.
    const BtlScriptTalk before = gBtlScript.talk;
    BtlScript_SetSpeaker(300, 0x8003);
    BtlScript_SetSpeaker(-1, 0x8003);
    EXPECT_EQ(std::memcmp(&before, &gBtlScript.talk, sizeof before), 0);
    // 299 is the last valid index. 0x8003 splits into side 1 (bit 15) and member 3 (the low bits).
    BtlScript_SetSpeaker(299, 0x8003);
    EXPECT_EQ(gBtlScript.talk.speakers[299].side, 1);
    EXPECT_EQ(gBtlScript.talk.speakers[299].member, 3);
}

TEST_F(ScriptTest, RangeTriggersFireOnAnyLaterEventUpTo28) {
    struct Case {
        int trigger, range, raised, fires;
    };
    // With the range flag, trigger 22 also fires on event 27; without it only its own number
    // counts. An earlier event (24 for trigger 25) does not fire, nor does a trigger above 28 (29
    // with event 30). The last case fails on the side alone: 28 is within the range, but side 0
    // raised it and the trigger asks for side 1.
    const Case cases[] = {{22, 1, 27, 1}, {22, 0, 27, 0}, {25, 1, 24, 0}, {29, 1, 30, 0}, {0x8000 | 22, 1, 28, 0}};
    for (const Case &k : cases) {
        // Raised events stay in the battle work, so it is reset to keep one case from triggering
        // the next.
        BattleWork_ResetForTest();
        BtlEvent_Raise(0, k.raised);
        EXPECT_EQ(BtlScript_IsTriggered(k.trigger, k.range), k.fires) << k.trigger << " " << k.raised;
    }
}

// ---- voice files ----

TEST(ScriptVoice, FileIdsFollowTheEditionAndTheAlternativeVoices) {
    struct Case {
        int line, story, variant, alt, file;
    };
    const Case cases[] = {{7, 2, 0, 0, 4007}, {7, 2, 1, 0, 131479}, {7, 2, 1, 1, 146479}, {0, 0, 0, 1, 18400}};
    for (const Case &c : cases)
        EXPECT_EQ(BtlScript_VoiceFileFor(c.line, c.story, c.variant, c.alt), c.file) << c.line << " " << c.variant;
}

// ---- text and lip items ----

TEST_F(ScriptTest, TextAndLipItemsMustLieInsideTheirFiles) {
    std::string text = TableFile({Text16(u"ab"), Text16(u"cd")});
    std::string cut = text.substr(0, text.size() - 4);  // the last text loses its end
    std::string bad = text;
    // 0x10000 lies far beyond this small file. It overwrites the word at byte 4, which is the
    // table's offset for item 0.
    const u32 far = 0x10000;
    std::memcpy(&bad[4], &far, 4);
    struct Case {
        const char *name;
        std::string file;
        int item;
        bool found;
    };
    const Case cases[] = {{"first", text, 0, true},          {"second", text, 1, true},
                          {"past_table", text, 2, false},    {"negative", text, -1, false},
                          {"offset_outside", bad, 0, false}, {"cut_text", cut, 1, false}};
    for (const Case &c : cases) {
        // HeapCopy allocates just the bytes of the case, so a cut file also sits in a shorter
        // block.
        gBtlScript.textFile = HeapCopy(c.file);
        EXPECT_EQ(BtlScript_GetText(c.item) != nullptr, c.found) << c.name;
        Heap_Free(gBtlScript.textFile);
    }
    // The last copy has been freed, so its address must not stay behind as the current file.
    gBtlScript.textFile = 0;

    const std::string lip = LipData({{0, 1}, {10, 0}});
    std::string lipFile = TableFile({lip, LipData({})});
    // The second item has no keys and is the last in the file, so losing four bytes cuts its
    // header while the first item stays whole.
    std::string shortLip = lipFile.substr(0, lipFile.size() - 4);
    std::string lipLies = TableFile({LipData({{0, 1}})});
    // With a single item the table is two words long, so byte 8 is the low byte of that item's key
    // count. Fifty keys would reach far beyond the one that is stored.
    lipLies[4 * 2] = 50;  // the count says 50 keys
    const Case lips[] = {{"whole", lipFile, 0, true},
                         {"no_keys", lipFile, 1, true},
                         {"first_of_cut", shortLip, 0, true},
                         {"header_cut", shortLip, 1, false},
                         {"count_past_end", lipLies, 0, false}};
    for (const Case &c : lips) {
        gBtlScript.file8 = HeapCopy(c.file);
        EXPECT_EQ(BtlScript_GetFile8Entry(c.item) != 0, c.found) << c.name;
        Heap_Free(gBtlScript.file8);
    }
    gBtlScript.file8 = 0;
}

// ---- camera path ----

TEST_F(ScriptTest, ACameraPathPlaysItsSegmentsAndStopsAtTheLastKey) {
    BtlScriptCam &cam = gBtlScript.cam;
    // 0.1 s is 30 units (3 frames, moving on in the 4th), 0 s is reached at once, 0.05 s in 2 frames.
    const float times[] = {0.1f, 0.0f, 0.05f};
    for (int k = 0; k < 4; k++) {
        // Four keys are marked as set. Key 4 is left unset, and that is what ends the path at
        // index 3.
        cam.key[k].flags = 1;
        // A key's time is how long it takes to reach it from the key before, so key 1 gets 0.1 s,
        // key 2 gets 0 and key 3 gets 0.05. Key 0 is the start and needs none.
        cam.key[k].time = F32(FloatBits(k ? times[k - 1] : 0.0f));
        // The x position is ten times the key's index, so a pose tells which key it belongs to.
        cam.key[k].pos = Vec4{f32::fromInt(10 * k), kZero, kZero, kOne};
        cam.key[k].rot = Vec4{kZero, kZero, kZero, kOne};
    }
    cam.active = 1;
    // The cut-scene camera shows each pose the path sets; clearing it before every frame tells
    // which frames set one.
    DemoCam_Init();
    std::vector<int> segments;
    int frames = 0, posed = 0;
    for (; cam.active && frames < 200; frames++) {
        // The index is noted before the update and only when it changes, which gives the order of
        // the segments whatever their length.
        if (segments.empty() || segments.back() != cam.index) segments.push_back(cam.index);
        DemoCam_ClearFixed();
        BtlScript_UpdateView();
        posed += DemoCam_IsFixed();
    }
    EXPECT_EQ(segments, (std::vector<int>{0, 1, 2, 3}));  // at 3 the path finds no next key
    // Segment 0 takes four frames, segment 1 one and segment 2 two. The eighth frame finds no next
    // key: it counts as a frame but sets no pose, hence seven poses.
    EXPECT_EQ(frames, 4 + 1 + 2 + 1);
    EXPECT_EQ(posed, 4 + 1 + 2);
    Vec4 pos, rot;
    // The last frame cleared the fixed camera without setting it again, so this reads the pose
    // kept from the frame before.
    DemoCam_GetFixedPose(&pos, &rot);
    EXPECT_EQ(pos.x.toInt(), 30) << "the last pose is the last key's";
    // Stopping also rewinds the path. The loop ends in the same frame, so this 0 does not appear
    // among the segments.
    EXPECT_EQ(cam.index, 0);
    DemoCam_Term();
}

}  // namespace
