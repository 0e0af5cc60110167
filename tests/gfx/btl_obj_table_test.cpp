/*
 * Checks the battle object table, the record pools beside it, the light and the per-frame pass
 * against results worked out by hand. The fixture starts the object module anew for each test, so
 * a test begins with an empty table and full pools. The id and pool tests run from case tables:
 * ids are created, looked up, destroyed and counted, and a pool is drained until it gives nothing.
 * The bounds tests build a chain and nodes by hand, link them into an object, run the frame pass
 * and read the box it leaves.
 */
#include <cstring>
#include <vector>

#include "battle/flow/battle_work.h"
#include "battle/object/btl_obj.h"
#include "battle/tag/tag_battle.h"
#include "gfx/obj_shadow.h"
#include "gfx_fixture.h"
#include "sys/heap.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
// Builds expected numbers in the f32 type of the tested code, so a check such as col.x against
// F(10) compares like with like.
f32 F(int i) { return f32::fromInt(i); }

// Setup and teardown nest: the object module starts last and ends first, so it is only up while
// the base fixture is.
class BtlObjTableTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        Vu0_Init();
        BtlObj_Init(1);
    }
    void TearDown() override {
        BtlObj_Term();
        GfxTest::TearDown();
    }
};

// A step of a table scenario: create (id -1) or destroy (id), with the result expected.
struct TableStep {
    int destroy;  // -1: create
    // For a create step this is the id, or -1 when the table is full; for a destroy step it is the
    // return value, 1 for destroyed and 0 for refused.
    int want;
};
struct TableCase {
    const char *name;
    std::vector<TableStep> steps;
};

// Puts twelve creates in front of the given steps, expecting ids 0 to 11 in order, so that the
// steps start on a full table.
std::vector<TableStep> TwelveThen(std::vector<TableStep> rest) {
    std::vector<TableStep> s;
    for (int i = 0; i < 12; i++) s.push_back({-1, i});
    s.insert(s.end(), rest.begin(), rest.end());
    return s;
}

// FreedIdIsTakenAgain, traced: ids 0 to 11 are taken, destroying 5 returns 1, the next create gets
// 5, and the one after gets -1 because the table is full again. The last case starts from an empty
// table: refused destroys of 4 and 12 must not put those ids on the free list, so the creates
// still return 1 and 2.
const TableCase kTableCases[] = {
    {"ThirteenthIsRefused", TwelveThen({{-1, -1}})},
    {"FreedIdIsTakenAgain", TwelveThen({{5, 1}, {-1, 5}, {-1, -1}})},
    {"IdsReturnInFreeOrder", TwelveThen({{3, 1}, {1, 1}, {-1, 3}, {-1, 1}})},
    {"DestroyingTwiceFailsTheSecondTime", TwelveThen({{7, 1}, {7, 0}, {-1, 7}})},
    {"UnusedAndOutOfRangeIdsAreNotDestroyed", {{-1, 0}, {4, 0}, {12, 0}, {-1, 1}, {-1, 2}}},
};

class BtlObjIdTest : public BtlObjTableTest, public ::testing::WithParamInterface<TableCase> {};

// Replays the steps while keeping its own count of live objects, and compares that with
// BtlObj_GetCount after each step, so a refused create or destroy that still moves the count is
// caught at its step.
TEST_P(BtlObjIdTest, IdsFollowTheFreeList) {
    int used = 0;
    for (size_t i = 0; i < GetParam().steps.size(); i++) {
        const TableStep &s = GetParam().steps[i];
        if (s.destroy < 0) {
            int id = BtlObj_Create(1, 0, 1);
            EXPECT_EQ(id, s.want) << "step " << i;
            if (id >= 0) {
                used++;
                ASSERT_NE(BtlObj_Get(id), nullptr);
                EXPECT_EQ(BtlObj_Get(id)->id, id);
                EXPECT_EQ(BtlObj_Get(id)->ready, 1);
                EXPECT_EQ(BtlObj_Get(id)->active, 1);
            }
        } else {
            int r = BtlObj_Destroy(s.destroy);
            EXPECT_EQ(r, s.want) << "step " << i;
            // The return value doubles as the amount to subtract: 1 when an object went, 0 when
            // the id was refused.
            used -= r;
        }
        EXPECT_EQ(BtlObj_GetCount(), used) << "step " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, BtlObjIdTest, ::testing::ValuesIn(kTableCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Destroying only marks the object as not ready; its table entry goes at the rebuild. Code that
// holds the id within the same frame can therefore still look it up, but has to test ready.
TEST_F(BtlObjTableTest, DestroyedIdKeepsItsAddressUntilTheFrameRebuild) {
    int id = BtlObj_Create(1, 0, 1);
    ASSERT_EQ(id, 0);
    BtlObj *obj = BtlObj_Get(id);
    ASSERT_EQ(BtlObj_Destroy(id), 1);
    EXPECT_EQ(BtlObj_Get(id), obj);
    EXPECT_EQ(obj->ready, 0);
    BtlObj_RebuildTable();
    EXPECT_EQ(BtlObj_Get(id), nullptr);
    // A destroyed id that was rebuilt away cannot be destroyed again.
    EXPECT_EQ(BtlObj_Destroy(id), 0);
}

TEST_F(BtlObjTableTest, FightersGetTheirOwnWorkOthersNone) {
    // A first argument of 0 makes a fighter here, unlike the 1 passed by the table scenarios.
    for (int i = 0; i < 3; i++) ASSERT_EQ(BtlObj_Create(0, 0, 1), i);
    GAddr w0 = BtlObj_Get(0)->charaWork, w1 = BtlObj_Get(1)->charaWork;
    EXPECT_NE(w0, 0u);
    EXPECT_NE(w1, 0u);
    EXPECT_NE(w0, w1);
    EXPECT_EQ(w0, BtlObj_GetCharaWork(0));
    // Outside a tag battle id 2 has no work: a fighter there must not write through 0.
    EXPECT_EQ(BtlObj_Get(2)->charaWork, 0u);
    EXPECT_EQ(BtlObj_GetCharaWork(2), 0u);
}

// A tag battle's fighters, the first two included, each have a work of their own, kept when the
// object goes.
TEST_F(BtlObjTableTest, InATagBattleEveryFighterHasItsOwnWork) {
    // The destructor puts the count back to 2 even when an ASSERT leaves the test early, so later
    // tests do not run with four fighters.
    struct TagCount {
        TagCount() { TagBattle_SetCountForSetup(4); }
        ~TagCount() { TagBattle_SetCountForSetup(2); }
    } tag;
    ASSERT_EQ(TagBattle_Active(), 1);
    std::vector<GAddr> works;
    for (int i = 0; i < 4; i++) {
        ASSERT_EQ(BtlObj_Create(0, 0, 1), i);
        const GAddr w = BtlObj_Get(i)->charaWork;
        EXPECT_NE(w, 0u) << "fighter " << i;
        // Each work has to start on a 64-byte boundary.
        EXPECT_EQ(w % 64, 0u) << "fighter " << i;
        for (GAddr other : works) EXPECT_NE(w, other) << "fighter " << i;
        works.push_back(w);
    }
    // Destroys the first and the last fighter, then asks for all four works by id: the address
    // belongs to the id, not to the object that held it.
    for (int id : {0, 3}) ASSERT_EQ(BtlObj_Destroy(id), 1);
    for (int id = 0; id < 4; id++)
        EXPECT_EQ(BtlObj_GetCharaWork(id), works[static_cast<size_t>(id)]) << "fighter " << id;
}

// Each pool: its size, what Alloc returns when empty, and that freed records come back.
struct PoolCase {
    const char *name;
    int size;
    GAddr (*alloc)();
    void (*free)(GAddr);
    int (*count)();
};
// Adapts the node pool, which returns a pointer, to the address signature of PoolCase. The
// exhaustion check relies on a null pointer becoming address 0.
GAddr NodeAlloc() { return Port_Addr(BtlObjPoolE0_Alloc()); }
// The node pool takes back whole lists only, so a single record is wrapped in a list of one. The
// record's address is used directly as its list link.
void NodeFree(GAddr a) {
    SList l;
    SList_Init(&l);
    SList_PushBack(&l, Port_Ptr<SListNode>(a));
    BtlObjPoolE0_FreeList(&l);
}
const PoolCase kPools[] = {
    {"Nodes", kBtlObjNodePool, NodeAlloc, NodeFree, BtlObjPoolE0_GetFreeCount},
    {"Faces", kBtlObjFacePool, BtlObjPool70_Alloc, BtlObjPool70_Free, BtlObjPool70_GetFreeCount},
    {"Shadows", kObjShadowPoolCount, BtlObjPool3_Alloc, BtlObjPool3_Free, BtlObjPool3_GetFreeCount},
};

class BtlObjPoolTest : public BtlObjTableTest, public ::testing::WithParamInterface<PoolCase> {};

// Drains the pool completely, comparing each record with all earlier ones, then frees one and
// expects exactly that one back. The pool needs at least four records, because the fourth is the
// one returned.
TEST_P(BtlObjPoolTest, GivesEveryRecordOnceThenZero) {
    const PoolCase &p = GetParam();
    ASSERT_EQ(p.count(), p.size);
    std::vector<GAddr> got;
    for (int i = 0; i < p.size; i++) {
        GAddr a = p.alloc();
        ASSERT_NE(a, 0u) << i;
        for (GAddr g : got) ASSERT_NE(g, a);
        got.push_back(a);
    }
    // Records were pushed to the front one by one: the last one comes out first.
    if (p.size > 1) { EXPECT_GT(got[0], got[1]); }
    EXPECT_EQ(p.alloc(), 0u);
    p.free(got[3]);
    EXPECT_EQ(p.count(), 1);
    EXPECT_EQ(p.alloc(), got[3]);
}

INSTANTIATE_TEST_SUITE_P(Pools, BtlObjPoolTest, ::testing::ValuesIn(kPools),
                         [](const auto &info) { return std::string(info.param.name); });

// Dirties a record, returns it and finds it again to see that reuse clears it. Freed nodes join
// the back of the pool, so the record only comes out after all the others, as the last one before
// null.
TEST_F(BtlObjTableTest, NodeRecordsComeClearedWithAnIdentityPose) {
    BObjNode *n = BtlObjPoolE0_Alloc();
    ASSERT_NE(n, nullptr);
    n->id = 9;
    n->flags = 3;
    n->rot.x = kOne;
    NodeFree(Port_Addr(n));
    // The pool is a stack at the front and a queue at the back: drain to the freed record.
    BObjNode *again = nullptr;
    while (BObjNode *m = BtlObjPoolE0_Alloc()) again = m;
    ASSERT_EQ(again, n);
    EXPECT_EQ(n->id, 0);
    EXPECT_EQ(n->flags, 0u);
    // Both vectors must read (0, 0, 0, 1). Comparing bits is exact, so even a negative zero would
    // fail, and rot.x was set to one above to show that the old pose does not survive.
    for (const Vec4 *v : {&n->unk90, &n->rot}) {
        EXPECT_EQ(v->x.bits, 0u);
        EXPECT_EQ(v->y.bits, 0u);
        EXPECT_EQ(v->z.bits, 0u);
        EXPECT_EQ(v->w.bits, kOne.bits);
    }
}

TEST_F(BtlObjTableTest, LightStartsNormalisedWithItsHalfVector) {
    Vec4 dir, half, col;
    BtlObjLight_GetDir(&dir);
    BtlObjLight_GetHalf(&half);
    BtlObjLight_GetColor(&col);
    f32 one = Vec3_Dot(&dir, &dir), h = Vec3_Dot(&half, &half);
    // The limits lie 256 float steps either side of one, about 0.99998 to 1.00003, which leaves
    // room for rounding in the normalisation.
    EXPECT_GT(one, F32(0x3F7FFF00));
    EXPECT_LT(one, F32(0x3F800100));
    EXPECT_GT(h, F32(0x3F7FFF00));
    EXPECT_LT(h, F32(0x3F800100));
    // The half vector leans towards the eye (0, -1.6, 0): its y lies below the light's.
    EXPECT_LT(half.y, dir.y);
    EXPECT_EQ(col.x, F(10));
    EXPECT_EQ(col.w, F(32));
    // Length 2 on purpose: the direction read back must be 1 along y, so SetDir normalises what it
    // is given.
    Vec4 up{kZero, F(2), kZero, kOne};
    BtlObjLight_SetDir(&up);
    BtlObjLight_GetDir(&dir);
    EXPECT_EQ(dir.y, kOne);
}

// Bounds of a two-record chain: node 3 translated by (10, 0, 0), node 5 at the origin.
struct BoundsCase {
    const char *name;
    bool enabled5;
    bool node5;
    // Minimum x, y, z first, then maximum x, y, z.
    f32 box[6];
};
// The first record alone spans x 10 to 12 and -1 to 1 in y and z. The second, with extent (1, 2,
// 3) at the origin, spans -1 to 1, -2 to 2 and -3 to 3. Together they give (-1, -2, -3) to (12, 2,
// 3); without the second, the first box is left unchanged.
const BoundsCase kBounds[] = {
    {"BothNodes", true, true, {F(-1), F(-2), F(-3), F(12), F(2), F(3)}},
    {"SecondDisabled", false, true, {F(10), F(-1), F(-1), F(12), F(1), F(1)}},
    {"SecondWithoutNode", true, false, {F(10), F(-1), F(-1), F(12), F(1), F(1)}},
};

class BtlObjBoundsTest : public BtlObjTableTest, public ::testing::WithParamInterface<BoundsCase> {};

TEST_P(BtlObjBoundsTest, BoxCoversShownBoundBoxesInWorldSpace) {
    const BoundsCase &c = GetParam();
    int id = BtlObj_Create(1, 0, 1);
    ASSERT_GE(id, 0);
    BtlObj *obj = BtlObj_Get(id);
    GAddr chain = Heap_Alloc(2 * sizeof(BtlBound), 16, 0, kHeapAny);
    BtlBound *b = Port_Ptr<BtlBound>(chain);
    memset(b, 0, 2 * sizeof(BtlBound));
    // The records lie back to back: the first leads with its own size and the last with 0, which
    // ends the chain. The values 3 and 5 name the node slots used below.
    b[0] = BtlBound{static_cast<s32>(sizeof(BtlBound)), 0, 0, 1, 3, 0, {}, {}, {}, {}, {}};
    b[0].origin = Vec4{F(1), kZero, kZero, kOne};
    b[0].center = Vec4{F(2), kZero, kZero, kOne};
    b[0].extent = Vec4{F(1), F(1), F(1), kZero};
    b[1] = BtlBound{0, 0, 1, static_cast<u16>(c.enabled5), 5, 0, {}, {}, {}, {}, {}};
    b[1].extent = Vec4{F(1), F(2), F(3), kZero};
    obj->bounds = chain;
    BObjNode *n3 = BtlObjPoolE0_Alloc(), *n5 = BtlObjPoolE0_Alloc();
    Mtx_StoreIdentity(&n3->world);
    n3->world.row[3].x = F(10);
    Mtx_StoreIdentity(&n5->world);
    obj->nodes[3] = Port_Addr(n3);
    if (c.node5) obj->nodes[5] = Port_Addr(n5);
    // A marker value that the pass would not write itself: it becomes 1 when the record is handled
    // and stays 7 when the record is disabled.
    n5->active = 7;
    obj->anim.manual = 1;  // keep the node matrices set above
    BtlObj_UpdateAll();
    for (int k = 0; k < 6; k++) EXPECT_EQ(obj->state.box[k], c.box[k]) << k;
    EXPECT_EQ(n3->active, 1);
    if (c.node5) { EXPECT_EQ(n5->active, c.enabled5 ? 1 : 7); }
}

INSTANTIATE_TEST_SUITE_P(Chains, BtlObjBoundsTest, ::testing::ValuesIn(kBounds),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(BtlObjTableTest, FramePassSkipsInactiveObjectsAndClearsViewFlags) {
    // The last argument is 0 for the second object, which creates it inactive; its view flags must
    // come through the pass untouched.
    int a = BtlObj_Create(1, 0, 1), b = BtlObj_Create(1, 0, 0);
    BtlObj *on = BtlObj_Get(a), *off = BtlObj_Get(b);
    on->state.viewFlags = off->state.viewFlags = 6;
    on->anim.manual = 1;
    BtlObj_UpdateAll();
    EXPECT_EQ(on->state.viewFlags, 0u);
    EXPECT_EQ(off->state.viewFlags, 6u);
    // A manual object still gets its bounds: an empty chain leaves the box empty (min above max).
    EXPECT_GT(on->state.box[0], on->state.box[3]);
}

// After Term the table answers without failing: lookups give null and creates give -1. A new Init
// has to forget the two earlier objects, so the first id is 0 again and not 2.
TEST_F(BtlObjTableTest, TermClearsTheTableAndInitStartsAgainAtZero) {
    ASSERT_EQ(BtlObj_Create(1, 0, 1), 0);
    ASSERT_EQ(BtlObj_Create(1, 0, 1), 1);
    BtlObj_Term();
    EXPECT_EQ(BtlObj_IsInit(), 0);
    EXPECT_EQ(BtlObj_Get(0), nullptr);
    EXPECT_EQ(BtlObj_Create(1, 0, 1), -1);
    BtlObj_RebuildTable();
    BtlObj_Init(1);
    EXPECT_EQ(BtlObj_GetUnk44FC4(), F(2));
    EXPECT_EQ(BtlObj_Create(1, 0, 1), 0);
}
}  // namespace
