// The stage model: octree culling into the visibility table, the batched box test against the
// corner-by-corner one, parts hidden by breaking, debris fading by camera distance, texture
// animation, the material draw's uploads, and damaged trees and indexes refused without reading or
// writing outside the stage file.
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "battle/flow/battle_work.h"
#include "battle/stage/stg_model.h"
#include "gfx/tex.h"
#include "gfx_fixture.h"
#include "vu0/vu0.h"

namespace {
inline f32 Fv(float v) {
    f32 r;
    memcpy(&r.bits, &v, 4);
    return r;
}

// A stage file built by hand in the memory image: the record at its start, then what is added.
struct StageMem {
    alignas(64) static inline u8 bytes[1 << 16];
    u32 used = 0;
    GAddr Base() const { return Port_Addr(bytes); }
    GAddr Take(u32 n, u32 align = 16) {
        used = (used + align - 1) / align * align;
        GAddr a = Base() + used;
        used += n;
        return a;
    }
    template <class T>
    T *At(GAddr a) {
        return Port_Ptr<T>(a);
    }
    BtlStage *Rec() { return At<BtlStage>(Base()); }
};

class StageModelTest : public GfxTest {
protected:
    StageMem m;
    GAddr ret = 0;  // a vertex chain: one return tag
    static constexpr u32 kVis = 64;

    void SetUp() override {
        GfxTest::SetUp();
        Vu0_Init();
        BtlStage_ResetForTest();
        StgModel_ResetForTest();
        gBattleWork.flags = 0;
        memset(StageMem::bytes, 0xEE, sizeof StageMem::bytes);
        m.Take(sizeof(BtlStage));
        memset(m.Rec(), 0, sizeof(BtlStage));
        ret = m.Take(16);
        m.At<GsQword>(ret)->d[0] = Dma_Tag(kDmaTagRet, 0, 0);
        m.At<GsQword>(ret)->d[1] = 0;
        m.Rec()->vis = m.Take(kVis);
        m.Rec()->visSize = kVis;
        memset(m.At<u8>(m.Rec()->vis), 0, kVis);
        GAddr tex = m.Take(sizeof(TexFile) + 2 * sizeof(TexEntry));
        TexFile *tf = m.At<TexFile>(tex);
        memset(tf, 0, sizeof(TexFile) + 2 * sizeof(TexEntry));
        tf->count = 2;
        tf->ent = tex + 32;
        m.Rec()->tex = tex;
        BtlStage_SetRecordForTest(m.Base());
        BtlStage_SetFileForTest(m.Base(), sizeof StageMem::bytes);
    }
    void TearDown() override {
        BtlStage_ResetForTest();
        StgModel_ResetForTest();
        GfxTest::TearDown();
    }
    static u8 Vis(u32 i) { return static_cast<u8>(StgModel_IsVisible(i)); }
    GAddr Mesh(u16 visIdx) {
        GAddr a = m.Take(sizeof(StgMMesh));
        *m.At<StgMMesh>(a) = StgMMesh{visIdx, 0, 0, 0, {}, ret, 0};
        return a;
    }
    // A part at (x, y, z) with one mesh of table index visIdx.
    GAddr Part(float x, float y, float z, u16 visIdx, u16 flags = 1, GAddr node = 0) {
        GAddr list = m.Take(4);
        *m.At<GAddr>(list) = Mesh(visIdx);
        GAddr p = m.Take(kStgMPartBytes);
        StgPart *part = m.At<StgPart>(p);
        *part = StgPart{1, flags, list, node, Fv(5), Fv(x), Fv(y), Fv(z)};
        return p;
    }
    GAddr Cell(float x, float y, float z, int depth, std::vector<GAddr> parts, std::vector<GAddr> children = {}) {
        GAddr list = parts.empty() ? 0 : m.Take(4 * static_cast<u32>(parts.size()));
        for (size_t i = 0; i < parts.size(); i++) m.At<GAddr>(list)[i] = parts[i];
        GAddr c = m.Take(sizeof(StgMCell));
        StgMCell *cell = m.At<StgMCell>(c);
        *cell = StgMCell{0, {}, 7, Fv(x), Fv(y), Fv(z), depth, static_cast<s32>(parts.size()), list};
        for (size_t i = 0; i < children.size(); i++) cell->child[i] = children[i];
        return c;
    }
    void Root(GAddr cell, float r = 100) {
        m.Rec()->octree = cell;
        m.Rec()->octreeSize = Fv(r);
    }
    // The camera at the origin looking down +z (the view's depth grows ahead).
    GAddr View() {
        GAddr v = m.Take(sizeof(::View));
        ::View *view = m.At<::View>(v);
        memset(view, 0, sizeof *view);
        Mtx_StoreIdentity(&view->world2view);
        view->scissor.scissorX0 = 0, view->scissor.scissorX1 = 512;
        view->pos = Vec4{kZero, kZero, kZero, kOne};
        view->screenDist = Fv(512), view->nearZ = Fv(10), view->farZ = Fv(10000);
        return v;
    }
};

TEST_F(StageModelTest, CellsOutsideHideAndCellsInsideShowTheirSubtrees) {
    // Inside: a small cell straight ahead; its child holds a part far off screen, marked untested.
    GAddr farPart = Part(5000, 0, 500, 1);
    GAddr insideChild = Cell(0, 0, 500, 4, {farPart});
    GAddr hidden = Part(0, 0, 500, 2, 0);  // flags bit 0 clear: broken away
    GAddr inside = Cell(0, 0, 500, 3, {Part(0, 0, 500, 3), hidden}, {insideChild});
    // Outside: far to the right; its child holds a part straight ahead, never reached.
    GAddr outsideChild = Cell(0, 0, 500, 4, {Part(0, 0, 500, 4)});
    GAddr outside = Cell(5000, 0, 500, 3, {Part(5000, 0, 500, 5)}, {outsideChild});
    // The root straddles the frustum: its parts are tested one by one.
    GAddr root = Cell(0, 0, 500, 0, {Part(0, 0, 500, 6), Part(0, 5000, 500, 7)}, {inside, outside});
    Root(root);
    StgModel_Cull(View());
    struct Want {
        u32 idx;
        u8 vis;
    };
    for (const Want &w : {Want{1, 1}, Want{2, 0}, Want{3, 1}, Want{4, 0}, Want{5, 0}, Want{6, 1}, Want{7, 0}})
        EXPECT_EQ(Vis(w.idx), w.vis) << "mesh " << w.idx;
    EXPECT_EQ(StgModel_GetCellVis(root), 1);
    EXPECT_EQ(StgModel_GetCellVis(inside), 0);
    EXPECT_EQ(StgModel_GetCellVis(outside), 2);
    EXPECT_EQ(StgModel_GetCellVis(outsideChild), 7) << "children of an outside cell are not visited";
}

TEST_F(StageModelTest, UnculledListAndHiddenStage) {
    GAddr parts = m.Take(2 * kStgMPartBytes);
    GAddr a = Part(0, 0, 9000, 10), b = Part(0, 0, 9000, 11, 0);
    memcpy(m.At<u8>(parts), m.At<u8>(a), kStgMPartBytes);
    memcpy(m.At<u8>(parts + kStgMPartBytes), m.At<u8>(b), kStgMPartBytes);
    GAddr list = m.Take(sizeof(StgMPartList));
    *m.At<StgMPartList>(list) = StgMPartList{2, parts};
    m.Rec()->partListCount = 1;
    m.Rec()->partLists = list;
    const GAddr v = View();
    StgModel_Cull(v);
    EXPECT_EQ(Vis(10), 1);
    EXPECT_EQ(Vis(11), 1) << "the first list is drawn without culling or flags";
    m.Rec()->flags = 1;  // hidden: the table is cleared and nothing marked
    StgModel_Cull(v);
    EXPECT_EQ(Vis(10), 0);
}

struct BadTreeCase {
    const char *name;
    int kind;  // 0 a cell its own child, 1 a cell shared by two parents, 2 a chain 34 deep, 3 a child outside
    const char *error;
};
class BadTreeTest : public StageModelTest, public ::testing::WithParamInterface<BadTreeCase> {};

TEST_P(BadTreeTest, RefusedOnceAndNothingCulled) {
    const BadTreeCase &c = GetParam();
    GAddr root = 0;
    if (c.kind == 0) {
        root = Cell(0, 0, 500, 0, {Part(0, 0, 500, 1)});
        m.At<StgMCell>(root)->child[3] = root;
    } else if (c.kind == 1) {
        GAddr shared = Cell(0, 0, 500, 2, {Part(0, 0, 500, 1)});
        root = Cell(0, 0, 500, 0, {}, {Cell(0, 0, 500, 1, {}, {shared}), Cell(0, 0, 500, 1, {}, {shared})});
    } else if (c.kind == 2) {
        GAddr cell = Cell(0, 0, 500, 0, {Part(0, 0, 500, 1)});
        for (int d = 0; d < 33; d++) cell = Cell(0, 0, 500, 0, {}, {cell});
        root = cell;
    } else {
        root = Cell(0, 0, 500, 0, {Part(0, 0, 500, 1)}, {static_cast<GAddr>(m.Base() + sizeof StageMem::bytes - 32)});
    }
    Root(root);
    const GAddr v = View();
    testing::internal::CaptureStderr();
    StgModel_Cull(v);
    StgModel_Cull(v);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
    EXPECT_EQ(err.find("qor:"), err.rfind("qor:")) << "one line per bound stage";
    EXPECT_EQ(Vis(1), 0);
}
INSTANTIATE_TEST_SUITE_P(Trees, BadTreeTest,
                         ::testing::Values(BadTreeCase{"Cycle", 0, "reached twice"},
                                           BadTreeCase{"Shared", 1, "reached twice"},
                                           BadTreeCase{"TooDeep", 2, "deeper than 32"},
                                           BadTreeCase{"Outside", 3, "outside the file"}),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(StageModelTest, TableIndexesStayInTheTable) {
    const u8 guard = Port_Ptr<u8>(m.Rec()->vis)[kVis - 1];
    Root(Cell(0, 0, 500, 3, {Part(0, 0, 500, kVis), Part(0, 0, 500, 0xFFFF), Part(0, 0, 500, kVis - 1)}));
    StgModel_Cull(View());
    EXPECT_EQ(Vis(kVis), 0);
    EXPECT_EQ(Vis(0xFFFF), 0);
    EXPECT_EQ(Vis(kVis - 1), 1);
    EXPECT_EQ(Port_Ptr<u8>(m.Rec()->vis)[kVis - 1], guard) << "the file is never written";
    m.Rec()->visSize = kVis / 2;
    StgModel_Cull(View());
    EXPECT_EQ(Vis(kVis - 1), 0);
}

// ---- the box test ----

// The box test corner by corner, every outcode bit of every corner, as the frustum was first
// tested: the batched corners and the skipped divisions must give the same answer.
int RefTestBox(const StgFrustum *fr, f32 x, f32 y, f32 z, f32 h) {
    u32 andCode = 0x3F, orCode = 0;
    for (int k = 0; k < 8; k++) {
        Vec4 c{k & 1 ? x - h : x + h, k & 2 ? y - h : y + h, k & 4 ? z - h : z + h, kOne}, v, p;
        Mtx_MulVec4(&v, &fr->view, &c);
        Mtx_MulVec4(&p, &fr->proj, &v);
        f32 px = p.x / p.w, py = p.y / p.w, pz = p.z / p.w;
        u32 code = 0;
        if (px < kMinusOne) code |= 1;
        if (px > kOne) code |= 2;
        if (py < kMinusOne) code |= 4;
        if (py > kOne) code |= 8;
        if (pz < kZero) code |= 16;
        if (pz > kOne) code |= 32;
        andCode &= code;
        orCode |= code;
    }
    return !orCode ? 0 : andCode ? 2 : 1;
}

TEST_F(StageModelTest, BoxTestAgreesWithTheCornerByCornerTest) {
    std::mt19937 rng(65);
    std::uniform_real_distribution<float> unit(-1, 1);
    const GAddr v = View();
    ::View *view = m.At<::View>(v);
    int answers[3] = {};
    for (int round = 0; round < 40; round++) {
        // A turned and moved camera, narrow or wide, with its own near and far planes.
        Vec4 angles{Fv(3.14f * unit(rng)), Fv(3.14f * unit(rng)), Fv(0.3f * unit(rng)), kZero};
        Mtx_StoreIdentity(&view->world2view);
        Mtx_RotateZXY(&view->world2view, &view->world2view, &angles);
        view->world2view.m[3][0] = Fv(500 * unit(rng)), view->world2view.m[3][1] = Fv(200 * unit(rng));
        view->world2view.m[3][2] = Fv(500 * unit(rng));
        view->scissor.scissorX1 = round & 1 ? 256 : 512;
        view->nearZ = Fv(1 + 20 * (unit(rng) + 1)), view->farZ = Fv(3000 + 3000 * unit(rng));
        StgFrustum fr;
        StgFrustum_Build(view, &fr);
        for (int box = 0; box < 500; box++) {
            const float scale = box % 5 == 0 ? 5000 : 800;
            const f32 x = Fv(scale * unit(rng)), y = Fv(scale * unit(rng)), z = Fv(scale * unit(rng));
            // Halves from a speck to boxes around the camera; a few exact zeros and negatives.
            const f32 h = box % 97 == 0 ? kZero : Fv((box % 89 == 0 ? -1 : 1) * std::exp2(12 * (unit(rng) + 1) - 4));
            const int want = RefTestBox(&fr, x, y, z, h);
            ASSERT_EQ(StgFrustum_TestBox(&fr, x, y, z, h), want)
                << "round " << round << " box " << box << ": " << std::hex << x.bits << " " << y.bits << " " << z.bits
                << " " << h.bits;
            answers[want]++;
        }
    }
    // Every answer is met often: inside, straddling and outside.
    for (int a = 0; a < 3; a++) EXPECT_GT(answers[a], 500) << a;

    // Boxes whose corners project within a few steps of a plane, where a quotient's rounding
    // decides: a box ahead of the camera (turned about its axis) grows until a corner leaves, the
    // half where the answer changes is found by halving its bit pattern, then every pattern 64 steps
    // either side is tried.
    for (int round = 0; round < 200; round++) {
        Vec4 angles{kZero, kZero, Fv(3.14f * unit(rng)), kZero};
        Mtx_StoreIdentity(&view->world2view);
        Mtx_RotateZXY(&view->world2view, &view->world2view, &angles);
        view->scissor.scissorX1 = round & 1 ? 256 : 512;
        view->nearZ = Fv(10), view->farZ = Fv(5000);
        StgFrustum fr;
        StgFrustum_Build(view, &fr);
        const float depth = 1000 + 900 * unit(rng);
        const f32 x = Fv(0.5f * depth * unit(rng)), y = Fv(0.5f * depth * unit(rng)), z = Fv(depth);
        u32 lo = 0x3C000000, hi = 0x461C4000;  // halves 2^-7 and 10000
        const int small = RefTestBox(&fr, x, y, z, F32(lo));
        if (RefTestBox(&fr, x, y, z, F32(hi)) == small) continue;
        while (hi - lo > 1) {
            const u32 mid = lo + (hi - lo) / 2;
            (RefTestBox(&fr, x, y, z, F32(mid)) == small ? lo : hi) = mid;
        }
        for (u32 h = hi - 64; h <= hi + 64; h++)
            ASSERT_EQ(StgFrustum_TestBox(&fr, x, y, z, F32(h)), RefTestBox(&fr, x, y, z, F32(h)))
                << "round " << round << " half " << std::hex << h;
        answers[small]++;
    }
    // Values the batch declines (a denormal corner, an infinite one) take the corner-by-corner way.
    StgFrustum fr;
    StgFrustum_Build(view, &fr);
    for (u32 bits : {0x00000001u, 0x7F800000u, 0xFF7FFFFFu, 0x7F7FFFFFu})
        EXPECT_EQ(StgFrustum_TestBox(&fr, F32(bits), kZero, F32(0x43C80000), F32(0x41200000)),
                  RefTestBox(&fr, F32(bits), kZero, F32(0x43C80000), F32(0x41200000)))
            << std::hex << bits;
}

// ---- debris ----

struct DebrisCase {
    float dist;  // from the camera; nearZ is 10
    s32 left;    // frames of the break animation left
    u8 alpha;    // 0: not drawn
};
class DebrisTest : public StageModelTest, public ::testing::WithParamInterface<DebrisCase> {};

TEST_P(DebrisTest, FadesByDistanceAndByTheEndOfTheBreak) {
    const DebrisCase &c = GetParam();
    GAddr node = m.Take(sizeof(StgNode));
    StgNode *n = m.At<StgNode>(node);
    memset(n, 0, sizeof *n);
    n->mtx.row[3] = Vec4{kZero, kZero, Fv(c.dist), kOne};
    n->body = 1;
    GAddr piece = Part(0, 0, 0, 20, 1, node);
    GAddr pieces = m.Take(4);
    *m.At<GAddr>(pieces) = piece;
    GAddr obj = m.Take(sizeof(StgObj));
    StgObj *o = m.At<StgObj>(obj);
    memset(o, 0, sizeof *o);
    o->state = 3;
    o->pieceCount = 1;
    o->pieces = pieces;
    o->animEnd = 100;
    o->frame = 100 - c.left;
    m.Rec()->objCount = 1;
    m.Rec()->objs = obj;
    StgModel_Cull(View());
    EXPECT_EQ(Vis(20), c.alpha ? 1 : 0);
    if (c.alpha) { EXPECT_EQ(StgModel_GetDebrisAlpha(20), c.alpha); }
}
INSTANTIATE_TEST_SUITE_P(Pieces, DebrisTest,
                         ::testing::Values(DebrisCase{5, 60, 0}, DebrisCase{80, 60, 0}, DebrisCase{85, 60, 0},
                                           DebrisCase{90, 60, 25}, DebrisCase{110, 60, 128},
                                           DebrisCase{110, 15, 64}, DebrisCase{97.5f, 15, 32}));

// ---- texture animation ----

struct AnimCase {
    const char *name;
    u16 flags;
    std::vector<u32> frames;
    std::vector<u16> want;  // texture indexes after each step, starting from frames[0]
};
class TexAnimTest : public StageModelTest, public ::testing::WithParamInterface<AnimCase> {};

TEST_P(TexAnimTest, Runs) {
    const AnimCase &c = GetParam();
    GAddr frames = m.Take(4 * static_cast<u32>(c.frames.size()));
    for (size_t i = 0; i < c.frames.size(); i++) m.At<u32>(frames)[i] = c.frames[i];
    GAddr anim = m.Take(sizeof(StgMTexAnim));
    *m.At<StgMTexAnim>(anim) = StgMTexAnim{c.flags, static_cast<u16>(c.frames.size()), frames};
    GAddr mat = m.Take(sizeof(StgMMat));
    *m.At<StgMMat>(mat) = StgMMat{0, 0, 0, anim, static_cast<u16>(c.frames[0]), 0};
    std::vector<u16> got;
    for (size_t i = 0; i < c.want.size(); i++) {
        StgModel_StepTexAnim(m.At<StgMMat>(mat));
        got.push_back(StgModel_GetTexFrame(m.At<StgMMat>(mat)) & 0xFF);
    }
    EXPECT_EQ(got, c.want);
}
INSTANTIATE_TEST_SUITE_P(
    Frames, TexAnimTest,
    ::testing::Values(AnimCase{"PingPong", 4, {10, 11, 12}, {11, 12, 11, 10, 11, 12}},
                      AnimCase{"Loop", 5, {10, 11, 12}, {11, 12, 10, 11}},
                      AnimCase{"Stopped", 0, {10, 11, 12}, {10, 10}},
                      AnimCase{"OneFramePingPong", 4, {10}, {10, 10}},  // would read before its frames
                      AnimCase{"TwoFramePingPong", 4, {10, 11}, {11, 10, 11}}),
    [](const auto &i) { return std::string(i.param.name); });

// ---- drawing ----

TEST_F(StageModelTest, MaterialsWithoutVisibleMeshesUploadNothing) {
    GAddr meshes = m.Take(2 * sizeof(StgMMesh));
    *m.At<StgMMesh>(meshes) = StgMMesh{30, 0, 0, 0, {}, ret, 0};
    *m.At<StgMMesh>(meshes + 16) = StgMMesh{31, 0, 0, 0, {}, ret, 0};
    GAddr mats = m.Take(2 * sizeof(StgMMat));
    *m.At<StgMMat>(mats) = StgMMat{0, 1, meshes, 0, 0, 0};
    *m.At<StgMMat>(mats + 16) = StgMMat{1, 1, meshes + 16, 0, 0, 0};
    GAddr groups = m.Take(kStgMGroups * sizeof(StgMGroup));
    memset(m.At<u8>(groups), 0, kStgMGroups * sizeof(StgMGroup));
    m.At<StgMGroup>(groups)[1] = StgMGroup{0, 2, mats};
    m.Rec()->groupCount = kStgMGroups;
    m.Rec()->groups = groups;
    m.At<TexEntry>(m.At<TexFile>(m.Rec()->tex)->ent)[1].tex0 = 0xABC0000000000000ull;
    const GAddr v = View();
    StgModel_Cull(v);
    StgModel_MarkVisible(31);  // only the second material's mesh
    StgModel_Draw(v);
    const PktFrame f = Pending();
    ASSERT_EQ(f.error, "");
    const std::vector<u64> tex0 = f.WritesTo(kGsTex0_1);
    ASSERT_EQ(tex0.size(), 1u);
    EXPECT_EQ(tex0[0], (0xABC0000000000000ull & ~(0x3FFFull << 37)) | 10752 | 1ull << 34 | 12992ull << 37);
    int calls = 0;
    for (const PktTag &t : f.tags) calls += t.id == kDmaTagCall && t.addr == ret;
    EXPECT_EQ(calls, 1);
}
}  // namespace
