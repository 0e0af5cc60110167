// Collision primitives at their boundaries, and the mesh walk's order and collect.
#include <cmath>
#include <functional>
#include <random>

#include "stage_fixture.h"

namespace {

// The smaller corner comes first; nothing here sorts the coordinates.
ColBox Box(float x0, float y0, float z0, float x1, float y1, float z1) {
    return ColBox{{Fv(x0), Fv(y0), Fv(z0)}, {Fv(x1), Fv(y1), Fv(z1)}};
}
// The direction is stored as given, without scaling to unit length, and with w 0.
ColRay Ray(Vec4 o, float dx, float dy, float dz) { return ColRay{o, Vec4{Fv(dx), Fv(dy), Fv(dz), kZero}}; }
// A triangle in the plane y = 0 whose front face looks up (-y).
CpTri FloorTri() { return CpTri{{P(0, 0, 0), P(10, 0, 0), P(0, 0, 10)}, Vec4{kZero, kMinusOne, kZero, kZero}}; }
// A box with unrotated axes centred on (cx, 0, 0), with half sizes hx, 1 and 1. The centre goes in
// twice, to Init and as the matrix's translation row. The cases below count on the box standing at
// cx, not at twice that.
ColObb Obb(float cx, float hx) {
    ColObb o{};
    Vec4 c = P(cx, 0, 0);
    ColObb_Init(&o, &c, Fv(hx), Fv(1), Fv(1));
    Mtx44 m{};
    m.row[0] = Vec4{kOne, kZero, kZero, kZero};
    m.row[1] = Vec4{kZero, kOne, kZero, kZero};
    m.row[2] = Vec4{kZero, kZero, kOne, kZero};
    m.row[3] = c;
    ColObb_Update(&o, &m);
    return o;
}

// A case is one condition that must be true. When several checks are joined in it, a failure gives
// the case's name but not the check that broke.
struct PrimCase {
    const char *name;
    std::function<bool()> holds;
};

class ColPrim : public StageFixture, public testing::WithParamInterface<PrimCase> {};

// The lambda runs here, after the fixture's SetUp, and not while the table is being built.
TEST_P(ColPrim, Holds) { EXPECT_TRUE(GetParam().holds()) << GetParam().name; }

const PrimCase kPrimCases[] = {
    {"boxes sharing a face overlap",
     [] {
         // Both boxes have a face at x = 1; equal bounds count as overlap.
         ColBox a = Box(0, 0, 0, 1, 1, 1), b = Box(1, 0, 0, 2, 1, 1);
         return ColBox_Overlaps(&a, &b) == 1;
     }},
    {"boxes apart by a hair do not",
     [] {
         ColBox a = Box(0, 0, 0, 1, 1, 1), b = Box(1.0001f, 0, 0, 2, 1, 1);
         return ColBox_Overlaps(&a, &b) == 0;
     }},
    {"a point on a face is contained",
     [] {
         ColBox a = Box(0, 0, 0, 1, 1, 1);
         // x lies on the largest face and z on the smallest, so both ends of the range are
         // inclusive.
         Vec4 p = P(1, 0.5f, 0);
         return ColBox_ContainsPoint(&a, &p) == 1;
     }},
    {"a ray from inside returns its origin",
     [] {
         ColBox a = Box(0, 0, 0, 10, 10, 10);
         ColRay r = Ray(P(2, 3, 4), 1, 0, 0);
         Vec4 out{};
         // The point found is the origin (2, 3, 4) itself and not the exit at x = 10; its w must
         // be exactly 1.
         return ColBox_ClipRay(&a, &r, &out) == 1 && Hv(out.x) == 2 && Hv(out.y) == 3 && Hv(out.z) == 4 &&
                out.w.bits == kOne.bits;
     }},
    {"a parallel ray outside never enters",
     [] {
         ColBox a = Box(0, 0, 0, 10, 10, 10);
         ColRay r = Ray(P(-5, 20, 5), 1, 0, 0);  // outside on x and y, no motion in y
         Vec4 out{};
         return ColBox_ClipRay(&a, &r, &out) == 0;
     }},
    {"a ray missing a face by under 0.001 enters",
     [] {
         ColBox a = Box(0, 0, 0, 10, 10, 10);
         // y is 0.0005 above the top face, inside the tolerance, and the ray enters at x = 0.
         ColRay r = Ray(P(-5, 10.0005f, 5), 1, 0, 0);
         Vec4 out{};
         return ColBox_ClipRay(&a, &r, &out) == 1 && Hv(out.x) == 0;
     }},
    {"a ray missing a face by 0.002 does not",
     [] {
         ColBox a = Box(0, 0, 0, 10, 10, 10);
         ColRay r = Ray(P(-5, 10.002f, 5), 1, 0, 0);
         Vec4 out{};
         return ColBox_ClipRay(&a, &r, &out) == 0;
     }},
    {"a ray pointing away does not enter",
     [] {
         ColBox a = Box(0, 0, 0, 10, 10, 10);
         // The line does cross the box, but behind the origin: x = 0 would need a step of -5.
         ColRay r = Ray(P(-5, 5, 5), -1, 0, 0);
         Vec4 out{};
         return ColBox_ClipRay(&a, &r, &out) == 0;
     }},
    {"oriented boxes touching on a face overlap",
     [] {
         // Half sizes of 1 around 0 and 2 make the faces meet at x = 1; the next case opens a gap
         // of 0.01.
         ColObb a = Obb(0, 1), b = Obb(2, 1);
         return ColObb_Overlaps(&a, &b) == 1;
     }},
    {"oriented boxes apart do not",
     [] {
         ColObb a = Obb(0, 1), b = Obb(2.01f, 1);
         return ColObb_Overlaps(&a, &b) == 0;
     }},
    {"a segment ending on a triangle's front hits at fraction 1",
     [] {
         CpTri t = FloorTri();
         // The segment moves towards +y, against the normal (0, -1, 0), and its end lies on the
         // plane, which still counts as a hit.
         ColSeg s{P(2, -5, 2), P(2, 0, 2)};
         Vec4 pos{};
         f32 d = kZero;
         return ColSeg_TestTri(&s, &t, &pos, &d) == 1 && d.bits == kOne.bits && Hv(pos.y) == 0;
     }},
    {"a segment through the back face misses",
     [] {
         CpTri t = FloorTri();
         // The same line travelled towards -y meets the triangle from behind.
         ColSeg s{P(2, 5, 2), P(2, -5, 2)};
         Vec4 pos{};
         f32 d = kZero;
         return ColSeg_TestTri(&s, &t, &pos, &d) == 0;
     }},
    {"a segment halfway through hits at one half",
     [] {
         CpTri t = FloorTri();
         ColSeg s{P(2, -5, 2), P(2, 5, 2)};
         Vec4 pos{};
         f32 d = kZero;
         // The plane is 5 of 10 units along, and the fraction must be one half to the bit.
         return ColSeg_TestTri(&s, &t, &pos, &d) == 1 && d.bits == kHalf.bits;
     }},
    {"overlapping spheres sweep at t 0",
     [] {
         CpSphere a{}, b{};
         Vec4 pa = P(0, 0, 0), pb = P(1, 0, 0), m = P(0, 0, 0);
         ColSphere_Set(&a, &pa, kOne), ColSphere_Set(&b, &pb, kOne);
         // Starts at 1 so that the 0 expected below has to be written by the sweep.
         f32 t = kOne;
         return ColSphere_SweepSphere(&a, &b, &m, &m, &t) == 1 && t.bits == 0;
     }},
    {"spheres without relative motion never hit",
     [] {
         // Both spheres move by the same (1, 0, 0), so the gap of 10 - 1 - 1 = 8 never closes.
         CpSphere a{}, b{};
         Vec4 pa = P(0, 0, 0), pb = P(10, 0, 0), m = P(1, 0, 0);
         ColSphere_Set(&a, &pa, kOne), ColSphere_Set(&b, &pb, kOne);
         f32 t = kZero;
         return ColSphere_SweepSphere(&a, &b, &m, &m, &t) == 0;
     }},
    {"coincident sphere centres separate along x",
     [] {
         CpSphere a{}, b{};
         Vec4 p = P(3, 3, 3);
         ColSphere_Set(&a, &p, kOne), ColSphere_Set(&b, &p, kOne);
         Vec4 pa{}, pb{}, n{};
         // Equal centres give no direction to push along, so the normal falls back to +x; the
         // first sphere goes towards -x and the second towards +x.
         return ColSphere_SeparateSphere(&a, &b, &pa, &pb, &n) == 1 && n.x.bits == kOne.bits && n.y.bits == 0 &&
                Hv(pa.x) < 3 && Hv(pb.x) > 3;
     }},
    {"a sphere centre inside a box reports face z",
     [] {
         ColObb o = Obb(0, 2);
         CpSphere s{};
         Vec4 c = P(0.5f, 0.2f, 0.3f);
         ColSphere_Set(&s, &c, kOne);
         Vec4 n{}, pos{};
         f32 depth = kZero;
         // From (0.5, 0.2, 0.3) the nearest faces are 1.5, 0.8 and 0.7 away on x, y and z. The
         // depth is the 0.7 to the z face plus the radius 1. It is compared with a margin because
         // 0.3 has no exact float.
         return ColSphere_ContactObb(&s, &o, &n, &pos, &depth) == 1 && Hv(n.z) == 1 &&
                std::fabs(Hv(depth) - 1.7f) < 1e-5f;
     }},
    {"a degenerate triangle is 1e8 away",
     [] {
         CpTri t{{P(0, 0, 0), P(1, 0, 0), P(2, 0, 0)}, Vec4{}};
         Vec4 p = P(0, 1, 0);
         // The three vertices lie on one line. The true squared distance would be 1, so 1e8 is a
         // marker and not a measurement; the null parameter pointers are accepted.
         return Hv(ColTri_DistSqPoint(&p, &t, nullptr, nullptr)) == 1e8f;
     }},
    {"line parameters of non-unit directions are 0",
     [] {
         Vec4 p1 = P(0, 0, 0), d1 = P(2, 0, 0), p2 = P(0, 1, 0), d2 = P(0, 0, 1);
         d1.w = d2.w = kZero;
         // Set to 1 first, so the zeros have to be written by the call. d1 has length 2, which
         // makes it the direction that is not unit.
         f32 s = kOne, t = kOne;
         Col_LineLineParams(&s, &t, &p1, &d1, &p2, &d2);
         return s.bits == 0 && t.bits == 0;
     }},
    {"a sweep onto a floor stops one radius above it",
     [] {
         CpTri t = FloorTri();
         CpCapsule cap{P(2, -10, 2), P(2, 10, 2), kOne};
         CpSweep sw{};
         ColSweep_FromCapsule(&sw, &cap);
         Vec4 pos{};
         f32 d = kZero;
         // d is a distance here, unlike the fraction of the segment test: the centre starts at y =
         // -10 and stops at -1, after 9 of its 20 units.
         return ColSweep_TestTri(&sw, &t, &pos, &d) == 1 && Hv(d) == 9 && Hv(pos.y) == -1;
     }},
    {"a sweep along the front face's normal is ignored",
     [] {
         CpTri t = FloorTri();
         // The capsule travels towards -y, the way the front face looks, so it comes from behind.
         CpCapsule cap{P(2, 10, 2), P(2, -10, 2), kOne};
         CpSweep sw{};
         ColSweep_FromCapsule(&sw, &cap);
         Vec4 pos{};
         f32 d = kZero;
         return ColSweep_TestTri(&sw, &t, &pos, &d) == 0;
     }},
};

// No name function is given, because these names contain spaces, which test names may not; the
// cases are numbered instead.
INSTANTIATE_TEST_SUITE_P(Cases, ColPrim, testing::ValuesIn(kPrimCases));

// A hand-built tree: root 0 with children 1 (left) and 2 (right), 2 with leaves 3 and 4. The walk
// visits leaf 1 (triangle 11), then 3 (13), then 4 (14), and a collect keeps counting when full.
struct WalkTree {
    ColMesh mesh;
    u32 pad[2];
    ColNode nodes[5];
};
WalkTree sTree;
// At file scope because the walk callbacks are lambdas without captures and get a null context.
std::vector<int> sVisited;

TEST_F(StageFixture, WalkGoesLeftFirstAndCollectKeepsCounting) {
    // Used for every node and for the query, so no branch is ruled out by its box and the order
    // seen is the tree's own.
    ColBox all = Box(-1, -1, -1, 1, 1, 1);
    auto node = [&](int i, s32 l, s32 r) { sTree.nodes[i] = ColNode{all, l, r}; };
    // A right child of -1 marks a leaf, whose left field then holds the triangle number.
    node(0, 1, 2), node(1, 11, -1), node(2, 3, 4), node(3, 13, -1), node(4, 14, -1);
    // The mesh finds its nodes by an offset counted in 4-byte words, hence the division; offsetof
    // takes in the padding.
    sTree.mesh = ColMesh{5, 0, 0, static_cast<s32>(offsetof(WalkTree, nodes) / 4), 0, 0};
    ColMesh_SetBase(Port_Addr(&sTree));
    sVisited.clear();
    int r = ColMesh_WalkBox(&sTree.mesh, &all, nullptr, [](const ColNode *n, void *) {
        sVisited.push_back(n->left);
        // A nonzero result does not end the walk: leaf 14 is still visited after 13 returns 1.
        return n->left == 13 ? 1 : 0;
    });
    EXPECT_EQ(r, 1) << "the OR of the callback results";
    EXPECT_EQ(sVisited, (std::vector<int>{11, 13, 14}));

    static u16 buf[2];
    EXPECT_EQ(ColMesh_CollectBox(2, buf, &sTree.mesh, &all), 2) << "a full buffer drops the leaf";
    // Capacity 0 with a null buffer gives the full number of leaves, whereas a buffer that is too
    // small gives the number stored.
    EXPECT_EQ(ColMesh_CollectBox(0, nullptr, &sTree.mesh, &all), 3) << "without a buffer every leaf counts";
    EXPECT_EQ(buf[0], 11);
    EXPECT_EQ(buf[1], 13);

    // A damaged tree whose right child loops back to the root stops after nodeCount visits.
    node(2, 3, 0);
    sVisited.clear();
    ColMesh_WalkBox(&sTree.mesh, &all, nullptr, [](const ColNode *n, void *) {
        sVisited.push_back(n->left);
        return 0;
    });
    // The bound is what matters: without a limit the loop from node 2 back to the root would never
    // end.
    EXPECT_LE(sVisited.size(), 5u);
}

}  // namespace

namespace {
// Random patterns drawn so that boxes and triangles land near each other's boundaries: values
// from a small grid (equal values, both zeros), any pattern, and ordinary floats.
struct Draw {
    // A fixed seed, so a failing case number comes up again on the next run.
    std::mt19937 rng{1610};
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    // Any 32 bits, which takes in infinities, NaNs and denormals.
    f32 Any() { return F32(static_cast<u32>(rng())); }
    static float Host(f32 v) {
        float f;
        memcpy(&f, &v.bits, 4);
        return f;
    }
    f32 Near() {
        switch (rng() % 4) {
        // Steps of 0.5 from -2 to 2: a draw of 7 gives (7 - 4) * 0.5 = 1.5. The cast to int comes
        // before the subtraction, since an unsigned value could not go below zero.
        case 0: return Fv(static_cast<float>(static_cast<int>(rng() % 9) - 4) * 0.5f);
        case 1: return F32(rng() & 1 ? 0x80000000u : 0u);
        case 2: return Any();
        default: return Fv(Uniform(-3, 3));
        }
    }
};
}  // namespace

TEST_F(StageFixture, BoxOverlapFollowsTheConsoleCompareOnAnyPatterns) {
    Draw d;
    for (int n = 0; n < 300000; n++) {
        ColBox a, b;
        // The bounds are drawn independently, so a minimum may lie above its maximum, and such
        // boxes must follow the same rule.
        for (int i = 0; i < 3; i++) a.min[i] = d.Near(), a.max[i] = d.Near(), b.min[i] = d.Near(), b.max[i] = d.Near();
        int expect = 1;
        // Boxes are apart on an axis when one starts strictly after the other ends, tested both
        // ways round; one such axis is enough.
        for (int i = 0; i < 3; i++)
            if (__gtsf2(a.min[i].bits, b.max[i].bits) > 0 || __gtsf2(b.min[i].bits, a.max[i].bits) > 0) expect = 0;
        ASSERT_EQ(ColBox_Overlaps(&a, &b), expect) << "case " << n;
    }
}

// The sphere test against the distance routine it shortcuts: triangles of every size from a
// hundredth of the radius to many radii, at distances crowding the radius and the filter's
// margin, around centres up to and past the filter's coordinate limit; both results and the
// closest point must be the routine's.
TEST_F(StageFixture, SphereTriangleTestEqualsTheDistanceRoutine) {
    Draw d;
    int hits = 0, misses = 0;
    for (int n = 0; n < 400000; n++) {
        // From about 0.003 to about 3,162.
        const float radius = std::pow(10.0f, d.Uniform(-2.5f, 3.5f));
        const float reach = std::pow(2.0f, d.Uniform(-17, 18));  // magnitude of the centre
        Vec4 c = P(d.Uniform(-reach, reach), d.Uniform(-reach, reach), d.Uniform(-reach, reach));
        // A direction away from the centre at a distance near the radius or the margin.
        float dir[3], len = 0;
        for (float &v : dir) v = d.Uniform(-1, 1), len += v * v;
        // The small term keeps the division below from meeting a zero length.
        len = std::sqrt(len) + 1e-6f;
        // Every third case lies within a tenth of the radius, where hit and miss are hardest to
        // tell apart.
        const float dist = radius * (n % 3 == 0 ? d.Uniform(0.9f, 1.1f) : d.Uniform(0.5f, 3.0f));
        const float size = radius * std::pow(10.0f, d.Uniform(-2, 1.5f));
        CpTri tri;
        for (int k = 0; k < 3; k++) {
            float v[3];
            for (int i = 0; i < 3; i++) v[i] = Draw::Host(c[i]) + dir[i] / len * dist + d.Uniform(-size, size);
            tri.v[k] = P(v[0], v[1], v[2]);
        }
        if (n % 17 == 0) tri.v[2] = tri.v[1];            // degenerate
        // For n = 23 this is the y of vertex 2. The vertex and the axis change with n, the axis
        // between x and y.
        if (n % 23 == 0) tri.v[n % 3][n % 2] = d.Any();  // any pattern in a vertex
        tri.nrm = Vec4{kZero, kMinusOne, kZero, kZero};
        CpSphere s;
        ColSphere_Set(&s, &c, Fv(radius));
        if (n % 29 == 0) s.radiusSq = d.Any();  // a radius square that is not the radius's

        f32 ps = kZero, pt = kZero;
        const f32 dsq = ColTri_DistSqPoint(&s.center, &tri, &ps, &pt);
        // A distance equal to the radius counts as a hit.
        const int expect = dsq > s.radiusSq ? 0 : 1;
        // The constant is the bit pattern of 1e8f, the marker for a degenerate triangle. Radii up
        // to 3,162 have squares near 1e7, so it passes as a hit when the square was replaced by a
        // random pattern above.
        if (expect && dsq.bits == 0x4CBEBC20u) continue;  // a degenerate triangle inside a vast sphere: no point
        // Both points start at (7, 7, 7) and want changes on a hit alone, so the comparison also
        // proves that a miss leaves the output untouched.
        Vec4 pos = P(7, 7, 7), want = pos;
        if (expect) {
            ColTri_GetPoint(&want, &tri, ps, pt);
            want.w = kOne;
        }
        ASSERT_EQ(ColSphere_TestTri(&pos, &s, &tri), expect) << "case " << n;
        // Compared byte by byte, so even a zero of the other sign fails.
        ASSERT_EQ(memcmp(&pos, &want, sizeof pos), 0) << "case " << n;
        (expect ? hits : misses)++;
    }
    // Guards the draw itself: if a change to the ranges made nearly all cases hits or misses, the
    // loop would still pass while testing little.
    EXPECT_GT(hits, 10000);
    EXPECT_GT(misses, 10000);
}
