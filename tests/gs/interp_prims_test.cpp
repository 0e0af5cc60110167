// In-between pictures, plain pieces: pairing by signature and rank, the flat 2D, too-far and mutual rules,
// pieces carried by the camera's change, the depth encoding undone by reprojection, re-keyed kinds, the
// per-frame plan and its verification, the list counts and the fixed picture time.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gs/draw/gs_draw.h"
#include "gs/interp/gs_interp.h"
#include "port/console/sce_gs.h"
#include "port/core/env.h"
#include "port/gs/gs_entry.h"
#include "support/test_support.h"

namespace {
constexpr float kZMax = 65536.0f;

// Screen x = clip x / w (w 2) + px; column 2 scales depth by `depth`.
void Screen(float *m, float px, float depth = 1.0f) {
    for (int i = 0; i < 16; ++i) m[i] = 0.0f;
    m[0] = m[5] = 1.0f;
    m[10] = depth;
    m[15] = 2.0f;
    m[12] = 2.0f * px;
}

struct Lists {
    std::vector<GsDraw> draws;
    std::vector<Vtx> verts;
    std::vector<GsVuVtx> vuVerts;
    std::vector<u32> idx;
    std::vector<Vu0Uniform> uni;

    // Two still scenery blocks seen by a camera `pan` px to the side (previous frame) and with depth scaled.
    void Scenery(float pan, float depth = 1.0f, float offX = 0.0f, float offY = 0.0f) {
        if (vuVerts.empty())
            for (u32 i = 0; i < 16; ++i) {
                GsVuVtx v{};
                v.v[0] = static_cast<float>(20 * i), v.v[1] = static_cast<float>(10 * i), v.v[2] = 1.0f;
                vuVerts.push_back(v);
                idx.push_back(i);
            }
        for (int b = 0; b < 2; ++b) {
            Vu0Uniform u{};
            Screen(u.screen, pan, depth);
            u.misc[0] = offX, u.misc[1] = offY, u.misc[2] = kZMax;
            GsDraw d = Base();
            d.vu = 2, d.uniform = static_cast<int>(uni.size()), d.first = b ? 8 : 0, d.count = 8, d.object = 10 + b;
            uni.push_back(u);
            draws.push_back(d);
        }
    }
    static GsDraw Base() {
        GsDraw d{};
        d.target = 0, d.pipeline = 3, d.tex = 0x1000;
        d.scissor[2] = 640, d.scissor[3] = 448;
        return d;
    }
    // A plain draw of the triangles given by their first corners (each a small right triangle of side 8).
    void Tris(const std::vector<std::pair<float, float>> &at, int flat = 0, GsTex tex = 0x1000, float q = 1.0f,
              float s = 0.25f) {
        GsDraw d = Base();
        d.first = static_cast<u32>(verts.size()), d.count = static_cast<u32>(3 * at.size()), d.tex = tex;
        d.gs.sample2d = static_cast<float>(flat);
        for (const auto &[x, y] : at) {
            const float cx[3] = {0, 8, 0}, cy[3] = {0, 0, 8};
            for (int k = 0; k < 3; ++k) {
                Vtx v{};
                v.x = x + cx[k], v.y = y + cy[k], v.z = 0.25f;
                v.q = q * (1.0f + 0.01f * static_cast<float>(k));  // a surface seen at a slant: 3D
                v.s = s + 0.1f * static_cast<float>(k), v.t = 0.5f;
                verts.push_back(v);
            }
        }
        draws.push_back(d);
    }
    void Install() {
        gsList.draws = draws.data(), gsList.drawCount = static_cast<u32>(draws.size());
        gsList.verts = verts.data(), gsList.vertCount = static_cast<u32>(verts.size());
        gsList.vuVerts = vuVerts.data(), gsList.vuVertCount = static_cast<u32>(vuVerts.size());
        gsList.vuIdx = idx.data(), gsList.vuIdxCount = static_cast<u32>(idx.size());
        gsList.vuUni = uni.data(), gsList.vuUniCount = static_cast<u32>(uni.size());
    }
};

class InterpPrimsTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = {gsList.draws,       gsList.drawCount, gsList.verts,      gsList.vertCount, gsList.vuVerts,
                  gsList.vuVertCount, gsList.vuIdx,     gsList.vuIdxCount, gsList.vuUni,     gsList.vuUniCount,
                  gsTargetCount,      gGsMainFbp,       gsInterp,          gGsFrame};
        target_ = gsTargets[0];
        Test_ClearSwitches();
        Fresh();
    }
    void TearDown() override {
        GsInterp_ResetForTest();
        Test_ClearSwitches();
        gsList.draws = saved_.draws, gsList.drawCount = saved_.drawCount, gsList.verts = saved_.verts;
        gsList.vertCount = saved_.vertCount, gsList.vuVerts = saved_.vuVerts, gsList.vuVertCount = saved_.vuVertCount;
        gsList.vuIdx = saved_.idx, gsList.vuIdxCount = saved_.idxCount, gsList.vuUni = saved_.uni,
        gsList.vuUniCount = saved_.uniCount;
        gsTargetCount = saved_.targetCount, gGsMainFbp = saved_.mainFbp, gsInterp = saved_.interp;
        gGsFrame = saved_.frame;
        gsTargets[0] = target_;
    }
    void Fresh() {
        GsInterp_ResetForTest();
        gsTargetCount = 1;
        gsTargets[0].fbp = 0;
        gGsMainFbp = 0;
        gsInterp = 3;
        ASSERT_EQ(interp_alloc(), 1);
        for (u32 &w : gInterpWhy) w = 0;
        gInterpTrisBlended = gInterpTrisCamera = gInterpStatic = gInterpNotMutual = gInterpTris = 0;
    }
    // Frame end of `l`: records, pieces; the first picture's blocks when there is history.
    void End(Lists &l, double t) {
        ++gGsFrame;
        l.Install();
        interp_signatures();
        interp_prims();
        if (GsInterp_PrevCount()) interp_build(t, 1);
    }
    // Previous frame `was`, current frame `now`, the picture at t.
    const Vtx *Picture(Lists &was, Lists &now, double t) {
        End(was, t);
        interp_remember();
        End(now, t);
        interp_build_verts(t);
        return GsInterp_BlendVerts();
    }
    struct Saved {
        GsDraw *draws;
        u32 drawCount;
        Vtx *verts;
        u32 vertCount;
        GsVuVtx *vuVerts;
        u32 vuVertCount;
        u32 *idx;
        u32 idxCount;
        Vu0Uniform *uni;
        u32 uniCount;
        int targetCount, mainFbp, interp;
        u32 frame;
    } saved_{};
    GsTarget target_{};
};

// A particle that moved is blended; a flat 2D piece moves only a few pixels, and only with its texture.
TEST_F(InterpPrimsTest, PairedPiecesBlend) {
    struct Case {
        const char *name;
        int flat;
        float moveX;
        float sNow;  // texture s of the current piece (previous: 0.25)
        float wantX;
        int why;  // gInterpWhy entry counted, -1 none
    };
    const Case cases[] = {
        {"particle moved 10 px", 0, 10.0f, 0.25f, 95.0f, -1},
        {"particle still", 0, 0.0f, 0.25f, 100.0f, 3},
        {"flat 2D moved 4 px", 1, 4.0f, 0.25f, 98.0f, -1},
        {"flat 2D moved 6 px: too far", 1, 6.0f, 0.25f, 100.0f, 1},
        {"flat 2D, another picture", 1, 4.0f, 0.5f, 100.0f, 2},
        {"particle moved 120 px: too far", 0, 120.0f, 0.25f, 100.0f, 1},
    };
    for (const Case &c : cases) {
        Fresh();
        Lists was, now;
        was.Tris({{100.0f - c.moveX, 50.0f}}, c.flat);
        now.Tris({{100.0f, 50.0f}}, c.flat, 0x1000, 1.0f, c.sNow);
        const Vtx *v = Picture(was, now, 0.5);
        EXPECT_FLOAT_EQ(v[0].x, c.wantX) << c.name;
        EXPECT_FLOAT_EQ(v[1].x, c.wantX + 8.0f) << c.name;
        EXPECT_FLOAT_EQ(v[0].y, 50.0f) << c.name;
        EXPECT_EQ(v[0].s, now.verts[0].s) << c.name << ": only positions move";
        EXPECT_EQ(gInterpTrisBlended, c.why < 0 ? 1u : 0u) << c.name;
        for (int w = 0; w < 5; ++w) EXPECT_EQ(gInterpWhy[w], w == c.why ? 1u : 0u) << c.name << " why " << w;
    }
}

// A piece is looked for among the previous pieces within 48 ranks of where its rank says it should be.
TEST_F(InterpPrimsTest, PartnerWithin48Ranks) {
    struct Case {
        u32 partnerRank;
        int found;
    };
    // One current piece aligns with the last of 60 previous pieces (rank 59).
    const Case cases[] = {{59, 1}, {11, 1}, {10, 0}};
    for (const Case &c : cases) {
        Fresh();
        Lists was, now;
        std::vector<std::pair<float, float>> at;
        for (u32 k = 0; k < 60; ++k) at.push_back({k == c.partnerRank ? 296.0f : 10.0f + 3.0f * k, 400.0f});
        was.Tris(at);
        now.Tris({{300.0f, 200.0f}});
        // The others lie 200 px away, out of reach; the partner is 4 px to the left.
        for (u32 k = 0; k < 3; ++k) was.verts[3 * c.partnerRank + k].y = now.verts[k].y;
        const Vtx *v = Picture(was, now, 0.5);
        EXPECT_FLOAT_EQ(v[0].x, c.found ? 298.0f : 300.0f) << c.partnerRank;
        EXPECT_EQ(gInterpTrisBlended, static_cast<u32>(c.found)) << c.partnerRank;
        EXPECT_EQ(gInterpWhy[1], c.found ? 0u : 1u) << c.partnerRank;
    }
}

// Pieces that swap places are not flown across each other, a candidate much closer to another current piece is
// left to that one (not mutual), and equally near candidates go to the lower rank.
TEST_F(InterpPrimsTest, SwapsAndMutualPartners) {
    struct Case {
        const char *name;
        std::vector<std::pair<float, float>> was, now;
        std::vector<float> wantX;
        u32 notMutual, blended;
    };
    const Case cases[] = {
        {"swap", {{100, 50}, {200, 50}}, {{200, 50}, {100, 50}}, {200, 100}, 0, 0},
        {"closer to the other", {{0, 50}, {100, 50}}, {{60, 50}, {101, 50}}, {60, 100.5f}, 1, 1},
        // One piece aligns with the last of two: of two equally near candidates the first still wins.
        {"tie", {{90, 50}, {110, 50}}, {{100, 50}}, {95}, 0, 1},
    };
    for (const Case &c : cases) {
        Fresh();
        Lists was, now;
        was.Tris(c.was);
        now.Tris(c.now);
        const Vtx *v = Picture(was, now, 0.5);
        for (size_t k = 0; k < c.wantX.size(); ++k) EXPECT_FLOAT_EQ(v[3 * k].x, c.wantX[k]) << c.name << " " << k;
        EXPECT_EQ(gInterpNotMutual, c.notMutual) << c.name;
        EXPECT_EQ(gInterpTrisBlended, c.blended) << c.name;
    }
}

// Under a panning camera a ground decal that stands still in the world is carried by the camera's change; a
// piece that moves on its own is not.
TEST_F(InterpPrimsTest, StillPiecesFollowTheCamera) {
    struct Case {
        const char *name;
        float ownMove;  // the piece's own motion on screen besides the camera's
        int wasQuad;    // a frame ago it was drawn as two triangles sharing an edge (another signature)
        float wantX;
        u32 camera, blended, still, newKind;
    };
    // The camera pans 20 px: a still decal was at x + 20 a frame ago. Drawn anew, its corners still land on the
    // corners of its kind a frame ago.
    const Case cases[] = {
        {"decal", 0.0f, 0, 210.0f, 1, 0, 1, 0},
        {"walker", 30.0f, 0, 195.0f, 0, 1, 0, 0},
        {"decal cut anew", 0.0f, 1, 210.0f, 1, 0, 1, 0},
        {"walker cut anew", 30.0f, 1, 200.0f, 0, 0, 0, 1},
    };
    for (const Case &c : cases) {
        Fresh();
        Lists was, now;
        was.Scenery(20.0f);
        now.Scenery(0.0f);
        was.Tris({{220.0f - c.ownMove, 300.0f}});
        if (c.wasQuad) {
            const float x = 220.0f - c.ownMove, y = 300.0f;
            const float qx[6] = {0, 8, 0, 8, 0, 8}, qy[6] = {0, 0, 8, 0, 8, 8};
            was.verts.resize(was.verts.size() - 3);
            for (int k = 0; k < 6; ++k) {
                Vtx v{};
                v.x = x + qx[k], v.y = y + qy[k], v.z = 0.25f, v.q = 1.0f + 0.01f * static_cast<float>(k % 3);
                was.verts.push_back(v);
            }
            was.draws.back().count = 6;
        }
        now.Tris({{200.0f, 300.0f}});
        const Vtx *v = Picture(was, now, 0.5);
        const InterpViewState &view = GsInterp_View(0);
        ASSERT_EQ(view.agreed, 1) << c.name;
        ASSERT_EQ(view.haveD, 1) << c.name;
        ASSERT_EQ(view.cut, 0) << c.name;
        EXPECT_NEAR(v[0].x, c.wantX, 1e-3) << c.name;
        EXPECT_NEAR(v[2].y, 308.0f, 1e-3) << c.name;
        EXPECT_EQ(gInterpTrisCamera, c.camera) << c.name;
        EXPECT_EQ(gInterpTrisBlended, c.blended) << c.name;
        EXPECT_EQ(gInterpStatic, c.still) << c.name;
        EXPECT_EQ(gInterpWhy[0], c.newKind) << c.name;
    }
}

// Reprojection undoes the draw layer's depth encoding before the camera's change and applies it again after:
// a change that doubles depth doubles the depth the game wrote, not the encoded value.
TEST_F(InterpPrimsTest, ReprojectionUndoesTheDepthEncoding) {
    struct Case {
        const char *name;
        const char *sw;  // switch set, or null
        float Z;         // depth the game wrote
        float z;         // encoded depth of the vertex
        float want;      // encoded depth after the change
    };
    const Case cases[] = {
        {"near", nullptr, 1000.0f, (1000.0f + 2.5f) / kZMax, (2000.0f + 2.5f) / kZMax},
        {"at the far end", nullptr, kZMax - 2.0f, (kZMax - 2.0f + 0.5f) / kZMax, (2 * kZMax - 4.0f + 0.5f) / kZMax},
        {"exact fractions", "QOR_DEPTH_FRAC", 1000.0f, 1000.0f / kZMax, 2000.0f / kZMax},
        {"raw", "QOR_INTERP_ZRAW", 1000.0f, (1000.0f + 2.5f) / kZMax, 2.0f * (1000.0f + 2.5f) / kZMax},
    };
    for (const Case &c : cases) {
        Test_ClearSwitches();
        if (c.sw) setenv(c.sw, "1", 1);
        Fresh();
        Lists was, now;
        was.Scenery(0.0f, 2.0f, 16.0f, 8.0f);
        now.Scenery(0.0f, 1.0f, 16.0f, 8.0f);
        End(was, 0.5);
        interp_remember();
        End(now, 0.5);
        ASSERT_EQ(GsInterp_View(0).agreed, 1) << c.name;
        ASSERT_EQ(interp_view_select(GsInterp_View(0).id), 1) << c.name;
        Vtx v{};
        v.x = 100.0f, v.y = 60.0f, v.z = c.z, v.q = 0.5f;
        float x, y, z;
        ASSERT_EQ(interp_reproject(v, &x, &y, &z), 1) << c.name;
        EXPECT_FLOAT_EQ(x, 100.0f) << c.name;
        EXPECT_FLOAT_EQ(y, 60.0f) << c.name;
        EXPECT_NEAR(z, c.want, 1e-6) << c.name;
        // Behind the camera: no position.
        const float behind[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1};
        EXPECT_EQ(interp_reproject_with(behind, v, &x, &y, &z), 0) << c.name;
    }
}

// A piece whose texture changed (an animated texture) is re-keyed and still pairs; with two candidates of the
// same base it is not.
TEST_F(InterpPrimsTest, AnimatedTexturesKeepTheirPartner) {
    struct Case {
        const char *name;
        std::vector<GsTex> was;
        u32 blended;
    };
    const Case cases[] = {{"one earlier texture", {0x2000}, 1}, {"two earlier textures", {0x2000, 0x3000}, 0}};
    for (const Case &c : cases) {
        Fresh();
        Lists was, now;
        for (size_t k = 0; k < c.was.size(); ++k) was.Tris({{96.0f + 100.0f * k, 50.0f}}, 0, c.was[k]);
        now.Tris({{100.0f, 50.0f}}, 0, 0x4000);
        const Vtx *v = Picture(was, now, 0.5);
        EXPECT_FLOAT_EQ(v[0].x, c.blended ? 98.0f : 100.0f) << c.name;
        EXPECT_EQ(gInterpTrisBlended, c.blended) << c.name;
    }
}

// Runs: a piece grows while the next triangle shares two corners with the last one, up to 16 triangles.
TEST_F(InterpPrimsTest, PiecesFollowSharedEdges) {
    Lists l;
    l.Tris({{0, 0}});
    for (int k = 0; k < 20; ++k) {  // a strip of 20 triangles sharing edges
        Vtx a{}, b{}, c{};
        a.x = static_cast<float>(k), b.x = static_cast<float>(k + 1), c.x = static_cast<float>(k);
        a.y = 0, b.y = 0, c.y = 5;
        if (k > 0) a = l.verts[l.verts.size() - 2], c = l.verts.back();
        a.q = b.q = c.q = 1.0f;
        l.verts.push_back(a), l.verts.push_back(b), l.verts.push_back(c);
    }
    l.draws[0].count = static_cast<u32>(l.verts.size());
    l.Install();
    interp_prims();
    ASSERT_EQ(GsInterp_PrimCount(), 3u);
    u32 tris = 0;
    for (u32 i = 0; i < 3; ++i) tris += GsInterp_Prims()[i].tris;
    EXPECT_EQ(tris, 21u);
    for (u32 i = 1; i < 3; ++i) EXPECT_LE(interp_prim_cmp(GsInterp_Prims()[i - 1], GsInterp_Prims()[i]), 0);
    int sixteen = 0;
    for (u32 i = 0; i < 3; ++i) sixteen += GsInterp_Prims()[i].tris == 16;
    EXPECT_EQ(sixteen, 1);
    // Many pieces of several kinds: sorted by signature, then first vertex.
    Lists many;
    for (int d = 0; d < 5; ++d) {
        std::vector<std::pair<float, float>> at;
        for (int k = 0; k < 120; ++k) at.push_back({static_cast<float>((k * 37 + d) % 500), static_cast<float>(k)});
        many.Tris(at, 0, static_cast<GsTex>(0x1000 + (d % 3)));
    }
    many.Install();
    interp_prims();
    ASSERT_EQ(GsInterp_PrimCount(), 600u);
    for (u32 i = 1; i < 600; ++i) ASSERT_EQ(interp_prim_cmp(GsInterp_Prims()[i - 1], GsInterp_Prims()[i]), -1) << i;
}

// Later pictures of a game frame replay the plan; the verification mode rebuilds every replayed picture and
// leaves with 97 at the first difference.
TEST_F(InterpPrimsTest, PlanReplayEqualsFullBuild) {
    struct Case {
        const char *name;
        int spoil;
        int code;
        const char *message;
    };
    const Case cases[] = {{"equal", 0, 0, ""}, {"spoiled", 1, 97, "interp cache mismatch vertex="}};
    for (const Case &c : cases) {
        EXPECT_EXIT(
            {
                setenv("KRV_RENDER_TEST", "1", 1);
                setenv("KRV_INTERP_CACHE_VERIFY", "1", 1);
                Port_EnvResetForTest();
                Fresh();
                std::vector<Lists> frames(4);
                for (int f = 0; f < 4; ++f) {
                    Lists &l = frames[static_cast<size_t>(f)];
                    l.Scenery(10.0f * static_cast<float>(3 - f));
                    l.Tris({{200.0f + 10.0f * static_cast<float>(3 - f), 300.0f}}, 0, 0x5000);  // a decal
                    l.Tris({{50.0f + 7.0f * static_cast<float>(f), 80.0f}, {400.0f, 90.0f - static_cast<float>(f)}});
                    End(l, 0.25);
                    if (f > 0) {
                        for (int step = 1; step < 4; ++step) {
                            double t = step / 4.0;
                            if (step > 1) interp_build(t, 0);
                            if (c.spoil && step == 3) GsInterp_SpoilPlanForTest();
                            interp_build_verts(t);
                        }
                    }
                    interp_remember();
                }
                std::exit(gInterpTrisCamera > 0 && gInterpTrisBlended > 0 ? 0 : 5);
            },
            ::testing::ExitedWithCode(c.code), c.message)
            << c.name;
    }
}

// The plan's replay, without verification, gives the full build's vertices at each later t.
TEST_F(InterpPrimsTest, ReplayedPicturesMatchRebuiltOnes) {
    std::vector<std::vector<Vtx>> pictures[2];
    for (int off = 0; off < 2; ++off) {
        Test_ClearSwitches();
        if (off) setenv("QOR_INTERP_CACHE_OFF", "1", 1);
        Fresh();
        std::vector<Lists> frames(2);
        for (int f = 0; f < 2; ++f) {
            Lists &l = frames[static_cast<size_t>(f)];
            l.Scenery(f == 0 ? 15.0f : 0.0f);
            l.Tris({{215.0f - 15.0f * f, 300.0f}}, 0, 0x5000);  // a decal
            l.Tris({{50.0f + 9.0f * f, 80.0f}, {300.0f + 2.0f * f, 20.0f}});
            End(l, 0.125);
            if (f == 0) {
                interp_remember();
                continue;
            }
            for (int step = 1; step < 8; ++step) {
                if (step > 1) interp_build(step / 8.0, 0);
                interp_build_verts(step / 8.0);
                pictures[off].emplace_back(GsInterp_BlendVerts(), GsInterp_BlendVerts() + gsList.vertCount);
            }
        }
    }
    ASSERT_EQ(pictures[0].size(), pictures[1].size());
    for (size_t p = 0; p < pictures[0].size(); ++p)
        EXPECT_EQ(std::memcmp(pictures[0][p].data(), pictures[1][p].data(), pictures[0][p].size() * sizeof(Vtx)), 0)
            << "picture " << p;
    EXPECT_NE(pictures[0][0][0].x, pictures[0][6][0].x) << "the decal moves";
}

// A fixed picture time is taken only as a number from 0 to 1, and a refused one is reported once.
TEST_F(InterpPrimsTest, FixedPictureTime) {
    struct Case {
        const char *value;
        int ok;
        double t;
    };
    const Case cases[] = {{"0.25", 1, 0.25}, {"1", 1, 1.0}, {"0", 1, 0.0}, {"1.5", 0, 0},  {"-0.1", 0, 0},
                          {"nan", 0, 0},     {"inf", 0, 0}, {"abc", 0, 0}, {"0.5x", 0, 0}, {"", 0, 0}};
    for (const Case &c : cases) {
        Test_ClearSwitches();
        setenv("QOR_INTERP_T", c.value, 1);
        GsInterp_ResetForTest();
        testing::internal::CaptureStderr();
        double t = -7.0;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(interp_forced_t(&t), c.ok) << c.value;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(t, c.ok ? c.t : -7.0) << c.value;
        size_t lines = 0;
        for (char ch : err) lines += ch == '\n';
        EXPECT_EQ(lines, c.ok ? 0u : 1u) << c.value;
    }
    // A time outside 0..1 moves nothing.
    Test_ClearSwitches();
    Fresh();
    Lists was, now;
    was.Tris({{90.0f, 50.0f}});
    now.Tris({{100.0f, 50.0f}});
    for (double t : {1.5, -0.5, std::nan("")}) {
        const Vtx *v = Picture(was, now, t);
        EXPECT_EQ(v[0].x, 100.0f) << t;
    }
}

// The real frame's counts come back before every picture, for the targets in use.
TEST_F(InterpPrimsTest, CountsRestore) {
    const u32 keep[8] = {gsList.vertCount, gsList.vuVertCount, gsList.vuIdxCount, gsList.vuUniCount,
                         gsList.drawCount, gsList.skipped,     gsList.native,     gsTargets[1].draws};
    const int anchor = gsList.anchor;
    gsList.vertCount = 30, gsList.vuVertCount = 40, gsList.vuIdxCount = 50, gsList.vuUniCount = 6, gsList.drawCount = 7,
    gsList.anchor = 3;
    gsList.skipped = 2, gsList.native = 1, gsTargetCount = 2, gsTargets[0].draws = 5, gsTargets[1].draws = 9;
    interp_counts_save();
    gsList.vertCount = gsList.vuVertCount = gsList.vuIdxCount = gsList.vuUniCount = gsList.drawCount = gsList.skipped =
        gsList.native = 0;
    gsList.anchor = 0, gsTargets[0].draws = gsTargets[1].draws = 100;
    interp_counts_restore();
    EXPECT_EQ(gsList.vertCount, 30u);
    EXPECT_EQ(gsList.vuVertCount, 40u);
    EXPECT_EQ(gsList.vuIdxCount, 50u);
    EXPECT_EQ(gsList.vuUniCount, 6u);
    EXPECT_EQ(gsList.drawCount, 7u);
    EXPECT_EQ(gsList.anchor, 3);
    EXPECT_EQ(gsList.skipped, 2u);
    EXPECT_EQ(gsList.native, 1u);
    EXPECT_EQ(gsTargets[0].draws, 5u);
    EXPECT_EQ(gsTargets[1].draws, 9u);
    gsList.vertCount = keep[0], gsList.vuVertCount = keep[1], gsList.vuIdxCount = keep[2], gsList.vuUniCount = keep[3];
    gsList.drawCount = keep[4], gsList.skipped = keep[5], gsList.native = keep[6], gsTargets[1].draws = keep[7],
    gsList.anchor = anchor;
}
}  // namespace

namespace {
// The matching of one game frame can be printed: groups, big pieces and moved pairs.
TEST_F(InterpPrimsTest, DumpPrintsTheFrame) {
    Lists was, now;
    was.Scenery(20.0f);
    now.Scenery(0.0f);
    was.Tris({{90.0f, 50.0f}});
    now.Tris({{100.0f, 50.0f}});
    was.Tris({{-30.0f, 300.0f}}, 0, 0x7000);  // reaches past the left edge: tried by the camera first
    now.Tris({{-60.0f, 300.0f}}, 0, 0x7000);
    setenv("QOR_INTERP_DUMP", std::to_string(gGsFrame + 2).c_str(), 1);
    testing::internal::CaptureStderr();
    Picture(was, now, 0.5);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("tris 1: 1 now, 1 before; tested 1, landed 0;"), std::string::npos) << err;
    EXPECT_NE(err.find("by corners: 1 pieces, 2 corners tested, 0 landed -> 0 (by pieces 0)"), std::string::npos)
        << err;
    EXPECT_NE(err.find("tris 1 at -60,300..-52,308 q 1.00000..1.02000: by the camera 0"), std::string::npos) << err;
    EXPECT_NE(err.find("now 100,50..108,58 before 90,50..98,58 d 30"), std::string::npos) << err;
}
}  // namespace

namespace {
// The history of pieces follows the history of vertices: remembering a frame twice keeps its pieces, a frame
// whose pieces were never cut leaves none.
TEST_F(InterpPrimsTest, PieceHistoryFollowsTheVertices) {
    struct Case {
        const char *name;
        int twice;   // frame a remembered twice
        int uncutB;  // then frame b remembered without cutting its pieces
        u32 prevPieces;
    };
    const Case cases[] = {{"once", 0, 0, 1}, {"twice", 1, 0, 1}, {"uncut frame after", 0, 1, 0}};
    for (const Case &c : cases) {
        Fresh();
        Lists a, b;
        a.Tris({{10.0f, 10.0f}});
        b.Tris({{50.0f, 10.0f}, {90.0f, 10.0f}});
        End(a, 0.5);
        interp_remember();
        if (c.twice) interp_remember();
        if (c.uncutB) {
            ++gGsFrame;
            b.Install();
            interp_remember();
        }
        EXPECT_EQ(GsInterp_PrevPrimCount(), c.prevPieces) << c.name;
    }
}
}  // namespace
