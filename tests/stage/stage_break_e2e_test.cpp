// A whole break on a bound stage, headless: a fighter crashing through the stage's fighter break
// call breaks a parent and its child, their debris flies and is released, the navigation nodes
// tied to the parent open, and a re-run from a copy of game memory and the random state taken
// mid-flight (with a second crash after the copy, so that new launches draw from the copied
// generators) repeats the flight exactly.
#include <cstring>
#include <vector>

#include "battle/fighter/btl_char.h"
#include "battle/object/btl_obj.h"
#include "maths/rand.h"
#include "port/core/memory.h"
#include "port/core/platform_random.h"
#include "stage_fixture.h"
#include "support/battle_fakes/fighter_fakes.h"
#include "support/battle_fakes/stage_nav_builder.h"
#include "sys/heap.h"

namespace {
// Game memory and every random generator's state at one frame.
struct Snapshot {
    std::vector<u8> heap;
    u32 rand[kRandStateWords];
    s32 randIndex;
    u32 mag01[2], vu0r;
    u64 platform;

    void Take() {
        heap.resize(kPortHeapSize);
        Heap_CopyRaw(heap.data(), Port_Ptr<u8>(kPortHeapBase), kPortHeapSize);
        memcpy(rand, gRandState, sizeof rand);
        randIndex = gRandIndex;
        memcpy(mag01, gRandMag01, sizeof mag01);
        vu0r = gPortVu0R;
        platform = gPortRandNext;
    }
    void Restore() const {
        Heap_CopyRaw(Port_Ptr<u8>(kPortHeapBase), heap.data(), kPortHeapSize);
        Heap_SyncPoison();
        memcpy(gRandState, rand, sizeof rand);
        gRandIndex = randIndex;
        memcpy(gRandMag01, mag01, sizeof mag01);
        gPortVu0R = vu0r;
        gPortRandNext = platform;
    }
};

// One body's place in the pool of one frame.
struct BodyAt {
    u32 x, y, z;
    bool operator==(const BodyAt &) const = default;
};

StgBuildPart Shown(StgBuildVec at, float radius) { return StgBuildPart{at, radius, {}, 0, 1}; }
StgBuildPart Hidden(StgBuildVec at, float radius) { return StgBuildPart{at, radius, {}, 0, 0}; }
// A piece of one key: flown as a debris body.
StgBuildPart Piece(StgBuildVec at) { return StgBuildPart{{0, 0, 0}, 5, {{at.x, at.y, at.z, 0}}, 0, 0}; }

StgBuildObj Breakable(s32 type, s32 parent, StgBuildVec at, float radius, int pieces) {
    StgBuildObj o;
    o.type = type, o.parent = parent, o.hp = 10;
    o.intact = {Shown(at, radius)};
    o.broken = {Hidden(at, radius)};
    for (int k = 0; k < pieces; k++)
        o.pieces.push_back(Piece(
            {at.x + 3.0f * static_cast<float>(k), at.y - 4.0f * static_cast<float>(k), at.z - static_cast<float>(k)}));
    return o;
}

class StageBreakE2E : public StageFixture {
protected:
    using F = FighterFakes;
    static inline BtlObj sFighter;

    void SetUp() override {
        StageFixture::SetUp();
        StgNav_ResetForTest();
        Rand_ResetForTest();
        Battle_GetSetup()->rule.nextUnlock = 0;  // no hidden item to draw for
        F::Reset();
        F::Install();
        F::MakeFighters(2, 1);
    }
    void TearDown() override {
        F::Uninstall();
        BtlChar_FreeAll();
        BtlChar_ResetForTest();
        StgNav_Term();
        StageFixture::TearDown();
    }

    // An open floor with a parent (0, a fighter breaks it by crashing) carrying a child (1) and an
    // unrelated object (2); nodes 1 and 2 stand blocked by the parent, node 3 by object 2.
    void BindStage() {
        StageFileBuilder b;
        b.zones = {{0, 0, 1000, 1000, b.AddMesh(StageFileBuilder::Floor(-1000, -1000, 1000, 1000, 0)), {}, {}}};
        b.waterY = -1000;  // far above: the debris flies in air
        b.objs = {Breakable(0x100, -1, {0, -20, 0}, 30, 3), Breakable(0, 0, {60, -10, 20}, 15, 2),
                  Breakable(0x100, -1, {-300, -10, 0}, 15, 1)};
        StageNavBuilder nav = StageNavBuilder::Chain(5);
        nav.nodes[1].obj = 0, nav.nodes[1].flags = kStgNavBlocked;
        nav.nodes[2].obj = 0, nav.nodes[2].flags = kStgNavBlocked | 1;
        nav.nodes[3].obj = 2, nav.nodes[3].flags = kStgNavBlocked;
        std::vector<u8> bytes = b.Build();
        nav.AppendTo(bytes);
        Load(bytes);
        StgModel_InitStage();
        ASSERT_EQ(BtlStage_IsReady(), 1);
        StgNav_Init();
        ASSERT_EQ(StgNav_IsReady(), 1);
    }

    // Fighter 0's object, in a crash that breaks stage objects.
    BtlObj *CrashingFighter() {
        BtlChar *c = BtlChar_Get(0);
        c->objId = 100;
        BtlChar_SetFlag(c, BtlFlag::F009);
        sFighter = BtlObj{};
        sFighter.id = 100;
        sFighter.charaWork = Heap_Alloc(sizeof(BobjWork), 64, 0, 2);
        memset(Port_Ptr(sFighter.charaWork), 0, sizeof(BobjWork));
        return &sFighter;
    }

    static std::vector<BodyAt> Bodies() {
        std::vector<BodyAt> out;
        const StgRigidPool *p = StgRigid_GetPool();
        for (GAddr a = p->activeHead; a; a = Port_Ptr<StgRigidNode>(a)->next) {
            const StgRigidNode *n = Port_Ptr<StgRigidNode>(a);
            out.push_back({n->body.pos.x.bits, n->body.pos.y.bits, n->body.pos.z.bits});
        }
        return out;
    }
    static bool Flying() {
        for (int i = 0; i < BtlStage_GetObjCount(); i++)
            if (BtlStage_GetObj(i)->state & 2) return true;
        return false;
    }
    static s32 NodeFlags(int k) {
        int n = 0;
        const StgNavNode *nodes = StgNav_GetNodes(&n);
        return k < n ? nodes[k].flags : -1;
    }
};

TEST_F(StageBreakE2E, ACrashBreaksParentAndChildFliesTheDebrisAndRerunsFromACopy) {
    BindStage();
    Rand_Seed(0x5EED);
    Port_Srand(77);
    Rand_SeedFloat(Fv(1.6180339f));  // a register of 0 would draw nothing but 0
    ASSERT_EQ(NodeFlags(1), kStgNavBlocked) << "bound as the data has it";
    BtlObj *fighter = CrashingFighter();
    static Vec4 hit;
    hit = P(40, -15, 5);
    StgCol_FighterBreakObj(fighter, 0, &hit);

    EXPECT_NE(Port_Ptr<BobjWork>(fighter->charaWork)->contact & 0x40, 0u) << "the fighter knows it broke an object";
    for (int i = 0; i < 2; i++) {
        const StgObj *o = BtlStage_GetObj(i);
        EXPECT_EQ(BtlStage_IsObjBroken(i), 1) << i;
        EXPECT_EQ(o->state & 2, 2) << "animating " << i;
        EXPECT_EQ(Hv(o->hitPos.x), 40.0f) << i;
    }
    EXPECT_EQ(BtlStage_IsObjBroken(2), 0);
    EXPECT_EQ(NodeFlags(1) & kStgNavBlocked, 0);
    EXPECT_EQ(NodeFlags(2), 1) << "only bit 1 cleared";
    EXPECT_EQ(NodeFlags(3), kStgNavBlocked) << "tied to another object";
    EXPECT_EQ(NodeFlags(0), 0);

    // Update 30 of both runs: a second crash, into object 2, draws new launches from the generators.
    static Vec4 hit2;
    hit2 = P(-320, -10, 0);
    auto step = [&](int done) {
        if (done == 30) StgCol_FighterBreakObj(fighter, 2, &hit2);
        BtlStage_Update();
    };
    auto pairFlying = [] { return (BtlStage_GetObj(0)->state & 2) || (BtlStage_GetObj(1)->state & 2); };

    Snapshot at20;
    std::vector<std::vector<BodyAt>> flight;  // the bodies after each update from frame 20
    int updates = 0, pairDone = 0;
    while (Flying() && updates < 300) {
        if (updates == 20) at20.Take();
        step(updates);
        updates++;
        if (updates == 1) {
            EXPECT_EQ(Bodies().size(), 5u) << "every piece flies";
        }
        if (updates == 31) {
            EXPECT_EQ(Bodies().size(), 6u) << "object 2's piece joins";
            EXPECT_EQ(NodeFlags(3), 0) << "object 2 gone";
        }
        if (!pairDone && !pairFlying()) pairDone = updates;
        if (updates > 20) flight.push_back(Bodies());
    }
    EXPECT_EQ(pairDone, 74) << "the parent and child animate 74 updates";
    EXPECT_EQ(updates, 30 + 74);
    EXPECT_EQ(StgRigidList_Count(StgRigid_GetPool()->activeHead), 0) << "every body released";
    for (int i = 0; i < 3; i++) EXPECT_EQ(BtlStage_GetObj(i)->state, 1) << i;
    ASSERT_EQ(at20.heap.size(), static_cast<size_t>(kPortHeapSize));
    ASSERT_FALSE(flight.empty());
    EXPECT_NE(flight.front(), flight[5]) << "the debris moves";
    Snapshot end;
    end.Take();

    // The re-run from the copy, with the generators moved on meanwhile.
    Rand_Seed(1);
    Port_Srand(2);
    Rand_SeedFloat(Fv(1.3f));
    at20.Restore();
    int rerun = 20;
    size_t frame = 0;
    while (Flying() && rerun < 300) {
        step(rerun);
        rerun++;
        ASSERT_LT(frame, flight.size());
        EXPECT_EQ(Bodies(), flight[frame]) << "update " << rerun;
        frame++;
    }
    EXPECT_EQ(rerun, updates);
    EXPECT_EQ(frame, flight.size());
    Snapshot again;
    again.Take();
    EXPECT_TRUE(again.heap == end.heap) << "game memory differs after the re-run";
    EXPECT_EQ(memcmp(again.rand, end.rand, sizeof again.rand), 0);
    EXPECT_EQ(again.randIndex, end.randIndex);
    EXPECT_EQ(again.vu0r, end.vu0r);
    EXPECT_EQ(again.platform, end.platform);
}
}  // namespace
