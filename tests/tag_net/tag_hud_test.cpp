// The tag HUD projection and the camera's stage ray over small synthetic collision blobs, including
// damaged ones between guard pages.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <random>

#include "battle/camera/tag_hud.h"
#include "battle/camera/view.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/stage/col.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "fake_world.h"
#include "support/stage_ray_blob.h"
#include "support/test_support.h"
#include "sys/heap.h"

namespace {
// A window of the memory image with a page that faults on either side.
constexpr u32 kWindow = 0x31000000, kPage = 0x1000, kWindowBytes = 0x40000;
u8 *sWindow;

void MapWindow() {
    if (sWindow) return;
    void *p = mmap(reinterpret_cast<void *>(uintptr_t{kWindow} - kPage), kWindowBytes + 2 * kPage,
                   PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    mprotect(p, kPage, PROT_NONE);
    mprotect(static_cast<u8 *>(p) + kPage + kWindowBytes, kPage, PROT_NONE);
    sWindow = static_cast<u8 *>(p) + kPage;
}

// Places n bytes so that they end at the upper guard page; returns their address.
GAddr Place(const std::string &bytes) {
    const u32 n = static_cast<u32>(bytes.size());
    const GAddr at = (kWindow + kWindowBytes - n) & ~15u;
    std::memcpy(Port_Ptr(at), bytes.data(), n);
    return at;
}

// A blob built for the address it will lie at (its size fixes the address).
struct Placed {
    SpecStage stage;
    GAddr base;
    u32 bytes;
};
Placed Build(const std::vector<RayZone> &zones, const std::vector<int> &objs = {}) {
    const u32 n = static_cast<u32>(RayBlob_Make(0, zones, objs).bytes.size());
    const GAddr at = (kWindow + kWindowBytes - n) & ~15u;
    const RayBlob b = RayBlob_Make(at, zones, objs);
    Place(b.bytes);
    return {{b.zoneCount, b.zones, b.objCount, b.objs}, at, n};
}

f32 Ray(const Placed &p, std::array<float, 3> from, std::array<float, 3> to) {
    const f32 a[3] = {F(from[0]), F(from[1]), F(from[2])}, b[3] = {F(to[0]), F(to[1]), F(to[2])};
    return SpecCamera_StageRayIn(&p.stage, p.base, p.bytes, a, b);
}

RayZone Zone(std::vector<RayTri> tris) { return RayZone{{0, 0}, {100, 100}, std::move(tris), {}}; }

class StageRay : public ::testing::Test {
protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        MapWindow();
    }
};

TEST_F(StageRay, AWallStopsTheRayWhereItStands) {
    const Placed p = Build({Zone(RayBlob_Wall(5.0f, 8))});
    EXPECT_FLOAT_EQ(H(Ray(p, {0, 0, 1}, {10, 0, 1})), 0.5f);
    EXPECT_FLOAT_EQ(H(Ray(p, {0, 0, 1}, {20, 0, 1})), 0.25f);
    // Short of the wall, behind it, or passing beside it: free.
    EXPECT_EQ(Ray(p, {0, 0, 1}, {4, 0, 1}).bits, kOne.bits);
    EXPECT_EQ(Ray(p, {6, 0, 1}, {10, 0, 1}).bits, kOne.bits);
    EXPECT_EQ(Ray(p, {0, 0, 60}, {10, 0, 60}).bits, kOne.bits);
}

TEST_F(StageRay, ExcludedPolygonsAndBrokenObjectsFollowTheirFlags) {
    struct Case {
        const char *name;
        int flags;
        float want;
    };
    const Case cases[] = {{"plain", 0, 0.5f},           {"bit 0x40", 0x40, 1.0f},         {"bit 0x20", 0x20, 1.0f},
                          {"bit 27", 0x08000000, 1.0f}, {"bit 26", 0x04000000, 1.0f},     {"other bits", 0x11, 0.5f}};
    for (const Case &c : cases) {
        auto wall = RayBlob_Wall(5.0f, 2);
        for (RayTri &t : wall) t.flags = c.flags;
        const Placed p = Build({Zone(wall)});
        EXPECT_FLOAT_EQ(H(Ray(p, {0, 0, 1}, {10, 0, 1})), c.want) << c.name;
    }
    // Object meshes: the intact mesh while the object stands, the broken one once it is broken.
    for (int broken : {0, 1}) {
        RayZone z = Zone({});
        z.recs.push_back({0, 0, RayBlob_Wall(2.0f, 2)});
        z.recs.push_back({1, 0, RayBlob_Wall(8.0f, 2)});
        z.recs.push_back({0, 5, RayBlob_Wall(1.0f, 2)});  // no such object
        const Placed p = Build({z}, {broken});
        EXPECT_FLOAT_EQ(H(Ray(p, {0, 0, 1}, {10, 0, 1})), broken ? 0.8f : 0.2f) << broken;
    }
}

TEST_F(StageRay, OutOfRangeCountsEndThatPartWithoutAHit) {
    // A record count larger than the blob can hold tests only the zone's own mesh.
    RayZone z = Zone(RayBlob_Wall(6.0f, 2));
    z.recs.push_back({0, 0, RayBlob_Wall(2.0f, 2)});
    Placed p = Build({z}, {0});
    EXPECT_FLOAT_EQ(H(Ray(p, {0, 0, 1}, {10, 0, 1})), 0.2f);
    const u32 big = p.bytes / 16 + 1;
    std::memcpy(Port_Ptr<u8>(p.stage.zones + 20), &big, 4);
    EXPECT_FLOAT_EQ(H(Ray(p, {0, 0, 1}, {10, 0, 1})), 0.6f);
    // Zone counts past the blob and a blob of no size: free.
    p = Build({Zone(RayBlob_Wall(5.0f, 2))});
    for (u32 count : {0u, p.bytes / 64 + 1, 0xFFFFFFFFu}) {
        SpecStage s = p.stage;
        s.zoneCount = count;
        const f32 a[3] = {kZero, kZero, kOne}, b[3] = {F(10), kZero, kOne};
        EXPECT_EQ(SpecCamera_StageRayIn(&s, p.base, p.bytes, a, b).bits, kOne.bits) << count;
    }
    const f32 a[3] = {kZero, kZero, kOne}, b[3] = {F(10), kZero, kOne};
    EXPECT_EQ(SpecCamera_StageRayIn(&p.stage, p.base, 0, a, b).bits, kOne.bits);
}

TEST_F(StageRay, ADeepTreeLosesItsDeepestBranchesWithoutFailing) {
    // 300 triangles in a chain of inner nodes: every node's right child is a leaf, its left the rest.
    Placed p = Build({Zone(RayBlob_Wall(5.0f, 300))});
    EXPECT_FLOAT_EQ(H(Ray(p, {0, 0, 1}, {10, 0, 1})), 0.5f);
    // Rewire the tree into a left-leaning list 300 deep: the walk stops at the stack's bound.
    const GAddr mesh = Port_Ptr<u32>(p.stage.zones)[1];
    const s32 nodeOfs = Port_Ptr<s32>(mesh)[3];
    s32 *nodes = Port_Ptr<s32>(p.base + 4u * static_cast<u32>(nodeOfs));
    const s32 count = Port_Ptr<s32>(mesh)[0];
    for (s32 i = 0; i + 1 < count; i++) {
        nodes[i * 8 + 6] = i + 1;  // left
        nodes[i * 8 + 7] = i + 1;  // right: the same child twice doubles the stack each level
    }
    const f32 r = Ray(p, {0, 0, 1}, {10, 0, 1});
    EXPECT_TRUE(r.bits == kOne.bits || H(r) == 0.5f);
}

TEST_F(StageRay, RandomBlobsNeverReadOutsideTheirBounds) {
    std::mt19937 rng(1234);
    const Placed good = Build({Zone(RayBlob_Wall(5.0f, 64))}, {0, 1});
    const std::string base(Port_Ptr<const char>(good.base), good.bytes);
    for (int i = 0; i < 1000; i++) {
        std::string bytes = base;
        // Damage some words with small numbers, offsets near the blob and random bits.
        const int hits = 1 + static_cast<int>(rng() % 16);
        for (int h = 0; h < hits; h++) {
            const size_t at = (rng() % (bytes.size() / 4)) * 4;
            u32 v;
            switch (rng() % 4) {
            case 0: v = rng() % 64; break;
            case 1: v = good.base + rng() % (good.bytes + 256); break;
            case 2: v = static_cast<u32>(-static_cast<s32>(rng() % 4)); break;
            default: v = static_cast<u32>(rng()); break;
            }
            std::memcpy(&bytes[at], &v, 4);
        }
        std::memcpy(Port_Ptr(good.base), bytes.data(), bytes.size());
        SpecStage s = good.stage;
        if (i % 7 == 0) s.zoneCount = rng() % 8;
        if (i % 11 == 0) s.objCount = rng();
        const f32 a[3] = {F(-20), F(0), F(1)}, b[3] = {F(20), F(static_cast<float>(i % 5)), F(1)};
        const f32 r = SpecCamera_StageRayIn(&s, good.base, good.bytes, a, b);
        ASSERT_TRUE(r <= kOne && r >= kZero) << i;
    }
}

TEST(TagHud, ProjectionAtTheNearValueIsNotDrawn) {
    // A plain projection: w = z, x and y offset by the GS window.
    f32 m[16] = {};
    m[0] = m[5] = kOne;
    m[11] = kOne;
    struct Case {
        float z, nearZ;
        int front;
        float x, y;
    };
    const Case cases[] = {{2.0f, 2.0f, 0, 256, 224}, {1.0f, 2.0f, 0, 256, 224}, {4.0f, 2.0f, 1, 0, 0}};
    for (const Case &c : cases) {
        f32 p[3] = {F(4096.0f * 4), F(4096.0f * 4), F(c.z)}, out[3];
        // x = (0 + 4 * 4096) / 4 - 1792 = 2304 and the same less 32 for y when in front.
        EXPECT_EQ(ThProject(m, p, F(c.nearZ), out), c.front) << c.z;
        EXPECT_FLOAT_EQ(H(out[2]), c.z);
        if (!c.front) {
            EXPECT_FLOAT_EQ(H(out[0]), c.x);
            EXPECT_FLOAT_EQ(H(out[1]), c.y);
        } else {
            EXPECT_FLOAT_EQ(H(out[0]), 4096.0f * 4 / 4 - 1792);
            EXPECT_FLOAT_EQ(H(out[1]), 4096.0f * 4 / 4 - 1824);
        }
    }
}

TEST(TagHud, RearDirectionOnTheCameraAxis) {
    World_Reset();
    // The identity view captured in a tag battle.
    static View view;
    std::memset(&view, 0, sizeof view);
    for (int i = 0; i < 4; i++) view.world2view2.row[i][i] = kOne;
    World().tagActive = 1;
    TagBattle_HudCaptureView(Port_Addr(&view));
    World().tagActive = 0;
    f32 out[2];
    const f32 above[3] = {kZero, F(-3.0f), kZero};
    TagBattle_HudRear(above, out);
    EXPECT_EQ(out[0].bits, kZero.bits);
    EXPECT_FLOAT_EQ(H(out[1]), -3.0f);
    const f32 eye[3] = {kZero, kZero, kZero};
    TagBattle_HudRear(eye, out);
    EXPECT_FLOAT_EQ(H(out[1]), 1.0f);
    const f32 side[3] = {F(2.0f), kZero, F(5.0f)};
    TagBattle_HudRear(side, out);
    EXPECT_FLOAT_EQ(H(out[0]), 2.0f);
    EXPECT_FLOAT_EQ(H(out[1]), -5.0f);
    // The identity view looks along z: basis (1, 0, 0, 1).
    f32 basis[4];
    ASSERT_EQ(TagBattle_HudCamera(basis), 1);
    EXPECT_FLOAT_EQ(H(basis[0]), 1.0f);
    EXPECT_FLOAT_EQ(H(basis[3]), 1.0f);
    // Heads: an actor index equal to the count has no marker.
    f32 head[4];
    EXPECT_EQ(TagBattle_HudHead(TagBattle_Count(), head), 0);
    EXPECT_EQ(TagBattle_HudHead(-1, head), 0);
    TagHud_ResetForTest();
    EXPECT_EQ(TagBattle_HudCamera(basis), 0);
}

// The loaded stage as the full ray finds it: a record whose zones lie in a heap block.
GAddr sStageRecord, sMeshBase;
alignas(16) u8 sStageFile[96];

TEST_F(StageRay, TheLoadedStageIsFoundAndAvoided) {
    World_Reset();
    Heap_ResetForTest();
    const std::vector<RayZone> zones = {Zone(RayBlob_Wall(5.0f, 4))};
    const u32 n = static_cast<u32>(RayBlob_Make(0, zones).bytes.size());
    const GAddr at = Heap_Alloc(static_cast<int>(n), 16, 0, 0);
    ASSERT_NE(at, 0u);
    const RayBlob b = RayBlob_Make(at, zones);
    std::memcpy(Port_Ptr(at), b.bytes.data(), n);
    std::memset(sStageFile, 0, sizeof sStageFile);
    std::memcpy(sStageFile + 56, &b.zoneCount, 4);
    std::memcpy(sStageFile + 60, &b.zones, 4);
    sStageRecord = Port_Addr(sStageFile);
    sMeshBase = at;
    BtlStage_SetRecordForTest(sStageRecord);
    ColMesh_SetBase(sMeshBase);
    struct Case {
        float prev, eye, want;
    };
    // 2 units short of the wall; never behind where the camera was; a free move stays.
    for (Case c : {Case{0, 10, 3}, Case{4, 6, 4}, Case{0, 4, 4}}) {
        Vec4 eye{F(c.eye), kZero, F(1), kOne}, prev{F(c.prev), kZero, F(1), kOne};
        SpecCamera_AvoidStage(&eye, &prev);
        EXPECT_FLOAT_EQ(H(eye.x), c.want) << c.prev << " " << c.eye;
    }
    const f32 a[3] = {kZero, kZero, kOne}, e[3] = {F(10), kZero, kOne};
    EXPECT_FLOAT_EQ(H(SpecCamera_StageRay(a, e)), 0.5f);
    // While the stage changes, or without its blob in the heap, the ray is free.
    gBattleWork.flags |= kBwStageLoad;
    EXPECT_EQ(SpecCamera_StageRay(a, e).bits, kOne.bits);
    gBattleWork.flags &= ~u64{kBwStageLoad};
    sMeshBase = at + 16;
    ColMesh_SetBase(sMeshBase);
    EXPECT_EQ(SpecCamera_StageRay(a, e).bits, kOne.bits);
    sStageRecord = sMeshBase = 0;
    BtlStage_SetRecordForTest(0);
    ColMesh_SetBase(0);
    EXPECT_EQ(SpecCamera_StageRay(a, e).bits, kOne.bits);
}
}  // namespace

