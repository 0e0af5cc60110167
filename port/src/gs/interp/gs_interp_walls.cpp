// In-between pictures: stage walls. The game clips its walls to the screen before they reach the draw list, so
// their triangles cannot be paired from frame to frame; it also hands over each wall's unclipped mesh, and every
// picture redraws the walls from those meshes, blended between the wall's two latest meshes and seen by the
// picture's camera. The real picture is redrawn the same way with its own camera, so that both look alike.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gs/draw/gs_draw.h"
#include "gs_interp.h"
#include "port/console/sce_gs.h"
#include "port/core/env.h"
#include "port/gs/gs_entry.h"

namespace {
// Patches live from the substitution to interp_wall_restore, right after the presentation.
struct Patch {
    u32 draw, first, count;
};
Patch sPatch[kWallPatchMax];
int sPatches;

constexpr int kWallViewMax = 4;
constexpr int kClipMax = 9;
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

int IsWallDraw(const GsDraw &d) { return d.wall && d.vu == 0 && d.native == 0 && d.count >= 3; }

void MulVec(const float *m, const float *v, float *o) {
    for (int r = 0; r < 4; ++r) o[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r] * v[3];
}

WallPt Lerp(const WallPt &a, const WallPt &b, float f) {
    WallPt o;
    for (int k = 0; k < 4; ++k) o.p[k] = a.p[k] + (b.p[k] - a.p[k]) * f;
    o.s = a.s + (b.s - a.s) * f;
    o.t = a.t + (b.t - a.t) * f;
    for (int k = 0; k < 4; ++k) o.col[k] = a.col[k] + (b.col[k] - a.col[k]) * f;
    return o;
}

// Signed distance of a corner to clip plane `plane` (inside when not negative): the near plane, then the
// guard band around the 512 x 448 picture.
float PlaneDist(const WallPt &c, int plane, float wNear, float offX, float offY) {
    const float X = c.p[0], Y = c.p[1], W = c.p[3];
    switch (plane) {
    case 0: return W - wNear;
    case 1: return X - (offX - 29.69f) * W;
    case 2: return (offX + 541.69f) * W - X;
    case 3: return Y - (offY - 26.0f) * W;
    default: return (offY + 474.0f) * W - Y;
    }
}

// Sutherland-Hodgman against one plane; the new corner count.
int ClipPlane(const WallPt *in, int n, WallPt *out, int plane, float wNear, float offX, float offY) {
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const WallPt &a = in[i], &b = in[(i + 1) % n];
        float da = PlaneDist(a, plane, wNear, offX, offY), db = PlaneDist(b, plane, wNear, offX, offY);
        if (da >= 0 && m < kClipMax) out[m++] = a;
        if ((da >= 0) != (db >= 0) && m < kClipMax) out[m++] = Lerp(a, b, da / (da - db));
    }
    return m;
}

u8 Channel(float c) { return !(c > 0) ? 0 : c >= 255 ? 255 : static_cast<u8>(c); }

Vtx Emit(const WallPt &c, float zBias, float us, float vs) {
    const InterpViewState &w = GsInterp_Working();
    float q = 1.0f / c.p[3];
    Vtx v;
    v.x = c.p[0] * q - w.offX;
    v.y = c.p[1] * q - w.offY;
    // Whole depth steps with the draw layer's half-step offset, so the rebuilt wall sorts like the game's.
    float d = c.p[2] * q + zBias + 2.0f;
    d = d < 0 ? 0.5f : std::floor(std::fmin(d, w.zMax - 1.0f)) + 0.5f;
    v.z = d / w.zMax;
    v.r = Channel(c.col[0]), v.g = Channel(c.col[1]), v.b = Channel(c.col[2]), v.a = Channel(c.col[3]);
    v.s = c.s * q * us;  // perspective-correct: the back end divides by q again
    v.t = c.t * q * vs;
    v.q = q;
    return v;
}

int ScreenEq(const float *a, const float *b) { return std::memcmp(a, b, 16 * sizeof(float)) == 0; }

// The view record with key id, or null.
const InterpViewState *ViewRecord(u32 id) {
    for (int v = 0; v < GsInterp_ViewCount(); ++v)
        if (GsInterp_View(v).id == id) return &GsInterp_View(v);
    return nullptr;
}

int InScreens(const InterpViewState *view, const float *S) {
    if (!view) return 0;
    for (u32 s = 0; s < view->nscreens && s < 16; ++s)
        if (view->screens[s] && ScreenEq(view->screens[s], S)) return 1;
    return 0;
}

// Texture coordinate a taken the short way round towards b.
float ShortWay(float a, float b) {
    if (b - a > 0.5f) return a + 1.0f;
    if (b - a < -0.5f) return a - 1.0f;
    return a;
}

WallPt Corner(const float *a, const float *b, float t) {
    WallPt c;
    for (int k = 0; k < 3; ++k) c.p[k] = a[k] + (b[k] - a[k]) * t;
    c.p[3] = 1.0f;
    float as = ShortWay(a[8], b[8]), at = ShortWay(a[9], b[9]);
    c.s = as + (b[8] - as) * t;
    c.t = at + (b[9] - at) * t;
    for (int k = 0; k < 4; ++k) c.col[k] = a[12 + k] + (b[12 + k] - a[12 + k]) * t;
    return c;
}

// A culled quad is drawn only when it faces the camera c.
int FacesCamera(const WallPt *q, const float *c) {
    float e1[3], e2[3], n[3], to[3];
    for (int k = 0; k < 3; ++k) e1[k] = q[1].p[k] - q[0].p[k], e2[k] = q[2].p[k] - q[1].p[k], to[k] = q[1].p[k] - c[k];
    n[0] = e1[1] * e2[2] - e1[2] * e2[1];
    n[1] = e1[2] * e2[0] - e1[0] * e2[2];
    n[2] = e1[0] * e2[1] - e1[1] * e2[0];
    return n[0] * to[0] + n[1] * to[1] + n[2] * to[2] < 0;
}

u32 RoomLeft(u32 used) { return used < kGsVertMax ? kGsVertMax - used : 0; }

// The wall meshes of one view rebuilt after buf[gsList.vertCount + made]; the meshes used.
int RebuildView(const GsWallRing &ring, const InterpViewState *view, Vtx *buf, const float *Dt, float wNear, float t,
                u32 &made) {
    u32 n = ring.seq < kWallRingSize ? ring.seq : kWallRingSize;
    auto at = [&](u32 k) -> const WallMesh & { return ring.ring[(ring.seq - 1 - k) % kWallRingSize]; };
    int used = 0;
    for (u32 k = 0; k < n; ++k) {
        const WallMesh &m = at(k);
        if (!InScreens(view, m.S) || m.nq < 1 || m.nq > 15) continue;
        int older = 0;
        for (u32 j = 0; j < k && !older; ++j)
            older = at(j).key == m.key && at(j).culled == m.culled && ScreenEq(at(j).S, m.S);
        if (older) continue;  // a newer mesh of this wall was drawn instead
        const WallMesh *p = &m;
        for (u32 j = k + 1; j < n; ++j)
            if (at(j).key == m.key && at(j).second == m.second && at(j).culled == m.culled) {
                p = &at(j);
                break;
            }
        ++used;
        float cam[3];
        for (int c = 0; c < 3; ++c) cam[c] = p->cam[c] + (m.cam[c] - p->cam[c]) * t;
        float zBias = static_cast<float>((32 - k) * 4);
        for (int qi = 0; qi < m.nq; ++qi) {
            const int *idx = m.idx[qi];
            if (idx[0] < 0 || idx[0] > 23 || idx[1] < 0 || idx[1] > 23 || idx[2] < 0 || idx[2] > 23 || idx[3] < 0 ||
                idx[3] > 23)
                continue;
            WallPt q[4];
            for (int c = 0; c < 4; ++c) q[c] = Corner(p->v[idx[c]], m.v[idx[c]], t);
            if (m.culled && !FacesCamera(q, cam)) continue;
            const WallPt tris[2][3] = {{q[0], q[1], q[2]}, {q[2], q[1], q[3]}};
            for (const auto &tri : tris) {
                u32 base = gsList.vertCount + made;
                if (base >= kGsVertMax) return used;
                made += wall_tri(buf + base, RoomLeft(base), m, tri, wNear, Dt, zBias);
            }
        }
    }
    return used;
}
}  // namespace

u32 wall_tri(Vtx *out, u32 room, const WallMesh &m, const WallPt *w3, float wNear, const float *Dt, float zBias) {
    if (room < 3) return 0;
    const InterpViewState &w = GsInterp_Working();
    WallPt a[kClipMax], b[kClipMax];
    float s0 = std::trunc(w3[0].s), t0 = std::trunc(w3[0].t);  // keeps the coordinates small
    for (int k = 0; k < 3; ++k) {
        float screen[4];
        MulVec(m.S, w3[k].p, screen);
        MulVec(Dt, screen, a[k].p);
        a[k].s = w3[k].s - s0;
        a[k].t = w3[k].t - t0;
        std::memcpy(a[k].col, w3[k].col, sizeof a[k].col);
    }
    int n = 3;
    WallPt *in = a, *out2 = b;
    for (int plane = 0; plane < 5; ++plane) {
        n = ClipPlane(in, n, out2, plane, wNear, w.offX, w.offY);
        if (n < 3) return 0;
        std::swap(in, out2);
    }
    GsWallRing ring = GsDraw_Walls();
    u32 made = 0;
    for (int i = 1; i + 1 < n && made + 3 <= room; ++i) {
        out[made++] = Emit(in[0], zBias, ring.us, ring.vs);
        out[made++] = Emit(in[i], zBias, ring.us, ring.vs);
        out[made++] = Emit(in[i + 1], zBias, ring.us, ring.vs);
    }
    return made;
}

int interp_wall_into_locked(Vtx *buf, int test, double t) {
    sPatches = 0;
    GsWallRing ring = GsDraw_Walls();
    const int log = Port_GetEnv(Sw::InterpWallLog) != nullptr;
    if (log) {
        u32 draws = 0, verts = 0;
        for (u32 i = 0; i < gsList.drawCount; ++i)
            if (gsList.draws[i].wall) ++draws, verts += gsList.draws[i].count;
        fprintf(stderr,
                "wall: frame %u: %d patches handed over so far, %u draws with %u vertices are the wall's (tex0 %llx)\n",
                gGsFrame, static_cast<int>(ring.seq), draws, verts, static_cast<unsigned long long>(ring.tex0));
    }
    if (!ring.seq || Port_GetEnv(Sw::InterpNoWall) || !gsList.drawCount || !buf) return 0;

    // Wall views: at most 4 keys, by the left scissor edge of each key's first wall draw (ties keep their order).
    u32 keys[kWallViewMax];
    int left[kWallViewMax], nk = 0;
    for (u32 i = 0; i < gsList.drawCount && nk < kWallViewMax; ++i) {
        if (!IsWallDraw(gsList.draws[i])) continue;
        u32 key = interp_view_key(gsList.draws[i]);
        int seen = 0;
        for (int k = 0; k < nk && !seen; ++k) seen = keys[k] == key;
        if (seen) continue;
        int at = nk++;
        while (at > 0 && left[at - 1] > gsList.draws[i].scissor[0])
            keys[at] = keys[at - 1], left[at] = left[at - 1], --at;
        keys[at] = key, left[at] = gsList.draws[i].scissor[0];
    }

    const float tf = static_cast<float>(t);
    for (int vi = 0; vi < nk; ++vi) {
        u32 key = keys[vi];
        if (!interp_view_select(key)) continue;  // cut: the game's walls stay
        const InterpViewState &w = GsInterp_Working();
        if (!test && !w.haveDt) continue;
        float wNear = INFINITY;
        for (u32 i = 0; i < gsList.drawCount; ++i) {
            const GsDraw &d = gsList.draws[i];
            if (!IsWallDraw(d) || interp_view_key(d) != key) continue;
            for (u32 v = d.first; v < d.first + d.count && v < gsList.vertCount; ++v)
                if (buf[v].q > 0) wNear = std::fmin(wNear, 1.0f / buf[v].q);
        }
        if (!(wNear < INFINITY)) continue;
        // Meshes are matched by the scene screens of the view; a view without depth range has none to draw with.
        const InterpViewState *view = w.zMax > 0 ? ViewRecord(key) : nullptr;
        u32 made = 0;
        int used = RebuildView(ring, view, buf, test ? kIdentity : w.Dt, wNear, test ? 1.0f : tf, made);
        if (log)
            fprintf(stderr,
                    "wall: frame %u view %d of %d: %d patches are this view's, %u vertices made, nearest w %.2f\n",
                    gGsFrame, vi, nk, used, made, static_cast<double>(wNear));
        if (!used) continue;
        int first = 1;
        for (u32 i = 0; i < gsList.drawCount; ++i) {
            GsDraw &d = gsList.draws[i];
            if (!IsWallDraw(d) || interp_view_key(d) != key) continue;
            if (first && made && sPatches < kWallPatchMax) {
                sPatch[sPatches++] = {i, d.first, d.count};
                d.first = gsList.vertCount;
                d.count = made;
                gsList.vertCount += made;
            } else {
                // Hidden: every vertex on the first one.
                for (u32 v = d.first + 1; v < d.first + d.count && v < gsList.vertCount; ++v) buf[v] = buf[d.first];
            }
            first = 0;
        }
    }
    return sPatches;
}

void interp_wall_restore() {
    for (int i = sPatches; i-- > 0;) {
        if (!gsList.draws || sPatch[i].draw >= kGsDrawMax)
            continue;  // the presentation emptied the counts, not the list
        gsList.draws[sPatch[i].draw].first = sPatch[i].first;
        gsList.draws[sPatch[i].draw].count = sPatch[i].count;
    }
    sPatches = 0;
}
