// Aura lightning: switching a fighter's task on and off (and the winding-down task), the segment
// ring, burst kinds and the shuffle, a bolt's life (whole at once, retracting two or three
// segments a frame), flash lifetimes, the time stop, the strip packets and a refused pair table.
#include "battle/effect_chara/eft_bolt.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "battle/effect/btl_task.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/flow/battle_work.h"
#include "eft_draw_fixture.h"
#include "maths/rand.h"
#include "port/core/platform_random.h"
#include "support/eft_files.h"
#include "support/eft_glow_file.h"
#include "sys/heap.h"

namespace {
// The battle as the lightning sees it. The callbacks in kN read sW at each call, so a test can
// stop time or hide a fighter between two frames. Some tests let the manager and the fighter's
// task run by themselves through Frame; others call the bolt, flash and ring functions directly on
// the work of an enabled task to check a single step.
struct World {
    int chars = 2, stopped = 0, glow = 0, aura = 0, rising = 0, hidden = 0, paramFlags = 0;
    f32 height = F32(0x419ACCCC);  // scale 1
    GAddr pairs = 0, boltTex = 0, flashTex = 0;
    // The smallest size of the pair table that is accepted here: 159 is refused below.
    s32 pairBytes = 160;
};
World sW;
const EftBoltNeighbours kN = {
    [] { return sW.chars; },
    [](int i) -> GAddr {
        // Entries other than these three give 0, as if the pack did not have them.
        return i == kEftBoltPairEntry ? sW.pairs : i == kEftBoltTexEntry ? sW.boltTex : i == kEftBoltFlashTexEntry ? sW.flashTex : 0;
    },
    [](int i) -> s32 { return i == kEftBoltPairEntry ? sW.pairBytes : 0; },
    [](int) { return sW.paramFlags; },
    [](int) { return sW.height; },
    [](int) { return 0; },
    // Node n of fighter o: a column in front of the camera, 200 deep.
    [](int o, int n, Vec4 *out) {
        *out = Vec4{f32::fromInt(o * 30 + (n % 3) * 2), f32::fromInt(n * 2 - 8), f32::fromInt(200), kOne};
    },
    [] { return sW.stopped; },
    [](int) { return sW.aura; },
    [](int) { return sW.rising; },
    [](int) { return sW.glow; },
    [](int) { return sW.hidden; },
    [](int) { return 1; },
    [](int) { return 0; }};

// Kept apart from sW.pairs, so a test can take the table away and put it back without loading it
// again.
GAddr sPairs;  // the pair table in the game heap

class Bolts : public EftDrawTest {
protected:
    // The random seed is fixed, so each run gives the same bolts. Start comes last because the
    // manager reads the pair table when it is created, and sW has to be filled by then.
    void SetUp() override {
        EftDrawTest::SetUp();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        EftFamily_ResetForTest();
        Rand_ResetForTest();
        Port_Srand(7);
        EftVram_Init();
        sW = World{};
        sPairs = EftHeapBytes(EftBoltFile_Pairs());
        sW.pairs = sPairs;
        const auto tex = EftTexFile(
            4, [](u32, u32, u32) { return 1u; }, [](u32 k, u32 i) { return i == 1 ? 0x80FF4020u + k : 0u; });
        sW.boltTex = EftHeapBytes(tex);
        sW.flashTex = EftHeapBytes(tex);
        EftBolt_SetNeighboursForTest(&kN);
        Start();
    }
    void TearDown() override {
        if (root) BtlTaskList_DestroyRoot();
        EXPECT_FALSE(EftBolt_GetPool());
        EftBolt_SetNeighboursForTest(nullptr);
        EftDrawTest::TearDown();
    }
    void Start() {
        if (root) BtlTaskList_DestroyRoot();
        root = BtlTaskList_CreateRoot(2, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftBoltMgrClass, 0));
        ASSERT_TRUE(EftBolt_GetPool());
    }
    // The ordering table is emptied first, so AllLinked shows the packets of this frame alone.
    void Frame() {
        Ot_Reset();
        BtlTaskList_Update(root);
        EftVram_Reset();
        BtlTaskList_Draw(root);
    }
    // Null when the fighter has no task. A pointer from here is good only until that task ends.
    static EftBoltWork *W(int objId) {
        BtlTask *t = EftBolt_GetTask(objId);
        return t ? Port_Ptr<EftBoltWork>(t->work) : nullptr;
    }
    // Follows the bolt's own chain by index up to -1 and counts the segments with the given flag.
    static int Segs(const EftBolt &b, s32 flag) {
        int n = 0;
        for (s32 at = b.head; at >= 0; at = EftBolt_Seg(at)->next) n += (EftBolt_Seg(at)->flags & flag) != 0;
        return n;
    }
    // Looks at the whole ring, whichever bolt a segment belongs to, so segments that were not
    // given back show up here.
    static int TakenInRing() {
        int n = 0;
        for (int i = 0; i < EftBolt_GetPool()->max; i++) n += EftBolt_Seg(i)->flags != 0;
        return n;
    }
    BtlTaskList *root = nullptr;
};

// Disabling does not end the task while bolts are alive: it winds down and frees itself when they
// are gone. Enabling during that time reports 1 but does not bring it back, so a caller has to ask
// again after the task has ended.
TEST_F(Bolts, EnableMakesOneTaskPerFighterAndAWindingDownTaskIsLeftAsItIs) {
    EXPECT_EQ(EftBolt_Disable(0), 1) << "no task yet";
    EXPECT_EQ(EftBolt_Enable(2), 0) << "outside the scene's two fighters";
    EXPECT_EQ(EftBolt_Enable(-1), 0);
    ASSERT_EQ(EftBolt_Enable(0), 1);
    BtlTask *task = EftBolt_GetTask(0);
    ASSERT_TRUE(task);
    EXPECT_EQ(EftBolt_Enable(0), 1);
    EXPECT_EQ(EftBolt_GetTask(0), task) << "one task per fighter";
    for (int i = 0; i < 3; i++) Frame();
    ASSERT_GT(W(0)->boltCount, 0);
    EXPECT_EQ(EftBolt_Disable(0), 1);
    EXPECT_EQ(W(0)->flags, kBoltWorkInit | kBoltWorkDisabled);
    Frame();
    ASSERT_GT(W(0)->boltCount, 0) << "winding down: bolts still alive";
    // A byte copy of the whole work, so that a change to any field is noticed.
    const std::vector<u8> before(reinterpret_cast<u8 *>(W(0)), reinterpret_cast<u8 *>(W(0)) + sizeof(EftBoltWork));
    EXPECT_EQ(EftBolt_Enable(0), 1);
    EXPECT_EQ(EftBolt_GetTask(0), task);
    EXPECT_EQ(memcmp(before.data(), W(0), sizeof(EftBoltWork)), 0) << "enable on a winding-down task changes nothing";
    int frames = 0;
    // The limit of 60 keeps a task that does not end from hanging the test.
    while (EftBolt_GetTask(0) && frames < 60) {
        Frame();
        frames++;
    }
    EXPECT_FALSE(EftBolt_GetTask(0)) << "the disabled task ends once its bolts and flashes are gone";
    EXPECT_EQ(TakenInRing(), 0) << "every segment back in the ring";
    EXPECT_EQ(EftBolt_Enable(0), 1);
    EXPECT_TRUE(EftBolt_GetTask(0)) << "the next switch makes a new task";
}

// Starts one bolt by hand and updates it without drawing. shown counts the segments that have yet
// to retract, while the visible flag belongs to the single segment, so a segment can still be
// visible after shown has passed it.
TEST_F(Bolts, ABoltShowsWholeAtOnceThenRetractsTwoOrThreeSegmentsAFrame) {
    ASSERT_EQ(EftBolt_Enable(0), 1);
    EftBoltWork *w = W(0);
    ASSERT_TRUE(w);
    for (EftBolt &b : w->bolt) {
        const Vec4 u{kZero, kOne, kZero, kZero}, v{kOne, kZero, kZero, kZero};
        if (b.flags) continue;
        ASSERT_EQ(EftBolt_Start(w, &b, 0, 0, 1, 0, &u, &v, f32::fromInt(6), kHalf), 1);
        ASSERT_GE(b.count, 3);
        EXPECT_EQ(Segs(b, kBoltSegTaken), b.count);
        EXPECT_EQ(b.shown, 0);
        break;
    }
    EftBolt *b = &w->bolt[0];
    const int count = b->count;
    EftBolt_UpdateAll(w, 0);
    ASSERT_TRUE(b->flags & kBoltRetracting) << "whole on its first update";
    // Starts with the full count, because shown is 0 before the first update. That update shows
    // the whole bolt and also takes the first step back; a bolt of 8 could go 8, 6, 3, 1, 0.
    std::vector<int> shown{count, b->shown};
    EftBolt_UpdateAll(w, 0);
    EXPECT_EQ(Segs(*b, kBoltSegVisible), count) << "every segment visible while it retracts";
    shown.push_back(b->shown);
    while (b->shown > 0 && shown.size() < 12) {
        EftBolt_UpdateAll(w, 0);
        shown.push_back(b->shown);
    }
    ASSERT_EQ(shown.back(), 0);
    for (size_t i = 1; i < shown.size(); i++) {
        const int by = shown[i - 1] - shown[i];
        // The last step may be shorter, since it is cut off at 0: from 1 it takes just 1.
        if (shown[i] > 0) EXPECT_TRUE(by == 2 || by == 3) << "step " << i << ": " << by;
        else EXPECT_LE(by, 3) << "the last step stops at 0";
    }
    // The vanishing root segments fade a quarter a frame to their floor; then the bolt ends.
    for (int i = 0; i < 40 && b->flags; i++) EftBolt_UpdateAll(w, 0);
    EXPECT_EQ(b->flags, 0);
    EXPECT_EQ(b->head, -1);
    EXPECT_EQ(TakenInRing(), 0);
}

// A flash of kind 0 is alive for six updates and freed in the seventh; kind 1 is freed in the
// fourth.
TEST_F(Bolts, FlashesLiveTheirKindsFramesAndAFullSetRefusesMore) {
    ASSERT_EQ(EftBolt_Enable(0), 1);
    EftBoltWork *w = W(0);
    struct Case {
        int kind, freedAt;
    };
    for (const Case c : {Case{0, 7}, Case{1, 4}}) {
        // With the set cleared, the new flash lands in entry 0, which is the one checked below.
        memset(w->flash, 0, sizeof w->flash);
        const Vec4 vel{};
        ASSERT_EQ(EftBolt_AddFlash(w, c.kind, 1, 0, &vel, kOne, kHalf), 1);
        for (int update = 1; update <= c.freedAt; update++) {
            EftBolt_UpdateFlashes(w, 0);
            EXPECT_EQ(w->flash[0].flags != 0, update < c.freedAt) << "kind " << c.kind << " update " << update;
        }
    }
    const Vec4 vel{};
    // The loop above ended with its last flash freed, so the set is empty and can be filled to the
    // top.
    for (int i = 0; i < kEftBoltFlashes; i++) ASSERT_EQ(EftBolt_AddFlash(w, 0, 1, 0, &vel, kOne, kHalf), 1);
    EXPECT_EQ(EftBolt_AddFlash(w, 0, 1, 0, &vel, kOne, kHalf), 0) << "twenty at most";
}

// A burst tries the shuffled main kind, then 4 and 7 (side 0) or 5 and 6 (side 1); every fourth
// burst shuffles again.
TEST_F(Bolts, BurstsTakeTheShuffledKindThenTheSidesCompanions) {
    ASSERT_EQ(EftBolt_Enable(0), 1);
    EftBoltWork *w = W(0);
    std::vector<int> mains;
    for (int burst = 0; burst < 4; burst++) {
        // Empties the bolt slots, so that the new burst goes into the first three. The segments
        // are given back before the flags are cleared; otherwise they would stay taken in the
        // ring.
        for (EftBolt &b : w->bolt) {
            EftBolt_FreeSegs(&b);
            b.flags = 0;
        }
        memset(w->flash, 0, sizeof w->flash);
        w->boltCount = 0;  // no bolt alive: a burst for sure
        // Read before the call, because the burst switches the side for the next one.
        const int side = w->side;
        EftBolt_Spawn(w, 0);
        ASSERT_EQ(w->boltCount, 3) << burst;
        // order is read after the call, so a fresh shuffle must come before the first pick of a
        // round and not straight after its fourth.
        EXPECT_EQ(w->bolt[0].kind, w->order[burst]);
        EXPECT_EQ(w->bolt[1].kind, side == 0 ? 4 : 5);
        EXPECT_EQ(w->bolt[2].kind, side == 0 ? 7 : 6);
        EXPECT_EQ(w->side, side ^ 1);
        EXPECT_EQ(w->orderPos, (burst + 1) % 4);
        mains.push_back(w->bolt[0].kind);
        int flashes = 0;
        for (const EftBoltFlash &f : w->flash) flashes += f.flags != 0;
        EXPECT_EQ(flashes, 3) << "one flash at each bolt's start";
    }
    // Four bursts use up one shuffle, so each main kind comes exactly once.
    EXPECT_EQ(std::set<int>(mains.begin(), mains.end()), (std::set<int>{0, 1, 2, 3}));
}

// All segments but 5 and 150 are taken and the cursor is at 100. The search finds 150, wraps round
// and finds 5. Two segments are too few for a bolt, so both are released and the start fails.
TEST_F(Bolts, TheRingHandsOutFreeSegmentsAndABoltBelowThreeIsDropped) {
    ASSERT_EQ(EftBolt_Enable(0), 1);
    EftBoltWork *w = W(0);
    EftBoltPool *p = EftBolt_GetPool();
    ASSERT_EQ(p->max, 2 * kEftBoltSegsPerChar);
    for (int i = 0; i < p->max; i++) EftBolt_Seg(i)->flags = kBoltSegTaken;
    EftBolt_Seg(5)->flags = 0;
    EftBolt_Seg(150)->flags = 0;
    p->cursor = 100;
    const Vec4 u{kZero, kOne, kZero, kZero}, v{kOne, kZero, kZero, kZero};
    const int before = w->boltCount;
    EXPECT_EQ(EftBolt_Start(w, &w->bolt[0], 0, 0, 1, 0, &u, &v, f32::fromInt(6), kHalf), 0);
    EXPECT_EQ(w->bolt[0].head, -1);
    EXPECT_EQ(w->bolt[0].flags, 0);
    EXPECT_EQ(w->boltCount, before);
    EXPECT_EQ(EftBolt_Seg(5)->flags, 0) << "released again";
    EXPECT_EQ(EftBolt_Seg(150)->flags, 0);
    // The cursor stays after segment 5 even though the bolt was dropped.
    EXPECT_EQ(p->cursor, 6) << "past the last segment taken";
    EftBolt_Seg(7)->flags = 0;
    EftBolt_Seg(9)->flags = 0;
    EftBolt bolt{};
    // Ten are asked for but four are free. From cursor 6 the search takes 7, 9 and 150, wraps to
    // 5, and ends with the cursor back at 6.
    EftBolt_AllocSegs(&bolt, 10);
    EXPECT_EQ(bolt.count, 4);
    EXPECT_EQ(bolt.shown, 0);
    EXPECT_EQ(bolt.head, 7) << "from the cursor on, wrapping at the end";
    EXPECT_EQ(EftBolt_Seg(7)->next, 9);
    EXPECT_EQ(EftBolt_Seg(9)->next, 150);
    EXPECT_EQ(EftBolt_Seg(150)->next, 5);
    EXPECT_EQ(EftBolt_Seg(5)->next, -1);
    EXPECT_EQ(p->cursor, 6);
    EXPECT_EQ(EftBolt_Seg(150)->flags, 0) << "taking does not mark: the shaping does";
}

// A time stop holds the bolts, the flashes and the random numbers, but not the drawing. A hidden
// fighter, in contrast, is left out of the drawing altogether.
TEST_F(Bolts, UnderATimeStopBoltsStandStillButAreDrawn) {
    ASSERT_EQ(EftBolt_Enable(0), 1);
    ASSERT_EQ(EftBolt_Enable(1), 1);
    Frame();
    Frame();
    ASSERT_GT(W(0)->boltCount, 0);
    const std::vector<At> moving = AllLinked();
    ASSERT_FALSE(moving.empty());
    for (const At &a : moving) EXPECT_EQ(a.entry, 1) << "slot 1";
    std::set<u64> texes;
    for (const At &a : moving) texes.insert(Rd64(a.p, 40));
    sW.stopped = 1;
    // The random generator's state: if it is the same after the frame, no number was drawn.
    const u64 draws = gPortRandNext;
    std::vector<u8> before(reinterpret_cast<u8 *>(W(0)), reinterpret_cast<u8 *>(W(0)) + sizeof(EftBoltWork));
    Frame();
    EXPECT_EQ(memcmp(before.data(), W(0), sizeof(EftBoltWork)), 0) << "nothing moves";
    EXPECT_EQ(gPortRandNext, draws) << "no draws";
    EXPECT_FALSE(AllLinked().empty()) << "still drawn";
    sW.hidden = 1;
    Frame();
    EXPECT_TRUE(AllLinked().empty()) << "a hidden fighter's lightning is not drawn";
}

// The pair table is outside data: a short one gives one line; a pack without it is silent.
TEST_F(Bolts, ARefusedPairTableMakesNoBolts) {
    struct Case {
        const char *what;
        bool table;
        s32 bytes;
        int lines;
    };
    // 160 bytes would be enough in the first case, so there it is the missing table that counts.
    // An empty entry is treated like a missing one, and just the table that is one byte short gets
    // a message.
    for (const Case c : {Case{"no table", false, 160, 0}, Case{"empty entry", true, 0, 0},
                         Case{"short table", true, 159, 1}}) {
        sW.pairs = c.table ? sPairs : 0;
        sW.pairBytes = c.bytes;
        // Only Start is captured, because the table is read when the manager is created.
        testing::internal::CaptureStderr();
        Start();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.lines) << c.what << ": " << err;
        if (c.lines) {
            EXPECT_EQ(err.rfind("qor: effect: aura lightning", 0), 0u) << c.what << ": " << err;
        }
        // A fighter's task can still be made without the pair table. It simply starts no bolts and
        // takes no segments.
        ASSERT_EQ(EftBolt_Enable(0), 1) << c.what;
        for (int i = 0; i < 5; i++) Frame();
        EXPECT_EQ(W(0)->boltCount, 0) << c.what;
        EXPECT_EQ(TakenInRing(), 0) << c.what;
    }
}
}  // namespace
