// Stage collision queries, the fighters' push and the ground and shadow probes on synthetic
// stages.
#include <cmath>
#include <random>

#include "battle/object/btl_obj.h"
#include "battle/stage/col_bounds.h"
#include "stage_fixture.h"

namespace {

// Walls in the plane x = at facing -x, across the zones' depth, from 100 above the floor to it.
std::vector<StgBuildTri> Wall(float at) { return StageFileBuilder::WallX(at, -50, 50, -100, 0, false); }

TEST_F(StageFixture, TheFirstZoneWithAHitEndsTheTrace) {
    StageFileBuilder b = FourZones();
    // Takes away the floors, so the two walls added next are the only things the segment can meet.
    for (StgBuildZone &z : b.zones) z.mesh = -1;
    b.zones[1].mesh = b.AddMesh(Wall(180));
    b.zones[2].mesh = b.AddMesh(Wall(150));  // nearer, but zone 2's
    ASSERT_EQ(Bind(b), 1);
    ColSeg seg{P(50, -20, 0), P(350, -20, 0)};
    // Zones are visited in order along the segment, and the trace stops at the first one that
    // gives a hit. The wall at 150 is nearer, but zone 2 is not reached, so the answer is 180
    // after two visits, zones 0 and 1.
    ASSERT_EQ(StgCol_TraceSegment(&seg), 1);
    const StgColHit *h = StgCol_GetHit();
    EXPECT_NEAR(Hv(h->pos.x), 180.0f, 1e-3);
    EXPECT_EQ(h->obj, -1);
    Vec4 at;
    // The hit is kept in shared state that belongs to the latest trace. After the miss below the
    // same call returns 0, so a caller has to read the position before tracing again.
    EXPECT_EQ(StgCol_GetHitPos(&at), 1);
    EXPECT_NEAR(Hv(at.x), 180.0f, 1e-3);
    EXPECT_EQ(StgCol_State()->zoneVisits, 2);
    // The same segment backwards meets only back faces.
    ColSeg back{P(350, -20, 0), P(50, -20, 0)};
    EXPECT_EQ(StgCol_TraceSegment(&back), 0);
    EXPECT_EQ(StgCol_GetHitPos(&at), 0);
}

// Two copies of one triangle: the walk meets the first copy first, and an equal fraction does not
// replace it, whichever flags it carries.
TEST_F(StageFixture, AnEqualFractionKeepsTheFirstHit) {
    // Runs both orders of the two flags. If the flags decided between equal hits, one of the two
    // runs would return the second triangle.
    for (s32 first : {0x1, 0x2}) {
        // The loop binds a stage twice within one test, so the fixture is set up again here and
        // the stage ended at the bottom.
        StageFixture::SetUp();
        StageFileBuilder b = FourZones();
        std::vector<StgBuildTri> w = Wall(60);
        StgBuildTri t = w[0];
        t.flags = first;
        StgBuildTri u = w[0];
        u.flags = 3 - first;
        b.zones[0].mesh = b.AddMesh({t, u});
        ASSERT_EQ(Bind(b), 1);
        ColSeg seg{P(10, -80, 20), P(90, -80, 20)};
        ASSERT_EQ(StgCol_TraceSegment(&seg), 1) << first;
        EXPECT_EQ(StgCol_GetHit()->poly.flags, first);
        BtlStage_Term();
    }
}

TEST_F(StageFixture, BrokenRemainsHitInModeZeroOnlyAndNeverSetTheObject) {
    StageFileBuilder b = FourZones();
    int intact = b.AddMesh(Wall(60)), remains = b.AddMesh(Wall(40));
    // With no mesh of its own the zone can be hit only through its records: record 0 is object 0
    // while intact, record 1 what is left of it once broken.
    b.zones[0].mesh = -1;
    b.zones[0].recs = {{0, 0, intact}, {1, 0, remains}};
    b.objStates = {0};
    ASSERT_EQ(Bind(b), 1);
    ColSeg seg{P(10, -20, 0), P(90, -20, 0)};
    ASSERT_EQ(StgCol_TraceSegment(&seg), 1);
    // The remains at 40 are nearer to the start than the object at 60, so a hit at 60 shows that
    // they are passed over while the object is whole.
    EXPECT_NEAR(Hv(StgCol_GetHit()->pos.x), 60.0f, 1e-3) << "the intact object";
    EXPECT_EQ(StgCol_GetHit()->obj, 0);

    *Port_Ptr<u32>(Port_Ptr<BtlStage>(Record())->objs) = 1;  // broken
    ASSERT_EQ(StgCol_TraceSegment(&seg), 1);
    EXPECT_NEAR(Hv(StgCol_GetHit()->pos.x), 40.0f, 1e-3) << "the remains";
    EXPECT_EQ(StgCol_GetHit()->obj, -1);

    static StgColCtx ctx;
    // The context supplies both the box and the segment for the queries below, so it has to be
    // prepared before either of them.
    StgCol_InitSegCtx(&ctx, &seg);
    StgColResult res;
    // The mode is shared state that later queries read. It is put back to all before the second
    // query, which also leaves it that way for the tests that follow.
    StgCol_SetModeObjects();
    EXPECT_EQ(StgCol_QueryZone(&res, BtlStage_GetZone(0), &ctx.box, &ctx, StgCol_SegCb), 0) << "mode 1";
    StgCol_SetModeAll();
    EXPECT_EQ(StgCol_QueryZone(&res, BtlStage_GetZone(0), &ctx.box, &ctx, StgCol_SegCb), 1);
    EXPECT_EQ(res.rec, 1);
    // The zone query does name the object the remains belong to; it is the trace above that
    // reports -1 for them. Bit 1 of the mask stands for record 1.
    EXPECT_EQ(res.obj, 0);
    EXPECT_EQ(res.recMask, 2u);
}

// The start moves back by 2 * 2, from 61 to 57. The sphere touches the wall when its centre is at
// 60 - 2 = 58, so the fraction is taken over the lengthened path: 1 / 33.
TEST_F(StageFixture, ASphereTraceStartsTwoRadiiBehindItsFirstPoint) {
    StageFileBuilder b = FourZones();
    b.zones[0].mesh = b.AddMesh(Wall(60));
    ASSERT_EQ(Bind(b), 1);
    // From just past the wall: the lengthened sweep still meets it.
    StgColSweep sw{P(61, -20, 0), P(90, -20, 0), Fv(2)};
    Vec4 hit;
    f32 frac = kZero;
    ASSERT_EQ(StgCol_TraceSphere(0, &sw, &hit, &frac, nullptr), 1);
    EXPECT_NEAR(Hv(hit.x), 58.0f, 1e-3);
    EXPECT_NEAR(Hv(frac), (58.0f - 57.0f) / (90.0f - 57.0f), 1e-5);
}

TEST_F(StageFixture, ASphereCollectKeepsSixtyFourAndStillReportsTheTouch) {
    StageFileBuilder b = FourZones();
    std::vector<StgBuildTri> many;
    // Seventy copies of the same triangle, so the sphere touches all of them and the list's limit
    // of 64 is what ends the collecting. Running into the limit must still count as a touch.
    for (int i = 0; i < 70; i++) many.push_back(StageFileBuilder::Floor(0, -50, 100, 50, 0)[0]);
    b.zones[0].mesh = b.AddMesh(many);
    ASSERT_EQ(Bind(b), 1);
    static StgColTriList list;
    CpSphere s{};
    Vec4 c = P(60, -2, -10);
    ColSphere_Set(&s, &c, Fv(5));
    EXPECT_EQ(StgCol_CollectSphere(&s, &list), 1);
    EXPECT_EQ(list.count, 64u);
}

// ---- the fighters' push ----

class FighterPush : public StageFixture {
protected:
    static inline BobjWork sWork;
    static inline BtlObj sObj;
    // Joins the body to its two spheres by address, index 0 for last frame and 1 for this one.
    // Both records are static and zeroed for every test, which also undoes changes such as a
    // shrunken radius or a cleared previous sphere.
    void SetUp() override {
        StageFixture::SetUp();
        memset(&sWork, 0, sizeof sWork);
        memset(&sObj, 0, sizeof sObj);
        sObj.charaWork = Port_Addr(&sWork);
        sObj.scale = kOne;
        sObj.body.radius = Fv(10);
        sObj.body.curRadius = Fv(10);
        sObj.body.prev = Port_Addr(&sObj.body.sphere[0]);
        sObj.body.cur = Port_Addr(&sObj.body.sphere[1]);
    }
    // Last frame at `from`, this frame at `to` (centres; the placement follows the centre).
    void Move(float from, float to, int zone) {
        // At y -20 with radius 10 the sphere stays clear of the floor at 0, so only walls can push
        // it.
        Vec4 a = P(from, -20, 0), c = P(to, -20, 0);
        ColSphere_Set(&sObj.body.sphere[0], &a, Fv(10));
        ColSphere_Set(&sObj.body.sphere[1], &c, Fv(10));
        sObj.xf.pos = P(to, 0, 0);
        sObj.xf.zone = zone;
    }
    RigidSphere *Cur() { return &sObj.body.sphere[1]; }
};

// The wall is at 180 and the radius 10, so each case must end at 170. A move to 210 ends wholly
// behind the wall; only a test of the path from last frame's sphere can catch it.
TEST_F(FighterPush, AMoveIntoAWallIsPushedOutARadiusOffIt) {
    StageFileBuilder b = FourZones();
    b.zones[1].mesh = b.AddMesh(Wall(180));
    ASSERT_EQ(Bind(b), 1);
    struct Case {
        float from, to;
    } cases[] = {{150, 175}, {150, 210}, {165, 199}};  // into it, through it in one frame
    for (const Case &c : cases) {
        Move(c.from, c.to, 1);
        EXPECT_EQ(StgCol_UpdateFighter(&sObj, 0, 0), 1) << c.to;
        EXPECT_NEAR(Hv(Cur()->center.x), 170.0f, 1e-3) << c.to;
        EXPECT_TRUE(sWork.contact & 0x20) << c.to;
        EXPECT_NEAR(Hv(sObj.xf.pos.x), 170.0f, 1e-3) << "the placement moves with the sphere";
        // The push is the part of the move that was taken back: 5 for a target of 175, 40 for 210
        // and 29 for 199.
        EXPECT_NEAR(Hv(sObj.body.push.x), c.to - 170.0f, 1e-3) << c.to;
        // The zone goes with the x that was asked for, not the pushed one: a target of 210 gives
        // zone 2 although the fighter ends at 170.
        EXPECT_EQ(sObj.xf.zone, c.to < 200 ? 1 : 2);
    }
    // Away from the wall: not pushed, flag gone.
    Move(120, 130, 1);
    // The contact bit and the push belong to one frame. A move that touches nothing has to clear
    // what the last case left in them.
    EXPECT_EQ(StgCol_UpdateFighter(&sObj, 0, 0), 0);
    EXPECT_FALSE(sWork.contact & 0x20);
    EXPECT_EQ(sObj.body.push.x.bits, 0u);
}

// The last argument lets the radius grow. Without it a radius of 1 is only raised to the minimum
// of 4; with it 4 becomes 5, and 9.5 + 1 = 10.5 is cut to the body's own 10.
TEST_F(FighterPush, TheRadiusNeverFallsBelowFourAndGrowsBackByOne) {
    ASSERT_EQ(Bind(FourZones()), 1);
    sObj.body.curRadius = Fv(1);
    Move(50, 50, 0);
    StgCol_UpdateFighter(&sObj, 0, 0);
    EXPECT_EQ(Hv(sObj.body.curRadius), 4.0f);
    StgCol_UpdateFighter(&sObj, 0, 1);
    EXPECT_EQ(Hv(sObj.body.curRadius), 5.0f);
    // The grown radius must reach the sphere as well as the body, because the sphere is what gets
    // tested against the stage.
    EXPECT_EQ(Hv(Cur()->radius), 5.0f);
    sObj.body.curRadius = Fv(9.5f);
    StgCol_UpdateFighter(&sObj, 0, 1);
    EXPECT_EQ(Hv(sObj.body.curRadius), 10.0f) << "limited to the body radius";
}

TEST_F(FighterPush, ABodyWithoutLastFramesSphereIsPushedWhereItStands) {
    StageFileBuilder b = FourZones();
    b.zones[1].mesh = b.AddMesh(Wall(180));
    ASSERT_EQ(Bind(b), 1);
    Move(100, 175, 1);
    // An address of 0 means there is no previous sphere and so no path to test. The overlap at 175
    // must still be resolved to 170.
    sObj.body.prev = 0;
    EXPECT_EQ(StgCol_UpdateFighter(&sObj, 0, 0), 1);
    EXPECT_NEAR(Hv(Cur()->center.x), 170.0f, 1e-3);
}

struct StepCase {
    float dist, radius;
    int steps;
};
class SplitStep : public StageFixture, public testing::WithParamInterface<StepCase> {};
// The count is the whole number of half radii in the distance, plus one. With radius 10, 25 / 5 +
// 1 gives 6 steps, 4.9 gives 1, and exactly 5 already gives 2. A distance of 0 still gives one
// step, so there is no division by zero.
TEST_P(SplitStep, StepsOfAtMostHalfARadius) {
    const StepCase &c = GetParam();
    Vec4 delta = P(c.dist, 0, 0), step;
    EXPECT_EQ(StgCol_SplitStep(&step, &delta, Fv(c.radius), Fv(c.dist)), c.steps);
    EXPECT_NEAR(Hv(step.x) * static_cast<float>(c.steps), c.dist, 1e-4);
}
INSTANTIATE_TEST_SUITE_P(Cases, SplitStep,
                         testing::Values(StepCase{25, 10, 6}, StepCase{4.9f, 10, 1}, StepCase{5, 10, 2},
                                         StepCase{0, 10, 1}));

TEST_F(StageFixture, ACentreOnTheTriangleIsPushedAlongItsNormal) {
    CpSphere s{};
    Vec4 c = P(1, 2, 3), n = Vec4{kZero, kMinusOne, kZero, kZero};
    ColSphere_Set(&s, &c, Fv(4));
    ColBox box;
    // The nearest point equals the centre, so the line between them has no direction and the
    // normal is used instead. Moving by the radius of 4 along -y takes y from 2 to -2. Normalising
    // the zero line would have put NaN into the sphere and its box.
    StgCol_PushSphere(&s, &box, &c, &n);
    EXPECT_EQ(Hv(s.center.y), -2.0f);
    EXPECT_EQ(Hv(s.center.x), 1.0f);
    EXPECT_FALSE(std::isnan(Hv(box.min[0])));
}

// ---- sphere walks that skip subtrees ----

// A zone of 2-unit tiles whose heights roll, with walls across it: the boxes of a fighter's push
// and a debris collect take in many triangles and a sphere meets floors, walls and corners.
StageFileBuilder DenseZone() {
    StageFileBuilder b;
    std::vector<StgBuildTri> tris;
    for (int i = 0; i < 30; i++)
        for (int k = 0; k < 30; k++) {
            const float x = -30 + 2.0f * static_cast<float>(i), z = -30 + 2.0f * static_cast<float>(k);
            // Neighbouring tiles differ by 0.25 or 0.5 in height, so a sphere meets small steps as
            // well as flat ground.
            const float y = static_cast<float>((i + k) % 3) * 0.25f;
            for (const StgBuildTri &t : StageFileBuilder::Floor(x, z, x + 2, z + 2, y)) tris.push_back(t);
        }
    for (float at : {-7.0f, 12.5f})
        for (const StgBuildTri &t : StageFileBuilder::WallX(at, -30, 30, -20, 0, at > 0)) tris.push_back(t);
    b.zones = {{0, 0, 30, 30, b.AddMesh(tris), {}, {}}};
    return b;
}

// Every push and collect over the dense zone, with subtrees skipped and with the whole walk: the
// fighter's sphere, placement, push and contact and the collected triangles must be the same.
TEST_F(StageFixture, SkippingSubtreesGivesTheWholeWalksResults) {
    ASSERT_EQ(Bind(DenseZone()), 1);
    // The comparison needs this: on a mesh that is not noted as bounded both passes would walk
    // everything, and their agreement would prove nothing.
    ASSERT_EQ(ColMesh_IsBounded(BtlStage_GetZone(0)->mesh), 1) << "the builder's boxes bound their triangles";
    static BobjWork work[2];
    static BtlObj obj[2];
    static StgColTriList lists[2];
    // The fixed seed repeats the same cases from run to run, so the case number printed by a
    // failure can be looked up again.
    std::mt19937 rng(161);
    auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    int pushed = 0, collected = 0;
    for (int n = 0; n < 3000; n++) {
        // Every fourth case uses a small sphere. Most of those lie under the minimum radius of 4
        // and so also run through the raising of the radius.
        const float r = n % 4 == 0 ? uni(0.3f, 3) : uni(3, 14);
        // The start height goes from one unit clear of the ground to a centre slightly below it,
        // which mixes misses, touches and deep overlaps.
        const Vec4 from = P(uni(-25, 25), uni(-r - 1, 0.5f), uni(-25, 25));
        const Vec4 to = P(Hv(from.x) + uni(-6, 6), Hv(from.y) + uni(-1, 1), Hv(from.z) + uni(-6, 6));
        int results[2], hits[2];
        for (int skip = 0; skip < 2; skip++) {
            ColWalk_SetSphereSkipForTest(skip);
            BtlObj &o = obj[skip];
            memset(&o, 0, sizeof o);
            memset(&work[skip], 0, sizeof work[skip]);
            o.charaWork = Port_Addr(&work[skip]);
            o.scale = kOne;
            o.body.radius = o.body.curRadius = Fv(r);
            o.body.prev = Port_Addr(&o.body.sphere[0]);
            o.body.cur = Port_Addr(&o.body.sphere[1]);
            ColSphere_Set(&o.body.sphere[0], &from, Fv(r));
            ColSphere_Set(&o.body.sphere[1], &to, Fv(r));
            o.xf.pos = to;
            results[skip] = StgCol_UpdateFighter(&o, 0, n % 2);
            CpSphere s{};
            ColSphere_Set(&s, &to, Fv(r));
            hits[skip] = StgCol_CollectSphere(&s, &lists[skip]);
        }
        ColWalk_SetSphereSkipForTest(1);
        ASSERT_EQ(results[0], results[1]) << "case " << n;
        // The bodies are copied so that their addresses can be made comparable while the objects
        // themselves keep usable ones.
        BtlObjBody body[2] = {obj[0].body, obj[1].body};
        for (int k = 0; k < 2; k++) {  // the sphere addresses as offsets into their own object
            body[k].cur -= Port_Addr(&obj[k]);
            body[k].prev -= Port_Addr(&obj[k]);
        }
        ASSERT_EQ(memcmp(&body[0], &body[1], sizeof body[0]), 0) << "case " << n;
        ASSERT_EQ(memcmp(&obj[0].xf, &obj[1].xf, sizeof obj[0].xf), 0) << "case " << n;
        ASSERT_EQ(memcmp(work[0].stageContact, work[1].stageContact, sizeof work[0].stageContact), 0) << "case " << n;
        ASSERT_EQ(work[0].contact, work[1].contact) << "case " << n;
        ASSERT_EQ(hits[0], hits[1]) << "case " << n;
        ASSERT_EQ(lists[0].count, lists[1].count) << "case " << n;
        // Only the first `count` triangles are compared. The lists are static, so what lies beyond
        // may be left over from an earlier case.
        ASSERT_EQ(memcmp(lists[0].tris, lists[1].tris, sizeof(CpTri) * lists[0].count), 0) << "case " << n;
        pushed += results[0];
        collected += hits[0];
    }
    // Guards against an empty comparison: if hardly any case touched the stage, equal results
    // would say little about the skipping.
    EXPECT_GT(pushed, 300);
    EXPECT_GT(collected, 300);
}

// A leaf box moved off its triangle (a damaged or hand-made tree): the mesh is not noted, and the
// collect still meets the triangle where a skip by the leaf's box alone would miss it.
TEST_F(StageFixture, AMeshWhoseBoxesMissTheirTrianglesIsWalkedWhole) {
    StageFileBuilder b;
    b.zones = {{0, 0, 50, 50, b.AddMesh({StageFileBuilder::Floor(-10, -10, 10, 10, 0)[0]}), {}, {}}};
    std::vector<u8> bytes = b.Build();
    // Both are minimum x, y, z and then maximum x, y, z. The moved box is a sliver three units
    // above the floor, near the corner of the test sphere's own box.
    const float leaf[6] = {-10, 0, -10, 10, 0, 10}, moved[6] = {1.9f, -3, 1.9f, 2, -3, 2};
    size_t at = 0;
    while (at + sizeof leaf <= bytes.size() && memcmp(&bytes[at], leaf, sizeof leaf)) at += 4;
    // Makes sure the search found the leaf box and did not just run off the end of the data before
    // the bytes are overwritten.
    ASSERT_LT(at + sizeof leaf, bytes.size()) << "the leaf box in the file";
    memcpy(&bytes[at], moved, sizeof moved);
    Load(bytes);
    StgModel_InitStage();
    ASSERT_EQ(BtlStage_IsReady(), 1);
    const GAddr mesh = BtlStage_GetZone(0)->mesh;
    EXPECT_EQ(ColMesh_IsBounded(mesh), 0);
    static StgColTriList list;
    CpSphere s{};
    // With radius 2 the sphere's box spans y -3 to 1 and x and z -2 to 2, so it still meets the
    // moved leaf box. The sphere does not: the nearest corner (1.9, -3, 1.9) is about 3.35 from
    // its centre. A skip by distance to the box would therefore lose the triangle.
    Vec4 c = P(0, -1, 0);
    ColSphere_Set(&s, &c, Fv(2));
    EXPECT_EQ(StgCol_CollectSphere(&s, &list), 1);
    EXPECT_EQ(list.count, 1u);
    ColMesh_NoteBounded(mesh);  // what a skip without the check would do
    EXPECT_EQ(StgCol_CollectSphere(&s, &list), 0);
}

// ---- probes ----

TEST_F(StageFixture, TheGroundProbeTakesTheHighestFloorStrictlyBelowMinY) {
    StageFileBuilder b = FourZones();
    std::vector<StgBuildTri> two = StageFileBuilder::Floor(0, -50, 100, 50, -12);
    // With y pointing down, the floor at -12 is the higher one. It is added first, so finding -5
    // in some cases cannot come from taking the first floor met.
    for (const StgBuildTri &t : StageFileBuilder::Floor(0, -50, 100, 50, -5)) two.push_back(t);
    for (const StgBuildTri &t : Wall(60)) two.push_back(t);  // walls are never floors
    b.zones[0].mesh = b.AddMesh(two);
    ASSERT_EQ(Bind(b), 1);
    struct Case {
        float minY, want;
    } cases[] = {{-40, -12}, {-12, -5}, {-8, -5}, {-5, 100000}};
    for (const Case &c : cases) {
        static StgGroundOut out;
        out = StgGroundOut{};
        out.pos = P(30, 0, 10);
        ColBox box;
        // The box is a thin column that ends exactly at minY, so its lower end lies above the
        // floors being looked for and the probe has to reach down itself.
        Vec4 ctr = P(30, c.minY - 1, 10), half = P(0.1f, 1, 0.1f);
        ColBox_SetCenterHalf(&box, &ctr, &half);
        StgGround_Probe(0, &box, &out, Fv(c.minY));
        EXPECT_EQ(Hv(out.pos.y), c.want) << c.minY;
    }
    // On a triangle's edge (the floors' diagonal) counts as inside.
    static StgGroundOut edge;
    edge.pos = P(50, 0, 0);
    ColBox box;
    Vec4 ctr = P(50, -50, 0), half = P(0.1f, 1, 0.1f);
    ColBox_SetCenterHalf(&box, &ctr, &half);
    StgGround_Probe(0, &box, &edge, Fv(-50));
    EXPECT_EQ(Hv(edge.pos.y), -12.0f);
    EXPECT_EQ(Hv(edge.nrm.y), -1.0f);
}

struct ShadowCase {
    float bottom;  // the object's lowest y over a floor at 0
    // The alpha expected is (50 - height) / 30, limited to 0 to 1: at a height of 35 it is 15 / 30
    // = 0.5. An object sunk to y 5, below the floor, keeps full strength.
    float alpha;
    int count;
};
class ShadowFade : public StageFixture, public testing::WithParamInterface<ShadowCase> {};
TEST_P(ShadowFade, FadesFromTwentyToFifty) {
    const ShadowCase &c = GetParam();
    StageFileBuilder b = FourZones();
    ASSERT_EQ(Bind(b), 1);
    static ObjShadowTri tris[8];
    // Minimum x, y, z and then maximum x, y, z. Since y grows downwards, the object's bottom is
    // the maximum and its top lies 30 above it.
    f32 box[6] = {Fv(40), Fv(c.bottom - 30), Fv(-10), Fv(60), Fv(c.bottom), Fv(10)};
    int n = StgShadow_Collect(0, box, 8, tris);
    EXPECT_NEAR(Hv(StgShadow_GetOut()->alpha), c.alpha, 1e-5) << c.bottom;
    EXPECT_EQ(StgShadow_GetOut()->count, c.count) << c.bottom;
    // The number collected and the number to draw are separate. At -50 the floor is just within
    // the box extended 50 down, so 2 are collected, but the alpha is 0 and the drawn count is too.
    EXPECT_EQ(n, c.bottom >= -50 ? 2 : 0) << "collected under the extended box";
}
INSTANTIATE_TEST_SUITE_P(Cases, ShadowFade,
                         testing::Values(ShadowCase{0, 1, 2}, ShadowCase{-20, 1, 2}, ShadowCase{-35, 0.5f, 2},
                                         ShadowCase{-50, 0, 0}, ShadowCase{-80, 0, 0}, ShadowCase{5, 1, 2}));

TEST_F(StageFixture, NoFloorUnderTheShadowColumnGivesAlphaZero) {
    StageFileBuilder b = FourZones();
    // The standard floors have to go, or one of them would lie under the middle of the box. Each
    // zone then gets the new mesh, because its old index no longer fits the emptied list.
    b.meshes.clear();
    int side = b.AddMesh(StageFileBuilder::Floor(60, -50, 100, 50, 0));  // not under x 30
    for (StgBuildZone &z : b.zones) z.mesh = side;
    ASSERT_EQ(Bind(b), 1);
    static ObjShadowTri tris[8];
    // The box spans x 0 to 61, so its last unit lies over the floor that starts at 60 while its
    // middle, near 30, has none below. Triangles within the box are not enough to give a shadow.
    f32 box[6] = {Fv(0), Fv(-30), Fv(-10), Fv(61), Fv(-10), Fv(10)};  // reaches over the floor's edge
    StgShadow_Collect(0, box, 8, tris);
    EXPECT_EQ(StgShadow_GetOut()->alpha.bits, 0u);
    EXPECT_EQ(StgShadow_GetOut()->count, 0);
}

}  // namespace
