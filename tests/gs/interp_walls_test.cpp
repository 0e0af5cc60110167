// In-between pictures: stage walls rebuilt from the meshes the game hands over. Which meshes a view draws,
// blending towards the wall's older mesh, the short way round for texture coordinates, culled quads, the
// substitution of the view's wall draws and its undoing, and the clipping, depth steps and perspective-correct
// texture coordinates of one triangle.
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gs/draw/gs_draw.h"
#include "gs/interp/gs_interp.h"
#include "interp_frames.h"
#include "port/console/sce_gs.h"
#include "port/gs/gpu_services.h"
#include "support/test_support.h"

namespace {
constexpr float kZMax = 65536.0f;
constexpr float kOffX = 1792.0f, kOffY = 1824.0f;  // the picture's centre at 256, 224

// The scene camera: at z -500 looking along z, no turn, 320 px focal length, picture centre at 2048, 2048 on the
// GS grid; depth 2 per unit of distance less 250.
struct Scene {
    float S[16];
    Scene() {
        GsCameraPose p{};
        p.q[3] = 1.0;
        p.eye[2] = -500.0;
        p.fx = p.fy = 320.0, p.cx = p.cy = 2048.0, p.zs = 2.0, p.zo = -250.0, p.scale = 1.0;
        double m[16];
        GsCamera_Matrix(p, m);
        for (int i = 0; i < 16; ++i) S[i] = static_cast<float>(m[i]);
    }
    // Where the scene camera draws a world point: picture x, y, depth before the bias, q.
    void Project(float x, float y, float z, float *out) const {
        float c[4];
        for (int r = 0; r < 4; ++r) c[r] = S[r] * x + S[4 + r] * y + S[8 + r] * z + S[12 + r];
        float q = 1.0f / c[3];
        out[0] = c[0] * q - kOffX, out[1] = c[1] * q - kOffY, out[2] = c[2] * q, out[3] = q;
    }
};
const Scene kScene;

// One wall mesh as the game hands it over: a single quad of 200 x 200 units at depth 1000, moved by dx.
struct Mesh {
    int key = 1, second = 0, culled = 0;
    float shiftPx = 0;  // moves its screen matrix (another camera)
    float dx = 0, s = 0.5f, camZ = 2000;
    void Record() const {
        float S[16], cam[3] = {0, 0, camZ}, v[24][16] = {}, z = 1000;
        std::memcpy(S, kScene.S, sizeof S);
        S[12] += shiftPx;
        const float corners[4][2] = {{100, 100}, {300, 100}, {100, 300}, {300, 300}};
        for (int c = 0; c < 4; ++c) {
            v[c][0] = corners[c][0] + dx, v[c][1] = corners[c][1], v[c][2] = z;
            v[c][8] = s, v[c][9] = 0.25f;
            v[c][12] = v[c][13] = v[c][14] = 200, v[c][15] = 300;  // alpha beyond 255 is clamped
        }
        const int quads[1][4] = {{0, 1, 2, 3}};
        static int keys[8];
        Port_WallMesh(&keys[key], second, culled, S, cam, &v[0][0], 1, &quads[0][0], 0x1234);
    }
};

class InterpWallTest : public ::testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        GsDraw_ResetForTest();
        GsInterp_ResetForTest();
        gsTargetCount = 1;
        gsTargets[0].fbp = 0;
        gGsMainFbp = 0;
        gsInterp = 1;
        ASSERT_EQ(interp_alloc(), 1);
    }
    void TearDown() override {
        GsInterp_ResetForTest();
        saved_.Restore();
        GsDraw_ResetForTest();
        Test_ClearSwitches();
    }
    // Two frames of one still scene, the current one with two wall draws (q 0.5), built for time t.
    void Frames(double t) {
        was_ = std::make_unique<InterpFrame>();
        now_ = std::make_unique<InterpFrame>(kGsVertMax);
        for (InterpFrame *f : {was_.get(), now_.get()}) {
            f->Scene(0, 0);
            for (Vu0Uniform &u : f->uni) {
                std::memcpy(u.screen, kScene.S, sizeof u.screen);
                u.misc[0] = kOffX, u.misc[1] = kOffY, u.misc[2] = kZMax;
            }
        }
        for (int w = 0; w < 2; ++w) {
            for (int k = 0; k < 3; ++k) {
                Vtx v{};
                v.x = 60.0f + 10 * k + 100 * w, v.y = 60.0f + 5 * k, v.z = 0.5f, v.q = 1.0f / 1000;
                now_->verts[now_->vertCount++] = v;
            }
            now_->PlainDraw(now_->vertCount - 3, 3, 1);
        }
        was_->Install();
        interp_signatures();
        interp_remember();
        now_->Install();
        interp_signatures();
        ASSERT_NE(interp_build(t, 1), 0);
        ASSERT_EQ(GsInterp_View(0).agreed, 1);
    }
    GsDraw &WallDraw(int w) { return now_->draws[now_->draws.size() - 2 + static_cast<size_t>(w)]; }

    std::unique_ptr<InterpFrame> was_, now_;
    InterpListsSaved saved_;
};

// Which meshes a view draws and how its wall draws are substituted.
TEST_F(InterpWallTest, MeshesOfTheView) {
    struct Case {
        const char *name;
        std::vector<Mesh> meshes;  // oldest first
        int test;
        double t;
        u32 made;  // vertices made
        float x0;  // world x of the first new vertex
        float s0;  // its texture s (before the perspective divide)
    };
    auto at = [](float dx, float s = 0.5f) {
        Mesh m;
        m.dx = dx, m.s = s;
        return m;
    };
    Mesh otherKey = at(0);
    otherKey.key = 2;
    Mesh otherScreen = at(0);
    otherScreen.shiftPx = 30;
    Mesh facing = at(0), away = at(0);
    facing.culled = away.culled = 1;
    away.camZ = 0;
    Mesh awayUnculled = away;
    awayUnculled.culled = 0;
    const Case cases[] = {
        {"one mesh", {at(0)}, 1, 1.0, 6, 100, 0.5f},
        {"twice with one key and screen: the newer only", {at(0), at(40)}, 1, 1.0, 6, 140, 0.5f},
        {"two walls", {at(0), otherKey}, 1, 1.0, 12, 100, 0.5f},
        {"another camera's mesh is not this view's", {otherScreen}, 1, 1.0, 0, 0, 0},
        {"culled, facing the camera", {facing}, 1, 1.0, 6, 100, 0.5f},
        {"culled, facing away", {away}, 1, 1.0, 0, 0, 0},
        {"not culled, facing away", {awayUnculled}, 1, 1.0, 6, 100, 0.5f},
        {"half way to the newer mesh", {at(0), at(40)}, 0, 0.5, 6, 120, 0.5f},
        {"s wraps forward 0.95 -> 0.05 (a quarter)", {at(0, 0.95f), at(0, 0.05f)}, 0, 0.25, 6, 100, -0.025f},
        {"s wraps forward 0.95 -> 0.05 (three quarters)", {at(0, 0.95f), at(0, 0.05f)}, 0, 0.75, 6, 100, 0.025f},
        {"s wraps backward 0.05 -> 0.95", {at(0, 0.05f), at(0, 0.95f)}, 0, 0.5, 6, 100, 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (const Mesh &m : c.meshes) m.Record();
        Frames(c.t);
        const u32 verts = gsList.vertCount;
        const GsDraw first = WallDraw(0), second = WallDraw(1);
        const Vtx hiddenBefore = gsList.verts[second.first + 2];
        int patches;
        {
            std::lock_guard<std::mutex> lk(GsDraw_WallLock());
            patches = interp_wall_into_locked(gsList.verts, c.test, c.t);
        }
        EXPECT_EQ(gsList.vertCount - verts, c.made);
        EXPECT_EQ(patches, c.made ? 1 : 0);
        const bool used = c.made || &c == &cases[5];  // culled, facing away: used, nothing drawn
        if (c.made) {
            EXPECT_EQ(WallDraw(0).first, verts);
            EXPECT_EQ(WallDraw(0).count, c.made);
            const Vtx &v = gsList.verts[verts];
            float want[4];
            kScene.Project(c.x0, 100, 1000, want);
            EXPECT_NEAR(v.x, want[0], 1e-3);
            EXPECT_NEAR(v.y, want[1], 1e-3);
            EXPECT_NEAR(v.q, want[3], 1e-9);
            EXPECT_NEAR(v.s / v.q, c.s0, 1e-4);
            EXPECT_EQ(v.a, 255);
            EXPECT_EQ(v.r, 200);
            // The newest mesh is nearest (bias 128), in whole depth steps.
            EXPECT_FLOAT_EQ(v.z, (std::floor(want[2] + 128 + 2) + 0.5f) / kZMax);
        } else {
            EXPECT_EQ(WallDraw(0).first, first.first);
            EXPECT_EQ(WallDraw(0).count, first.count);
        }
        // The view's other wall draws are hidden whenever a mesh was used; otherwise the game's walls stay.
        const Vtx &h = gsList.verts[second.first + 2];
        if (used) EXPECT_EQ(std::memcmp(&h, &gsList.verts[second.first], sizeof h), 0);
        else EXPECT_EQ(std::memcmp(&h, &hiddenBefore, sizeof h), 0);
        interp_wall_restore();
        EXPECT_EQ(WallDraw(0).first, first.first);
        EXPECT_EQ(WallDraw(0).count, first.count);
    }
}

// The walls stay as drawn when switched off, with nothing recorded, and without a camera for an in-between
// picture.
TEST_F(InterpWallTest, WallsLeftAsDrawn) {
    struct Case {
        const char *name;
        const char *flag;
        int record, test;
    };
    const Case cases[] = {
        {"switched off", "QOR_INTERP_NOWALL", 1, 1},
        {"nothing recorded", nullptr, 0, 1},
        {"no in-between camera", "QOR_INTERP_LINEAR", 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.flag) setenv(c.flag, "1", 1);
        if (c.record) Mesh{}.Record();
        Frames(0.5);
        u32 verts = gsList.vertCount;
        const Vtx hidden = gsList.verts[WallDraw(1).first + 2];
        std::lock_guard<std::mutex> lk(GsDraw_WallLock());
        EXPECT_EQ(interp_wall_into_locked(gsList.verts, c.test, 0.5), 0);
        EXPECT_EQ(gsList.vertCount, verts);
        EXPECT_EQ(std::memcmp(&hidden, &gsList.verts[WallDraw(1).first + 2], sizeof hidden), 0);
    }
}

// One triangle: clipped against the near plane and the guard band around the picture, fanned into at most
// `room` vertices, with whole depth steps and s, t multiplied by q.
TEST_F(InterpWallTest, TriangleClipping) {
    struct Case {
        const char *name;
        float corners[3][3];
        u32 room;
        float zBias;
        u32 made;
    };
    const Case cases[] = {
        {"inside", {{10, 10, 4}, {200, 10, 4}, {10, 200, 4}}, 100, 128, 3},
        {"one corner nearer than the nearest wall", {{10, 10, 1}, {200, 10, 4}, {10, 200, 4}}, 100, 128, 6},
        {"all nearer", {{10, 10, 1}, {200, 10, 1}, {10, 200, 1}}, 100, 128, 0},
        {"beyond the right guard band", {{1200, 10, 2}, {1300, 10, 2}, {1200, 200, 2}}, 100, 0, 0},
        {"across the right edge", {{1000, 10, 2}, {1200, 10, 2}, {1000, 200, 2}}, 100, 0, 6},
        {"room for one triangle", {{1000, 10, 2}, {1200, 10, 2}, {1000, 200, 2}}, 5, 0, 3},
        {"no room", {{10, 10, 4}, {200, 10, 4}, {10, 200, 4}}, 2, 0, 0},
        {"behind the camera", {{10, 10, -4}, {200, 10, -4}, {10, 200, -4}}, 100, 0, 0},
    };
    Mesh{}.Record();
    Frames(0.5);
    interp_view_select(interp_view_key(WallDraw(0)));
    ASSERT_FLOAT_EQ(GsInterp_Working().zMax, kZMax);
    // X = x + offX z, Y = y + offY z, Z = 1000, W = z: picture x = x / z.
    WallMesh m{};
    const float S[16] = {1, 0, 0, 0, 0, 1, 0, 0, kOffX, kOffY, 0, 1, 0, 0, 1000, 0};
    std::memcpy(m.S, S, sizeof S);
    const float ident[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float wNear = 2.0f;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WallPt w3[3];
        for (int k = 0; k < 3; ++k) {
            w3[k] =
                WallPt{{c.corners[k][0], c.corners[k][1], c.corners[k][2], 1}, 2.5f + 0.1f * k, 0.5f, {10, 20, 30, 40}};
        }
        std::vector<Vtx> out(16);
        u32 made = wall_tri(out.data(), c.room, m, w3, wNear, ident, c.zBias);
        EXPECT_EQ(made, c.made);
        for (u32 i = 0; i < made; ++i) {
            const Vtx &v = out[i];
            EXPECT_LE(v.q, 1.0f / wNear + 1e-6f) << i;
            EXPECT_GE(v.x, -29.7f) << i;
            EXPECT_LE(v.x, 541.7f) << i;
            // Depth: Z q + bias + 2 in whole steps, at the middle of the step.
            float d = std::floor(1000.0f * v.q + c.zBias + 2.0f) + 0.5f;
            EXPECT_FLOAT_EQ(v.z, d / kZMax) << i;
            // s less the whole part of the first corner's (2), then times q.
            float s = v.s / v.q;
            EXPECT_GE(s, 0.5f - 1e-5f) << i;
            EXPECT_LE(s, 0.7f + 1e-5f) << i;
            EXPECT_EQ(v.g, 20) << i;
        }
    }
    // The first corner of an unclipped triangle lands where the screen matrix puts it.
    WallPt w3[3] = {{{100, 40, 4, 1}, 0, 0, {}}, {{200, 40, 4, 1}, 0, 0, {}}, {{100, 200, 4, 1}, 0, 0, {}}};
    Vtx v[3];
    ASSERT_EQ(wall_tri(v, 3, m, w3, wNear, ident, 0), 3u);
    EXPECT_FLOAT_EQ(v[0].x, 25.0f);
    EXPECT_FLOAT_EQ(v[0].y, 10.0f);
}
}  // namespace
