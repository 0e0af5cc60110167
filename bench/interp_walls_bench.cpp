// In-between pictures: the stage walls rebuilt for one view, the ring full (32 meshes of 15 quads, two per wall:
// this frame's and the last's), seen by an in-between camera; and a whole later in-between picture of such a
// frame with 2,000 model blocks (blocks blended, vertices, walls, the list swapped in and presented to a back end
// that draws nothing). A picture must fit 2.92 ms to keep 8 per battle frame.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_budget.h"
#include "gs/draw/gs_draw.h"
#include "gs/interp/gs_interp.h"
#include "interp_bench.h"
#include "port/console/sce_gs.h"
#include "port/core/env.h"
#include "port/gs/gpu_services.h"
#include "port/pacing/vblank.h"

namespace {
// Times the wall rebuild alone and a whole in-between picture over a made-up scene. Two Frame
// objects, seen from eyes 8 units apart, stand for the last frame and this one: the first is
// installed into the global gsList and taken in as history, then the second is installed and
// RecordWalls supplies the walls of both frames. gsList holds raw pointers into the vectors of a
// Frame, so a Frame must stay alive while it is installed, and the list is cleared after the timed
// loop.
constexpr float kOffX = 1792.0f, kOffY = 1824.0f, kZMax = 65536.0f;

// Fills S for an eye at (eyeX, 0, -500). The two frames differ in eyeX alone, so the camera to be
// blended moves purely sideways.
void Camera(double eyeX, float *S) {
    GsCameraPose p{};
    p.q[3] = 1.0;
    p.eye[0] = eyeX, p.eye[2] = -500.0;
    p.fx = p.fy = 320.0, p.cx = p.cy = 2048.0, p.zs = 2.0, p.zo = -250.0, p.scale = 1.0;
    double m[16];
    GsCamera_Matrix(p, m);
    for (int i = 0; i < 16; ++i) S[i] = static_cast<float>(m[i]);
}

struct Frame {
    std::vector<GsDraw> draws;
    std::vector<GsVuVtx> vuVerts;
    std::vector<u32> idx;
    std::vector<Vu0Uniform> uni;
    std::vector<Vtx> verts;
    // Two scenery blocks and `parts` model parts whose bones move with `frame`.
    Frame(const float *S, u32 parts = 0, int frame = 0)
        : vuVerts(8 + 4 * parts), idx(8 + 4 * parts), uni(2 + parts), verts(kGsVertMax) {
        for (u32 i = 0; i < vuVerts.size(); ++i) {
            for (int k = 0; k < 12; ++k) vuVerts[i].v[k] = static_cast<float>(i * 12 + k);
            idx[i] = i;
        }
        for (u32 b = 0; b < uni.size(); ++b) {
            std::memcpy(uni[b].screen, S, sizeof uni[b].screen);
            uni[b].misc[0] = kOffX, uni[b].misc[1] = kOffY, uni[b].misc[2] = kZMax;
            if (b >= 2) {
                // Steps of 5 reach elements 0, 5, 10 and 15, the diagonal, so both bones start as
                // identity. Element 12 then shifts boneA alone: block 100 has 100 % 97 = 3, giving
                // 3.0 in frame 0 and 3.5 in frame 1.
                for (int i = 0; i < 4; ++i) uni[b].boneA[5 * i] = uni[b].boneB[5 * i] = 1.0f;
                uni[b].boneA[12] = static_cast<float>(b % 97) + 0.5f * frame;
            }
            GsDraw d{};
            d.vu = b < 2 ? 2 : 1, d.uniform = static_cast<int>(b), d.first = 4 * b, d.count = 4;
            d.object = b < 2 ? 10 + b : 100 + b / 20, d.target = 0;
            d.scissor[2] = 640, d.scissor[3] = 448;
            draws.push_back(d);
        }
        // The game's own wall triangles: 16 draws of 30 vertices.
        for (u32 w = 0; w < 16; ++w) {
            for (u32 k = 0; k < 30; ++k) {
                Vtx &v = verts[w * 30 + k];
                v.x = 20.0f * k, v.y = 10.0f * w, v.z = 0.5f, v.q = 1.0f / 1000;
            }
            GsDraw d{};
            d.first = w * 30, d.count = 30, d.target = 0, d.wall = 1;
            d.scissor[2] = 640, d.scissor[3] = 448;
            draws.push_back(d);
        }
    }
    void Install() {
        gsList.draws = draws.data(), gsList.drawCount = static_cast<u32>(draws.size());
        gsList.vuVerts = vuVerts.data(), gsList.vuVertCount = static_cast<u32>(vuVerts.size());
        gsList.vuIdx = idx.data(), gsList.vuIdxCount = static_cast<u32>(idx.size());
        gsList.vuUni = uni.data(), gsList.vuUniCount = static_cast<u32>(uni.size());
        // Counts the 480 vertices filled in, not verts.size(); the remaining entries up to
        // kGsVertMax are room past the end of the list.
        gsList.verts = verts.data(), gsList.vertCount = 16 * 30;
    }
};

// Sixteen walls, each a strip of 15 quads around the stage, recorded for the last frame and this one.
void RecordWalls(const float *S, float move) {
    static int keys[16];
    for (int frame = 0; frame < 2; ++frame)
        for (int w = 0; w < 16; ++w) {
            float v[24][16] = {}, cam[3] = {0, 0, -500};
            for (int k = 0; k < 24; ++k) {
                // Vertices come in pairs: k / 2 is the column, k & 1 the edge. Vertex 10 of wall 3
                // is in column 5 and stands at x = -1200 + 450 + 50 = -700 in the last frame and,
                // with a move of 4, at -696 in this one.
                v[k][0] = -1200.0f + 150.0f * w + 10.0f * (k / 2) + move * frame;
                v[k][1] = (k & 1) ? 300.0f : -100.0f;
                v[k][2] = 800.0f + 20.0f * w;
                v[k][8] = 0.1f * k, v[k][9] = (k & 1) ? 1.0f : 0.0f;
                v[k][12] = v[k][13] = v[k][14] = v[k][15] = 128;
            }
            int quads[15][4];
            // Twelve columns give 11 quads, the last one using vertices 20 to 23. Quads 11 to 14
            // repeat quads 0 to 3, which reaches 15 a mesh without more vertices.
            for (int q = 0; q < 11; ++q)
                quads[q][0] = 2 * q, quads[q][1] = 2 * q + 1, quads[q][2] = 2 * q + 2, quads[q][3] = 2 * q + 3;
            for (int q = 11; q < 15; ++q) std::memcpy(quads[q], quads[q - 11], sizeof quads[q]);
            Port_WallMesh(&keys[w], 0, w & 1, S, cam, &v[0][0], 15, &quads[0][0], 0);
        }
}

void BM_WallRebuild(benchmark::State &state) {
    GsDraw_ResetForTest();
    GsInterp_ResetForTest();
    if (!InterpBench_Start(state)) return;
    float was[16], now[16];
    Camera(0.0, was);
    Camera(8.0, now);
    Frame a(was), b(now);
    a.Install();
    // These calls take no list and work on what gsList points at, so the signatures of a must be
    // taken and remembered before b is installed.
    interp_signatures();
    interp_remember();
    b.Install();
    interp_signatures();
    RecordWalls(now, 4.0f);
    if (!interp_build(0.5, 1) || !GsInterp_View(0).haveDt) {
        state.SkipWithError("the view has no in-between camera");
        return;
    }
    std::vector<Vtx> buf(kGsVertMax);
    const u32 verts = gsList.vertCount;
    u32 made = 0;
    for (auto _ : state) {
        // The rebuild raises gsList.vertCount as it adds wall vertices, so each pass begins again
        // from the same count and the same 480 vertices.
        gsList.vertCount = verts;
        std::memcpy(buf.data(), b.verts.data(), verts * sizeof(Vtx));
        {
            std::lock_guard<std::mutex> lk(GsDraw_WallLock());
            benchmark::DoNotOptimize(interp_wall_into_locked(buf.data(), state.range(0), 0.5));
        }
        // Read before interp_wall_restore, while the count still includes the new wall vertices.
        made = gsList.vertCount - verts;
        interp_wall_restore();
    }
    state.counters["vertices"] = made;
    state.SetLabel(state.range(0) ? "real frame (current camera)" : "in-between picture");
    GsInterp_ResetForTest();
    GsDraw_ResetForTest();
    gsList.draws = nullptr, gsList.verts = nullptr, gsList.vuVerts = nullptr, gsList.vuIdx = nullptr,
    gsList.vuUni = nullptr;
    gsList.drawCount = gsList.vertCount = gsList.vuVertCount = gsList.vuIdxCount = gsList.vuUniCount = 0;
    Bench_Budget(state, 500);
}
BENCHMARK(BM_WallRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BackendPresent(GsDrawList &) { GsDraw_FrameDone(); }
GsTex BackendWhite() { return 1; }

// A later in-between picture of a battle frame in mode 3 (8 pictures a frame).
void BM_InBetweenPicture(benchmark::State &state) {
    // The back end is handed over by address, so it is static and stays valid until the teardown
    // detaches it with nullptr.
    static GsBackend backend{};
    backend.name = "bench";
    backend.frameEnd = BackendPresent;
    backend.whiteTex = BackendWhite;
    setenv("QOR_INTERP", "3", 1);
    Port_EnvResetForTest();
    GsDraw_ResetForTest();
    GsInterp_ResetForTest();
    GsInterp_ShowResetForTest();
    GsDraw_SetBackend(&backend);
    gsTargetCount = 1;
    gsTargets[0].fbp = 0;
    gGsMainFbp = 0;
    float was[16], now[16];
    Camera(0.0, was);
    Camera(8.0, now);
    const u32 parts = static_cast<u32>(state.range(0));
    Frame a(was, parts, 0), b(now, parts, 1);
    a.Install();
    // The vblank counter is moved on by hand, two vblanks a game frame, before each
    // GsInterp_FrameEnd.
    gPortVBlanks += 2;
    GsInterp_FrameEnd();
    GsGpu_InterpPump(0, 1);
    b.Install();
    RecordWalls(now, 4.0f);
    gPortVBlanks += 2;
    GsInterp_FrameEnd();
    // The loop shows picture 2 over and over, so the set-up must have arrived at eight steps with
    // picture 2 next.
    if (GsInterp_Steps() != 8 || GsInterp_Next() != 2) {
        state.SkipWithError("no in-between picture");
        return;
    }
    for (auto _ : state) {
        // Puts the counts back before each pass, so that every pass shows picture 2 from the same
        // starting point.
        interp_counts_restore();
        interp_show(2);
    }
    state.SetLabel("blocks, vertices, walls, presentation");
    GsInterp_ShowResetForTest();
    GsInterp_ResetForTest();
    GsDraw_SetBackend(nullptr);
    GsDraw_ResetForTest();
    unsetenv("QOR_INTERP");
    Port_EnvResetForTest();
    gsList.draws = nullptr, gsList.verts = nullptr, gsList.vuVerts = nullptr, gsList.vuIdx = nullptr,
    gsList.vuUni = nullptr;
    gsList.drawCount = gsList.vertCount = gsList.vuVertCount = gsList.vuIdxCount = gsList.vuUniCount = 0;
    Bench_Budget(state, 2920);
}
// With 0 parts there are two scenery and 16 wall draws; with 2,000 there are 2,018, so the gap
// between the two results is the cost of the model parts.
BENCHMARK(BM_InBetweenPicture)->Arg(0)->Arg(2000)->Unit(benchmark::kMicrosecond);
}  // namespace
