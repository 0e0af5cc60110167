// Hand-made frame lists for the in-between picture tests: VU draws over blocks and plain GS draws over vertices,
// installed in place of the draw layer's lists, and a simple scene camera.
#pragma once
#include <vector>

#include "gs/draw/gs_draw.h"

// Screen x = clip x / 2 (w is 2 everywhere); the depth range goes in misc[2] of each block.
inline void InterpFlatScreen(float *m, float shiftPx) {
    for (int i = 0; i < 16; ++i) m[i] = 0.0f;
    m[0] = m[5] = m[10] = 1.0f;
    m[15] = 2.0f;
    m[12] = 2.0f * shiftPx;
}

struct InterpFrame {
    std::vector<GsDraw> draws;
    std::vector<GsVuVtx> vuVerts;
    std::vector<u32> idx;
    std::vector<Vu0Uniform> uni;
    std::vector<Vtx> verts;
    u32 vertCount = 0;

    // Room for `room` plain vertices (walls rebuilt into the list need kGsVertMax).
    explicit InterpFrame(u32 room = 4096) : verts(room) {
        for (u32 i = 0; i < 16; ++i) {
            GsVuVtx v{};
            for (int k = 0; k < 12; ++k) v.v[k] = static_cast<float>(i * 12 + k);
            vuVerts.push_back(v);
            idx.push_back(i);
        }
    }
    static void Scissor(GsDraw &d) { d.scissor[2] = 640, d.scissor[3] = 448; }
    // A VU draw of `count` indices from `first` into block u.
    void VuDraw(int vu, int u, u32 first, u32 count, int object) {
        GsDraw d{};
        d.vu = vu, d.uniform = u, d.first = first, d.count = count, d.object = static_cast<u32>(object), d.target = 0;
        Scissor(d);
        draws.push_back(d);
    }
    // A plain draw of the next `count` vertices (already written at [first, first + count)).
    GsDraw &PlainDraw(u32 first, u32 count, int wall) {
        GsDraw d{};
        d.first = first, d.count = count, d.target = 0, d.wall = wall;
        Scissor(d);
        draws.push_back(d);
        return draws.back();
    }
    // A plain triangle at x (q 1, colour white).
    GsDraw &Triangle(float x, float y = 100.0f) {
        const float corners[3][2] = {{x, y}, {x + 20, y}, {x, y + 20}};
        for (const auto &c : corners) {
            Vtx v{};
            v.x = c[0], v.y = c[1], v.z = 0.5f, v.q = 1.0f, v.r = v.g = v.b = v.a = 128;
            verts[vertCount++] = v;
        }
        return PlainDraw(vertCount - 3, 3, 0);
    }
    // Two still scenery blocks seen by the camera shifted `shiftPx`, and a model part whose bone translation is
    // `move` (pairs by signature, blends linearly).
    void Scene(float shiftPx, float move) {
        for (int b = 0; b < 2; ++b) {
            Vu0Uniform u{};
            InterpFlatScreen(u.screen, shiftPx);
            u.misc[2] = 65536.0f;
            uni.push_back(u);
            VuDraw(2, b, b == 0 ? 0 : 5, b == 0 ? 5 : 5, 10 + b);
        }
        Vu0Uniform m{};
        InterpFlatScreen(m.screen, shiftPx);
        m.misc[2] = 65536.0f;
        m.boneA[0] = m.boneA[5] = m.boneA[10] = m.boneA[15] = 1.0f;
        m.boneA[12] = move;
        uni.push_back(m);
        VuDraw(1, 2, 10, 4, 1);
    }
    void Install() {
        gsList.draws = draws.data(), gsList.drawCount = static_cast<u32>(draws.size());
        gsList.vuVerts = vuVerts.data(), gsList.vuVertCount = static_cast<u32>(vuVerts.size());
        gsList.vuIdx = idx.data(), gsList.vuIdxCount = static_cast<u32>(idx.size());
        gsList.vuUni = uni.data(), gsList.vuUniCount = static_cast<u32>(uni.size());
        gsList.verts = verts.data(), gsList.vertCount = vertCount;
    }
};

// The draw layer's list pointers and the few globals the tests change, put back afterwards.
struct InterpListsSaved {
    GsDraw *draws = gsList.draws;
    GsVuVtx *vuVerts = gsList.vuVerts;
    u32 *idx = gsList.vuIdx;
    Vu0Uniform *uni = gsList.vuUni;
    Vtx *verts = gsList.verts;
    int targetCount = gsTargetCount;
    GsTarget target0 = gsTargets[0];
    void Restore() {
        gsList.draws = draws, gsList.vuVerts = vuVerts, gsList.vuIdx = idx, gsList.vuUni = uni, gsList.verts = verts;
        gsList.drawCount = gsList.vertCount = gsList.vuVertCount = gsList.vuIdxCount = gsList.vuUniCount = 0;
        gsTargetCount = targetCount;
        gsTargets[0] = target0;
    }
};
