// The model viewer: model file numbering over a synthetic fighter table, the orbit camera's
// stick rules, and the viewer's load job with recording battle neighbours.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/core/items.h"
#include "menu/core/menu_util.h"
#include "menu/viewer/chr_view.h"
#include "menu/viewer/orbit_cam.h"
#include "support/test_support.h"
#include "sys/common.h"
#include "sys/heap.h"
#include "sys/job.h"
#include "sys/pad.h"
#include "sys/startup.h"

namespace {
// Carries a host float's bits over into the f32 type, so that expected values can be written as
// plain literals and compared bit for bit.
constexpr f32 F(float v) {
    return F32(__builtin_bit_cast(u32, v));
}

// Costume models per fighter: irregular, with zeros, and at least 6 for the pack's fighters.
int Costumes(int c) {
    // The pack covers costumes 0 to 5, so these fighters need at least six for its whole range to
    // be tested: 6 gets 6, 4, 64 and 220 get 7, and 5 gets 8.
    if (c == 4 || c == 5 || c == 6 || c == 64 || c == 220) return 6 + c % 3;
    // Gives 0 to 8 models, for example 1 for fighter 10 (73 % 9) and none for fighter 15 (108 %
    // 9). A numbering that takes a fixed count per fighter would fail on it.
    return (c * 7 + 3) % 9;
}

// A table file of `rows` fighter rows (60 bytes from byte 8) in the common resources.
void MakeTable(int rows) {
    // A second call within a test reuses the common block and only puts a new table file into it.
    GAddr common = gCommonRes ? gCommonRes.addr : Heap_Alloc(sizeof(CommonRes), 32, 0, 2);
    memset(Port_Ptr<CommonRes>(common), 0, sizeof(CommonRes));
    gCommonRes.addr = common;
    const int size = 8 + rows * 60;
    GAddr file = Heap_Alloc(size, 64, 0, 2);
    u8 *b = Port_Ptr<u8>(file);
    memset(b, 0, size);
    // The word at byte 4 holds the offset of the fighter rows, which here follow straight after
    // the 8-byte header.
    const u32 off = 8;
    memcpy(b + 4, &off, 4);
    for (int c = 0; c < rows; c++) {
        u8 *row = b + 8 + c * 60;
        const u16 n = static_cast<u16>(Costumes(c));
        memcpy(row + 40, &n, 2);
        // Height and distance depend on the row, so a test can tell whose values the camera took:
        // fighter 12 gives -12 and 32.
        const f32 y = f32::fromInt(-c), d = f32::fromInt(20 + c);
        memcpy(row + 48, &y, 4);
        memcpy(row + 52, &d, 4);
    }
    gCommonRes->data[2] = file;
    // The size is what bounds the rows: with 100 rows it is 6008 bytes, and row 100 would begin
    // exactly there.
    gCommonRes->size[2] = size;
}

class ModelFile : public ::testing::Test {
  protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        // The heap has just been reset, so an address left from an earlier test would point at
        // memory no longer allocated, and MakeTable would reuse it.
        gCommonRes.addr = 0;
        Test_ClearSwitches();
        MakeTable(250);
    }
    void TearDown() override {
        Krv_SetExtraFormsForTest(-1, -1);
        gCommonRes.addr = 0;
    }
};

TEST_F(ModelFile, EveryFighterCostumeAndDamagedModelMapsBackToItsFighter) {
    struct Case {
        const char *name;
        int ranked, pack;
    } cases[] = {{"pack present", 0, 1}, {"pack absent", 0, 0}, {"ranked match", 1, 1}};
    for (const Case &k : cases) {
        Krv_SetExtraFormsForTest(k.ranked, k.pack);
        std::vector<int> seen;
        for (int c = 0; c < 250; c++) {
            ASSERT_EQ(Krv_Costumes(c), Costumes(c));
            // A fighter without costumes adds no ids, so its neighbours' blocks lie directly
            // against each other.
            for (int costume = 0; costume < Costumes(c); costume++)
                for (int d = 0; d < 2; d++) {
                    const int id = Krv_ModelFile(c, costume, d);
                    ASSERT_EQ(Krv_CharaFromModelFile(id), c) << k.name << " chara " << c << " costume " << costume;
                    seen.push_back(id);
                }
        }
        // The check above already shows that two fighters never share an id. Sorting brings equal
        // ids together and so also finds a clash within one fighter, such as between a normal and
        // a damaged model.
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << k.name << ": two models share an id";
    }
}

TEST_F(ModelFile, PackNumberingAndItsLimits) {
    Krv_SetExtraFormsForTest(0, 1);
    // Costume 5 damaged is the last of a fighter's 12 pack ids (six costumes, two states). Fighter
    // 220 starts at 0 and 64 follows at 12, so this is 12 + 11 = 23, or 0x17.
    EXPECT_EQ(Krv_ModelFile(64, 5, 1), 0x40017);
    EXPECT_EQ(Krv_ModelFile(220, 0, 0), 0x40000);
    EXPECT_EQ(Krv_ModelFile(6, 5, 1), 0x4005B);
    EXPECT_EQ(Krv_CharaFromModelFile(0x4005B), 6);
    // The ordinary numbers start at 5650 and give each fighter two per costume. Fighters 0 to 3
    // have 3 + 1 + 8 + 6 = 18 costumes, so fighter 4 starts at 5686 and its costume 6 is 5692:
    // costumes held by the pack still keep their place here.
    int ordinary4 = 5650;
    for (int c = 0; c < 4; c++) ordinary4 += 2 * Costumes(c);
    EXPECT_EQ(Krv_ModelFile(4, 6, 0), ordinary4 + 6) << "costumes above 5 take the ordinary numbering";
    EXPECT_LT(Krv_ModelFile(3, 0, 0), 0x40000) << "fighter 3 shares outfits but never uses the pack";
    // Ids the pack numbering never gives still name a fighter.
    EXPECT_EQ(Krv_CharaFromModelFile(0x40018), 3);
    EXPECT_EQ(Krv_CharaFromModelFile(0x4001A), 64);
    EXPECT_EQ(Krv_CharaFromModelFile(0x4002A), 220);
    Krv_SetExtraFormsForTest(1, 1);
    EXPECT_LT(Krv_ModelFile(64, 5, 1), 0x40000) << "a ranked match takes the ordinary numbering";
    Krv_SetExtraFormsForTest(0, 0);
    // A negative fighter is numbered as fighter 0, 5650 + 2. The way back is stricter: the id
    // before the first model and the one after the last give -1.
    EXPECT_EQ(Krv_ModelFile(-3, 2, 0), 5652);
    EXPECT_EQ(Krv_CharaFromModelFile(5649), -1);
    EXPECT_EQ(Krv_CharaFromModelFile(Krv_ModelFile(250, 0, 0)), -1);
}

TEST_F(ModelFile, OutfitCheckAndShortTables) {
    // Fighter 162 has three costumes by the formula and is refused all the same, while 160 is
    // accepted. Fighter 10 has one costume, so only 0 is valid and both -1 and 1 fail.
    const s32 cases[][3] = {{162, 0, 0}, {10, -1, 0}, {10, 0, Costumes(10) > 0}, {10, Costumes(10), 0},
                            {250, 0, 0},  {-1, 0, 0},  {160, 0, Costumes(160) > 0}};
    for (const auto &c : cases) {
        const s32 outfit[2] = {c[0], c[1]};
        EXPECT_EQ(Krv_QuelmTubeValidOutfit(outfit), c[2]) << c[0] << "," << c[1];
    }
    // A table file cut short gives no rows past its end (and no read past it).
    MakeTable(100);
    EXPECT_EQ(Krv_Costumes(99), Costumes(99));
    EXPECT_EQ(Krv_Costumes(100), 0);
    EXPECT_EQ(ChrView_GetCharaInfo(100), nullptr);
    EXPECT_EQ(ChrView_GetCharaInfo(250), nullptr);
}

class Orbit : public ModelFile {
  protected:
    void SetUp() override {
        ModelFile::SetUp();
        // The pad is global, so a stick left over from another test would turn the camera. It is
        // cleared before and after each test.
        memset(&gPad[0], 0, sizeof gPad[0]);
        OrbitCam_Init();
    }
    void TearDown() override {
        OrbitCam_Term();
        memset(&gPad[0], 0, sizeof gPad[0]);
        ModelFile::TearDown();
    }
};

TEST_F(Orbit, DefaultsAndDeadZone) {
    Vec4 a, t;
    OrbitCam_GetAngles(&a);
    OrbitCam_GetTarget(&t);
    // This is one bit below the float nearest to pi, so the default yaw is compared by its bits
    // and not with a rounded literal.
    EXPECT_EQ(a.y.bits, 0x40490FDAu);
    EXPECT_EQ(t.y.bits, F(-8.29f).bits);
    EXPECT_EQ(OrbitCam_GetDist().bits, F(21.0f).bits);
    OrbitCam_SetAngles(kZero, kZero, kZero);
    gPad[0].gameLeft[0] = F(0.1f);
    gPad[0].gameLeft[1] = F(-0.1f);
    gPad[0].gameRight[1] = F(0.1f);
    // Several frames are run so that even a tiny drift per frame would add up and show in the
    // bits.
    for (int i = 0; i < 5; i++) OrbitCam_Update(1);
    OrbitCam_GetAngles(&a);
    EXPECT_EQ(a.x.bits, 0u);
    EXPECT_EQ(a.y.bits, 0u);
    EXPECT_EQ(OrbitCam_GetDist().bits, F(21.0f).bits);
    // Locked or unused, a full stick does nothing either.
    gPad[0].gameLeft[0] = kOne;
    OrbitCam_SetPadLocked(1);
    OrbitCam_Update(1);
    OrbitCam_SetPadLocked(0);
    OrbitCam_Update(0);
    OrbitCam_GetAngles(&a);
    EXPECT_EQ(a.y.bits, 0u);
}

TEST_F(Orbit, FullRightTurnsATenthAFrameAndWrapsAtPi) {
    gPad[0].gameLeft[0] = kOne;
    f32 yaw = kMathfPi;  // the default
    Vec4 a;
    bool wrapped = false;
    for (int i = 0; i < 40; i++) {
        OrbitCam_Update(1);
        // Repeats the camera's arithmetic in the same order, add, compare, then subtract, since
        // another order could round differently and break the bit comparison. The first frame
        // already wraps: 3.1416 + 0.1 - 6.2832 is about -3.0416.
        f32 want = yaw + F32(0x3DCCCCCD);
        if (want > kMathfPi) want -= kOrbitTwoPi, wrapped = true;
        OrbitCam_GetAngles(&a);
        ASSERT_EQ(a.y.bits, want.bits) << "frame " << i;
        yaw = want;
    }
    EXPECT_TRUE(wrapped);
    EXPECT_TRUE(a.y < kMathfPi && a.y > -kMathfPi);
    // The first frame from pi lands just above -pi.
    OrbitCam_SetAngles(kZero, kMathfPi, kZero);
    OrbitCam_Update(1);
    OrbitCam_GetAngles(&a);
    EXPECT_TRUE(a.y < kZero);
    EXPECT_EQ(a.y.bits, (kMathfPi + F32(0x3DCCCCCD) - kOrbitTwoPi).bits);
}

TEST_F(Orbit, FloorClampKeepsPitchAtOrBelowZeroAndDistanceInRange) {
    OrbitCam_SetFloorClamp(1);
    OrbitCam_SetPitchLimit(kOrbitQuarterPi);
    OrbitCam_SetDistRange(F(5.0f), F(30.0f));
    Vec4 a;
    gPad[0].gameLeft[1] = kMinusOne;  // pitch rises
    gPad[0].gameRight[1] = kOne;      // pull away
    // Thirty frames are enough to take the distance from its default of 21 to the upper limit of
    // 30. The pitch is checked in every frame, so it may not rise above zero even for a moment.
    for (int i = 0; i < 30; i++) {
        OrbitCam_Update(1);
        OrbitCam_GetAngles(&a);
        ASSERT_TRUE(a.x <= kZero) << "frame " << i;
    }
    EXPECT_EQ(a.x.bits, 0u);
    EXPECT_EQ(OrbitCam_GetDist().bits, F(30.0f).bits);
    gPad[0].gameLeft[1] = kOne;  // pitch falls to the limit
    gPad[0].gameRight[1] = kMinusOne;
    for (int i = 0; i < 60; i++) OrbitCam_Update(1);
    OrbitCam_GetAngles(&a);
    EXPECT_EQ(a.x.bits, (-kOrbitQuarterPi).bits);
    EXPECT_EQ(OrbitCam_GetDist().bits, F(5.0f).bits);
    // Eye = target - dist x (cos p sin y, -sin p, cos p cos y): looking along yaw pi, level.
    OrbitCam_SetAngles(kZero, kZero, kZero);
    OrbitCam_SetTarget(kZero, kZero, kZero);
    // The sticks must be released first, or the update would move the camera again before it
    // places the eye. The distance is still 5 from the loop above, which puts the eye at z = 0 -
    // 5.
    gPad[0] = Pad{};
    OrbitCam_Update(1);
    EXPECT_EQ(gOrbitCam->eye.z.bits, F(-5.0f).bits);
    EXPECT_EQ(gOrbitCam->eye.w.bits, kOne.bits);
}

// The viewer resets the camera for every model it shows: the reset must leave the view laid out
// (projection and scissor), or the model is never on screen.
TEST_F(Orbit, ResetKeepsTheViewLaidOutAsInit) {
    const ViewScissor laidOut = gOrbitCam->view.scissor;
    // An empty scissor would also compare equal after the reset, so it is first shown to have a
    // width.
    ASSERT_GT(laidOut.scissorX1, laidOut.scissorX0);
    // Sets the same target and distance each time and updates with the pad unused, so the two
    // matrices can differ only by what Init and Reset leave behind.
    auto aimAndTakeScreen = [](Mtx44 *screen) {
        OrbitCam_SetTarget(kZero, F(45.0f), kZero);
        OrbitCam_SetDist(F(260.0f));
        OrbitCam_Update(0);
        *screen = gOrbitCam->view.world2screen;
    };
    Mtx44 fromInit, fromReset;
    aimAndTakeScreen(&fromInit);
    OrbitCam_Reset();
    EXPECT_EQ(memcmp(&gOrbitCam->view.scissor, &laidOut, sizeof laidOut), 0);
    aimAndTakeScreen(&fromReset);
    EXPECT_EQ(memcmp(&fromInit, &fromReset, sizeof fromInit), 0);
    // Two matrices that were never filled would match as well. This rules that out.
    const Mtx44 zero{};
    EXPECT_NE(memcmp(&fromReset, &zero, sizeof zero), 0);
}

// ---- the viewer with recording neighbours ----

struct World {
    // Holds the neighbour calls in the order they came, so a test can check the sequence and not
    // only the result.
    std::vector<std::string> calls;
    int nextObj = 10;
    int idle = 1;
    std::vector<int> live;  // objects not destroyed
    bool buffersAliveAtCancel = true;
};
// The neighbours are plain function pointers without a context argument, so what they record has
// to be global. SetUp replaces it for each test.
World w;

std::string S(const char *n, int a) { return std::string(n) + " " + std::to_string(a); }
void Nop() {}
void LoadBlocking() {
    // Runs until no job reports work. The limit of 100 keeps a job that never ends from hanging
    // the test.
    for (int i = 0; i < 100 && Job_Run(); i++) {}
}
void CancelFiles() {
    w.calls.push_back("cancel");
    // Looks at the viewer at the moment of the cancel: each slot's first file buffer must still be
    // a live heap block, and the viewer itself must still exist. A cancel that came after the
    // buffers were freed would clear the flag for the rest of the test.
    if (ChrView *v = ChrView_Get())
        for (const ChrViewSlot &s : v->slot)
            if (!Heap_BytesFrom(s.file[0].buf)) w.buffersAliveAtCancel = false;
    if (!ChrView_Get()) w.buffersAliveAtCancel = false;
}
void LoadModel(BtlResFile *, int id) { w.calls.push_back(S("load", id)); }
int Idle() { return w.idle; }
GAddr Stage(int id) {
    w.calls.push_back(S("stage", id));
    return 0;
}
int Create(GAddr) {
    w.live.push_back(w.nextObj);
    w.calls.push_back(S("create", w.nextObj));
    return w.nextObj++;
}
BtlObj *Get(int) { return nullptr; }
int Destroy(int id) {
    w.calls.push_back(S("destroy", id));
    std::erase(w.live, id);
    return 1;
}
GAddr Motion(int id) {
    w.calls.push_back(S("motion", id));
    // Returns a real heap block, because the viewer keeps the address in its slot and gives it up
    // again when the model is hidden.
    return Heap_Alloc(64, 32, 0, 2);
}
void Play(int, GAddr, int anim) { w.calls.push_back(S("play", anim)); }
// Packs the three arguments into one number: object 11, part 4, on becomes 11 * 100 + 4 * 10 + 1 =
// 1141.
void Part(int id, int part, int on) { w.calls.push_back(S("part", id * 100 + part * 10 + on)); }
void Amb(int on) { w.calls.push_back(S("amb", on)); }
void Frame(int, int) {}

// The entries are matched by position, so their order must follow the fields of ChrViewNeighbours.
const ChrViewNeighbours kFake = {Nop,    Nop,     LoadBlocking, Nop,    Nop,    LoadModel, Idle, CancelFiles, Stage,
                                 Create, Get,     Destroy,      Motion, Play,   Part,      Amb,  Frame};

class Viewer : public ModelFile {
  protected:
    void SetUp() override {
        ModelFile::SetUp();
        Krv_SetExtraFormsForTest(0, 0);
        w = World{};
        Job_Init();
        // The recording neighbours must be in place before ChrView_Init, which may already call
        // them. The log is cleared afterwards so that it holds only the calls a test causes.
        ChrView_SetNeighboursForTest(&kFake);
        ChrView_Init();
        w.calls.clear();
    }
    void TearDown() override {
        // One test ends the viewer itself, hence the check. Term has to run while the fake
        // neighbours are still set, because it cancels files through them.
        if (ChrView_Get()) ChrView_Term();
        ChrView_SetNeighboursForTest(nullptr);
        Job_Destroy();
        ModelFile::TearDown();
    }
    static void RunJobs(int frames) {
        for (int i = 0; i < frames; i++) Job_Run();
    }
    static int FreeCount() { return ChrView_Get()->free.count; }
};

TEST_F(Viewer, ShowTwiceShowsOnlyTheSecondModelAndReturnsTheFirstSlot) {
    w.idle = 0;  // the first model is still being read
    ChrView_Show(10, 0, 0);
    EXPECT_EQ(ChrView_IsLoading(), 1);
    // There are two slots, and the pending load holds one of them.
    EXPECT_EQ(FreeCount(), 1);
    ChrView_Show(12, 1, 0);
    w.idle = 1;
    RunJobs(10);
    EXPECT_EQ(ChrView_IsVisible(), 1);
    EXPECT_EQ(ChrView_IsLoading(), 0);
    // Fighter 10 is loaded and cancelled but never created, so object 10 belongs to fighter 12.
    // Its part 0 is switched off and then on before the ambient call.
    const std::vector<std::string> want = {S("load", Krv_ModelFile(10, 0, 0)), "cancel",
                                           S("load", Krv_ModelFile(12, 1, 0)), "create 10",
                                           S("motion", 3912), "play 7", "part 1000",
                                           "part 1001", "amb 1"};
    EXPECT_EQ(w.calls, want);
    EXPECT_EQ(w.live, std::vector<int>{10});
    EXPECT_EQ(FreeCount(), 1) << "the cancelled load's slot went back";
    // The camera now points at fighter 12's row.
    Vec4 t;
    OrbitCam_GetTarget(&t);
    EXPECT_EQ(t.y.bits, f32::fromInt(-12).bits);
    EXPECT_EQ(OrbitCam_GetDist().bits, f32::fromInt(32).bits);
}

TEST_F(Viewer, TheShownModelStaysUntilTheNextIsReadyThenIsFreed) {
    ChrView_Show(10, 0, 0);
    RunJobs(10);
    ASSERT_EQ(ChrView_IsVisible(), 1);
    const GAddr first = Port_Addr(ChrView_GetCur());
    ChrView_Show(20, 0, 0x12);  // damaged parts 4 and 1
    RunJobs(2);
    EXPECT_EQ(Port_Addr(ChrView_GetCur()), first) << "still the old model while the new one loads";
    // The old and the new model each hold a slot until the change, so a third has no room.
    EXPECT_EQ(FreeCount(), 0);
    RunJobs(10);
    EXPECT_NE(Port_Addr(ChrView_GetCur()), first);
    // The new model became object 11, and object 10 was destroyed once it was replaced.
    EXPECT_EQ(w.live, std::vector<int>{11});
    EXPECT_EQ(FreeCount(), 1);
    EXPECT_NE(std::find(w.calls.begin(), w.calls.end(), "part 1141"), w.calls.end());
    EXPECT_NE(std::find(w.calls.begin(), w.calls.end(), "part 1111"), w.calls.end());
    EXPECT_EQ(ChrView_Motion(0) != 0, true) << "the shown slot keeps its motion";
    // Hide frees the shown model and its motion.
    EXPECT_EQ(ChrView_Hide(), 1);
    EXPECT_TRUE(w.live.empty());
    EXPECT_EQ(FreeCount(), 2);
    // The two motion addresses are joined by bits, so the result is 0 only if both slots have
    // given theirs up.
    EXPECT_EQ(ChrView_Motion(0) | ChrView_Motion(1), 0u);
    EXPECT_EQ(ChrView_Hide(), 0);
}

TEST_F(Viewer, CancelAfterTheObjectExistsDestroysItAndTermCancelsBeforeFreeing) {
    ChrView_Show(10, 0, 0);
    RunJobs(2);  // created, settling
    // Makes sure the cancel comes after the object was created, or the empty list of live objects
    // below would prove nothing.
    ASSERT_EQ(ChrView_Get()->job.state, 3);
    EXPECT_EQ(ChrView_CancelLoad(), 1);
    EXPECT_TRUE(w.live.empty());
    EXPECT_EQ(FreeCount(), 2);
    EXPECT_EQ(ChrView_CancelLoad(), 0);
    ChrView_Show(11, 0, 0);
    // One frame leaves the load under way, so Term has to drop the file requests, free the buffers
    // and remove the job by itself.
    RunJobs(1);
    ChrView_Term();
    EXPECT_TRUE(w.buffersAliveAtCancel) << "requests are dropped while their buffers still exist";
    EXPECT_EQ(Job_GetCount(), 0);
}
}  // namespace
