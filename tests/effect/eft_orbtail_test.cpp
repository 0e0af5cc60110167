/*
 * Runs orb tail tasks under their manager in a task list and checks how they pick colours, frames
 * and node counts, how a moving orb streams and winds down, and how it starts and stops bursts.
 * The fixture points the manager at one parameter record and one colour record, so a test shapes
 * an orb by editing the record before it creates one. After that a test sets positions, steps
 * frames and reads the orb's work back. The burst tests swap the particle calls for a recording
 * table, since a burst request only shows its effect at a later update.
 */
#include "battle/effect/eft_orbtail.h"

#include <string>
#include <vector>

#include "battle/flow/battle_work.h"
#include "eft_draw_fixture.h"
#include "fake_weapon.h"
#include "port/core/platform_random.h"
#include "vu0/vec.h"

namespace {
// Fixture with a fresh task root, one manager and known records. The manager has to be in the list
// before an orb is created, because the tests reach the records and pools through it.
class OrbTail : public EftDrawTest {
protected:
    void SetUp() override {
        EftDrawTest::SetUp();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        Fake_WeaponReset();
        root = BtlTaskList_CreateRoot(2, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftOrbTailMgrClass, 0));
        EftOrbTailMgr *m = EftOrbTail_GetMgr();
        ASSERT_TRUE(m);
        // The records are static and outlive a test, so both are cleared here before being filled;
        // otherwise an edit such as a changed grid or node range would leak into the next test.
        prm = EftOrbTailParam{};
        for (int k = 0; k < 3; k++) {
            prm.speedBase[k] = f32::fromInt(3);
            prm.sizeBase[k] = f32::fromInt(4);
        }
        prm.turn = kHalf;
        prm.lifeBase = kOne;
        prm.tailFade = kOne;
        prm.nodeLen = f32::fromInt(5);
        prm.stiffness = kHalf;
        // With nodesRange left at zero the node count is exactly this value, which later tests
        // rely on when they expect 6.
        prm.nodesBase = 6;
        prm.streakPeriod = 1;
        prm.streakCount = 1;
        prm.texCols = 2;
        prm.texRows = 2;
        col = EftOrbTailColor{};
        for (Vec4 &c : col.color) c = Rgba(255, 200, 100, 128);
        col.alphaA = col.alphaC = kOne;
        col.alphaTurn = kHalf;
        // The manager keeps addresses, not copies, so a test may still change prm after this point
        // and the next orb sees it.
        m->param = Port_Addr(&prm);
        m->color = Port_Addr(&col);
    }
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        EXPECT_FALSE(EftOrbTail_GetMgr());
        EftDrawTest::TearDown();
    }
    static EftOrbTail *W(BtlTask *t) { return Port_Ptr<EftOrbTail>(t->work); }
    // Steps one frame in the order update, then draw, and returns what was linked. The ordering
    // table is reset first so that the result covers this frame alone.
    std::vector<At> Frame() {
        Ot_Reset();
        BtlTaskList_Update(root);
        BtlTaskList_Draw(root);
        return AllLinked();
    }
    BtlTaskList *root = nullptr;
    // In the program image, below 4 GB, so game addresses can hold them.
    static inline EftOrbTailParam sPrm{};
    static inline EftOrbTailColor sCol{};
    // References to the static records above; writing through them changes what the manager reads.
    EftOrbTailParam &prm = sPrm;
    EftOrbTailColor &col = sCol;
};

// Kinds 7..10 share colours 1, 2, 2, 2; others use their own; kinds past the table are refused.
TEST_F(OrbTail, ColourIndexByKind) {
    // Indexed by kind: kind 9, for example, gives colour index 2, the same as kinds 2, 8 and 10.
    const int want[11] = {0, 1, 2, 3, 4, 5, 6, 1, 2, 2, 2};
    for (int kind = 0; kind < 11; kind++) {
        BtlTask *t = EftOrbTail_Create(0, kind);
        ASSERT_TRUE(t) << kind;
        EXPECT_EQ(W(t)->texIdx, want[kind]) << kind;
        // The palette follows the shared colour index and not the kind, so kind 7 must point at
        // entry 1.
        EXPECT_EQ(W(t)->palette, Port_Addr(&EftOrbTail_GetMgr()->tex.tex[want[kind]])) << kind;
        BtlTask_Kill(t);
    }
    EXPECT_FALSE(EftOrbTail_Create(0, 11));
    EXPECT_FALSE(EftOrbTail_Create(0, -1));
}

// One texture grid and the expected start corner of its last frame, held as float bits so the
// comparison is exact.
struct GridCase {
    const char *name;
    int cols, rows;
    bool valid;
    u32 lastU0, lastV0;  // frame cols*rows-1 when valid
};
// Found by GoogleTest through argument lookup; it prints the case name in place of the struct's
// raw bytes.
void PrintTo(const GridCase &c, std::ostream *os) { *os << c.name; }
class OrbGrid : public OrbTail, public ::testing::WithParamInterface<GridCase> {};

TEST_P(OrbGrid, FrameTable) {
    const GridCase &c = GetParam();
    // The grid must be set before the create, as the table is checked straight afterwards with no
    // update in between.
    prm.texCols = static_cast<u8>(c.cols);
    prm.texRows = static_cast<u8>(c.rows);
    BtlTask *t = EftOrbTail_Create(0, 0);
    ASSERT_TRUE(t);
    EXPECT_EQ((W(t)->flags & kOrbFrames) != 0, c.valid);
    if (c.valid) {
        // A frame is a start corner followed by an end corner. The last cell of any valid grid
        // ends at (1, 1).
        const f32 *uv = W(t)->uv[c.cols * c.rows - 1];
        EXPECT_EQ(uv[0].bits, c.lastU0);
        EXPECT_EQ(uv[1].bits, c.lastV0);
        EXPECT_EQ(uv[2], kOne);
        EXPECT_EQ(uv[3], kOne);
    }
}
// The last of 2 by 2 cells starts at 1/2, bits 0x3F000000, and the last of 4 by 4 at 3/4, bits
// 0x3F400000. A single cell and a strip of 17 get no table.
INSTANTIATE_TEST_SUITE_P(Cases, OrbGrid,
                         ::testing::Values(GridCase{"one", 1, 1, false, 0, 0}, GridCase{"strip17", 1, 17, false, 0, 0},
                                           GridCase{"two_by_two", 2, 2, true, 0x3F000000, 0x3F000000},
                                           GridCase{"four_by_four", 4, 4, true, 0x3F400000, 0x3F400000}),
                         [](const auto &i) { return std::string(i.param.name); });

// The node count draws a random number only when its range is not empty.
TEST_F(OrbTail, NodeCountDrawsOnlyForARange) {
    struct {
        int range;
        bool draws;
    } cases[] = {{0, false}, {3, true}};
    for (const auto &c : cases) {
        prm.nodesRange = static_cast<u8>(c.range);
        Port_Srand(99);
        // Comparing the generator's state before and after shows a draw even when the drawn number
        // happens to be zero.
        const u64 before = gPortRandNext;
        BtlTask *t = EftOrbTail_Create(0, 0);
        ASSERT_TRUE(t);
        EXPECT_EQ(gPortRandNext != before, c.draws) << c.range;
        if (!c.draws) { EXPECT_EQ(W(t)->nodeMax, 6); }
        BtlTask_Kill(t);
    }
}

// A moving orb builds its chain at once and streams streaks; after its end the last streak
// takes the tail with it and every node and streak goes back to the pools.
TEST_F(OrbTail, MovingOrbStreamsThenEnds) {
    BtlTask *t = EftOrbTail_Create(0, 3);
    ASSERT_TRUE(t);
    Fake_Weapon().speed[0] = kOne;
    int drawn = 0;
    // The orb moves 2 units along x each frame, from 0 to 18, and the drawn items are summed over
    // all ten frames.
    for (int f = 0; f < 10; f++) {
        const Vec4 p = P(f * 2, 0, 200);
        EftOrbTail_SetPos(t, &p);
        drawn += static_cast<int>(Frame().size());
    }
    EXPECT_EQ(W(t)->nodeCount, 6);
    EXPECT_TRUE(W(t)->streakHead);
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(EftOrbTail_End(t), 1);
    int f = 0;
    // The bound turns an orb that never dies into a failed assertion instead of an endless loop.
    while (!(t->bits & kBtlTaskDead) && f < 200) {
        Frame();
        f++;
    }
    ASSERT_LT(f, 200);
    Frame();  // reaped
    for (const EftOrbTailNode &n : EftOrbTail_GetMgr()->node) EXPECT_EQ(n.used, 0);
    for (const EftOrbTailStreak &s : EftOrbTail_GetMgr()->streak) EXPECT_EQ(s.flags, 0);
    EXPECT_EQ(EftOrbTail_Burst(t), 0);
}

// The particle family as the bursts see it: every call noted, tasks from a small fixed pool whose
// liveness the test sets.
struct PtclFake {
    // The pool is static because captureless lambdas can reach only static state, and because the
    // orb stores these tasks as game addresses.
    static inline BtlTask tasks[8];
    static inline int alive[8];
    static inline int created, full;
    static inline std::vector<EftPtclArg> args;
    static inline std::vector<std::string> calls;
    // Turns a task pointer into its pool slot; valid only for pointers into tasks.
    static int Index(BtlTask *t) { return static_cast<int>(t - tasks); }
    static void Reset() {
        created = full = 0;
        args.clear();
        calls.clear();
        for (int &a : alive) a = 1;
    }
    // The entries are positional: create, alive, position, direction, texture, stop. Values are
    // logged as raw bits, so the string comparisons are exact.
    static constexpr EftOrbTailPtcl kTable = {
        [](const EftPtclArg *a) -> BtlTask * {
            // Noted before the full check, so refused requests are counted in args too.
            args.push_back(*a);
            if (full || created >= 8) return nullptr;
            return &tasks[created++];
        },
        [](BtlTask *t) { return alive[Index(t)]; },
        [](BtlTask *t, const Vec4 *p) {
            calls.push_back("pos " + std::to_string(Index(t)) + " " + std::to_string(p->x.bits) + " " +
                            std::to_string(p->y.bits) + " " + std::to_string(p->z.bits) + " " + std::to_string(p->w.bits));
            return 1;
        },
        [](BtlTask *t, const Vec4 *d) {
            calls.push_back("dir " + std::to_string(Index(t)) + " " + std::to_string(d->x.bits) + " " +
                            std::to_string(d->y.bits) + " " + std::to_string(d->z.bits));
            return 1;
        },
        [](BtlTask *t, GAddr set, int image, int palette) {
            calls.push_back("tex " + std::to_string(Index(t)) + " " + std::to_string(set) + " " + std::to_string(image) +
                            " " + std::to_string(palette));
            return 1;
        },
        [](BtlTask *t) {
            calls.push_back("stop " + std::to_string(Index(t)));
            return 1;
        },
    };
};

class OrbBursts : public OrbTail {
protected:
    void SetUp() override {
        OrbTail::SetUp();
        PtclFake::Reset();
        EftOrbTail_SetPtclForTest(&PtclFake::kTable);
        for (int i = 0; i < 3; i++) {
            // Each burst gets its own rate and size, 2, 3, 4 and 5, 6, 7, so a mixed-up index
            // shows in the results.
            prm.burstRate[i] = f32::fromInt(2 + i);
            prm.burstSize[i] = f32::fromInt(5 + i);
        }
        prm.headOffset = f32::fromInt(10);
        EftOrbTailMgr *m = EftOrbTail_GetMgr();
        for (int i = 0; i < 3; i++) m->burstDef[i] = 0x1000u * (i + 1);
        // Seven entries, one for each colour index; an orb with index 2 must pick 0x102.
        for (int i = 0; i < 7; i++) m->burstDef2[i] = 0x100u + i;
        Fake_Weapon().height[0] = F32(0x421AD1EC);  // 38.7: scale 2
        Fake_Weapon().speed[0] = kOne;
    }
    void TearDown() override {
        EftOrbTail_SetPtclForTest(nullptr);
        OrbTail::TearDown();
    }
    // A kind 9 orb (colour index 2) moved from (0, 0, 200) to (1, 0, 200).
    BtlTask *Moving() {
        BtlTask *t = EftOrbTail_Create(0, 9);
        // Two positions are needed to give the orb a direction, here along +x.
        const Vec4 a = P(0, 0, 200), b = P(1, 0, 200);
        EftOrbTail_SetPos(t, &a);
        EftOrbTail_SetPos(t, &b);
        return t;
    }
    // Builds the same text as the fake's log; only positions carry w.
    static std::string V3(const char *what, int i, const Vec4 &v, bool w) {
        std::string s = std::string(what) + " " + std::to_string(i) + " " + std::to_string(v.x.bits) + " " +
                        std::to_string(v.y.bits) + " " + std::to_string(v.z.bits);
        return w ? s + " " + std::to_string(v.w.bits) : s;
    }
};

// A request is served at the next update: three bursts with the record's rates and sizes scaled,
// the burst sets, images and the palette of the colour index, placed at the chain's head.
TEST_F(OrbBursts, ServedAtTheNextUpdateWithTheirArguments) {
    BtlTask *t = Moving();
    ASSERT_TRUE(t);
    EXPECT_EQ(EftOrbTail_Burst(t), 1);
    EXPECT_TRUE(PtclFake::args.empty()) << "nothing before the update";
    Frame();
    ASSERT_EQ(PtclFake::args.size(), 3u);
    EftOrbTail *o = W(t);
    ASSERT_EQ(o->scale.bits, 0x40000000u);
    EftOrbTailMgr *m = EftOrbTail_GetMgr();
    Vec4 head;
    // The expected head lies ahead of the orb along its direction, by headOffset times the scale.
    Vec3_ScaleAdd(&head, &o->dir, &o->pos, prm.headOffset * o->scale);
    head.w = kOne;
    std::vector<std::string> want;
    for (int i = 0; i < 3; i++) {
        const EftPtclArg &a = PtclFake::args[i];
        // Rates and sizes are doubled by the scale of 2: lives 4, 6, 8 and sizes 10, 12, 14.
        EXPECT_EQ(a.life.bits, f32::fromInt(2 * (2 + i)).bits) << i;
        EXPECT_EQ(a.size.bits, f32::fromInt(2 * (5 + i)).bits) << i;
        EXPECT_EQ(a.res, Port_Addr(&m->burstTex[i])) << i;
        EXPECT_EQ(a.def, 0x1000u * (i + 1)) << i;
        EXPECT_EQ(a.def2, 0x102u) << i;
        EXPECT_EQ(a.objId, 0);
        for (int k = 0; k < 4; k++) EXPECT_EQ(a.pos[k].bits | a.dir[k].bits, 0u) << "placed after creation";
        EXPECT_EQ(o->burst[i], Port_Addr(&PtclFake::tasks[i]));
        want.push_back(V3("pos", i, head, true));
        want.push_back(V3("dir", i, o->dir, false));
        want.push_back("tex " + std::to_string(i) + " " + std::to_string(Port_Addr(&m->burstTex[i])) + " 0 0");
    }
    EXPECT_EQ(head.x.bits, 0x41A80000u) << "1 + 1 x 10 x 2";
    EXPECT_EQ(PtclFake::calls, want);
    Frame();
    EXPECT_EQ(PtclFake::args.size(), 3u) << "one request, one set of bursts";
}

// Ending or killing stops the live bursts at the update and again at the term (the orb with no
// streak left dies in that update) and forgets the ones that are gone; a full particle list
// leaves no handle.
TEST_F(OrbBursts, StoppedOrForgottenAsTheyLive) {
    BtlTask *t = Moving();
    EftOrbTail_Burst(t);
    Frame();
    // Drops the placement calls so that only the stops remain to compare.
    PtclFake::calls.clear();
    PtclFake::alive[1] = PtclFake::alive[2] = 0;
    EftOrbTail_End(t);
    Frame();
    ASSERT_TRUE(t->bits & kBtlTaskDead);
    EXPECT_EQ(PtclFake::calls, (std::vector<std::string>{"stop 0", "stop 0"}));
    EXPECT_EQ(W(t)->burst[0], Port_Addr(&PtclFake::tasks[0])) << "stopped, still alive: kept";
    EXPECT_EQ(W(t)->burst[1] | W(t)->burst[2], 0u) << "gone: forgotten";
    EXPECT_EQ(PtclFake::args.size(), 3u);

    BtlTask *u = Moving();
    PtclFake::full = 1;
    EftOrbTail_Burst(u);
    Frame();
    // Three more refused creates are noted, but created stays at 3, so the next successful burst
    // starts at pool task 3.
    EXPECT_EQ(PtclFake::args.size(), 6u);
    for (GAddr b : W(u)->burst) EXPECT_EQ(b, 0u);
    PtclFake::full = 0;
    EftOrbTail_Burst(u);
    Frame();
    ASSERT_EQ(W(u)->burst[0], Port_Addr(&PtclFake::tasks[3]));
    // Tasks 3 to 5 belong to this orb; with 4 gone, only 3 and 5 are stopped, once at the update
    // and once at the term.
    PtclFake::alive[3] = 1, PtclFake::alive[4] = 0, PtclFake::alive[5] = 1;
    PtclFake::calls.clear();
    EftOrbTail_Kill(u);
    Frame();
    EXPECT_EQ(PtclFake::calls, (std::vector<std::string>{"stop 3", "stop 5", "stop 3", "stop 5"}));
}
}  // namespace
