// The beam struggle and its clash sparks: the start's ratio and record order, the meeting point by
// clash bias and the held beam heads, the automatic end from the sixth step, the ends by the clash
// code, the camera terms, a full spark list, the sparks' controls and fade, and the starts refused
// without a manager, a shot parameter or set 616.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/effect_chara/eft_char.h"
#include "battle/effect_chara/eft_struggle.h"
#include "battle/effect_prims/eft_ptcl.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/flow/battle_work.h"
#include "eft_draw_fixture.h"
#include "port/fpu/host_float.h"
#include "support/eft_one_part_pack.h"
#include "sys/common.h"
#include "sys/heap.h"

namespace {
constexpr int kSparkEnd = 2;

// The spark tests work on a pack built in memory. With withSet false the same builder leaves the
// spark entry without its set, which is how StartsRefused gets a spark manager that can create
// nothing.
std::vector<u8> CommonPack(bool withSet) { return EftOnePartCommonPack(kEftClashSparkEntry, kSparkEnd, withSet); }

// The state behind the neighbour callbacks. SetUp assigns a new one, so a test begins with bias 0,
// four objects in the clash, nothing paused and both logs empty. A test that runs several rounds
// must clear the logs itself.
struct StruggleWorld {
    f32 bias = kZero;
    int inClash[4] = {1, 1, 1, 1};
    int paused = 0;
    std::vector<int> expired, resets;
};
StruggleWorld gS;
// The records' shot parameters: src 1 names shot[0], src 2 shot[1], 0 none.
EftShotParam sShot[2];

// The callbacks read gS and sShot at call time, so a test can change the bias or the clash state
// after the table is installed. The sixth maps object 0 to 2 and any other to 3; those numbers
// come back in gS.resets, so resets {3} means object 1, while gS.expired holds the object ids
// themselves.
const EftStruggleNeighbours kN = {
    [] { return gS.bias; },
    [](int o) { return o >= 0 && o < 4 ? gS.inClash[o] : 0; },
    [](const EftHitRec *r) { return r->src == 1 || r->src == 2 ? Port_Addr(&sShot[r->src - 1]) : GAddr{0}; },
    [](int o) { gS.expired.push_back(o); },
    [](int m) { gS.resets.push_back(m); },
    [](int o) { return o == 0 ? 2 : 3; },
    [](int) { return kOne; },
    [] { return gS.paused; }};

alignas(16) BtlTask sHeads[2];

// Builds a record lying on the x axis. The velocity is simply head minus start, so a beam from 100
// to 60 gets -40 and points toward its opponent. origin.w stays 0 here on purpose for the start
// test, which expects 1 in the stored copy.
EftHitRec Rec(int objId, GAddr src, int startX, int headX, int head) {
    EftHitRec r{};
    r.objId = objId;
    r.src = src;
    r.origin = Vec4{f32::fromInt(startX), kZero, kZero, kZero};
    r.pos = Vec4{f32::fromInt(headX), kZero, kZero, kOne};
    r.vel = Vec4{f32::fromInt(headX - startX), kZero, kZero, kZero};
    r.task = Port_Addr(&sHeads[head]);
    return r;
}

// A test calls Open to build the pack and the task tree, Start to launch a struggle, then Frame
// for each step. Open may be called again in the same test, but the old root has to be destroyed
// first.
class StruggleTest : public EftDrawTest {
protected:
    BtlTaskList *root = nullptr;
    GAddr savedCommon = 0;
    static inline u32 sCommon[4] = {};
    void SetUp() override {
        EftDrawTest::SetUp();
        FakeFamilyGates();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        gS = StruggleWorld{};
        std::memset(sShot, 0, sizeof sShot);
        sShot[0].f136 = sShot[1].f136 = kOne;
        sShot[0].scale = sShot[1].scale = kOne;
        std::memset(sHeads, 0, sizeof sHeads);
        EftStruggle_SetNeighboursForTest(&kN);
        savedCommon = Common_Res();
    }
    // The root goes first because destroying it is what clears the manager pointer checked next.
    // The shared resource pointer and the neighbour table are global, so they are put back for the
    // tests that follow.
    void TearDown() override {
        if (root) BtlTaskList_DestroyRoot();
        EXPECT_FALSE(EftStruggle_GetMgr());
        Common_Res() = savedCommon;
        EftStruggle_SetNeighboursForTest(nullptr);
        EftDrawTest::TearDown();
    }
    // The resource pointer is set before the managers are added, since the spark manager already
    // shows the outcome of reading its set right after Open, with no frame run. withMgr false
    // leaves out the struggle manager alone.
    void Open(bool withSet = true, bool withMgr = true) {
        sCommon[2] = EftHeapBytes(CommonPack(withSet));
        Common_Res() = Port_Addr(sCommon);
        root = BtlTaskList_CreateRoot(3, 0);
        ASSERT_TRUE(root);
        if (withMgr) {
            ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftStruggleMgrClass, 0));
        }
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftClashSparkMgrClass, 0));
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftPtclMgrClass, 0));
    }
    void Frame() {
        BtlTaskList_Update(root);
        BtlTaskList_PostUpdate(root);
    }
    // The record of object 1 is passed first, so the start has something to reorder. With the
    // defaults the heads stand at 40 and 60 and the meeting point at 50; the ratio 0.4 therefore
    // comes from the first head, 40 / 100, and not from the meeting point, which would give 0.5.
    static f32 Start(int startA = 0, int startB = 100) {
        const EftHitRec a = Rec(1, 2, startB, 60, 1), b = Rec(0, 1, startA, 40, 0);
        const Vec4 at{f32::fromInt(50), kZero, kZero, kOne};
        return EftStruggle_StartRatio(&at, &a, &b);
    }
    // Needs the struggle manager to exist, and gives null when no struggle runs. Callers use the
    // result unchecked, so call it only after a start that succeeded.
    static EftStruggle *W() {
        const BtlTaskList *l = Port_Ptr<BtlTaskList>(EftStruggle_GetMgr()->list);
        return l->head ? Port_Ptr<EftStruggle>(Port_Ptr<BtlTask>(l->head)->work) : nullptr;
    }
};

TEST_F(StruggleTest, StartOrdersTheRecordsAndGivesTheFirstBeamsShare) {
    Open();
    EXPECT_EQ(Port_HostFloat(Start()), 0.4f) << "fighter 0's beam came 40 of 100";
    ASSERT_TRUE(EftStruggle_IsActive());
    EXPECT_EQ(W()->arg.rec[0].objId, 0) << "the smaller object id first";
    EXPECT_EQ(W()->arg.rec[0].origin.w, kOne);
    EXPECT_EQ(Start(), kZero) << "one struggle at a time";
    ASSERT_NE(W()->spark, 0u) << "a spark burns at the meeting point";
    // The running struggle would refuse another start, so the tree is rebuilt before trying start
    // points with no distance between them, where the ratio has no divisor and falls back to one
    // half.
    BtlTaskList_DestroyRoot();
    root = nullptr;
    Open();
    EXPECT_EQ(Start(0, 0), kHalf) << "start points that meet";
}

TEST_F(StruggleTest, MeetingPointFollowsTheClashBiasAndHoldsTheBeamHeads) {
    Open();
    sShot[0].f136 = F32(0x40000000);  // fighter 0's beam: power 2
    Start();
    // The point runs evenly between the start points, 50 x (bias + 1), with the bias held to
    // -1..1: the cases of 3 and -3 land on the ends, 100 and 0. Going from 3 straight to 0 must
    // give 50, so the point follows the current bias and doesn't build on the last position.
    struct Case {
        f32 bias;
        int x;  // the meeting point
    } cases[] = {{kMinusOne, 0}, {kOne, 100}, {F32(0x40400000), 100}, {kZero, 50}, {F32(0xC0400000), 0}};
    for (const Case &c : cases) {
        gS.bias = c.bias;
        Frame();
        EXPECT_EQ(W()->pos.x, f32::fromInt(c.x)) << Port_HostFloat(c.bias);
        if (c.x == 50) {
            // Each head set back toward its own fighter by power x width x 13.
            EXPECT_NEAR(Port_HostFloat(sHeads[0].pos.x), 50 - 26, 1e-4);
            EXPECT_NEAR(Port_HostFloat(sHeads[1].pos.x), 50 + 13, 1e-4);
            EXPECT_EQ(EftStruggle_GetBias(), kHalf);
        }
    }
    // The expected value fits 40 + 20 x power. With powers 2 and 1 that is 80; using the smaller
    // one would give 60.
    EXPECT_EQ(EftStruggle_GetMidDist(), f32::fromInt(40 + 40)) << "the larger power";
}

TEST_F(StruggleTest, LeavingTheClashActionEndsItOnlyFromTheSixthStep) {
    Open();
    Start();
    // One fighter leaving is enough. It leaves before the first step, so the five steps that
    // follow show that the early ones ignore it.
    gS.inClash[1] = 0;
    for (int f = 0; f < 5; f++) {
        Frame();
        ASSERT_TRUE(EftStruggle_IsActive()) << "step " << f + 1;
    }
    EXPECT_TRUE(gS.expired.empty());
    Frame();
    EXPECT_FALSE(EftStruggle_IsActive()) << "ended and removed in the sixth step";
    EXPECT_EQ(gS.expired, (std::vector<int>{0, 1})) << "no winner: both expire";
    EXPECT_EQ(gS.resets, (std::vector<int>{2, 3}));
}

TEST_F(StruggleTest, EndByTheClashCode) {
    // The winner is spared and the other object expires. A code that names neither fighter, 7 or
    // -1, expires both in object order.
    struct Case {
        int winner;
        std::vector<int> expired, resets;
    } cases[] = {{0, {1}, {3}}, {1, {0}, {2}}, {7, {0, 1}, {2, 3}}, {-1, {0, 1}, {2, 3}}};
    for (const Case &c : cases) {
        if (root) BtlTaskList_DestroyRoot();
        gS.expired.clear();
        gS.resets.clear();
        Open();
        Start();
        EftStruggle_End(c.winner);
        // No frame runs between the two calls, so the struggle is still listed and the second call
        // has to recognise by itself that the end was already handled.
        EftStruggle_End(c.winner);
        EXPECT_EQ(gS.expired, c.expired) << c.winner << ": the second End does nothing";
        EXPECT_EQ(gS.resets, c.resets) << c.winner;
        EXPECT_TRUE(EftStruggle_IsActive()) << "until the next step removes it";
        Frame();
        EXPECT_FALSE(EftStruggle_IsActive());
        EftStruggle_End(-1);
        EXPECT_EQ(gS.expired, c.expired) << "nothing runs";
    }
}

TEST_F(StruggleTest, FullSparkListRunsWithoutOneAndTheSparkFadesAfterTheEnd) {
    Open();
    EftClashSparkArg a{};
    a.scale = kOne;
    BtlTask *sparks[3];
    // Three sparks fill the list, so the next creation fails and the struggle started below gets
    // no spark of its own.
    for (BtlTask *&s : sparks) ASSERT_TRUE(s = EftClashSpark_Create(&a));
    EXPECT_FALSE(EftClashSpark_Create(&a));
    Start();
    EXPECT_EQ(W()->spark, 0u);
    Frame();
    EXPECT_TRUE(EftStruggle_IsActive());
    // Controls on a live spark and on none.
    const Vec4 p{f32::fromInt(7), kZero, kZero, kOne};
    EXPECT_EQ(EftClashSpark_SetPos(sparks[0], &p), 1);
    EXPECT_EQ(EftClashSpark_SetScale(sparks[0], kHalf), 1);
    EXPECT_EQ(Port_Ptr<EftClashSpark>(sparks[0]->work)->pos.x, f32::fromInt(7));
    EXPECT_EQ(EftClashSpark_SetPos(nullptr, &p), 0);
    EXPECT_EQ(EftClashSpark_Stop(sparks[0]), 1);
    const int life = Port_Ptr<EftClashSpark>(sparks[0]->work)->life.toInt();
    // The spark must still be linked before each of life + 1 frames and gone after the last. Were
    // life 2, it would take three frames.
    for (int f = 0; f < life + 1; f++) {
        ASSERT_TRUE(BtlTask_IsLinked(sparks[0])) << f;
        Frame();
    }
    EXPECT_FALSE(BtlTask_IsLinked(sparks[0])) << "faded over the set's end frames";
    EXPECT_EQ(EftClashSpark_Stop(sparks[0]), 0);
    // The struggle's own spark fades after its end.
    BtlTask_SetDead(sparks[1]);
    Frame();
    EftStruggle_End(-1);
    Frame();
    EXPECT_FALSE(EftStruggle_IsActive());
}

TEST_F(StruggleTest, OwnSparkFollowsAndStopsWithTheStruggle) {
    Open();
    gS.bias = kOne;
    Start();
    BtlTask *spark = Port_Ptr<BtlTask>(W()->spark);
    Frame();
    Frame();
    EXPECT_EQ(Port_Ptr<EftClashSpark>(spark->work)->pos.x, f32::fromInt(100));
    // Ending the struggle doesn't remove its spark at once: one frame later the spark's work is
    // still readable and carries the stop flag.
    EftStruggle_End(-1);
    Frame();
    EXPECT_TRUE(Port_Ptr<EftClashSpark>(spark->work)->flags & kEftSparkStop);
}

TEST_F(StruggleTest, CameraTerms) {
    Open();
    // No struggle is started; the powers are set directly. The results fit 20 + 5 x power with the
    // power held to at least 0.5: 2 gives 30, and about 0.2 gives 22.5 instead of 21. Object 5
    // gets 25, the value for power 1, and mode 1 gives 0.
    struct Case {
        int objId, mode;
        f32 power0;
        f32 want;
    } cases[] = {{5, 0, kOne, f32::fromInt(25)},          {0, 0, F32(0x3E4CCCCC), F32(0x41B40000)},  // 22.5
                 {0, 0, F32(0x40000000), f32::fromInt(30)}, {0, 1, kOne, kZero}};
    for (const Case &c : cases) {
        EftStruggle_SetPower(0, c.power0);
        EXPECT_EQ(EftStruggle_CamDist(c.objId, c.mode), c.want) << c.objId << " " << c.mode;
    }
    EftStruggle_SetPower(1, F32(0x40400000));
    EXPECT_EQ(EftStruggle_GetPower(1), F32(0x40400000));
    EXPECT_EQ(EftStruggle_GetMidDist(), f32::fromInt(40 + 60)) << "the larger power";
    EXPECT_EQ(EftStruggle_GetRecRadius(nullptr), kZero);
}

// Refused starts: no manager, a record that names no shot, a pack without set 616 (no spark).
TEST_F(StruggleTest, StartsRefused) {
    Open(true, false);
    EXPECT_EQ(Start(), kZero);
    EXPECT_FALSE(EftStruggle_IsActive());
    EXPECT_EQ(EftStruggle_CamDist(0, 0), kZero);
    EXPECT_EQ(EftStruggle_GetMidDist(), kZero);
    EftStruggle_End(-1);
    BtlTaskList_DestroyRoot();
    root = nullptr;
    Open();
    // Only object 1's record lacks a shot; a single missing one refuses the whole start.
    const EftHitRec a = Rec(1, 0, 100, 60, 1), b = Rec(0, 1, 0, 40, 0);
    const Vec4 at{};
    EXPECT_EQ(EftStruggle_StartRatio(&at, &a, &b), kZero);
    EXPECT_FALSE(EftStruggle_IsActive());
    BtlTaskList_DestroyRoot();
    root = nullptr;
    Open(false);
    EXPECT_EQ(Port_Ptr<EftEmitSet>(EftClashSpark_GetSet())->hdr, 0u) << "the set reader refused it";
    EftClashSparkArg s{};
    EXPECT_FALSE(EftClashSpark_Create(&s));
    Start();
    EXPECT_TRUE(EftStruggle_IsActive()) << "the struggle runs without a spark";
    Frame();
}
}  // namespace
