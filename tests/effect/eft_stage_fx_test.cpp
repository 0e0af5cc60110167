// Stage effects on the task tree: the stage layer's kinds over a built stage file, smoke sources
// (pre-roll, release, light, faults) and bound walls (strength, pulse, technique, the two
// fighters, the boundary bracket, faults).
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "battle/effect/btl_task.h"
#include "battle/effect_stage/eft_bound.h"
#include "battle/effect_stage/eft_smoke.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_scene.h"
#include "fake_fighters.h"
#include "battle_fakes/stage_file_builder.h"
#include "eft_draw_fixture.h"
#include "maths/rand.h"
#include "port/core/platform_random.h"
#include "port/gs/gpu_services.h"
#include "support/eft_files.h"
#include "vu0/vec.h"

namespace {
// The four bytes are copied as they stand, with no numeric conversion, so F(0.5f) holds the bits
// 0x3F000000.
f32 F(float v) {
    f32 r;
    memcpy(&r, &v, 4);
    return r;
}
// The inverse of F: H(F(v)) gives v back bit for bit, which is why many checks below compare
// exactly instead of within a tolerance.
float H(f32 v) {
    float r;
    memcpy(&r, &v, 4);
    return r;
}

// What the stage, the scene and the fighters answer.
struct Fake {
    // SetUp assigns a fresh Fake, so a field changed by one test falls back to these defaults
    // before the next one starts.
    int ready = 1, stopped = 0, fxA = 0, fxB = 0, fxC = 0;
    GAddr srcs = 0, water = 0;
    Vec4 light{};
    // The boundary radius the wall tests count on: a body of radius 20 at z 980 touches it
    // exactly.
    f32 inner = F(1000);
    s32 dark = 0;
    // The lambda that reads this masks the object number with 1, so whatever number is asked for
    // lands in one of the two entries.
    Vec4 node[2]{};
    int technique = 0, rush = 0, hidden = 0, locked = 0;
};
// The lambdas below capture nothing and read this global, so a test can change a field between two
// frames and the next call sees the new answer.
Fake sF;
// The entries are matched to the struct's members by position. Several share one signature, so two
// swapped lambdas would still compile and answer each other's question.
const EftStageNeighbours kFake = {
    [] { return sF.ready; },
    [] { return 0; },
    [] { return sF.stopped; },
    [] { return sF.fxA; },
    [] { return sF.fxB; },
    [] { return sF.srcs; },
    [] { return sF.fxC; },
    [] { return sF.water; },
    [](Vec4 *o) { *o = sF.light; },
    [] { return sF.inner; },
    [](s32 o[4]) { o[0] = o[1] = o[2] = 0, o[3] = sF.dark; },
    [](int obj, int, Vec4 *o) { *o = sF.node[obj & 1]; },
    [](int) { return F(20); },
    [](int) { return sF.technique; },
    [](int) { return sF.rush; },
    [](int) { return sF.hidden; },
    [](int) { return sF.locked; },
    [](int obj) { return obj ^ 1; },
};

// 262,144 bytes that outlive any layer reading them. Layer uses the whole array for one file;
// StageScene splits it into two halves of 131,072 bytes.
alignas(64) u8 sPack[1 << 18];
// Task classes live in the program image: tasks keep their 32-bit addresses.
BtlTaskCls sLayerCls;

// Packs the values as raw four-byte floats with no header, so {1, 2, 3} becomes 12 bytes.
std::vector<u8> Bytes(std::initializer_list<float> v) {
    std::vector<u8> b(v.size() * 4);
    memcpy(b.data(), std::data(v), b.size());
    return b;
}
// Texels run through indices 0 to 7, and colour i is 0x80FFFFFF less i, so neighbouring indices
// get slightly different colours.
std::vector<u8> Tex(u32 n) {
    return EftTexFile(n, [](u32, u32 x, u32) { return x & 7; }, [](u32, u32 i) { return 0x80FFFFFFu - i; });
}

// Wall parameters: range, height, -, radiusAdd, -, alpha, fadeDist, arc, texArc, texHeight, -,
// scrollS, scrollT, phaseRate, otZ.
struct Wall {
    // The defaults are a wall that starts: range, fade, texArc and texHeight must not be zero, as
    // the last wall test shows by clearing them one at a time.
    float range = 100, height = 200, radiusAdd = 0, alpha = 100, fade = 150, arc = 0.5f, texArc = 0.25f,
          texHeight = 100, scrollS = 0.01f, scrollT = 0, phaseRate = 0.05f;
    // Writes fifteen four-byte slots, 60 bytes, in the order listed above the struct. Slots 2, 4
    // and 10 stay zero, and the order must hold because the reader sees offsets, not names.
    std::vector<u8> Param() const {
        std::vector<u8> b = Bytes({range, height, 0, radiusAdd, 0, alpha, fade, arc, texArc, texHeight, 0, scrollS,
                                   scrollT, phaseRate, 0});
        const s32 otZ = 5;
        // The last slot is an integer at 14 x 4 = 56. Passing 5 in the float list would store
        // 0x40A00000 there instead, so it is patched in afterwards.
        memcpy(&b[56], &otZ, 4);
        return b;
    }
};

// A test sets sF, calls Layer to build a stage file and start the stage task on it, then runs
// Frame or calls the effect functions directly. TearDown takes the tree down and checks that no
// manager is left registered.
class StageFx : public EftDrawTest {
protected:
    // The fakes go in before any layer exists, because a layer's init already asks them questions.
    // No layer is made here; a test adds its own once sF holds what it needs.
    void SetUp() override {
        EftDrawTest::SetUp();
        SetCamera(F(433));
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        // A fixed seed makes the random draws the same on every run and independent of which tests
        // ran before.
        Port_Srand(11);
        sF = Fake{};
        sF.light = P(0, 1, 0);
        // Against the boundary of 1000, fighter 0 starts with its centre on the edge and fighter 1
        // well inside, 200 from the middle.
        sF.node[0] = P(0, 0, 1000);
        sF.node[1] = P(0, 0, -200);
        EftStage_SetNeighboursForTest(&kFake);
        sLayerCls = BtlTaskCls_Make(EftStage_Update, EftStage_Init, EftStage_Term, nullptr, nullptr, nullptr);
        root = BtlTaskList_CreateRoot(4, 0);
        ASSERT_TRUE(root);
    }
    // The tree goes first, while the fakes and the pack are still installed, so terms run by the
    // destruction can use both. The three getters must then be null, or the next test would begin
    // with a leftover manager.
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        EXPECT_EQ(EftStage_Get(), nullptr);
        EXPECT_EQ(EftSmokeMgr_Get(), nullptr);
        EXPECT_EQ(EftBoundMgr_Get(), nullptr);
        EftStage_SetPackForTest(0, 0);
        EftStage_SetNeighboursForTest(nullptr);
        EftDrawTest::TearDown();
    }
    // A stage file with these effect entries, then the stage layer over it.
    void Layer(const std::map<int, std::vector<u8>> &entries) {
        StageFileBuilder b;
        b.zones = {{0, 0, 2000, 2000, -1, {}, {}}};
        b.fxEntries = entries;
        const std::vector<u8> f = b.Build();
        ASSERT_LE(f.size(), sizeof sPack);
        // A test may call Layer several times with files of different length; clearing first keeps
        // the tail of a longer file from lying behind a shorter one.
        memset(sPack, 0, sizeof sPack);
        memcpy(sPack, f.data(), f.size());
        // The pack has to be set before the task is added: init runs inside BtlTaskList_AddTail,
        // as the EftStage_Get check right after it relies on.
        EftStage_SetPackForTest(Port_Addr(sPack), static_cast<u32>(f.size()));
        layer = BtlTaskList_AddTail(root, &sLayerCls, 0);
        ASSERT_TRUE(layer);
        ASSERT_TRUE(EftStage_Get());
    }
    // Walks the layer's list from head to tail through its 32-bit links and returns the class of
    // every task, so the result shows the start order as well as the set.
    static std::vector<const BtlTaskCls *> Kinds() {
        std::vector<const BtlTaskCls *> out;
        const EftStage *s = EftStage_Get();
        // No layer and a layer without a list both give an empty vector, so tests that care about
        // the difference check EftStage_Get as well.
        if (!s || !s->list) return out;
        for (GAddr t = Port_Ptr<BtlTaskList>(s->list)->head; t; t = Port_Ptr<BtlTask>(t)->next)
            out.push_back(Port_Ptr<const BtlTaskCls>(Port_Ptr<BtlTask>(t)->cls));
        return out;
    }
    // The ordering table is emptied first, so AllLinked afterwards holds this frame's packets and
    // none from the frame before.
    void Frame() {
        Ot_Reset();
        BtlTaskList_Update(root);
        BtlTaskList_Draw(root);
    }
    BtlTaskList *root = nullptr;
    // The layer added last. Tests that run several cases kill it themselves before they add the
    // next one.
    BtlTask *layer = nullptr;
};

// ---- the layer's kinds ----

std::vector<int> sStarted;
// Rec0 to Rec2 stand in the init slot of the classes below and log their number, so sStarted lists
// the classes in the order the layer started them.
void Rec0(BtlTask *, u32) { sStarted.push_back(0); }
void Rec1(BtlTask *, u32) { sStarted.push_back(1); }
void Rec2(BtlTask *, u32) { sStarted.push_back(2); }
// Fills the update and term slots, so a recorded class does nothing beyond logging its start.
void Nop(BtlTask *) {}
const BtlTaskCls sC0 = BtlTaskCls_Make(Nop, Rec0, Nop, nullptr, nullptr, nullptr);
const BtlTaskCls sC1 = BtlTaskCls_Make(Nop, Rec1, Nop, nullptr, nullptr, nullptr);
const BtlTaskCls sC2 = BtlTaskCls_Make(Nop, Rec2, Nop, nullptr, nullptr, nullptr);

// Swaps the program's kind table for one of recorder classes and checks which rows start. A row
// needs both a class and a kind word whose test passes: row 4 has the word -1 but no class and
// starts nothing.
TEST_F(StageFx, KindsStartOnlyWhatTheirTestsFindInTableOrder) {
    // The table is global to the program, so its ten rows are copied here and put back after the
    // loop; otherwise later tests would start recorders instead of real effects.
    const EftStageKind saved[kEftStageKindRows] = {gEftStageKinds[0], gEftStageKinds[1], gEftStageKinds[2],
                                                   gEftStageKinds[3], gEftStageKinds[4], gEftStageKinds[5],
                                                   gEftStageKinds[6], gEftStageKinds[7], gEftStageKinds[8],
                                                   gEftStageKinds[9]};
    // Stamped kind words: -1 always, 9 and -2 never, 2 (entry 11) and 8 (walls) by the data.
    const EftStageKind stamped[kEftStageKindRows] = {{&sC2, -1}, {&sC0, 9}, {&sC1, 2}, {&sC0, -2}, {nullptr, -1},
                                                     {&sC1, -1}, {&sC0, 8}, {&sC2, 0}, {&sC0, -1}, {nullptr, 0}};
    struct Case {
        const char *name;
        std::map<int, std::vector<u8>> entries;
        std::vector<int> started;
    };
    // With no data, rows 0, 5 and 8 pass and log 2, 1, 0. Entry 11 lets row 2 in, which puts a
    // second 1 after the 2; a full set of wall entries lets row 6 in, which puts a 0 before row
    // 8's.
    const Case cases[] = {
        {"no data", {}, {2, 1, 0}},
        {"entry 11 empty", {{kEftEntryWeatherTex, {}}}, {2, 1, 0}},
        {"entry 11", {{kEftEntryWeatherTex, Tex(1)}}, {2, 1, 1, 0}},
        {"walls without parameters",
         {{kEftEntryWallTex, Tex(1)}, {kEftEntryWallColor, Bytes({1, 2, 3})}},
         {2, 1, 0}},
        {"walls", {{kEftEntryWallTex, Tex(1)}, {kEftEntryWallColor, Bytes({1, 2, 3})}, {kEftEntryWallParam, Wall{}.Param()}},
         {2, 1, 0, 0}},
    };
    for (const Case &c : cases) {
        for (int i = 0; i < kEftStageKindRows; i++) gEftStageKinds[i] = stamped[i];
        // Cleared before Layer, since the inits that fill it run while the layer is being added.
        sStarted.clear();
        Layer(c.entries);
        EXPECT_EQ(sStarted, c.started) << c.name;
        // Killed inside the loop so that the next case's list comes from its own layer alone.
        BtlTask_Kill(layer);
        EXPECT_EQ(EftStage_Get(), nullptr);
    }
    for (int i = 0; i < kEftStageKindRows; i++) gEftStageKinds[i] = saved[i];
    // Asked with no layer alive: these three kind words have a constant answer that needs no stage
    // data.
    EXPECT_EQ(EftStage_HasKind(-1), 1);
    EXPECT_EQ(EftStage_HasKind(9), 0);
    EXPECT_EQ(EftStage_HasKind(-2), 0);
}

TEST_F(StageFx, UnstampedKindsReadTheBuiltInTestsAndWallsNeedAllThreeEntries) {
    // Rows 7 and 8 share kind 7, so row 9 is kind 8. A row number therefore cannot stand in for a
    // kind number.
    const s32 defaults[kEftStageKindRows] = {0, 1, 2, 3, 4, 5, 6, 7, 7, 8};
    for (int row = 0; row < kEftStageKindRows; row++) EXPECT_EQ(EftStage_KindOf(row), defaults[row]) << row;
    Layer({{kEftEntryWallTex, Tex(1)}, {kEftEntryWallColor, Bytes({1, 2, 3})}});
    EXPECT_TRUE(Kinds().empty()) << "21 and 22 without the parameters start no walls";
    BtlTask_Kill(layer);
    Layer({{kEftEntryWallTex, Tex(1)}, {kEftEntryWallColor, Bytes({1, 2, 3})}, {kEftEntryWallParam, Wall{}.Param()}});
    EXPECT_EQ(Kinds(), (std::vector<const BtlTaskCls *>{&gEftBoundMgrClass}));
    EXPECT_EQ(EftStage_IsDrawOn(), 1);
    EftStage_SetDrawOn(0);
    EXPECT_EQ(EftStage_IsDrawOn(), 0);
    // The kinds are gone when the call returns; no frame has to run to reap them.
    EftStage_FreeKinds();
    EXPECT_TRUE(Kinds().empty());
    EXPECT_EQ(EftBoundMgr_Get(), nullptr) << "the manager's term ran";
}

TEST_F(StageFx, BadEntriesStartNothingAndSayOneLine) {
    // The empty layer clears sPack and is killed at once, so the damaged file written below is
    // read by one fresh layer.
    Layer({});
    BtlTask_Kill(layer);
    // Entry 24's end past the file's end.
    u32 *w = reinterpret_cast<u32 *>(sPack);
    StageFileBuilder b;
    b.zones = {{0, 0, 2000, 2000, -1, {}, {}}};
    b.fxEntries = {{kEftEntryWallTex, Tex(1)}, {kEftEntryWallColor, Bytes({1, 2, 3})}, {kEftEntryWallParam, Wall{}.Param()}};
    const std::vector<u8> f = b.Build();
    memcpy(sPack, f.data(), f.size());
    // The offset table starts after two words, so entry 24's end is word 26, at byte 104. Setting
    // it 64 bytes past the file's size leaves the other two wall entries valid.
    w[2 + kEftEntryWallParam] = static_cast<u32>(f.size()) + 64;
    EftStage_SetPackForTest(Port_Addr(sPack), static_cast<u32>(f.size()));
    testing::internal::CaptureStderr();
    layer = BtlTaskList_AddTail(root, &sLayerCls, 0);
    // Asked inside the capture on purpose: this second look at the bad entry must not print a
    // second line.
    EXPECT_EQ(EftStage_PackEntrySize(kEftEntryWallParam), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Kinds().empty());
    // Position 0 means the message opens the output; the search from position 1 then proves that
    // no other one follows.
    EXPECT_EQ(err.find("qor: stage effects: entry 24"), 0u) << err;
    EXPECT_EQ(err.find("qor:", 1), std::string::npos) << "one line: " << err;
    // An offset table past the file's end reads as no entries.
    EftStage_SetPackForTest(Port_Addr(sPack), 40);
    // The word at byte 104 is still present in sPack but lies beyond the 40 bytes declared, so the
    // answer must come from the given size and not from what the memory holds.
    EXPECT_EQ(EftStage_PackEntrySize(kEftEntryWallParam), 0);
}

TEST_F(StageFx, TintScaleAndScreenTests) {
    // The scale is 1 - d / 100 with d held to 0..50: 25 gives 0.75, 90 is cut to 50 and gives 0.5,
    // and -10 counts as 0.
    const std::pair<s32, float> tint[] = {{-10, 1}, {0, 1}, {25, 0.75f}, {50, 0.5f}, {90, 0.5f}};
    for (auto [d, k] : tint) {
        sF.dark = d;
        EXPECT_EQ(H(EftStage_GetTintScale()), k) << d;
    }
    // The rows sit on the limits around the centre 32768. In x, 6144 to either side is already out
    // and one step less is in; in y, 5376 is out and 5375 is in. The last row is dead centre but
    // has z 0, which fails both tests.
    const struct {
        EftScreenPos p;
        int visible, front;
    } pos[] = {{{26624, 32768, 10, 0}, 0, 1}, {{26625, 32768, 10, 0}, 1, 1}, {{38911, 38143, 1, 0}, 1, 1},
               {{38912, 32768, 1, 0}, 0, 1},  {{32768, 27392, 1, 0}, 0, 1},  {{32768, 32768, 0, 0}, 0, 0}};
    for (const auto &c : pos) {
        EXPECT_EQ(Eft_IsScreenPosVisible(&c.p), c.visible) << c.p.x << "," << c.p.y << "," << c.p.z;
        EXPECT_EQ(Eft_IsScreenPosInFront(&c.p), c.front);
    }
}

// The layer inside the scene: a stage change's reset and re-creation give the new stage's classes,
// and every block the old layer and its effects took from slot 2 came back.
class StageScene : public StageFx {
protected:
    void SetUp() override {
        StageFx::SetUp();
        BtlTaskList_DestroyRoot();  // the scene makes its own
    }
    void TearDown() override {
        BtlScene_Term();
        // The base TearDown destroys a root list, and the scene took its own away just above, so
        // an empty one is made for it.
        root = BtlTaskList_CreateRoot(4, 0);
        StageFx::TearDown();
    }
    // Writes a file into half k of sPack, 0 or 1, and makes it the current pack without starting a
    // layer. With two halves the old stage's bytes stay untouched while the new stage is set.
    static void Pack(int k, const std::map<int, std::vector<u8>> &entries) {
        StageFileBuilder b;
        b.zones = {{0, 0, 2000, 2000, -1, {}, {}}};
        b.fxEntries = entries;
        const std::vector<u8> f = b.Build();
        ASSERT_LE(f.size(), sizeof sPack / 2);
        u8 *at = sPack + k * (sizeof sPack / 2);
        memcpy(at, f.data(), f.size());
        EftStage_SetPackForTest(Port_Addr(at), static_cast<u32>(f.size()));
    }
    // Blocks held now. The fixtures hold some of their own, so the test compares differences from
    // a starting value, not the number itself.
    static int Live() { return Fake_Pool().allocs - Fake_Pool().frees; }
};

// Measures what a scene holds on the empty stage B, then runs stage A with walls, changes to B and
// expects the same number. A block that stage A's effects kept would show as a surplus.
TEST_F(StageScene, RecreateAfterAStageChangeGivesTheNewStagesClassesAndGivesBackTheOldOnes) {
    // Stage B has no effect data: what a fresh scene holds for it.
    Pack(1, {});
    const int before = Live();
    BtlScene_Init(kBtlSceneStage);
    ASSERT_TRUE(EftStage_Get());
    EXPECT_TRUE(Kinds().empty());
    const int freshB = Live() - before;
    BtlScene_Term();
    EXPECT_EQ(Live(), before);

    Pack(0, {{kEftEntryWallTex, Tex(1)}, {kEftEntryWallColor, Bytes({1, 2, 3})}, {kEftEntryWallParam, Wall{}.Param()}});
    BtlScene_Init(kBtlSceneStage);
    EXPECT_EQ(Kinds(), (std::vector<const BtlTaskCls *>{&gEftBoundMgrClass}));
    // Proves that the walls hold blocks of their own; without this the equal count after the
    // change would show nothing.
    EXPECT_GT(Live() - before, freshB);

    // The stage change: the effects go, then a new layer comes for stage B.
    EftStage_ResetAll();
    EXPECT_TRUE(EftStage_Get()) << "the layer stays until it is re-created";
    EXPECT_TRUE(Kinds().empty());
    EXPECT_EQ(EftBoundMgr_Get(), nullptr);
    // Between the reset and the re-creation, so the new layer's init reads stage B.
    Pack(1, {});
    EftStage_Recreate();
    ASSERT_TRUE(EftStage_Get());
    EXPECT_TRUE(Kinds().empty());
    EXPECT_EQ(Live() - before, freshB) << "only the new layer's blocks are held";
    EXPECT_EQ(Fake_Pool().wrongSlot, 0);
    EXPECT_EQ(EftStage_IsDrawOn(), 1);
    EXPECT_EQ(BtlScene_GetGroup()->head, BtlScene_GetWork()->stageLayer) << "the layer is back at the head";
}

// ---- smoke ----

EftSmokeArg Arg(int rate, int lifeBase, int lifeRange, float speed) {
    EftSmokeArg a{};
    a.pos = P(0, 0, 300);
    a.ambient = Rgba(40, 50, 60, 0);
    a.diffuse = Rgba(100, 100, 100, 0);
    a.size = F(0.25f);
    a.alpha = F(100);
    a.speed = F(speed);
    // A damping of one leaves the speed as it is, so a puff's distance from the source is its
    // speed times the updates it has lived.
    a.damp = kOne;
    a.lifeBase = lifeBase;
    a.lifeRange = lifeRange;
    a.rate = rate;
    return a;
}

class Smoke : public StageFx {
protected:
    void SetUp() override {
        StageFx::SetUp();
        sF.fxA = 4;  // room for four sources made by Create
        Layer({{kEftEntryFxTex, Tex(3)}});
        ASSERT_TRUE(EftSmokeMgr_Get() == nullptr);
        // The layer starts no smoke manager for this stage, as the check above shows, so the test
        // adds one. It comes after sF.fxA is set, which gives its list room.
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftSmokeMgrClass, 0));
        ASSERT_TRUE(EftSmokeMgr_Get());
    }
    // A life of 0 marks a free slot, so the live puffs are counted by their lives.
    static int LiveCount(BtlTask *t) {
        int n = 0;
        for (const EftSmokePart &p : Port_Ptr<EftSmoke>(t->work)->part) n += p.life ? 1 : 0;
        return n;
    }
};

// The test draws the first random number itself, seeds again and lets the source make the same
// draw. That holds as long as the pre-roll length is the first draw made while creating a source.
TEST_F(Smoke, PreRollRunsRandMod30Plus60Updates) {
    for (u32 seed : {1u, 5u, 99u}) {
        Port_Srand(seed);
        const u32 n = Port_Rand() % 30 + 60;
        Port_Srand(seed);
        // The lives start at 1000 and the pre-roll is at most 89 updates, so the first puff is
        // still in slot 0 and all forty slots are full.
        const EftSmokeArg a = Arg(1, 1000, 30, 1);
        BtlTask *t = EftSmoke_Create(&a);
        ASSERT_TRUE(t);
        // The first puff was released in the first update and moved once in each, at speed 1.
        const EftSmokePart &p = Port_Ptr<EftSmoke>(t->work)->part[0];
        Vec4 d;
        Vec3_Sub(&d, &p.pos, &a.pos);
        // The tolerance covers the rounding of up to 89 added steps.
        EXPECT_NEAR(H(Vec3_Length(&d)), static_cast<float>(n), 0.01f) << seed;
        EXPECT_EQ(LiveCount(t), 40);
        BtlTask_Kill(t);
    }
}

TEST_F(Smoke, RateOneReleasesAPuffAFrameUntilFortyAndStoppedSmokeEndsWithItsLastPuff) {
    sF.stopped = 1;  // no pre-roll
    const EftSmokeArg a = Arg(1, 100, 30, 1);
    BtlTask *t = EftSmoke_Create(&a);
    ASSERT_TRUE(t);
    // Stopped time skipped the pre-roll during Create; it is lifted now so that the updates below
    // release puffs from an empty source.
    sF.stopped = 0;
    for (int f = 1; f <= 45; f++) {
        EftSmoke_Update(t);
        // One more each frame up to 39 at f 39, then 40 for good: no slot comes free in 45 frames
        // because the shortest life is 100.
        EXPECT_EQ(LiveCount(t), f < 40 ? f : 40) << f;
    }
    for (const EftSmokePart &p : Port_Ptr<EftSmoke>(t->work)->part) {
        // The oldest puff has aged at most 45 from a life of at least 100, which leaves 55; the
        // longest life is 129, hence the bound below 130.
        EXPECT_GE(p.life + 0, 100 - 45);
        EXPECT_LT(p.life + 0, 130);
    }
    EftSmoke_Stop(t);
    // Each puff has at least 55 updates left, so the source must outlast 50 more. The cap of 200
    // ends the loop should the dead bit not come.
    int frames = 0;
    while (!(t->bits & kBtlTaskDead) && frames < 200) EftSmoke_Update(t), frames++;
    EXPECT_TRUE(t->bits & kBtlTaskDead);
    EXPECT_GT(frames, 50) << "the puffs still alive ran out first";
    EXPECT_EQ(EftSmoke_GetPos(t), nullptr) << "a dead source is no handle";
}

TEST_F(Smoke, ZeroRateOrLifeRangeCountsAsOne) {
    sF.stopped = 1;
    for (auto [rate, range] : {std::pair{0, 30}, std::pair{1, 0}, std::pair{0, 0}}) {
        const EftSmokeArg a = Arg(rate, 50, range, 1);
        BtlTask *t = EftSmoke_Create(&a);
        ASSERT_TRUE(t);
        // Time is stopped around Create and released for the updates, so a source holds just what
        // its two updates made, with no pre-roll mixed in.
        sF.stopped = 0;
        EftSmoke_Update(t);
        EftSmoke_Update(t);
        // A rate of 0 gives the same two puffs in two updates as a rate of 1, and a life range of
        // 0 still gives live ones.
        EXPECT_EQ(LiveCount(t), 2) << rate << " " << range;
        sF.stopped = 1;
        BtlTask_Kill(t);
    }
}

TEST_F(Smoke, LightFromBelowLeavesAPuffAboveTheCentreAmbientOnly) {
    sF.stopped = 1;
    const EftSmokeArg a = Arg(1, 100, 30, 1);
    BtlTask *t = EftSmoke_Create(&a);
    ASSERT_TRUE(t);
    EftSmoke *w = Port_Ptr<EftSmoke>(t->work);
    // One puff directly above the centre (smaller y), one below it.
    w->part[0].pos = P(0, -200, 300), w->part[0].life = 80;
    w->part[1].pos = P(0, 100, 300), w->part[1].life = 80;
    Vec4 above, below;
    // The upper puff's offset from the centre, (0, -200, 0), points against the light (0, 1, 0),
    // so its diffuse share is cut to zero and the ambient 40, 50, 60 remains.
    EftSmoke_Light(w, &w->part[0], &above);
    EftSmoke_Light(w, &w->part[1], &below);
    EXPECT_EQ(H(above.x), 40);
    EXPECT_EQ(H(above.y), 50);
    EXPECT_EQ(H(above.z), 60);
    // The lower puff faces the light squarely, where ambient 40 plus diffuse 100 would be 140; the
    // check leaves some room below that.
    EXPECT_GT(H(below.x), 130) << "ambient plus most of the diffuse";
    // Drawn: two sprites in this frame's table, with the smoke image placed.
    Ot_Reset();
    EftSmoke_Draw(t);
    EXPECT_EQ(AllLinked().size(), 2u);
    EftStage_SetDrawOn(0);
    Ot_Reset();
    EftSmoke_Draw(t);
    EXPECT_TRUE(AllLinked().empty()) << "stage effects off";
    BtlTask_Kill(t);
}

// ---- bound walls ----

class Walls : public StageFx {
protected:
    void Start(const Wall &p) {
        Layer({{kEftEntryWallTex, Tex(1)}, {kEftEntryWallColor, Bytes({200, 100, 50})}, {kEftEntryWallParam, p.Param()}});
    }
    // Finds a fighter's wall by its object number and not by its place in the list. Null means no
    // manager or no such fighter.
    static EftBoundChar *Of(int obj) {
        BtlTaskList *l = EftBoundMgr_GetList();
        if (!l) return nullptr;
        for (GAddr t = l->head; t; t = Port_Ptr<BtlTask>(t)->next) {
            EftBoundChar *c = Port_Ptr<EftBoundChar>(Port_Ptr<BtlTask>(t)->work);
            if (c->objId == obj) return c;
        }
        return nullptr;
    }
    // The alpha sits in the colour's w and falls off across the wall, so the largest value over
    // the vertices stands for the wall's strength.
    static float MaxAlpha(const EftBoundChar *c) {
        float m = 0;
        for (const EftBoundVtx &v : c->wall.vtx) m = std::max(m, H(v.col.w));
        return m;
    }
};

TEST_F(Walls, StrengthFollowsTheDistanceToTheEdge) {
    Wall p;
    p.phaseRate = 0;  // cos 0 = 1: vertex alpha is 2A
    p.fade = 1e6f;    // every vertex at nearly full strength
    Start(p);
    ASSERT_TRUE(Of(0));
    // Fighter 0's body edge (radius 20) at the boundary; farther in by range / 2; by range.
    const struct {
        float z, strength;
        bool active;
    } cases[] = {{980, 1, true}, {930, 0.5f, true}, {880, 0, false}, {700, 0, false}};
    // The strength is 1 - (1000 - (z + 20)) / 100: z 980 gives 1, z 930 gives 0.5, and z 880 gives
    // 0, which turns the wall off. Alphas are checked for active walls alone.
    for (const auto &c : cases) {
        sF.node[0] = P(0, -50, 0);
        sF.node[0].z = F(c.z);
        Frame();
        EXPECT_EQ(Of(0)->wall.active, c.active ? 1 : 0) << c.z;
        if (c.active) {
            EXPECT_NEAR(MaxAlpha(Of(0)), 2 * 100 * c.strength, 0.1f) << c.z;
        }
    }
}

TEST_F(Walls, AlphaPulsesBetweenAAndTwiceACappedAt255) {
    for (float alpha : {100.0f, 200.0f}) {
        Wall p;
        p.fade = 1e6f;
        p.alpha = alpha;
        Start(p);
        sF.node[0] = P(0, 0, 980);
        float lo = 1e9f, hi = 0;
        // Forty frames are enough to see both ends of the pulse. Alpha 100 swings between 100 and
        // 200; alpha 200 would reach 400 and is cut to 255.
        for (int f = 0; f < 40; f++) {
            Frame();
            const float a = MaxAlpha(Of(0));
            lo = std::min(lo, a), hi = std::max(hi, a);
        }
        EXPECT_NEAR(lo, alpha, alpha * 0.02f);
        EXPECT_NEAR(hi, std::min(2 * alpha, 255.0f), 0.5f);
        BtlTask_Kill(layer);
    }
}

TEST_F(Walls, HideInATechniqueAndComeBack) {
    Start(Wall{});
    // At z 980 the wall has full strength, so the technique is the one thing that can hide it in
    // the frames below.
    sF.node[0] = P(0, 0, 980);
    Frame();
    EXPECT_EQ(Of(0)->wall.active, 1);
    EXPECT_FALSE(AllLinked().empty());
    sF.technique = 1;
    Frame();
    EXPECT_EQ(Of(0)->wall.active, 0);
    EXPECT_TRUE(AllLinked().empty());
    sF.technique = 0;
    Frame();
    EXPECT_EQ(Of(0)->wall.active, 1);
}

TEST_F(Walls, OnlyFightersZeroAndOneHaveWalls) {
    Start(Wall{});
    std::vector<int> objs;
    for (GAddr t = EftBoundMgr_GetList()->head; t; t = Port_Ptr<BtlTask>(t)->next)
        objs.push_back(Port_Ptr<EftBoundChar>(Port_Ptr<BtlTask>(t)->work)->objId);
    EXPECT_EQ(objs, (std::vector<int>{0, 1}));
    EXPECT_EQ(EftBoundMgr_AddChar(5), 0) << "the list holds two";
}

// Every triangle is written inside the boundary bracket: the writer sees it and marks the prim.
TEST_F(Walls, EveryTriangleSitsInsideTheBoundaryBracket) {
    // Copies the table in use and replaces one answer, so the rest of the draw fixture keeps
    // working. The null set at the end takes the local table out again before it goes out of
    // scope.
    EftGfxNeighbours n = *EftGfx_Neighbours();
    n.boundary = Port_BoundaryDrawing;
    EftGfx_SetNeighboursForTest(&n);
    Start(Wall{});
    sF.node[0] = P(0, 0, 980);
    Frame();
    const auto all = AllLinked();
    EXPECT_GE(all.size(), 2u);
    // Bit 32 of the word at byte 32 is the mark a packet gets while the boundary is being drawn.
    for (const auto &a : all) EXPECT_TRUE(Rd64(a.p, 32) >> 32 & 1) << a.bucket;
    // The bracket must be closed after the frame, or whatever is drawn next would be marked too.
    EXPECT_EQ(Port_BoundaryDrawing(), 0);
    EftGfx_SetNeighboursForTest(nullptr);
}

TEST_F(Walls, ParametersThatDivideByZeroStartNoWalls) {
    const struct {
        const char *name;
        // A pointer to member lets each row clear one field of an otherwise valid wall, so a
        // refusal can be blamed on that field.
        float Wall::*field;
    } cases[] = {{"range", &Wall::range}, {"fade", &Wall::fade}, {"texArc", &Wall::texArc}, {"texHeight", &Wall::texHeight}};
    for (const auto &c : cases) {
        Wall p;
        p.*c.field = 0;
        testing::internal::CaptureStderr();
        Start(p);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(EftBoundMgr_GetList(), nullptr) << c.name;
        EXPECT_NE(err.find("qor: stage effects: no bound walls"), std::string::npos) << c.name;
        sF.node[0] = P(0, 0, 980);
        // A frame with a fighter at the edge must still run when there is no wall list.
        Frame();
        BtlTask_Kill(layer);
    }
}
}  // namespace
