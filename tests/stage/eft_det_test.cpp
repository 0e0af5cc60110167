// Effect hit passes on a bound synthetic stage: stage and fighter ordering, the escapes and the
// hit outcomes, multi-hit intervals, breakable objects, beam clashes, the tag-team pass with
// several opponents, its impact memory and the hit targets it leaves.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "battle/effect/eft_hit.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/flow/btl_pool.h"
#include "battle/stage/eft_det.h"
#include "port/core/env.h"
#include "port/core/memory.h"
#include "port/core/pending.h"
#include "stage_fixture.h"

namespace {
// The pool index is ignored and the size is rounded up to a multiple of 32, so a request for 33
// bytes takes 64. PoolFree accepts address 0 and does nothing with it.
GAddr PoolAlloc(int, s32 size) { return Port_Addr(Port_LowAlloc(static_cast<size_t>((size + 31) & ~31))); }
void PoolFree(int, GAddr p) {
    if (p) Port_LowFree(Port_Ptr<void>(p));
}
int PoolCurrent() { return 0; }
const BtlPoolHooks kPool{PoolAlloc, PoolFree, PoolCurrent};

// Calls reported through the pending recorder, in order. SetUp empties the list before installing
// Note, so a test counts just what happened after its own setup.
std::vector<std::string> gNotes;
void Note(const char *call) { gNotes.push_back(call); }

// Fighters 0..9 (object id = actor) and what the tag layer and the hit reactions answer for them.
// Odd and even actors are the two teams.
struct World {
    static inline int tag, dev, seq, blocked, beam, struggle;
    // placed decides whether the object hook hands out a pointer: an actor with 0 here has no
    // object as far as the passes can tell, whatever objs still holds from an earlier test.
    static inline int placed[10], target[10], hp[10];
    static inline int dodge[10], deflect[10], reflect[10], absorb[10], guard[10], miss[10];
    static inline BtlObj objs[10];
    static inline BtlBodyPart parts[10];
    static inline BobjWork work[10];
    static inline std::vector<int> hits, guards;  // bookkeeping of the test only
    static bool In(int a) { return a >= 0 && a < 10; }
    // Targets default to a ^ 1, which pairs 0 with 1 and 2 with 3, so everyone starts out aiming
    // at the other team. objs and parts are left as they are, since clearing placed hides them
    // until Place rebuilds them.
    static void Reset() {
        tag = dev = seq = blocked = beam = struggle = 0;
        for (int a = 0; a < 10; ++a) {
            placed[a] = dodge[a] = deflect[a] = reflect[a] = absorb[a] = guard[a] = miss[a] = 0;
            target[a] = a ^ 1;
            hp[a] = 1000;
        }
        hits.clear();
        guards.clear();
    }
};

// The entries are matched to the hook fields by position, so their order must follow EftDetHooks.
// The lambdas capture nothing and read World when called, which lets a test change an answer after
// the hooks are installed. The ally test compares parity: actors 0 and 2 are allies, 0 and 1 are
// not.
const EftDetHooks kHooks{
    [] { return World::tag; },
    [] { return World::dev; },
    [](int a) { return World::In(a) ? World::target[a] : -1; },
    [](int a, int b) { return (a & 1) == (b & 1) ? 1 : 0; },
    [](int, int) { return 1; },
    [](int o) { return World::In(o) ? World::hp[o] : 0; },
    [](int o) { return World::In(o) && World::placed[o] ? &World::objs[o] : nullptr; },
    [] { return World::seq; },
    [](int) { return World::blocked; },
    [](int, int) { return World::beam; },
    [] { return World::struggle; },
    [](int o, EftHitRec *) { return World::In(o) ? World::dodge[o] : 0; },
    [](int o, EftHitRec *) { return World::In(o) ? World::deflect[o] : 0; },
    [](int o, EftHitRec *) { return World::In(o) ? World::reflect[o] : 0; },
    [](int o, EftHitRec *) { return World::In(o) ? World::absorb[o] : 0; },
    [](int o, EftHitRec *) {
        // A refused guard returns before the push, so guards lists accepted guards alone.
        if (!World::In(o) || !World::guard[o]) return 0;
        World::guards.push_back(o);
        return 1;
    },
    [](int o, EftHitRec *) {
        // A refused hit leaves no entry, so hits holds the accepted ones in the order the pass
        // asked for them. The tests read that order as the order of contact.
        if (!World::In(o) || World::miss[o]) return 0;
        World::hits.push_back(o);
        return 1;
    },
};

std::vector<StgBuildTri> Wall(float at) { return StageFileBuilder::WallX(at, -50, 50, -100, 0, false); }

// Slot k ties together one task, source, definition, attack and pair of shapes. The arrays are
// static because records and sources refer to them by address, so they must outlive the helper
// that fills them.
class EftDetTest : public StageFixture {
protected:
    static inline BtlTask tasks[8];
    static inline EftHitSrc srcs[8];
    static inline EftHitDef defs[8];
    static inline EftHitAtk atks[8];
    static inline EftHitSphere sph[8][2];
    static inline EftHitBox caps[8][2];

    // The pool hooks must be in place before EftHit_Init, and the world is reset before the
    // detection hooks can read it. An ASSERT that fails here keeps the test body from running
    // without a hit list.
    void SetUp() override {
        StageFixture::SetUp();
        BtlPool_SetHooksForTest(&kPool);
        Battle_ClearWork();
        TagBattle_SetCountForSetup(2);
        EftHit_Init();
        ASSERT_NE(EftHit_GetList(), nullptr);
        EftDet_ResetForTest();
        World::Reset();
        EftDet_SetHooksForTest(&kHooks);
        for (int a = 0; a < 2; ++a) BattleSide_SetObjId(a, a);
        for (int k = 0; k < 8; ++k) {
            tasks[k] = BtlTask{};
            srcs[k] = EftHitSrc{};
            defs[k] = EftHitDef{};
            atks[k] = EftHitAtk{};
            // Definitions are linked to their sources here once; Tech and Beam only fill in the
            // definition of their slot. Shapes are not cleared, as the builders overwrite the ones
            // they use.
            srcs[k].def = Port_Addr(&defs[k]);
            defs[k].scale = kOne;
        }
        gNotes.clear();
        Pending_SetRecorderForTest(Note);
    }
    // EftHit_Term runs while the test pool is still installed, so the list goes back through the
    // same hooks that were active when it was made.
    void TearDown() override {
        Pending_SetRecorderForTest(nullptr);
        EftDet_SetHooksForTest(nullptr);
        EftHit_Term();
        BtlPool_SetHooksForTest(nullptr);
        TagBattle_SetCountForSetup(2);
        StageFixture::TearDown();
    }

    // Four zones with nothing but their floors, plus the walls asked for in zone 0.
    void Stage(std::vector<float> walls = {}) {
        StageFileBuilder b = FourZones();
        std::vector<StgBuildTri> tris = StageFileBuilder::Floor(0, -50, 100, 50, 0);
        for (float w : walls)
            for (const StgBuildTri &t : Wall(w)) tris.push_back(t);
        b.zones[0].mesh = b.AddMesh(tris);
        ASSERT_EQ(Bind(b), 1);
    }
    // A tag battle of n actors, each at the side of its own object id.
    static void Tag(int n) {
        TagBattle_SetCountForSetup(n);
        for (int a = 0; a < n; ++a) BattleSide_SetObjId(a, a);
        World::tag = World::dev = 1;
    }
    // Fighter a's body: one part sphere at (x, -50, z).
    static void Place(int a, float x, float radius = 10, float z = 0) {
        World::placed[a] = 1;
        BtlBodyPart &p = World::parts[a];
        p = BtlBodyPart{};
        p.flags = 1;
        p.center = P(x, -50, z);
        p.radius = Fv(radius);
        BtlObj &o = World::objs[a];
        o = BtlObj{};
        o.id = a;
        o.charaWork = Port_Addr(&World::work[a]);
        o.body.parts = Port_Addr(&World::parts[a]);
        const float lo[3] = {x - radius, -50 - radius, z - radius}, hi[3] = {x + radius, -50 + radius, z + radius};
        // The first three entries are the lower corner and the next three the upper one. The comma
        // keeps both assignments inside the loop body.
        for (int i = 0; i < 3; ++i) o.body.centerBox[i] = Fv(lo[i]), o.body.centerBox[3 + i] = Fv(hi[i]);
    }
    // Appends a cleared record and returns it for the caller to complete. The count is not
    // checked, so a test must stay within the list. Several records may share slot k, which makes
    // them records of one task.
    static EftHitRec *Next(int k, int owner) {
        EftHitList *l = EftHit_GetList();
        EftHitRec *r = &l->rec[l->count++];
        *r = EftHitRec{};
        r->objId = owner;
        r->task = Port_Addr(&tasks[k]);
        r->shape.scale = kOne;
        return r;
    }
    // Shape a is the sphere at the end of this frame's movement and b the one at its start,
    // matching pos and prevPos. Swapping them would reverse the flight and with it which target
    // counts as nearest.
    static void Spheres(EftHitRec *r, int k, float x0, float x1, float radius) {
        sph[k][0] = EftHitSphere{P(x1, -50, 0), Fv(radius), {}};
        sph[k][1] = EftHitSphere{P(x0, -50, 0), Fv(radius), {}};
        r->shape.type = 0;
        r->shape.a = Port_Addr(&sph[k][0]);
        r->shape.b = Port_Addr(&sph[k][1]);
        r->pos = P(x1, -50, 0);
        r->prevPos = P(x0, -50, 0);
    }
    // A ki blast (record type 0) of task k flying along x from x0 to x1 this frame.
    static EftHitRec *Blast(int k, int owner, float x0, float x1, float radius = 5) {
        EftHitRec *r = Next(k, owner);
        r->type = 0;
        r->atk = Port_Addr(&atks[k]);
        Spheres(r, k, x0, x1, radius);
        return r;
    }
    // A technique (record type 1) with a moving sphere; multi-hit when maxHits is above 0.
    static EftHitRec *Tech(int k, int owner, float x0, float x1, s8 cls, s8 kind, s8 maxHits = 0, s8 interval = 0) {
        EftHitRec *r = Next(k, owner);
        r->type = 1;
        r->src = Port_Addr(&srcs[k]);
        defs[k].cls = cls, defs[k].kind = kind, defs[k].maxHits = maxHits, defs[k].hitInterval = interval;
        // The multi-hit bit is set on the task, not on the record. Tests that compare the whole
        // tag afterwards have to mask it out.
        if (maxHits > 0) tasks[k].tag |= kEftTagMultiHit;
        Spheres(r, k, x0, x1, 2);
        return r;
    }
    // A beam (class 1, kind 0) whose head runs from start to end this frame.
    static EftHitRec *Beam(int k, int owner, float start, float end) {
        EftHitRec *r = Next(k, owner);
        r->type = 1;
        r->src = Port_Addr(&srcs[k]);
        defs[k].cls = 1, defs[k].level = 5;
        r->level = 5;
        caps[k][0] = EftHitBox{P(start, -50, 0), P(end, -50, 0), Fv(5), {}};
        caps[k][1] = caps[k][0];
        r->shape.type = 1;
        r->shape.a = Port_Addr(&caps[k][0]);
        r->shape.b = Port_Addr(&caps[k][1]);
        r->pos = P(end, -50, 0);
        r->prevPos = P(start, -50, 0);
        return r;
    }
};

// ---- plain pass ----

struct OrderCase {
    // The name becomes the suffix of the generated test, so in each of these tables it must be
    // unique and made of letters and digits.
    const char *name;
    std::vector<float> walls;
    u32 flags;
    int hits;
    // A wall behind the fighter still sets the stage bit, but the reported point stays with the
    // nearer contact: 50 on the fighter rather than 80 on the wall.
    float at;  // the task's reported point (x)
};
const OrderCase kOrders[] = {
    {"NoWall", {}, kEftTagHitFighter, 1, 50},
    {"WallNearerThanTheFighter", {30}, kEftTagHitStage, 0, 30},
    {"WallBehindTheFighter", {80}, kEftTagHitStage | kEftTagHitFighter, 1, 50},
};
class StageOrderTest : public EftDetTest, public ::testing::WithParamInterface<OrderCase> {};
TEST_P(StageOrderTest, TheNearerOfStageAndFighterDecides) {
    const OrderCase &c = GetParam();
    Stage(c.walls);
    Place(1, 60);
    EftHitRec *r = Blast(0, 0, 10, 90);
    EftDet_Update();
    EXPECT_EQ(tasks[0].tag, c.flags);
    EXPECT_EQ(World::hits.size(), static_cast<size_t>(c.hits));
    // The fighter's sphere at 60 with radius 10 has its near side at 50, and that is the point the
    // task gets. The blast of radius 5 touches it when its own centre is at 60 - 15 = 45, which is
    // 45 - 10 = 35 from the start.
    EXPECT_NEAR(Hv(tasks[0].pos.x), c.at, 1e-3);
    EXPECT_EQ(Hv(tasks[0].pos.w), 1.0f);
    if (c.hits) {
        EXPECT_EQ(World::hits[0], 1);
        EXPECT_NEAR(Hv(r->hitPos.x), 45.0f, 1e-3) << "the sphere's centre at the touch";
        EXPECT_NEAR(Hv(r->dist), 35.0f, 1e-3);
        EXPECT_TRUE(r->hitFlags & kEftDetHitFighter);
    }
    for (u32 w : EftDet_State()->tagHitTargets) EXPECT_EQ(w, 0u) << "no hit targets outside tag battles";
}
INSTANTIATE_TEST_SUITE_P(EftDet, StageOrderTest, ::testing::ValuesIn(kOrders),
                         [](const auto &i) { return std::string(i.param.name); });

struct ReactCase {
    const char *name;
    int which;  // 0 dodge, 1 deflect, 2 reflect, 3 absorb, 4 guard, 5 the hit fails, -1 plain hit
    // Dodge and a refused hit share the value 0: for the task they look like no contact at all,
    // and its point is not written either.
    u32 flags;
    int hits;
};
const ReactCase kReacts[] = {
    {"Hit", -1, kEftTagHitFighter, 1},
    {"Dodge", 0, 0, 0},
    {"Deflect", 1, kEftTagDeflected, 0},
    {"Reflect", 2, 0x80, 0},
    {"Absorb", 3, kEftTagAbsorbed, 0},
    {"Guard", 4, kEftTagGuarded, 0},
    {"HitRefused", 5, 0, 0},
};
class ReactTest : public EftDetTest, public ::testing::WithParamInterface<ReactCase> {};
TEST_P(ReactTest, EscapesComeFirstAndOnlyAnOutcomeIsReported) {
    const ReactCase &c = GetParam();
    Stage();
    Place(1, 60);
    // The order must match the numbering of ReactCase::which, because which is used directly as
    // the index.
    int *answers[] = {World::dodge, World::deflect, World::reflect, World::absorb, World::guard, World::miss};
    if (c.which >= 0) answers[c.which][1] = 1;
    Blast(0, 0, 10, 90);
    // A point away from any contact, so that an unwanted write shows up.
    tasks[0].pos = P(-7, -7, -7);
    EftDet_Update();
    EXPECT_EQ(tasks[0].tag, c.flags);
    EXPECT_EQ(World::hits.size(), static_cast<size_t>(c.hits));
    // Nothing reported leaves the task's point alone.
    EXPECT_NEAR(Hv(tasks[0].pos.x), c.flags ? 50.0f : -7.0f, 1e-3);
}
INSTANTIATE_TEST_SUITE_P(EftDet, ReactTest, ::testing::ValuesIn(kReacts),
                         [](const auto &i) { return std::string(i.param.name); });

struct MultiCase {
    const char *name;
    // The frame counter is raised before it is compared with the interval of 4: starting at 3 it
    // reaches 4, the hit lands and the counter returns to 0; starting at 0 it reaches 1 and the
    // contact is too soon. With no hits so far the interval is not waited for.
    u8 hitsBefore, framesBefore;
    s32 defFlags;
    int guard;
    u32 flags;
    int hits;
    // A guarded contact raises the count like a hit. The maximum of 3 is passed only above it: a
    // count of 3 still hits and becomes 4, while at 4 the fighter bit is reported without a call
    // to the hit hook and the frame counter runs on from 9 to 10.
    u8 hitsAfter, framesAfter;
};
// Maximum 3 hits, interval 4 frames.
const MultiCase kMultis[] = {
    {"FirstHit", 0, 0, 0, 0, kEftTagHitFighter | 0x8000, 1, 1, 0},
    {"TooSoon", 1, 0, 0, 0, 0x8000, 0, 1, 1},
    {"TooSoonWithFlag20", 1, 0, 0x20, 0, 0, 0, 1, 1},
    {"IntervalPassed", 1, 3, 0, 0, kEftTagHitFighter | 0x8000, 1, 2, 0},
    {"IntervalPassedWithFlag20", 1, 3, 0x20, 0, kEftTagHitFighter, 1, 2, 0},
    {"GuardedCounts", 1, 3, 0, 1, kEftTagGuarded | 0x8000, 0, 2, 0},
    {"AtTheMaximumStillHits", 3, 3, 0, 0, kEftTagHitFighter | 0x8000, 1, 4, 0},
    {"PastTheMaximum", 4, 9, 0, 0, kEftTagHitFighter, 0, 4, 10},
};
class MultiTest : public EftDetTest, public ::testing::WithParamInterface<MultiCase> {};
TEST_P(MultiTest, IntervalAndMaximum) {
    const MultiCase &c = GetParam();
    Stage();
    Place(1, 60);
    World::guard[1] = c.guard;
    Tech(0, 0, 10, 90, 1, 0, 3, 4);
    defs[0].flags = c.defFlags;
    tasks[0].hitCount = c.hitsBefore;
    tasks[0].countA = c.framesBefore;
    EftDet_Update();
    // Tech put the multi-hit bit on the task before the pass, so it is removed before comparing
    // with what the pass reported.
    EXPECT_EQ(tasks[0].tag & ~kEftTagMultiHit, c.flags);
    EXPECT_EQ(World::hits.size(), static_cast<size_t>(c.hits));
    EXPECT_EQ(tasks[0].hitCount, c.hitsAfter);
    EXPECT_EQ(tasks[0].countA, c.framesAfter);
}
INSTANTIATE_TEST_SUITE_P(EftDet, MultiTest, ::testing::ValuesIn(kMultis),
                         [](const auto &i) { return std::string(i.param.name); });

struct BreakCase {
    const char *name;
    int recordType;
    s32 hp;
    bool stops;
};
const BreakCase kBreaks[] = {
    {"BlastAgainstAStrongObject", 0, 10, true},
    {"BlastBreaksAWeakObject", 0, 1, false},
    {"TechniqueBreaksAnyObject", 1, 500000, false},
};
class BreakTest : public EftDetTest, public ::testing::WithParamInterface<BreakCase> {};
TEST_P(BreakTest, ABrokenObjectLetsTheEffectFlyOn) {
    const BreakCase &c = GetParam();
    StageFileBuilder b = FourZones();
    // The wall at 30 belongs to a stage object instead of the zone's mesh, and it stands between
    // the start at 10 and the fighter at 60. If it holds, the effect ends there; if it breaks, the
    // same frame's movement goes on to the fighter.
    b.zones[0].recs = {{0, 0, b.AddMesh(Wall(30))}};
    StgBuildObj obj;
    obj.hp = c.hp;
    b.objs = {obj};
    ASSERT_EQ(Bind(b), 1);
    Place(1, 60);
    if (c.recordType == 0) Blast(0, 0, 10, 90);
    else Tech(0, 0, 10, 90, 1, 0);
    EftDet_Update();
    EXPECT_EQ(BtlStage_IsObjBroken(0), c.stops ? 0 : 1);
    EXPECT_EQ(tasks[0].tag, c.stops ? kEftTagHitStage : kEftTagHitFighter);
    EXPECT_EQ(World::hits.size(), c.stops ? 0u : 1u);
}
INSTANTIATE_TEST_SUITE_P(EftDet, BreakTest, ::testing::ValuesIn(kBreaks),
                         [](const auto &i) { return std::string(i.param.name); });

// The wall at 30 is part of the zone's mesh and would stop an ordinary effect before the fighter
// at 60. The hit shows that this class and kind went through it.
TEST_F(EftDetTest, ObjectsOnlyRecordsPassTheMesh) {
    Stage({30});
    Place(1, 60);
    Tech(0, 0, 10, 90, 0, 4);  // class 0 kind 4: intact objects only
    defs[0].maxHits = 0;
    EftDet_Update();
    EXPECT_FALSE(tasks[0].tag & kEftTagHitStage);
    EXPECT_EQ(World::hits.size(), 1u);
}

// ---- clashes ----

struct ClashCase {
    // Outside tag battles the sequence state and the sight test decide whether a struggle may
    // start. In a tag battle the beam hook decides: TagAdmitted starts one although blocked is 1,
    // and TagRefused does not although blocked is 0.
    const char *name;
    int seq, blocked, tag, beam, struggle;
    u32 flags;
    int starts;
};
const ClashCase kClashes[] = {
    {"Struggle", 3, 0, 0, 0, 0, kEftTagStruggle, 1},      {"SequenceStateFour", 4, 0, 0, 0, 0, kEftTagClashStop, 0},
    {"SightBlocked", 3, 1, 0, 0, 0, kEftTagClashStop, 0}, {"AlreadyStruggling", 3, 0, 0, 0, 1, 0, 0},
    {"TagAdmitted", 3, 1, 1, 1, 0, kEftTagStruggle, 1},   {"TagRefused", 3, 0, 1, 0, 0, kEftTagClashStop, 0},
};
class ClashTest : public EftDetTest, public ::testing::WithParamInterface<ClashCase> {};
TEST_P(ClashTest, BeamsMeetingHeadOn) {
    const ClashCase &c = GetParam();
    Stage();
    World::seq = c.seq, World::blocked = c.blocked, World::beam = c.beam, World::struggle = c.struggle;
    if (c.tag) {
        Tag(4);
        // Tag has just set dev to 1, so this has to come after it.
        World::dev = 0;
    }
    EftHitRec *a = Beam(0, 0, 10, 50);
    EftHitRec *b = Beam(1, 1, 90, 50);
    EftDet_Update();
    EXPECT_EQ(tasks[0].tag, c.flags);
    EXPECT_EQ(tasks[1].tag, c.flags);
    // The record is marked as clashed in every case, even in AlreadyStruggling, where neither task
    // gets a flag.
    EXPECT_TRUE(a->hitFlags & kEftDetClashed);
    // The heads meet at 50 and each record's point lies one radius of 5 before that, on its own
    // side: 45 for the beam from the left and 55 for the one from the right.
    EXPECT_NEAR(Hv(a->hitPos.x), 45.0f, 1e-3);
    EXPECT_NEAR(Hv(b->hitPos.x), 55.0f, 1e-3);
    const auto count = [](const char *call) { return std::count(gNotes.begin(), gNotes.end(), std::string(call)); };
    // Starting a struggle also asks both techniques to stop, so the three calls appear once each
    // or not at all.
    EXPECT_EQ(count("EftStruggle_Start 0 1"), c.starts);
    EXPECT_EQ(count("EftTechEvt_RequestStop 0"), c.starts);
    EXPECT_EQ(count("EftTechEvt_RequestStop 1"), c.starts);
}
INSTANTIATE_TEST_SUITE_P(EftDet, ClashTest, ::testing::ValuesIn(kClashes),
                         [](const auto &i) { return std::string(i.param.name); });

// The three blasts cross at 50, covering two allied pairs and one pair of the same owner. With
// opposing owners the same paths would cancel, as the next test shows.
TEST_F(EftDetTest, BlastsOfOneOwnerOrOfAlliesNeverClash) {
    Stage();
    Tag(4);
    Blast(0, 0, 10, 50);
    Blast(1, 2, 90, 50);  // actor 2 is actor 0's ally
    Blast(2, 0, 90, 50);  // actor 0's own
    EftDet_Update();
    for (int k = 0; k < 3; ++k) EXPECT_EQ(tasks[k].tag, 0u) << k;
}

TEST_F(EftDetTest, EqualBlastsCancelEachOther) {
    Stage();
    Blast(0, 0, 10, 50);
    Blast(1, 1, 90, 50);
    EftDet_Update();
    EXPECT_EQ(tasks[0].tag, kEftTagClashStop);
    EXPECT_EQ(tasks[1].tag, kEftTagClashStop);
}

// ---- tag-team pass ----

struct TagCase {
    const char *name;
    int kind;  // 0 blast, 1 multi-hit technique, 2 piercing single technique, 3 plain technique
    int dodger, deflector, dead;
    // Expected hits in order of distance, not of actor number: 3 stands at 40, 1 at 60 and 5 at
    // 80. In the last case actor 1 deflects, so 5 behind it is not reached.
    std::vector<int> hits;
    // If the preferred actor was not hit, the lowest one that was is returned. With 1, 3 and 5 hit
    // and no preference that is 1, although 3 was hit first.
    int preferred, target;  // EftDet_TagHitTarget(0, preferred) after the frame
};
const TagCase kTags[] = {
    {"BlastStopsAtTheNearest", 0, -1, -1, -1, {3}, 1, 3},  {"MultiHitHitsEach", 1, -1, -1, -1, {3, 1, 5}, 5, 5},
    {"PiercingHitsEach", 2, -1, -1, -1, {3, 1, 5}, -1, 1}, {"TechniqueStopsAtTheNearest", 3, -1, -1, -1, {3}, 3, 3},
    {"NearestDodges", 0, 3, -1, -1, {1}, 40, 1},           {"NearestIsDown", 0, -1, -1, 3, {1}, 1, 1},
    {"DeflectEndsTheRecord", 1, -1, 1, -1, {3}, 0, 3},
};
class TagTest : public EftDetTest, public ::testing::WithParamInterface<TagCase> {};
TEST_P(TagTest, ThreeOpponentsInALine) {
    const TagCase &c = GetParam();
    Stage();
    Tag(6);
    Place(3, 40, 5), Place(1, 60, 5), Place(5, 80, 5);
    // At 30 the ally is nearer than every opponent, so a pass that did not skip allies would put 2
    // first in the hit list.
    Place(2, 30, 5);  // an ally in the way
    if (c.dodger >= 0) World::dodge[c.dodger] = 1;
    if (c.deflector >= 0) World::deflect[c.deflector] = 1;
    if (c.dead >= 0) World::hp[c.dead] = 0;
    switch (c.kind) {
    case 0: Blast(0, 0, 10, 95, 2); break;
    case 1: Tech(0, 0, 10, 95, 1, 0, 5, 2); break;
    case 2: Tech(0, 0, 10, 95, 0, 4); break;
    default: Tech(0, 0, 10, 95, 1, 0); break;
    }
    EftDet_Update();
    EXPECT_EQ(World::hits, c.hits);
    EXPECT_EQ(EftDet_TagHitTarget(0, c.preferred), c.target);
    if (c.deflector >= 0) { EXPECT_TRUE(tasks[0].tag & kEftTagDeflected); }
}
INSTANTIATE_TEST_SUITE_P(EftDet, TagTest, ::testing::ValuesIn(kTags),
                         [](const auto &i) { return std::string(i.param.name); });

// Actors 5 and 1 stand at z 3 and -3, equally far from the path along z 0. Placing 5 first shows
// that the actor number settles the tie, not the order of placement.
TEST_F(EftDetTest, OpponentsAtOneDistanceKeepTheirActorOrder) {
    Stage();
    Tag(6);
    Place(5, 40, 5, 3), Place(1, 40, 5, -3), Place(3, 70, 5);
    Tech(0, 0, 10, 95, 1, 0, 5, 2);
    EftDet_Update();
    EXPECT_EQ(World::hits, (std::vector<int>{1, 5, 3}));
}

TEST_F(EftDetTest, MultiHitMemoryIsPerOpponentAndPerFrame) {
    Stage();
    Tag(6);
    Place(3, 40, 5), Place(1, 60, 5), Place(5, 80, 5);
    // Two records of one task touch everyone: each opponent still takes one hit a frame.
    Tech(0, 0, 10, 95, 1, 0, 5, 2);
    // The copy keeps the task and shapes of record 0, so the second record touches the same
    // opponents in the same frame.
    EftHitRec *second = Next(0, 0);
    *second = EftHit_GetList()->rec[0];
    EftDet_Update();
    EXPECT_EQ(World::hits, (std::vector<int>{3, 1, 5}));
    const TagImpactState &e = EftDet_State()->impact[0];
    EXPECT_EQ(e.task, Port_Addr(&tasks[0]));
    EXPECT_EQ(e.touched[3], EftDet_State()->impactFrame);
    // Interval 2: the next frame is too soon for all three, the one after hits each again.
    World::hits.clear();
    // With interval 2 the counters go from 0 to 1 here, which is too soon, and reach 2 on the
    // following update, when the second hits land.
    EftDet_Update();
    EXPECT_TRUE(World::hits.empty());
    EftDet_Update();
    EXPECT_EQ(World::hits, (std::vector<int>{3, 1, 5}));
    for (int a : {1, 3, 5}) EXPECT_EQ(e.hits[a], 2) << a;
    EXPECT_EQ(e.hits[0], 0);
    EXPECT_EQ(tasks[0].hitCount, 2) << "the largest count of the opponents";
}

// A beam's task reflects its owner's target, actor 3, and not whoever else was hit. Actor 5 takes
// the hit and the fighter bit is set, but the task's count stays at 0 because 3 refused.
TEST_F(EftDetTest, ABeamKeepsItsPrimaryTargetsCounters) {
    Stage();
    Tag(6);
    World::target[0] = 3;
    Place(3, 40, 5), Place(5, 80, 5);
    World::miss[3] = 1;  // the primary target, nearest, takes no hit
    EftHitRec *r = Beam(0, 0, 10, 95);
    defs[0].maxHits = 5, defs[0].hitInterval = 1;
    tasks[0].tag |= kEftTagMultiHit;
    r->shape.type = 1;
    EftDet_Update();
    EXPECT_EQ(World::hits, (std::vector<int>{5}));
    EXPECT_TRUE(tasks[0].tag & kEftTagHitFighter);
    EXPECT_FALSE(tasks[0].tag & 0x8000) << "the primary target was not hit";
    EXPECT_EQ(tasks[0].hitCount, 0) << "the primary target's count";
}

// Fills the table with other tasks so that a new one must displace an entry. Entry 7, last seen at
// frame 3, is older than the rest at 500 and up and is the one taken. The pass first moves the
// stamp from 900 to 901 and writes that into the entry.
TEST_F(EftDetTest, ImpactEntriesAreReusedOldestFirstAndForgotten) {
    Stage();
    Tag(4);
    Place(1, 60);
    EftDetState *s = EftDet_State();
    for (int k = 0; k < kEftDetImpacts; ++k) {
        s->impact[k].task = 0x1000 + 64 * k;
        s->impact[k].seen = 500 + k;
    }
    s->impact[7].seen = 3;
    s->impactFrame = 900;
    Tech(0, 0, 10, 90, 1, 0, 5, 0);
    EftDet_Update();
    EXPECT_EQ(s->impact[7].task, Port_Addr(&tasks[0]));
    EXPECT_EQ(s->impact[7].seen, 901u);
    EXPECT_EQ(s->impact[7].hits[1], 1);

    // Gives entries 3 and 9 the same task to show how far forgetting reaches.
    s->impact[9].task = s->impact[3].task;
    EftDet_TagImpactForget(s->impact[3].task);
    EXPECT_EQ(s->impact[3].task, 0u);
    EXPECT_NE(s->impact[9].task, 0u) << "only the first entry of the task";

    // The frame stamp wraps: the memory starts over at 1.
    s->impactFrame = 0xFFFFFFFFu;
    EftDet_TagFighterPass();
    EXPECT_EQ(s->impactFrame, 1u);
    EXPECT_EQ(s->impact[9].task, 0u);

    s->impact[2].task = 0x2000;
    s->impactFrame = 77;
    EftDet_TagImpactReset();
    EXPECT_EQ(s->impact[2].task, 0u);
    EXPECT_EQ(s->impactFrame, 1u);
}

struct TargetCase {
    const char *name;
    int index;
    // Bit n stands for actor n: 0x28 has bits 3 and 5 set, so a preference for 5 is met and one
    // for 4 falls back to 3. A preference of -1 or 40 has no bit in the word and falls back the
    // same way.
    u32 bits;
    int preferred, want;
};
const TargetCase kTargets[] = {
    {"Preferred", 5, 0x28, 5, 5},           {"LowestWhenPreferredMissed", 5, 0x28, 4, 3},
    {"NoPreference", 5, 0x28, -1, 3},       {"PreferenceBeyondTheBits", 5, 0x28, 40, 3},
    {"Bit31", 5, 0x80000000u, 31, 31},      {"NobodyHit", 5, 0, 0, -1},
    {"IndexBelowTheList", -1, 0x28, 3, -1}, {"IndexPastTheList", 64, 0x28, 3, -1},
};
class TargetTest : public EftDetTest, public ::testing::WithParamInterface<TargetCase> {};
TEST_P(TargetTest, PreferredElseLowest) {
    const TargetCase &c = GetParam();
    // The two cases outside the list must not be written, so the bits are stored only when the
    // index is valid.
    if (c.index >= 0 && c.index < kEftHitMax) EftDet_State()->tagHitTargets[c.index] = c.bits;
    EXPECT_EQ(EftDet_TagHitTarget(c.index, c.preferred), c.want);
}
INSTANTIATE_TEST_SUITE_P(EftDet, TargetTest, ::testing::ValuesIn(kTargets),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(EftDetTest, PausedBattleRunsNoPassButClearsTheTargets) {
    Stage();
    Place(1, 60);
    EftHitRec *r = Blast(0, 0, 10, 90);
    // A leftover value that must survive, showing that no pass touched the record. The hit targets
    // are different: they are cleared even while paused, so nobody reads those of an earlier
    // frame.
    r->hitFlags = 7;
    EftDet_State()->tagHitTargets[3] = 1;
    gBattleWork.flags = kBwPaused;
    EftDet_Update();
    EXPECT_EQ(tasks[0].tag, 0u);
    EXPECT_EQ(r->hitFlags, 7);
    EXPECT_EQ(EftDet_State()->tagHitTargets[3], 0u);
    gBattleWork.flags = 0;
}

TEST_F(EftDetTest, ACountPastTheListIsCut) {
    Stage();
    Place(1, 60);
    Blast(0, 0, 10, 90);
    // Far more than the list can hold, with one real record at the front. The pass has to limit
    // the count before walking the list and still handle that record.
    EftHit_GetList()->count = 5000;
    EftDet_Update();
    EXPECT_EQ(tasks[0].tag, kEftTagHitFighter);
}

// The first blast has no opponent because actor 1 was not placed. The second has one at 60, in its
// path, but its shape type takes it out of the collision tests.
TEST_F(EftDetTest, RecordsWithoutAFighterOrCollisionHitNothing) {
    Stage();
    Blast(0, 0, 10, 90);  // side 1 has no object
    Place(0, 60);
    EftHitRec *r = Blast(1, 1, 10, 90);
    r->shape.type = 3;  // no collision
    EftDet_Update();
    EXPECT_EQ(tasks[0].tag, 0u);
    EXPECT_EQ(tasks[1].tag, 0u);
    EXPECT_TRUE(World::hits.empty());
}

TEST_F(EftDetTest, TagImpactTraceLines) {
    Test_ClearSwitches();
    setenv("KRV_RENDER_TEST", "1", 1);
    setenv("KRV_TAG_IMPACT_TRACE", "1", 1);
    // The switches are read again after this reset; without it values remembered from earlier
    // tests would stay in force. The same pair of calls after the capture keeps the trace out of
    // later tests.
    Port_EnvResetForTest();
    Stage();
    Tag(6);
    Place(3, 40, 5), Place(1, 60, 5);
    Tech(0, 0, 10, 95, 1, 0, 5, 2);
    testing::internal::CaptureStderr();
    EftDet_Update();
    const std::string err = testing::internal::GetCapturedStderr();
    Test_ClearSwitches();
    Port_EnvResetForTest();
    // Two contacts, for actors 3 and 1; actor 5 is an opponent too but was not placed.
    EXPECT_NE(err.find("tag impact: frame=2 record=0 type=1 shape=0 class=1 kind=0 multi=1 contacts=2 flags=C001\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("tag impact secondary: shape=0 radius=2.00 center=95.00,-50.00,0.00 actor="), std::string::npos)
        << err;
    EXPECT_NE(err.find(" hp=1000\n"), std::string::npos) << err;
}
// The part filter read in host doubles answers as the console's steps do: at every scale, on the
// box's faces and up to 80 units in the last place either side of them, for tiny, zero and huge
// values and bit patterns the host reads as infinities or NaNs.
TEST(EftDetPartNear, HostReadingAnswersAsTheConsole) {
    auto f = [](u32 bits) { return F32(bits); };
    auto fl = [](float v) { return F32(std::bit_cast<u32>(v)); };
    // A fixed seed makes every run try the same cases, so a mismatch can be reproduced. The
    // generator returns the upper half of its state, as the low bits of such a sequence repeat
    // sooner.
    u64 seed = 0x9E3779B97F4A7C15ull;
    auto next = [&seed] {
        return seed = seed * 6364136223846793005ull + 1442695040888963407ull, static_cast<u32>(seed >> 32);
    };
    const float scales[] = {1e-30f, 1e-3f, 1.0f, 37.5f, 1e4f, 3e6f, 1e9f, 1e18f, 1e30f};
    const u32 odd[] = {0x00000000u, 0x80000000u, 0x00000001u, 0x807FFFFFu, 0x7F800000u,
                       0xFF800000u, 0x7FC00000u, 0x7FFFFFFFu, 0x5D800000u, 0x5E000000u};
    int mismatches = 0, cases = 0, nearCount = 0;
    for (int n = 0; n < 200000; ++n) {
        const float scale = scales[n % 9];
        // Gives values from -scale to +scale in steps of a ten-thousandth of the scale.
        auto rnd = [&] { return (static_cast<float>(next() % 20001) - 10000.0f) / 10000.0f * scale; };
        Vec4 c{fl(rnd()), fl(rnd()), fl(rnd()), kOne};
        f32 radius = fl(std::fabs(rnd()) * (n % 5 == 0 ? -0.5f : 0.1f));  // some negative
        // About -1: the grown radius cancels to a few units in the last place, or to nothing.
        if (n % 7 == 3) radius = f(0xBF800000u + static_cast<u32>(next() % 64) - 32u);
        ColBox box{};
        for (int i = 0; i < 3; ++i) {
            float a = rnd(), b = rnd();
            box.min[i] = fl(std::min(a, b)), box.max[i] = fl(std::max(a, b));
        }
        // Put a face on the console's own edge of the grown sphere, nudged up to 80 units in the last place either way.
        const int axis = static_cast<int>(next() % 3), nudge = static_cast<int>(next() % 161) - 80;
        // The filter adds one unit to the radius, so the edge is computed in F32 with the same
        // sum. Host floats could round differently and miss the exact edge.
        const f32 grown = radius + kOne;
        // Adding to the raw bits moves the value by that many units in the last place; for a
        // negative value a positive nudge leads away from zero. Odd rounds put the box's lower
        // face at the sphere's upper end, even rounds the reverse. The moved face may pass the
        // opposite one, so inverted boxes are tried as well.
        if (n & 1) box.min[axis] = f(static_cast<u32>(static_cast<s32>((c[axis] + grown).bits) + nudge));
        else box.max[axis] = f(static_cast<u32>(static_cast<s32>((c[axis] - grown).bits) + nudge));
        // These replacements come after the edge was placed, so they are not overwritten. 97, 89
        // and 83 share no factor with the nine scales, so the odd patterns turn up at every scale.
        if (n % 97 == 0) c[static_cast<int>(next() % 3)] = f(odd[next() % 10]);
        if (n % 89 == 0) radius = f(odd[next() % 10]);
        if (n % 83 == 0) box.max[static_cast<int>(next() % 3)] = f(odd[next() % 10]);
        // The last argument selects the console's steps with 1 and the host reading with 0; the
        // console's answer is the reference.
        const int console = EftDet_PartNearForTest(&box, &c, radius, 1);
        mismatches += EftDet_PartNearForTest(&box, &c, radius, 0) != console;
        nearCount += console;
        ++cases;
    }
    EXPECT_EQ(mismatches, 0) << "of " << cases;
    EXPECT_GT(nearCount, 1000);  // both answers are well represented
    EXPECT_LT(nearCount, cases - 1000);
}
}  // namespace
