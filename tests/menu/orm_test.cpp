// The wish scene and the wish screen: the scene's state word, pause rule and camera hand-over with
// recording battle neighbours; the variant roll, the circular list, grants, the second reward,
// the farewell countdown and the confirmation, on records built by the test with empty clips.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "menu/viewer/orm_scene.h"
#include "menu/wish/orm_menu.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "sys/job.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "sys/startup.h"

namespace {
// Passes the raw bit pattern of the float to F32, so F(400.0f) carries 0x43C80000 and no numeric
// conversion takes place.
constexpr f32 F(float v) { return F32(__builtin_bit_cast(u32, v)); }

// What the fakes record and what they answer. The fakes are plain functions without a context
// argument, so they share this one global, which SetUp replaces before a test body runs.
struct World {
    // The fake camera clock does not run by itself: Frames or a test moves it, and Bind rewinds
    // it. A camera counts as ended when camTime reaches camLength.
    f32 camTime = kZero, camLength = F(400.0f);
    int camUpdates = 0, draws = 0, objectFrames = 0, fadeDone = 0;
    // Cancel picks one of these two by whether gOrmScene is still set when it is called, which
    // lets a test check the order of steps inside OrmScene_Term.
    int cancelsWithRecord = 0, cancelsWithout = 0;
    std::vector<GAddr> bound;
    std::vector<int> se;
    std::vector<std::string> calls;
};
World w;

void Nop() {}
// Runs jobs until Job_Run returns zero. The limit of ten turns keeps a job that does not finish
// from hanging the test.
void LoadBlocking() {
    for (int i = 0; i < 10 && Job_Run(); i++) {}
}
GAddr Stage(int id) {
    w.calls.push_back("stage " + std::to_string(id));
    return 0;
}
// The result becomes the slot passed to Create, so file 3397 gives 397 and, with type 1, object id
// 1397. An id in a test can thus be traced back to its file.
int Model(int file) {
    w.calls.push_back("model " + std::to_string(file));
    return file - 3000;
}
int Idle() { return 1; }
void Cancel() { (gOrmScene ? w.cancelsWithRecord : w.cancelsWithout)++; }
int Create(int type, int slot) { return type * 1000 + slot; }
GAddr Record(int) { return 0; }
// Packs object and index into a made-up address that is compared but not read here. Object 1397
// with index 0 gives 0x100000 + 1397 * 16 = 0x105750; the index has to stay below 16 or it would
// run into the next object's range.
GAddr CamAnim(int obj, int idx, u32 *size) {
    *size = 64;
    return 0x100000u + static_cast<GAddr>(obj) * 16 + static_cast<GAddr>(idx);
}
// Rewinding the clock matters for the hand-over: with the old time left at the camera length, the
// newly bound camera would look finished at once.
void Bind(GAddr anim, u32) {
    w.bound.push_back(anim);
    w.camTime = kZero;
}
f32 Time() { return w.camTime; }
f32 Length() { return w.camLength; }
int Active() { return 1; }
void CamUpdate() { w.camUpdates++; }
void Fixed(const Vec4 *, const Vec4 *) { w.calls.push_back("fixed"); }
void ClearFixed() { w.calls.push_back("clear fixed"); }
void Shake(f32) {}
f32 ShakeTime() { return kHalf; }
void ObjStart(int) {}
void ObjPlay(int id, int anim, int mode) {
    w.calls.push_back("play " + std::to_string(id) + " " + std::to_string(anim) + " " + std::to_string(mode));
}
void DrawOpt(int, int) {}
void Shown(int id, int on) { w.calls.push_back("shown " + std::to_string(id) + " " + std::to_string(on)); }
void BlurColor(int, int) {}
void BlurCenter(const Vec4 *) {}
void Warp(const Vec4 *) { w.calls.push_back("warp"); }
void Crossfade(f32) { w.calls.push_back("crossfade"); }
void Se(int id, int) { w.se.push_back(id); }
void FadeStart(int dir) { w.calls.push_back("fade " + std::to_string(dir)); }
int FadeDone() { return w.fadeDone; }
void Objects() { w.objectFrames++; }
void Draw() { w.draws++; }

// The entries are matched by position, so their order must follow the members of
// OrmSceneNeighbours. Several share a signature, such as ObjStart and FadeStart, and the compiler
// would not notice if two of those changed places.
const OrmSceneNeighbours kFake = {Nop,       LoadBlocking, Nop,       Nop,     Stage,     Model,    Idle,
                                  Cancel,    Create,       Record,    CamAnim, Bind,      Time,     Length,
                                  Active,    CamUpdate,    Fixed,     ClearFixed, Shake,  ShakeTime, ObjStart,
                                  ObjPlay,   DrawOpt,      Shown,     BlurColor, BlurCenter, Warp,  Crossfade,
                                  Se,        FadeStart,    FadeDone,  Objects,   Draw};

// Gives a test an empty save, a cleared pad, a fresh job system and the fakes, but no scene: a
// test that needs one calls OrmScene_Init or ReachPresent.
class Wish : public ::testing::Test {
  protected:
    void SetUp() override {
        // The order counts: the regions are mapped before the heap is reset, and the heap is reset
        // before the save record is allocated from it.
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Test_ClearSwitches();
        Job_Init();
        w = World{};
        gBattleWork.flags = 0;
        gSaveData.addr = Heap_Alloc(sizeof(SaveData), 32, 0, 2);
        memset(gSaveData.get(), 0, sizeof(SaveData));
        memset(&gPad[0], 0, sizeof gPad[0]);
        OrmScene_SetNeighboursForTest(&kFake);
    }
    void TearDown() override {
        // A scene that the test left open is closed while the fakes are still installed, because
        // OrmScene_Term calls Cancel through them.
        if (gOrmScene) OrmScene_Term();
        OrmScene_SetNeighboursForTest(nullptr);
        // These globals hold addresses in a heap that the next SetUp resets, so they are cleared
        // and not carried into the next test.
        gOrmCfm.addr = 0;
        gSaveData.addr = 0;
        gBattleWork.flags = 0;
        memset(&gPad[0], 0, sizeof gPad[0]);
        Job_Destroy();
    }
    // Frames of the scene with the camera time advancing by `step` each frame.
    static void Frames(int n, f32 step = kOne) {
        // The time moves after the update, so the first update sees the value the caller has set.
        // Setting camTime to camLength and running one frame therefore shows the scene exactly the
        // camera's end.
        for (int i = 0; i < n; i++) {
            OrmScene_Update();
            w.camTime += step;
        }
    }
    // Brings the scene to the present state with variant 1 and one camera bound. The clock jumps
    // to 360 and then to 400, so the scene gets there in four updates.
    static void ReachPresent() {
        OrmScene_Init(1);
        Frames(2);
        w.camTime = F(360.0f);  // past the arrival mark before the first camera ends
        Frames(1);
        w.camTime = w.camLength;
        Frames(1);
        ASSERT_EQ(OrmScene_GetState(), kOrmScenePresent);
    }
};

TEST_F(Wish, SceneLoadsTheVariantsFilesAndAppearsWhenTheFirstCameraEnds) {
    OrmScene_Init(2);
    // The whole log is compared, so an extra logged call or a different order during OrmScene_Init
    // fails as well.
    EXPECT_EQ(w.calls, (std::vector<std::string>{"stage 1560", "model 3397", "model 3399", "fade 1"}));
    // The ids are Create's type * 1000 + slot: type 1 with slot 397 from file 3397, and type 3
    // with slot 399 from file 3399.
    EXPECT_EQ(gOrmScene->actor[0].id, 1000 + 397);
    EXPECT_EQ(gOrmScene->actor[1].id, 3000 + 399);
    Frames(5);
    EXPECT_EQ(OrmScene_GetState(), kOrmSceneRising);
    w.camTime = w.camLength;
    Frames(1);
    EXPECT_EQ(OrmScene_GetState(), kOrmScenePresent);
    EXPECT_EQ(gOrmScene->seq.step, 3);
    // Stops the test if no camera was bound, since the first element is read below.
    ASSERT_EQ(w.bound.size(), 1u);
    u32 size;
    EXPECT_EQ(w.bound[0], CamAnim(1397, 0, &size)) << "Ormith's first camera";
}

TEST_F(Wish, SetStateThreeIsTakenOnlyWhileOrmithIsPresent) {
    OrmScene_Init(0);
    for (s32 from : {kOrmSceneRising, kOrmSceneFinished, kOrmScenePresent}) {
        // Written directly, because OrmScene_SetState is the function under test and could turn
        // the starting state down.
        gOrmScene->seq.state = from;
        OrmScene_SetState(kOrmSceneWishesOver);
        EXPECT_EQ(OrmScene_GetState(), from == kOrmScenePresent ? kOrmSceneWishesOver : from) << from;
    }
    gOrmScene->seq.state = kOrmSceneRising;
    OrmScene_SetState(kOrmSceneFinished);
    EXPECT_EQ(OrmScene_GetState(), kOrmSceneFinished) << "other states are always taken";
}

TEST_F(Wish, PauseHoldsTheSequenceButNotTheCameraOrTheDrawing) {
    ReachPresent();
    // A copy of the record, not a reference, so the values from before the pause can still be
    // compared after the frames have run.
    const OrmScene before = *gOrmScene;
    const int cams = w.camUpdates, draws = w.draws, objects = w.objectFrames;
    const size_t se = w.se.size();
    gBattleWork.flags |= kBwPaused;
    // Made while paused: the state word changes at once, but the sequence acts on it only after
    // the pause is lifted.
    OrmScene_SetState(kOrmSceneWishesOver);
    Frames(10);
    EXPECT_EQ(gOrmScene->seq.step, before.seq.step);
    EXPECT_EQ(gOrmScene->seq.state, kOrmSceneWishesOver) << "the sequence did not see the request";
    EXPECT_EQ(gOrmScene->time.bits, before.time.bits);
    EXPECT_EQ(gOrmScene->frame, before.frame);
    EXPECT_EQ(w.objectFrames, objects);
    EXPECT_EQ(w.se.size(), se);
    EXPECT_EQ(w.camUpdates, cams + 10);
    EXPECT_EQ(w.draws, draws + 10);
    // The mask is widened to 64 bits before it is inverted, so its upper half is all ones and high
    // flag bits are kept.
    gBattleWork.flags &= ~u64{kBwPaused};
    // One update moves the sequence by one step here: 3 to 4 on this frame, then 4 to 5 on the
    // next.
    Frames(1);
    EXPECT_EQ(gOrmScene->seq.step, 4) << "step 3 saw the request";
    EXPECT_EQ(gOrmScene->frame, before.frame + 1);
    Frames(1);
    EXPECT_EQ(gOrmScene->seq.step, 5) << "step 4 ran on the next frame";
}

TEST_F(Wish, LeavingUsesTheSecondCameraOnceThenFinishesAfterTheFade) {
    ReachPresent();
    OrmScene_SetState(kOrmSceneWishesOver);
    // Two updates are needed: the first leaves step 3 on the request, the second runs step 4, and
    // by then the second camera is bound.
    Frames(2);
    ASSERT_EQ(w.bound.size(), 2u);
    EXPECT_NE(w.bound[0], w.bound[1]);
    // With no camera left the call returns 0 and binds nothing, which the unchanged size of the
    // list confirms.
    EXPECT_EQ(OrmScene_NextCam(&gOrmScene->seq), 0) << "both cameras used";
    EXPECT_EQ(w.bound.size(), 2u);
    w.camTime = w.camLength;
    Frames(1);
    EXPECT_EQ(gOrmScene->seq.step, 6);
    // The fake fade still reports that it is running, so the scene has to wait in these frames,
    // however many pass.
    Frames(3);
    EXPECT_NE(OrmScene_GetState(), kOrmSceneFinished);
    w.fadeDone = 1;
    Frames(1);
    EXPECT_EQ(OrmScene_GetState(), kOrmSceneFinished);
    // Called here and not left to TearDown, so that the cancel counters and the job count can be
    // checked afterwards.
    OrmScene_Term();
    EXPECT_EQ(w.cancelsWithRecord, 1) << "requests are dropped while the record they fill still exists";
    EXPECT_EQ(w.cancelsWithout, 0);
    EXPECT_EQ(Job_GetCount(), 0);
    // The sound track: the rising hum (61), the arrival (62), the departure (63), the last (64).
    std::vector<int> kinds;
    // Runs of the same sound are reduced to one entry, so 61, 61, 62 becomes 61, 62. The order is
    // tested, not how often a sound repeats.
    for (int id : w.se)
        if (kinds.empty() || kinds.back() != id) kinds.push_back(id);
    EXPECT_EQ(kinds, (std::vector<int>{61, 62, 63, 64}));
}

TEST_F(Wish, VariantRoll) {
    // With a second argument of 0 the hundred rolls split evenly between variants 0 and 1, and
    // variant 2 cannot come up.
    for (int r = 0; r < 100; r++) {
        EXPECT_NE(Orm_PickVariant(r, 0), 2) << r;
        EXPECT_EQ(Orm_PickVariant(r, 0), r < 50 ? 0 : 1) << r;
    }
    // With a second argument of 1 the shares are 40, 20 and 40 of a hundred. The rolls sit on both
    // sides of the limits at 40 and 60 and at the two ends.
    const int cases[][2] = {{0, 0}, {39, 0}, {40, 1}, {59, 1}, {60, 2}, {99, 2}};
    for (const auto &c : cases) EXPECT_EQ(Orm_PickVariant(c[0], 1), c[1]) << c[0];
}

// ---- the wish screen on a record in game memory ----

class WishScreen : public Wish {
  protected:
    // Lives in game memory because the screen refers to its nodes by game address, as top and out
    // show.
    OrmWork *work = nullptr;
    void SetUp() override {
        Wish::SetUp();
        work = Port_Ptr<OrmWork>(Heap_Alloc(sizeof(OrmWork), 32, 0, 2));
        memset(work, 0, sizeof *work);
        // Puts the record past its opening: input is enabled, the intro, first plate and windows
        // are marked as done, and line is -1, the value it also has after the farewell line has
        // ended.
        work->flash.flags = kFlashInput;
        work->line = -1;
        work->flags = kOrmIntroStarted | kOrmFirstPlate | kOrmWindowsOpen;
        gOrmCfm.addr = Heap_Alloc(sizeof(OrmCfm), 32, 0, 2);
        memset(gOrmCfm.get(), 0, sizeof(OrmCfm));
    }
    void TearDown() override {
        // Freed before the base class clears its globals. This also runs for tests that never call
        // List, on a list that SetUp left zeroed.
        OrmList_Free(&work->list);
        Wish::TearDown();
    }
    // Builds one node per wish and fills node k by stepping k places from the head. The list
    // member is itself the first node, so its address serves as the starting top and out. wishMax
    // is the number of grants before the farewell.
    void List(std::initializer_list<OrmWish> wishes, int wishMax) {
        OrmList_Build(&work->list, static_cast<int>(wishes.size()));
        int k = 0;
        for (const OrmWish &x : wishes) OrmList_Step(&work->list, k++)->wish = x;
        work->top = work->out = Port_Addr(&work->list);
        work->wishMax = wishMax;
    }
    // Feeds the buttons to exactly one Orm_Update and clears them, so a press is not seen twice.
    // Choices are read from pressed and cursor moves from repeat. The scene is not advanced here.
    void Press(u32 pressed, u32 repeat = 0) {
        gPad[0].gamePressed = pressed;
        gPad[0].gameRepeat = repeat;
        Orm_Update(work);
        gPad[0].gamePressed = gPad[0].gameRepeat = 0;
    }
    // Bits are numbered from id - 1. Fighter 160 is bit 159, which is word 2, bit 31, because 2 *
    // 64 + 31 = 159.
    static bool CharaBit(int n) { return (gSaveData->charaBits[n >> 6] >> (n & 63)) & 1; }
};

TEST_F(WishScreen, ScrollingPastRowThreeWrapsTheCircularList) {
    List({{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}}, 3);
    // OrmList_Find refuses numbers outside 0 to 6, while OrmList_Step goes round, so -1 leads to
    // node 6.
    EXPECT_EQ(OrmList_Find(&work->list, 6)->no, 6u);
    EXPECT_EQ(OrmList_Find(&work->list, 7), nullptr);
    EXPECT_EQ(OrmList_Find(&work->list, -1), nullptr);
    EXPECT_EQ(OrmList_Step(&work->list, -1)->no, 6u);
    // Within the four rows only the cursor moves. From row 3 on it stays put and the list moves
    // under it.
    for (int i = 0; i < 3; i++) Orm_MoveCursor(work, 1);
    EXPECT_EQ(work->cursor, 3);
    for (int i = 0; i < 9; i++) {
        Orm_MoveCursor(work, 1);
        ASSERT_EQ(work->cursor, 3);
        const u32 top = Port_Ptr<OrmNode>(work->top)->no;
        // On the seventh pass top is back at node 0 and the node leaving is 6. After nine passes
        // top is 2.
        EXPECT_EQ(top, static_cast<u32>((i + 1) % 7));
        EXPECT_EQ(Port_Ptr<OrmNode>(work->out)->no, (top + 6) % 7) << "the fifth plate shows the node leaving";
    }
    // Three moves up bring the cursor to row 0 without scrolling. The fourth scrolls top from 2 to
    // 1, and node 5, until then in the bottom row, becomes the one leaving: (1 + 4) % 7 = 5.
    for (int i = 0; i < 3; i++) Orm_MoveCursor(work, 0);
    Orm_MoveCursor(work, 0);
    EXPECT_EQ(work->cursor, 0);
    const u32 top = Port_Ptr<OrmNode>(work->top)->no;
    EXPECT_EQ(Port_Ptr<OrmNode>(work->out)->no, (top + 4) % 7);
}

TEST_F(WishScreen, FighterWish160GivesItsSecondRewardOnceThenFarewellAndTheSceneEnds41FramesLater) {
    // Needed first, since a wish can be chosen only while the scene reports Ormith as present.
    ReachPresent();
    work->sorvel = 1;
    // With wishMax at 1 the first grant is also the last, so closing its result leads to the
    // farewell and not back to the list.
    List({{160, kWishFighter}, {2, kWishItem}, {3, kWishStage}, {500, kWishMoney}}, 1);
    Press(kGameCross);  // choose the first wish
    EXPECT_EQ(work->state, 1);
    EXPECT_EQ(gOrmCfm->cursor, 1) << "the confirmation opens on no";
    Press(0, kGameUp);  // up to yes
    EXPECT_EQ(gOrmCfm->cursor, 0);
    Press(kGameCross);
    EXPECT_EQ(work->state, 2);
    EXPECT_EQ(work->granted, 1);
    // Wish 160 sets bit 159 at once. Bit 160, the second reward, has to wait for the next press.
    EXPECT_TRUE(CharaBit(159));
    EXPECT_FALSE(CharaBit(160));
    Press(kGameCross);  // the second reward
    EXPECT_TRUE(CharaBit(160));
    EXPECT_EQ(work->state, 2);
    Press(kGameCross);  // closes: the last wish, farewell
    EXPECT_EQ(work->state, 3);
    EXPECT_EQ(work->line, 15);
    // Ending the farewell line closes the windows; the scene hears it 41 frames later.
    Press(kGameCross);
    EXPECT_EQ(work->line, -1);
    int frames = 0;
    // Only the wish screen runs in this loop, so the change of state comes from its own countdown.
    // The limit of 100 ends the loop if the request is not made.
    while (OrmScene_GetState() != kOrmSceneWishesOver && frames < 100) {
        Press(0);
        frames++;
    }
    EXPECT_EQ(frames, 41);
}

TEST_F(WishScreen, NoWishIsTakenBeforeOrmithIsPresentAndOwnedWishesAreRefused) {
    OrmScene_Init(0);
    List({{10, kWishItem}, {2, kWishItem}, {3, kWishStage}, {4, kWishFighter}}, 1);
    Press(kGameCross);
    EXPECT_EQ(work->state, 0) << "the scene has not reported Ormith yet";
    Frames(1);
    w.camTime = w.camLength;
    Frames(1);
    ASSERT_EQ(OrmScene_GetState(), kOrmScenePresent);
    // Wish id 10 is item index 9. The wish can still be chosen from the list; it is the yes in the
    // confirmation that is refused.
    gSaveData->item[9] = kSaveItemOwned;
    Press(kGameCross);
    ASSERT_EQ(work->state, 1);
    Press(0, kGameUp);
    Press(kGameCross);  // yes on an owned item: refused
    EXPECT_EQ(work->state, 1);
    EXPECT_EQ(work->granted, 0);
    Press(kGameTriangle);  // back answers no
    EXPECT_EQ(work->state, 0);
}

TEST_F(WishScreen, ConfirmationCursorWrapsAndBackClosesTheHelpFirst) {
    OrmCfm_Open(kWishItem, 5);
    EXPECT_EQ(gOrmCfm->cursor, 1);
    EXPECT_EQ(gOrmCfm->hasDetail, 1);
    s32 answer = -1;
    // OrmCfm_Update is called directly here, so the pad keeps its value until the test changes it,
    // and two calls mean two moves: 1 to 0, then 0 to 2.
    gPad[0].gameRepeat = kGameUp;
    OrmCfm_Update(&answer);
    OrmCfm_Update(&answer);
    EXPECT_EQ(gOrmCfm->cursor, 2) << "up from yes wraps to details";
    gPad[0].gameRepeat = kGameDown;
    OrmCfm_Update(&answer);
    EXPECT_EQ(gOrmCfm->cursor, 0) << "down from details wraps to yes";
    // Two more moves down, 0 to 1 to 2, put the cursor on the details row.
    OrmCfm_Update(&answer);
    OrmCfm_Update(&answer);
    gPad[0].gameRepeat = 0;
    gPad[0].gamePressed = kGameCross;
    EXPECT_EQ(OrmCfm_Update(&answer), 0);
    EXPECT_EQ(gOrmCfm->detail, 1);
    gPad[0].gamePressed = kGameTriangle;
    EXPECT_EQ(OrmCfm_Update(&answer), 0) << "back only closes the help";
    EXPECT_EQ(gOrmCfm->detail, 0);
    // The same button again, now with the help closed, ends the confirmation: the return value 1
    // says that an answer was given, and answer 1 is no.
    EXPECT_EQ(OrmCfm_Update(&answer), 1);
    EXPECT_EQ(answer, 1);
    // Details of a wish that is no item is refused.
    OrmCfm_Open(kWishStage, 3);
    gPad[0].gamePressed = 0;
    // One move down from the opening row, no, reaches the details row.
    gPad[0].gameRepeat = kGameDown;
    OrmCfm_Update(&answer);
    gPad[0].gameRepeat = 0;
    gPad[0].gamePressed = kGameCross;
    EXPECT_EQ(OrmCfm_Update(&answer), 0);
    EXPECT_EQ(gOrmCfm->detail, 0);
    gPad[0].gamePressed = 0;
}

TEST_F(WishScreen, GrantsAndOwnershipStayInsideTheSaveTables) {
    // The cases mark the limits of each kind: items run from 1 to 350 and fighters from 1 to 192,
    // zero and negative ids are refused, and so is the unknown kind 9.
    struct Case {
        OrmWish wish;
        bool grants;
    } cases[] = {
        {{1, kWishItem}, true},     {{350, kWishItem}, true},     {{351, kWishItem}, false}, {{0, kWishItem}, false},
        {{64, kWishStage}, true},   {{65, kWishStage}, true},     {{0, kWishStage}, false},  {{192, kWishFighter}, true},
        {{193, kWishFighter}, false}, {{-4, kWishFighter}, false}, {{1, 9}, false},
    };
    for (const Case &c : cases) {
        // Starting from an all-zero save lets the comparison below catch a write to any part of
        // the record, not just to the table of the wish's own kind.
        memset(gSaveData.get(), 0, sizeof(SaveData));
        Orm_Grant(&c.wish);
        EXPECT_EQ(Orm_WishOwned(&c.wish) != 0, c.grants) << c.wish.kind << " " << c.wish.id;
        SaveData zero = {};
        EXPECT_EQ(memcmp(gSaveData.get(), &zero, sizeof zero) != 0, c.grants) << c.wish.kind << " " << c.wish.id;
    }
    const OrmWish money = {300, kWishMoney};
    Orm_Grant(&money);
    EXPECT_EQ(Orm_WishOwned(&money), 0) << "money is never owned";
}

TEST_F(WishScreen, DamagedWishFilesAreOfferedAsNoMoney) {
    OrmWishFile f = {};
    // Seven valid wishes, two of which are then damaged: fighter 400 is above the limit of 192,
    // and kind 7 is unknown. That leaves the five that OrmWish_Read counts.
    for (int k = 0; k < 7; k++) f.list1[k] = OrmWish{k + 1, kWishFighter};
    f.list1[2] = OrmWish{400, kWishFighter};
    f.list1[5] = OrmWish{1, 7};
    OrmWish out[7];
    EXPECT_EQ(OrmWish_Read(reinterpret_cast<const u8 *>(&f), sizeof f, 1, out), 5);
    EXPECT_EQ(out[2].kind, kWishMoney);
    EXPECT_EQ(out[2].id, 0);
    EXPECT_EQ(out[5].kind, kWishMoney);
    EXPECT_EQ(out[6].id, 7);
    // One byte too few refuses the whole file. The array still holds fighters from the first read,
    // so the loop below proves that the entries are overwritten.
    EXPECT_EQ(OrmWish_Read(reinterpret_cast<const u8 *>(&f), sizeof f - 1, 0, out), 0);
    for (int k = 0; k < 4; k++) EXPECT_EQ(out[k].kind, kWishMoney);
}
}  // namespace
