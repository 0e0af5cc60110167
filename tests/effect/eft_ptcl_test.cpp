// Particle emitters: the manager's list and pool, the records' checks, the emitter's timeline and
// keys, the random draws of init and spawn, one particle's step, and the four drawers.
#include "battle/effect_prims/eft_ptcl.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "battle/effect/eft_vram.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/effect_prims/eft_prims.h"
#include "battle/flow/battle_work.h"
#include "eft_draw_fixture.h"
#include "port/core/platform_random.h"
#include "support/eft_ptcl_file.h"
#include "sys/heap.h"

namespace {
using namespace eft_ptcl_file;

// Wraps the layer's own functions as a task class, so NoEmitterWithoutItsLayerRow can put the
// layer under its root. There the particle manager has to come up through the layer's class table,
// not by the direct BtlTaskList_AddTail that the fixture uses.
const BtlTaskCls kLayerClass =
    BtlTaskCls_Make(EftLayer3_Update, EftLayer3_Init, EftLayer3_Term, nullptr, EftLayer3_Reset, nullptr);

f32 F(int v) { return f32::fromInt(v); }

// Port_Rand draws made since the generator's state was `before`.
int DrawsSince(u64 before) {
    // Replays the generator's state step from `before` until it meets the current state; the
    // number of steps is the number of draws, 0 if the states already match. The multiplier and
    // increment must stay the same as Port_Rand's, or no state will match and the result is -1.
    u64 s = before;
    // The bound turns a state that was reseeded, or that lies far ahead, into -1 instead of a near
    // endless search.
    for (int n = 0; n < 100000; n++) {
        if (s == gPortRandNext) return n;
        s = s * 6364136223846793005ull + 1;
    }
    return -1;
}

// Fixture with one manager under a fresh root and one valid set of records. A test changes def,
// col or arg first and then calls EftPtcl_Create. Fields of the running emitter are reached
// through W(t), mostly to set values in updates directly instead of through the record's keys.
class Particles : public EftDrawTest {
protected:
    void SetUp() override {
        EftDrawTest::SetUp();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        // A fixed seed makes the random parts of init and spawn the same in each run.
        Port_Srand(77);
        root = BtlTaskList_CreateRoot(2, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftPtclMgrClass, 0));
        ASSERT_TRUE(EftPtcl_GetMgr());
        // The records are static and shared by the tests, so each one is refilled here; otherwise
        // one test's changes would leak into the next.
        def = EftPtclFile_PlainDef();
        col = EftPtclFile_WhiteColours();
        set = EftAeTexSet16{};
        arg = EftPtclArg{};
        arg.pos = P(0, 0, 100);
        arg.dir = P(0, 0, 1);
        // The direction's w is forced to zero, whatever P puts there.
        arg.dir.w = kZero;
        arg.objId = 1;
        arg.size = kOne;
        arg.res = Port_Addr(&set);
        arg.def = Port_Addr(&def);
        arg.def2 = Port_Addr(&col);
    }
    // Destroying the root has to take the manager and its emitter list with it. Both getters are
    // checked here after each test, so a leftover pointer shows up in the test that caused it.
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        EXPECT_FALSE(EftPtcl_GetMgr());
        EXPECT_FALSE(EftPtcl_GetList());
        EftDrawTest::TearDown();
    }
    static EftPtclWork *W(BtlTask *t) { return Port_Ptr<EftPtclWork>(t->work); }
    // Null for an emitter without particles. In tests that allow one burst only, the head is that
    // burst's single particle.
    static EftPtcl *Head(BtlTask *t) { return W(t)->head ? Port_Ptr<EftPtcl>(W(t)->head) : nullptr; }
    // Empties the ordering table before the update, so what AllLinked finds later belongs to this
    // frame. It leaves set.kept alone, which lets a test read which texture entries the update
    // asked for.
    void Update() {
        Ot_Reset();
        BtlTaskList_Update(root);
    }
    void Frame() {
        Update();
        BtlTaskList_Draw(root);
        // Ends the frame for the texture set: with the kept bits cleared, the next update has to
        // place its textures again. A test that wants to look at the bits calls Update, not Frame.
        set.kept = 0;
    }
    // In the program image, below 4 GB, so game addresses can hold them.
    static inline EftPtclDef sDef{};
    // The references further down give these statics short names; Port_Addr is taken of them when
    // arg is filled.
    static inline EftUPtclDef2 sCol{};
    static inline EftAeTexSet16 sSet{};
    static inline EftPtclArg sArg{};
    EftPtclDef &def = sDef;
    EftUPtclDef2 &col = sCol;
    EftAeTexSet16 &set = sSet;
    EftPtclArg &arg = sArg;
    BtlTaskList *root = nullptr;
};

// ---- records --------------------------------------------------------------------------------------

struct RecordCase {
    const char *name;
    // Changes the plain records or the byte sizes handed to the checks. `def` and `col` below are
    // the faults expected from the two checks, and one fault in either is enough to refuse the
    // emitter.
    void (*spoil)(EftPtclDef &, EftUPtclDef2 &, u32 &defBytes, u32 &colBytes);
    EftPtclDefFault def, col;
};
// Lets the test framework print the case's name instead of the struct's raw bytes.
void PrintTo(const RecordCase &c, std::ostream *os) { *os << c.name; }

class ParticleRecords : public Particles, public ::testing::WithParamInterface<RecordCase> {};

// A refused record makes no emitter and says so once, whatever the number of refusals.
TEST_P(ParticleRecords, RefusedRecordsMakeNoEmitter) {
    const RecordCase &c = GetParam();
    u32 defBytes = sizeof(EftPtclDef), colBytes = sizeof(EftUPtclDef2);
    c.spoil(def, col, defBytes, colBytes);
    EXPECT_EQ(EftPtclDef_Check(arg.def, defBytes), c.def);
    EXPECT_EQ(EftUPtclDef2_Check(arg.def2, colBytes), c.col);
    const bool ok = c.def == EftPtclDefFault::None && c.col == EftPtclDefFault::None;
    // Both creations run under one capture, so a second refusal that printed its message again
    // would be counted as a second line.
    testing::internal::CaptureStderr();
    BtlTask *a = EftPtcl_CreateSized(&arg, defBytes, colBytes);
    BtlTask *b = EftPtcl_CreateSized(&arg, defBytes, colBytes);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(a != nullptr, ok);
    EXPECT_EQ(b != nullptr, ok);
    if (!ok) {
        // Empty output passes too, since a refusal reported earlier may stay silent.
        EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 1) << err;
        // The message, if there is one, has to start with this prefix: find then gives 0, while
        // empty output gives npos.
        EXPECT_EQ(err.find("qor: effect: particle"), err.empty() ? std::string::npos : 0u) << err;
    }
}

// The cases sit on both sides of each limit: sizes one byte too small beside the full ones, layer
// 4 beside layer 3, and a reverse life of 121 s beside one of 100 + 20 = 120 s.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParticleRecords,
    ::testing::Values(RecordCase{"plain", [](EftPtclDef &, EftUPtclDef2 &, u32 &, u32 &) {}, EftPtclDefFault::None,
                                 EftPtclDefFault::None},
                      RecordCase{"definition one byte short",
                                 [](EftPtclDef &, EftUPtclDef2 &, u32 &d, u32 &) { d = 687; }, EftPtclDefFault::Short,
                                 EftPtclDefFault::None},
                      RecordCase{"colours one byte short", [](EftPtclDef &, EftUPtclDef2 &, u32 &, u32 &c) { c = 275; },
                                 EftPtclDefFault::None, EftPtclDefFault::Short},
                      RecordCase{"layer 4", [](EftPtclDef &d, EftUPtclDef2 &, u32 &, u32 &) { d.layer = 4; },
                                 EftPtclDefFault::Layer, EftPtclDefFault::None},
                      RecordCase{"layer 3 is the last",
                                 [](EftPtclDef &d, EftUPtclDef2 &, u32 &, u32 &) { d.layer = 3; },
                                 EftPtclDefFault::None, EftPtclDefFault::None},
                      RecordCase{"reverse living 121 s",
                                 [](EftPtclDef &d, EftUPtclDef2 &, u32 &, u32 &) {
                                     // The bad life is at key 1 only, so a check that reads just
                                     // key 0 would miss it.
                                     d.reverse = 1;
                                     d.life[1] = F(121);
                                 },
                                 EftPtclDefFault::ReverseLife, EftPtclDefFault::None},
                      RecordCase{"reverse living 100 s plus 20",
                                 [](EftPtclDef &d, EftUPtclDef2 &, u32 &, u32 &) {
                                     // Key 2 is used here, with life and range adding up to 120 s,
                                     // which is still accepted.
                                     d.reverse = 1;
                                     d.life[2] = F(100);
                                     d.lifeRange[2] = F(20);
                                 },
                                 EftPtclDefFault::None, EftPtclDefFault::None}),
    [](const auto &info) {
        // Test names may hold only letters, digits and underscores, so "layer 4" becomes
        // "layer_4". Two case names must not become equal through this, because the names have to
        // be unique.
        std::string n = info.param.name;
        for (char &ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// A pack record's extent is its heap block: one that passes the block's end is refused.
TEST_F(Particles, RecordPastItsHeapBlockIsRefused) {
    // 600 bytes are fewer than a definition needs. The assertion on Heap_BytesFrom makes sure that
    // rounding in the heap has not made the block large enough after all.
    const GAddr block = Heap_Alloc(600, 16, 0, kHeapAny);
    ASSERT_TRUE(block);
    ASSERT_LT(Heap_BytesFrom(block), sizeof(EftPtclDef));
    memcpy(Port_Ptr(block), &def, 600);
    arg.def = block;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(EftPtcl_Create(&arg));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("passes its pack entry"), std::string::npos);
    // The same definition in a block of full size is accepted, which shows that the refusal came
    // from the extent and not from the contents.
    const GAddr whole = Heap_Alloc(sizeof(EftPtclDef), 16, 0, kHeapAny);
    memcpy(Port_Ptr(whole), &def, sizeof(EftPtclDef));
    arg.def = whole;
    EXPECT_TRUE(EftPtcl_Create(&arg));
}

// A texture entry outside 0..15 keeps the emitter running but draws and uploads nothing.
TEST_F(Particles, TextureEntryOutsideTheSetDrawsNothing) {
    // The values just below and just above the valid range 0..15.
    for (int idx : {-1, 16}) {
        arg.texIdx = idx;
        BtlTask *t = EftPtcl_Create(&arg);
        ASSERT_TRUE(t) << idx;
        Frame();
        EXPECT_EQ(W(t)->count, 1) << idx;
        EXPECT_TRUE(AllLinked().empty()) << idx;
        EXPECT_EQ(set.kept, 0u) << idx;
        EftPtcl_Kill(t);
        // A kill takes effect at the emitter's next update, so this frame clears it away before
        // the next index is tried.
        Frame();
    }
    arg.texIdx = 2;
    BtlTask *t = EftPtcl_Create(&arg);
    // Setting the entry succeeds even for 17; the index only matters later, when nothing is drawn
    // for it.
    EXPECT_EQ(EftPtcl_SetTexture(t, Port_Addr(&set), 1, 17), 1);
    Frame();
    EXPECT_TRUE(AllLinked().empty());
    EXPECT_EQ(EftPtcl_SetTexture(t, Port_Addr(&set), 1, 3), 1);
    Update();
    // Entry n owns bit n of `kept`. The bit is already set after the update, before anything is
    // drawn, so the upload request belongs to the update.
    EXPECT_EQ(set.kept, 1u << 3);
    BtlTaskList_Draw(root);
    EXPECT_FALSE(AllLinked().empty());
}

// ---- the family on the layer ------------------------------------------------------------------------

TEST_F(Particles, NoEmitterWithoutItsLayerRow) {
    // The fixture has already added a manager directly; it must go first, or EftPtcl_GetMgr would
    // find it whatever the layer does.
    BtlTaskList_DestroyRoot();
    BtlTask_ResetForTest();
    // The layer's class table is global, so it is copied here and put back at the end for the
    // tests that follow.
    EftLayer3Row saved[kEftLayer3Rows];
    memcpy(saved, gEftLayer3Classes, sizeof saved);
    root = BtlTaskList_CreateRoot(2, 0);
    // Row 20 is the particle manager's row. With its flags at 0 the layer makes no manager, and
    // EftPtcl_Create then returns null; with flags 1 both work.
    gEftLayer3Classes[20].flags = 0;
    BtlTask *layer = BtlTaskList_AddTail(root, &kLayerClass, 0);
    ASSERT_TRUE(layer);
    EXPECT_FALSE(EftPtcl_GetMgr());
    EXPECT_FALSE(EftPtcl_Create(&arg));
    BtlTask_Kill(layer);
    gEftLayer3Classes[20].flags = 1;
    layer = BtlTaskList_AddTail(root, &kLayerClass, 0);
    ASSERT_TRUE(EftPtcl_GetMgr());
    EXPECT_TRUE(EftPtcl_Create(&arg));
    Frame();
    memcpy(gEftLayer3Classes, saved, sizeof saved);
}

// Sixty live emitters fill the list; the one that ends frees the task the next Create takes, and a
// handle kept from the old emitter steers the new one.
TEST_F(Particles, SixtyEmittersAndTheFreedTaskReused) {
    std::vector<BtlTask *> t;
    for (int i = 0; i < kEftPtclEmitters; i++) t.push_back(EftPtcl_Create(&arg));
    for (BtlTask *x : t) ASSERT_TRUE(x);
    EXPECT_FALSE(EftPtcl_Create(&arg)) << "the 61st";
    EXPECT_EQ(EftPtcl_Kill(t[7]), 1);
    // Kill only marks the emitter. Its handle still accepts changes until the update that removes
    // it, and from then on the setters return 0.
    EXPECT_EQ(EftPtcl_SetSize(t[7], F(3)), 1) << "alive until its next update";
    Update();
    EXPECT_EQ(EftPtcl_IsAlive(t[7]), 0);
    EXPECT_EQ(EftPtcl_SetSize(t[7], F(3)), 0) << "dead handle";
    BtlTask *again = EftPtcl_Create(&arg);
    // The list is full apart from the freed task, so the new emitter must land there. The old
    // handle is then the same pointer and cannot be told from the new one.
    ASSERT_EQ(again, t[7]);
    EXPECT_EQ(EftPtcl_SetSize(t[7], F(5)), 1);
    EXPECT_EQ(W(again)->arg.size.bits, F(5).bits);
    // The root's first task is the manager, not an entry of the emitter list, so the setter
    // refuses it.
    EXPECT_EQ(EftPtcl_SetSize(root->head ? Port_Ptr<BtlTask>(root->head) : nullptr, F(5)), 0) << "foreign handle";
}

// Reset mode 3 (mask 0x1000) ends the emitters of other owners and keeps object 0's.
TEST_F(Particles, ResetEndsOnlyTheTaggedOwners) {
    BtlTask *mine = EftPtcl_Create(&arg);
    EftFamily_TagOwner(mine, 0);
    BtlTask *theirs = EftPtcl_Create(&arg);
    EftFamily_TagOwner(theirs, 1);
    Frame();
    // Each emitter has spawned one particle, which makes two in the pool.
    EXPECT_EQ(EftPtcl_GetMgr()->used, 2);
    BtlTaskList_Reset(root, kBtlTaskTagSide1);
    EXPECT_EQ(EftPtcl_IsAlive(mine), 1);
    EXPECT_EQ(EftPtcl_IsAlive(theirs), 0);
    EXPECT_EQ(EftPtcl_GetMgr()->used, 1) << "its particle went back to the pool";
    // Mask 0 spares no owner, so object 0's emitter ends as well and the pool is empty.
    BtlTaskList_Reset(root, 0);
    EXPECT_EQ(EftPtcl_IsAlive(mine), 0);
    EXPECT_EQ(EftPtcl_GetMgr()->used, 0);
}

// ---- random draws -----------------------------------------------------------------------------------

TEST_F(Particles, InitAndSpawnDrawsInFixedCounts) {
    // Init alone makes 7 draws; flip 1 costs one more. The count is read before an update runs, so
    // no spawn is mixed in. Adding or dropping a draw would shift the random values that
    // everything after it gets.
    struct Case {
        int flip;
        int draws;
    } cases[] = {{0, 7}, {1, 8}, {2, 7}};
    for (const Case &c : cases) {
        def.flip = static_cast<u8>(c.flip);
        const u64 before = gPortRandNext;
        BtlTask *t = EftPtcl_Create(&arg);
        ASSERT_TRUE(t);
        EXPECT_EQ(DrawsSince(before), c.draws) << "flip " << c.flip;
        EftPtcl_Kill(t);
        Update();
    }
    // A flags-0 definition with origin kind 0: 26 draws a particle, one more at its split.
    def = EftPtclFile_PlainDef();
    def.originKind = 0;
    def.accelKind = 0;
    BtlTask *t = EftPtcl_Create(&arg);
    u64 before = gPortRandNext;
    Update();
    EXPECT_EQ(W(t)->count, 1);
    EXPECT_EQ(DrawsSince(before), 26);
    EftPtcl *p = Head(t);
    ASSERT_TRUE(p);
    const int splitAt = p->split.toInt();  // 15 of 30
    // The update that spawned the particle also stepped it at age 0, so pass `age` of this loop
    // steps it at that age. Ages 1 to 14 draw nothing, and age 15, the split, draws once.
    for (int age = 1; age <= splitAt; age++) {
        before = gPortRandNext;
        Update();
        EXPECT_EQ(DrawsSince(before), age == splitAt ? 1 : 0) << "age " << age;
    }
}

// ---- the emitter's timeline -------------------------------------------------------------------------

TEST_F(Particles, StopWithoutLingerDrainsAndEndsAfterTheLastParticle) {
    BtlTask *t = EftPtcl_Create(&arg);
    Update();
    ASSERT_EQ(W(t)->count, 1);
    W(t)->emitTimer = kZero;  // a burst due now, had it not stopped
    EXPECT_EQ(EftPtcl_Stop(t), 1);
    int updates = 0;
    // The limit of 100 keeps a particle that never dies from hanging the test.
    while (W(t)->count > 0 && updates < 100) {
        Update();
        updates++;
        // This is the only emitter, so the pool's count and its own must agree at each update.
        EXPECT_EQ(EftPtcl_GetMgr()->used, W(t)->count) << "no new burst";
    }
    EXPECT_EQ(EftPtcl_IsAlive(t), 1) << "the update its last particle died in";
    // An emitter that is draining looks for an empty particle list at its next update, so it
    // outlives its last particle by one update.
    Update();
    EXPECT_EQ(EftPtcl_IsAlive(t), 0);
}

// With a linger of 4 the emitter survives three updates after the stop and ends in the fourth.
// Unlike a stop without linger it does not wait for its particles; they go back to the pool in
// that same update.
TEST_F(Particles, LingerKeepsBurstingThenEndsWithParticlesAlive) {
    Keys(def.interval, F32(0x3D088889));  // 1/30 s: a burst every other update
    BtlTask *t = EftPtcl_Create(&arg);
    EftPtcl_SetLinger(t, F(4));
    Update();
    EXPECT_EQ(EftPtcl_Stop(t), 1);
    EXPECT_TRUE(W(t)->flags & kPtclLingering);
    for (int i = 0; i < 3; i++) {
        Update();
        EXPECT_EQ(EftPtcl_IsAlive(t), 1) << i;
    }
    const int alive = EftPtcl_GetMgr()->used;
    EXPECT_GT(alive, 1) << "bursts went on";
    Update();
    EXPECT_EQ(EftPtcl_IsAlive(t), 0);
    EXPECT_EQ(EftPtcl_GetMgr()->used, 0) << "its particles vanish with it";
}

// A delay of 10 leaves ten updates without a particle; the burst comes in the one after.
TEST_F(Particles, StartDelayHoldsTheFirstBurstUntilThe11thUpdate) {
    BtlTask *t = EftPtcl_Create(&arg);
    EftPtcl_SetStartDelay(t, F(10));
    for (int i = 0; i < 10; i++) Update();
    EXPECT_EQ(W(t)->count, 0);
    Update();
    EXPECT_EQ(W(t)->count, 1);
}

TEST_F(Particles, BurstCountIsTruncatedAndThePoolBoundsIt) {
    BtlTask *t = EftPtcl_Create(&arg);
    // Writing to `cur` sets the running value directly, past the record's keys.
    W(t)->cur.count = F32(0x4079999A);  // 3.9
    Update();
    EXPECT_EQ(W(t)->count, 3);
    // 498 in use: a burst of 5 spawns 2 and the next burst still comes an interval later.
    EftPtcl_Kill(t);
    Update();
    EftPtclWork *w = W(EftPtcl_Create(&arg));
    // Pretends that the pool is nearly full: with room for 500, only two of the five particles
    // fit. EftPtcl_Emit is called directly so that no particle is stepped or removed in between.
    EftPtcl_GetMgr()->used = 498;
    w->cur.count = F(5);
    EftPtcl_Emit(w);
    EXPECT_EQ(w->count, 2);
    EXPECT_EQ(w->emitTimer.bits, w->cur.interval.bits);
    // With no room at all the burst spawns nothing, but the timer still moves on by an interval;
    // otherwise the burst would stay due.
    EftPtcl_GetMgr()->used = 500;
    w->emitTimer = kZero;
    EftPtcl_Emit(w);
    EXPECT_EQ(w->count, 2);
    EXPECT_EQ(w->emitTimer.bits, w->cur.interval.bits);
    // Puts the count back to the two particles that really were taken, so that returning them at
    // the end of the test leaves the pool balanced.
    EftPtcl_GetMgr()->used = 2;
}

// A burst of nothing with an interval of 0 or less would repeat for ever: it ends the loop.
TEST_F(Particles, EmptyBurstsWithoutIntervalEndTheLoop) {
    // An interval of 0 or -1 never lifts the timer above zero, so a loop that runs while a burst
    // is due could not finish by itself. The emitter stays alive with no particles.
    for (int interval : {0, -1}) {
        Keys(def.count, 0);
        Keys(def.interval, F(interval));
        BtlTask *t = EftPtcl_Create(&arg);
        for (int i = 0; i < 3; i++) Update();
        EXPECT_EQ(W(t)->count, 0);
        EXPECT_EQ(EftPtcl_IsAlive(t), 1);
        EftPtcl_Kill(t);
        Update();
    }
    // An interval of a sliver behind a long overdue timer: a few bursts an update, not millions.
    Keys(def.count, 0);
    Keys(def.interval, F32(0x33D6BF95));  // 1e-7
    BtlTask *t = EftPtcl_Create(&arg);
    EftPtclWork *w = W(t);
    // Climbing from -1 to zero in steps this small would take hundreds of thousands of bursts at
    // the least. One call therefore has to stop early: the timer has moved up but is still
    // overdue.
    w->emitTimer = F(-1);
    const f32 before = w->emitTimer;
    EftPtcl_Emit(w);
    EXPECT_TRUE(w->emitTimer <= kZero) << "still overdue: the rest waits for the next update";
    EXPECT_TRUE(w->emitTimer > before);
    EXPECT_EQ(w->count, 0);
    EftPtcl_Kill(t);
    Update();
}

// Key time 1 s, split 0.5: key 0 to key 1 over 15 updates, on to key 2 over the next 15, then key 2.
TEST_F(Particles, KeysBlendOverTheKeyTime) {
    // The drift keys give whole steps that are easy to check: (15 - 0) / 15 is 1 an update in the
    // first half and (45 - 15) / 15 is 2 in the second. A burst count of 0 keeps particles out of
    // it.
    def.flags = kPtclDefKeyed;
    def.drift[0] = kZero;
    def.drift[1] = F(15);
    def.drift[2] = F(45);
    Keys(def.count, 0);
    BtlTask *t = EftPtcl_Create(&arg);
    EXPECT_EQ(W(t)->cur.drift.bits, kZero.bits) << "key 0 at init";
    std::vector<float> seen;
    // The first update reads the keys at time 0, so seen[i] belongs to time i. Running to 33 goes
    // past the key time of 30 and shows that the value stays.
    for (int i = 0; i < 33; i++) {
        Update();
        seen.push_back(std::bit_cast<float>(W(t)->cur.drift.bits));
    }
    for (int i = 0; i < 15; i++) EXPECT_NEAR(seen[i], i, 1e-4) << i;
    for (int i = 15; i < 29; i++) EXPECT_NEAR(seen[i], 15 + 2 * (i - 15), 1e-4) << i;
    // The last blended value is 15 + 2 * 13 = 41 at index 28. Index 29 would blend to 43, but this
    // update reaches the key time and takes key 2 as it is, so the value jumps to 45.
    EXPECT_EQ(seen[29], 45.0f) << "the update that reaches the key time copies key 2";
    EXPECT_EQ(seen[30], 45.0f);
    EXPECT_EQ(seen[32], 45.0f) << "stays at key 2";
}

// ---- one particle -----------------------------------------------------------------------------------

TEST_F(Particles, LifeTenStepsAtAgesZeroToNine) {
    // The long interval keeps a second burst away, so Head(t) stays the same particle throughout.
    Keys(def.interval, F(100));
    BtlTask *t = EftPtcl_Create(&arg);
    // Set before the first update, because the particle takes its life from `cur` when it is
    // spawned.
    W(t)->cur.life = F(10);
    Update();
    EftPtcl *p = Head(t);
    ASSERT_TRUE(p);
    for (int i = 1; i < 10; i++) {
        EXPECT_EQ(p->age.toInt(), i) << "after " << i << " steps";
        Update();
    }
    EXPECT_EQ(p->age.toInt(), 10);
    EXPECT_EQ(W(t)->count, 1);
    Update();
    EXPECT_EQ(W(t)->count, 0) << "removed at the 11th step";
    // The slot went back to the pool but its memory is still readable; an unchanged age shows that
    // the particle was removed before the step and not after it.
    EXPECT_EQ(p->age.toInt(), 10) << "without being stepped";
}

// The expected alphas are built from the same f32 operations and compared by their bits. Fade-out
// 3 over a life of 3 gives 1, 2/3 and 0 of 255 at ages 0, 1 and 2. Fade-in 4 gives 0, 1/4 and 2/4,
// then the full alpha from age 3 on, with no step at 3/4.
TEST_F(Particles, FadeOutAndFadeInScaleTheAlpha) {
    struct Case {
        const char *name;
        int fadeIn, fadeOut;
        std::vector<f32> factors;
    };
    const f32 a = F(255);
    const std::vector<Case> cases = {
        {"fade-out 3", 0, 3, {a, a * (F(2) / F(3)), kZero}},
        {"fade-in 4", 4, 0, {kZero, a * (kOne / F(4)), a * (F(2) / F(4)), a, a}},
    };
    Keys(def.interval, F(100));
    for (const Case &c : cases) {
        BtlTask *t = EftPtcl_Create(&arg);
        // The life equals the number of factors, so there is one expected alpha for each step the
        // particle lives.
        W(t)->cur.life = F(static_cast<int>(c.factors.size()));
        W(t)->cur.fadeIn = F(c.fadeIn);
        W(t)->cur.fadeOut = F(c.fadeOut);
        for (size_t i = 0; i < c.factors.size(); i++) {
            Update();
            EftPtcl *p = Head(t);
            ASSERT_TRUE(p) << c.name;
            EXPECT_EQ(p->color.w.bits, c.factors[i].bits) << c.name << " step " << i;
            // An alpha of zero also takes away the visible flag, at the first step of the fade-in
            // and the last of the fade-out.
            EXPECT_EQ((p->flags & kPtclVisible) != 0, c.factors[i] > kZero) << c.name << " step " << i;
        }
        EftPtcl_Kill(t);
        Update();
    }
}

// Flat curve segments and colours whose death value is their birth value step to what the sums
// give, for every kind of float: normal, both zeros, a denormal and the console's top range.
TEST_F(Particles, FlatCurvesAndUnchangedColoursStepAsTheSums) {
    // A shortcut for flat segments must give the same bits as the full sum, so the expected values
    // go through v + tc * (v - v) instead of simply using v. The size of 1.5 makes the final
    // multiplication count.
    Keys(def.interval, F(100));
    const f32 size = F32(0x3FC00000);  // 1.5
    arg.size = size;
    BtlTask *t = EftPtcl_Create(&arg);
    Update();
    EftPtcl *p = Head(t);
    ASSERT_TRUE(p);
    for (u32 bits : {0x40000000u, 0xC0400000u, 0x00000000u, 0x80000000u, 0x00000001u, 0x80400000u, 0x7F800001u,
                     0xFF900000u, 0x437F0000u}) {
        const f32 v = F32(bits);
        for (f32 &k : p->speedKey) k = v;
        p->colorStart.x = v;
        p->colorDelta.x = kZero;
        // Each step ages the particle, so the age is set back to 1 every time. That keeps it in
        // the first curve segment and far from the end of its life.
        p->age = kOne;
        const f32 age = p->age, tc = age / p->split, f = age / p->life;
        const f32 speed = (v + tc * (v - v)) * size;
        f32 red = v + kZero * f;
        // Colours are clamped to 0..255: -3 gives 0, and a value from the top range gives 255.
        red = red < kZero ? kZero : red > F(255) ? F(255) : red;
        EftPtcl_StepPtcls(W(t));
        EXPECT_EQ(p->speed.bits, speed.bits) << std::hex << bits;
        EXPECT_EQ(p->color.x.bits, red.bits) << std::hex << bits;
    }
}

// The step's extents at size 1, halved (and x 16 for flat sprites) once visible, equal the float
// products for every kind of float, at the ends of the exponent range as well.
TEST_F(Particles, ExtentsAtSizeOneStepAsTheProducts) {
    // Compares by bits, because halving the smallest normal numbers and multiplying the largest
    // ones by 16 are the places where a shortcut on the exponent could differ from the real
    // product.
    Keys(def.interval, F(100));
    struct Shape {
        u8 shape, centred;
        bool sixteen;
    };
    for (const Shape sh : {Shape{kPtclShapeSprite, 0, true}, Shape{kPtclShapeAxis, 1, false}}) {
        def.shape = sh.shape;
        def.centred = sh.centred;
        BtlTask *t = EftPtcl_Create(&arg);
        Update();
        EftPtcl *p = Head(t);
        ASSERT_TRUE(p);
        for (u32 bits : {0x40000000u, 0x3F800000u, 0x00800000u, 0x00FFFFFFu, 0x01000000u, 0x7E800000u, 0x7F000000u,
                         0x7F7FFFFFu, 0x7F800001u, 0x00000001u, 0x00000000u, 0x80000000u, 0xC0400000u}) {
            const f32 v = F32(bits);
            for (f32 &k : p->widthKey) k = v;
            for (f32 &k : p->heightKey) k = v;
            p->age = kOne;
            const f32 tc = p->age / p->split;
            f32 e = (v + tc * (v - v)) * kOne;
            // Only a positive extent is scaled. A width key of 2 becomes 1 for the axis shape and
            // 16 for the sprite, while -3 stays -3.
            if (e > kZero) {
                e = e * F32(0x3F000000);
                if (sh.sixteen) e = e * F(16);
            }
            EftPtcl_StepPtcls(W(t));
            EXPECT_EQ(p->width.bits, e.bits) << std::hex << bits;
            EXPECT_EQ(p->height.bits, e.bits) << std::hex << bits;
        }
        EftPtcl_Kill(t);
        Update();
    }
}

// A reverse particle (start distance 0, speed 2, size 1, life 5) starts 8 out and comes back.
TEST_F(Particles, ReverseParticleStartsAtTheFarEnd) {
    def.reverse = 1;
    Points(def.speed, F(2));
    Keys(def.life, F32(0x3E2AAAAB));  // 1/6 s
    Keys(def.interval, F(100));
    BtlTask *t = EftPtcl_Create(&arg);
    W(t)->cur.life = F(5);
    EftPtclWork *w = W(t);
    // Spawn is called without an update, so the start position can be read before the first step
    // changes it. A life of 5 has four moves of 2 between its five steps, hence 8.
    ASSERT_EQ(EftPtcl_Spawn(w, 1), 1);
    EftPtcl *p = Port_Ptr<EftPtcl>(w->head);
    auto h = [](f32 v) { return std::bit_cast<float>(v.bits); };
    EXPECT_NEAR(h(p->travel.z), 8.0f, 1e-4f) << "0 + 2 + 2 + 2 + 2";
    // The axis points back along the emitter's direction, so the particle travels towards its
    // origin.
    EXPECT_NEAR(h(p->axis.z), -1.0f, 1e-6f);
    EftPtcl_StepPtcls(w);
    EXPECT_NEAR(h(p->pos.z), 106.0f, 1e-4f) << "100 + 8 - 2";
}

// Attached particles follow the emitter; detached ones stay; Warp places both at once.
TEST_F(Particles, AttachedFollowDetachedStayAndWarpPlacesBoth) {
    // Without speed a particle moves only when the emitter carries it.
    Points(def.speed, kZero);
    Keys(def.interval, F(100));
    BtlTask *t = EftPtcl_Create(&arg);
    Update();
    EftPtcl *a = Head(t);
    ASSERT_TRUE(a);
    const Vec4 moved = P(10, 0, 100);
    EftPtcl_SetPos(t, &moved);
    Update();
    EXPECT_EQ(a->pos.x.bits, F(10).bits) << "attached";
    // The flag acts on the particle at the next update, so that update has to run before the
    // emitter moves away; otherwise the particle would still be carried along.
    EftPtcl_SetFlag40(t, 1);
    Update();  // detaches at the emitter's position (10, 0, 100)
    const Vec4 away = P(-30, 0, 100);
    EftPtcl_SetPos(t, &away);
    Update();
    EXPECT_EQ(a->pos.x.bits, F(10).bits) << "detached";
    const Vec4 warp = P(50, 0, 100);
    // Positions are read straight after the call: Warp moves attached particles itself and needs
    // no update.
    EXPECT_EQ(EftPtcl_Warp(t, &warp), 1);
    EXPECT_EQ(a->pos.x.bits, F(10).bits) << "a detached particle stays where it is";
    EftPtcl_SetFlag40(t, 0);
    // The particle's own detached bit is cleared by hand, so that the second Warp meets an
    // attached particle.
    a->flags &= ~kPtclDetached;
    EXPECT_EQ(EftPtcl_Warp(t, &warp), 1);
    EXPECT_EQ(a->pos.x.bits, F(50).bits) << "an attached one moves with the emitter";
}

// ---- drawing ----------------------------------------------------------------------------------------

// A square of height 4 draws as the sprite writer's quad of half extents 32 (x 0.5 x 16).
TEST_F(Particles, SquareOfHeightFourDrawsWithHalfExtents32) {
    def.shape = kPtclShapeSquare;
    // The width differs from the height on purpose: a square takes both extents from its height,
    // so the 9 must leave no trace in the packet.
    Points(def.width, F(9));
    Points(def.height, F(4));
    BtlTask *t = EftPtcl_Create(&arg);
    Frame();
    EftPtcl *p = Head(t);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->height.bits, F(32).bits);
    std::vector<At> got = AllLinked();
    ASSERT_EQ(got.size(), 1u);
    // The bytes are copied out before the ordering table is reset and the reference packet is
    // written, because got[0].p points into packet memory.
    std::vector<u8> mine(got[0].p, got[0].p + 144);
    Ot_Reset();
    EftGfx_DrawSprite(&p->pos, &p->color, F(32), F(32), kZero, kZero, kOne, kOne, p->rot, 0, 0, W(t)->tex0);
    std::vector<At> ref = AllLinked();
    ASSERT_EQ(ref.size(), 1u);
    EXPECT_EQ(ref[0].bucket, got[0].bucket);
    // The first 16 bytes are the chain tag, whose link may differ between the two packets; the
    // remaining 128 bytes must be equal.
    EXPECT_EQ(std::vector<u8>(ref[0].p + 16, ref[0].p + 144), std::vector<u8>(mine.begin() + 16, mine.end()));
}

// Axis quads: 144-byte packets in the bucket of their four depths (the second entry for layers 1
// and 3); front puts every depth at 0xFFFFFF. With def bit 1 they go as two clipped triangles.
TEST_F(Particles, AxisQuadsAndPolygons) {
    def.shape = kPtclShapeAxis;
    Points(def.width, F(2));
    Points(def.height, F(4));
    Points(def.speed, kZero);
    arg.dir = P(0, 1, 0);
    arg.dir.w = kZero;
    // Sizes are in 16-byte units after the tag: 8 units plus the tag make the 144 bytes of a quad,
    // while each of the two triangles has 7. `entry` is 1 for layers 1 and 3 and 0 for layer 0.
    struct Case {
        int layer, front, depth;
        size_t packets;
        int qwc, entry;
    } cases[] = {{0, 0, 0, 1, 8, 0}, {3, 0, 0, 1, 8, 1}, {1, 1, 0, 1, 8, 1}, {0, 0, 1, 2, 7, 0}};
    // Front emitters draw only while their owner is in view.
    static const EftFamilyNeighbours inView = {[](int, int) { return 0; }, [](int, int) { return 0; },
                                               [](int) { return 1; }};
    EftFamily_SetNeighboursForTest(&inView);
    for (const Case &c : cases) {
        def.layer = static_cast<u8>(c.layer);
        def.flags = c.depth ? kPtclDefDepth : 0;
        BtlTask *t = EftPtcl_Create(&arg);
        if (c.front) EftPtcl_SetFront(t);
        Frame();
        std::vector<At> got = AllLinked();
        ASSERT_EQ(got.size(), c.packets) << c.layer << c.depth;
        for (const At &a : got) {
            EXPECT_EQ(static_cast<int>(Rd32(a.p, 0) & 0xFFFF), c.qwc);
            // Triangles are checked only for number and size, since the vertex offsets below are
            // those of the quad packet.
            if (c.depth) continue;
            EXPECT_EQ(a.entry, c.entry);
            u32 zsum = 0;
            for (int v = 0; v < 4; v++) {
                // The four vertices are 24 bytes apart with their position last, so the positions
                // lie at 64, 88, 112 and 136, the last one ending at byte 144. The depth is in the
                // low 24 bits of the upper word.
                const u64 xyz = Rd64(a.p, 48 + 24 * v + 16);
                const u32 z = static_cast<u32>(xyz >> 32) & 0xFFFFFF;
                if (c.front) {
                    EXPECT_EQ(z, 0xFFFFFFu);
                }
                zsum += z;
            }
            if (!c.front) {
                // Four 24-bit depths are summed and shifted by 10, which is their average shifted
                // by 8. Four depths of 0x100000 add up to 0x400000 and land in bucket 0x1000.
                EXPECT_EQ(a.bucket, static_cast<int>(zsum >> 10));
            }
        }
        EftPtcl_Kill(t);
        Update();
    }
    // Null removes the test's table, so later tests do not see its answers.
    EftFamily_SetNeighboursForTest(nullptr);
}

// Two emitters on one texture entry upload it once a frame; the second reuses the first's TEX0.
TEST_F(Particles, OneUploadPerEntryAFrame) {
    BtlTask *a = EftPtcl_Create(&arg);
    BtlTask *b = EftPtcl_Create(&arg);
    // Sets up entry 0 as if it had already been uploaded this frame, with a TEX0 that is easy to
    // recognise. Both emitters must take that value and place nothing.
    set.tex[0].tex0 = 0x1234;
    set.kept = 1;
    Update();
    EXPECT_EQ(W(a)->tex0, 0x1234u) << "kept this frame: the cached TEX0";
    EXPECT_EQ(W(b)->tex0, 0x1234u);
    set.kept = 0;
    // A wrong value in the second emitter proves that the update rewrites it and does not merely
    // leave the old one in place.
    W(b)->tex0 = 0x99;
    Update();
    EXPECT_EQ(set.kept, 1u);
    EXPECT_EQ(set.tex[0].tex0, W(a)->tex0) << "placed by the first and stored in the set";
    EXPECT_EQ(W(b)->tex0, W(a)->tex0);
}

// Hidden owners and front emitters of owners out of view draw nothing.
TEST_F(Particles, HiddenAndOutOfViewDrawNothing) {
    // Static, because the functions in the table are lambdas without captures and can only read
    // variables that outlive the call.
    static int hidden, inView;
    static const EftFamilyNeighbours n = {[](int, int) { return 0; }, [](int, int) { return hidden; },
                                          [](int) { return inView; }};
    EftFamily_SetNeighboursForTest(&n);
    BtlTask *t = EftPtcl_Create(&arg);
    struct Case {
        int hidden, front, inView;
        // The same emitter runs through the four cases and SetFront is not undone, so the front
        // cases must come last. The first case shows that being out of view does not matter to an
        // emitter that is not in front.
        bool drawn;
    } cases[] = {{0, 0, 0, true}, {1, 0, 1, false}, {0, 1, 0, false}, {0, 1, 1, true}};
    for (const Case &c : cases) {
        hidden = c.hidden;
        inView = c.inView;
        if (c.front) EftPtcl_SetFront(t);
        Frame();
        EXPECT_EQ(!AllLinked().empty(), c.drawn) << c.hidden << c.front << c.inView;
    }
    EftFamily_SetNeighboursForTest(nullptr);
}
}  // namespace
