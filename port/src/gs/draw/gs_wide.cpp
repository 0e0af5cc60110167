// Wide-screen layout of 2-D draws: the back ends stretch the console's 512 units across a wider
// window, so HUD elements, menus and text are narrowed back around a pivot at the left edge, the
// centre or the right edge; menu panels are lengthened with mirrored strips, full-screen menu
// backgrounds are stretched in height, menu scissors follow their parts (except while a part
// slides), and the user's HUD offsets are added.
#include "gs_wide.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "gs_draw.h"
#include "port/core/env.h"
#include "port/core/menu_phase.h"
#include "port/gs/gs_entry.h"
#include "port/gs/video.h"
#include "port/overlay/overlay_hud.h"
#include "port/pacing/aspect.h"

namespace {

// Menu pieces by texture coordinates, to tell a sliding piece from a still one.
struct Motion {
    // Made by MotionKey from texture coordinates only, so it stays the same while the piece moves
    // across the screen.
    u64 key;
    float x0, x1;
    // Frame numbers: the last frame the key was looked up, and the last frame its extent shifted
    // (0 for not yet).
    u32 seen, moved;
    // Lookups of this key in frame `seen`. 0 marks a free slot; above 1, several pieces share the
    // key and their movement cannot be told apart.
    int count;
};
// Must stay a power of two, because slots are wrapped with kMotionSlots - 1.
constexpr int kMotionSlots = 1024;
Motion sMotion[kMotionSlots];
std::vector<Vtx> sAside;

// Negative, so they cannot be mistaken for a pivot, which is 0, 256 or 512.
constexpr int kUnchanged = -1, kStretched = -2;

bool MenuPart(int a) { return a == 9 || (a >= 11 && a <= 19) || a == 23; }

struct Extent {
    float x0, x1, y0, y1;
};
// An empty range gives an inverted box, with x0 above x1.
Extent ExtentOf(u32 first, u32 end) {
    Extent e{1e30f, -1e30f, 1e30f, -1e30f};
    for (u32 i = first; i < end; i++) {
        e.x0 = std::fmin(e.x0, gsList.verts[i].x);
        e.x1 = std::fmax(e.x1, gsList.verts[i].x);
        e.y0 = std::fmin(e.y0, gsList.verts[i].y);
        e.y1 = std::fmax(e.y1, gsList.verts[i].y);
    }
    return e;
}

u8 Mix(u8 a, u8 b, float t) { return static_cast<u8>(std::lround(a + (b - a) * t)); }

// Needs a.x and b.x to differ. Clip calls it only for an edge whose ends lie on different sides of
// the line, which guarantees that.
Vtx Cut(const Vtx &a, const Vtx &b, float x) {
    float t = (x - a.x) / (b.x - a.x);
    Vtx v;
    v.x = x;
    v.y = a.y + (b.y - a.y) * t;
    v.z = a.z + (b.z - a.z) * t;
    v.s = a.s + (b.s - a.s) * t;
    v.t = a.t + (b.t - a.t) * t;
    v.q = a.q + (b.q - a.q) * t;
    v.r = Mix(a.r, b.r, t);
    v.g = Mix(a.g, b.g, t);
    v.b = Mix(a.b, b.b, t);
    v.a = Mix(a.a, b.a, t);
    return v;
}

// Clips a polygon against the vertical line x = at, keeping the side x >= at (keepRight) or x <= at.
int Clip(const Vtx *in, int n, Vtx *out, float at, bool keepRight) {
    int m = 0;
    for (int i = 0; i < n; i++) {
        const Vtx &a = in[i], &b = in[(i + 1) % n];
        bool ia = keepRight ? a.x >= at : a.x <= at, ib = keepRight ? b.x >= at : b.x <= at;
        // Writing the kept corner before the crossing point preserves the order around the
        // polygon. Each cut adds at most one corner to a convex shape, so a triangle cut twice has
        // at most five and fits the caller's arrays of nine.
        if (ia) out[m++] = a;
        if (ia != ib) out[m++] = Cut(a, b, at);
    }
    return m;
}

}  // namespace

u32 GsWide_PanelSlice(const Vtx *src, u32 n, float lo, float hi, float mul, float add, Vtx *out) {
    u32 written = 0;
    // One or two vertices left over after the last full triangle are ignored.
    for (u32 t = 0; t + 3 <= n; t += 3) {
        Vtx a[9], b[9];
        int m = Clip(src + t, 3, a, lo, true);
        m = Clip(a, m, b, hi, false);
        // Five corners make three triangles, so one input triangle writes up to nine vertices;
        // fewer than three corners write none. `out` must not overlap `src`, which is still being
        // read.
        for (int k = 1; k + 1 < m; k++)
            for (int j : {0, k, k + 1}) {
                Vtx v = b[j];
                v.x = v.x * mul + add;
                out[written++] = v;
            }
    }
    return written;
}

float GsWide_Factor() {
    int a = Port_AspectMilli();
    // An aspect of 1778 gives about 0.75.
    return a < 1334 ? 1.0f : 1333.3334f / static_cast<float>(a);
}

namespace {

// Step 1: a menu panel is cut at x = 192 and lengthened by mirrored copies of its [128, 192] strip.
void Panel(u32 first, u32 count) {
    // The slices are written over the panel's own vertices, so they are read from a copy.
    sAside.assign(gsList.verts + first, gsList.verts + first + count);
    float s = Port_AspectMilli() <= 1333 ? 1.0f : GsWide_Factor();
    // The length to add, measured before narrowing: with s = 0.75 it is 682.67 - 512 = 170.67.
    float extra = 512.0f / s - 512.0f;
    Vtx *out = gsList.verts + first;
    u32 w = GsWide_PanelSlice(sAside.data(), count, -4096.0f, 192.0f, s, 0.0f, out);
    if (extra > 0) {
        // Each step adds a mirrored and a plain copy of the 64-unit strip, so at most 128 units
        // are needed per step. For 170.67 that is 2 steps of 85.33, with m = 0.5.
        int n = static_cast<int>(std::ceil(extra / 128.0f));
        float wd = extra / static_cast<float>(n), m = wd * s / 128.0f;
        for (int i = 0; i < n; i++) {
            float a = 192.0f + static_cast<float>(i) * wd;
            // The mirrored copy puts x = 192 at s * a, where the previous piece ended, and runs
            // back to 128. The plain copy starts at 128 and ends at 192, so neighbouring pieces
            // meet at the same source column and no seam shows.
            w += GsWide_PanelSlice(sAside.data(), count, 128.0f, 192.0f, -m, 192.0f * m + s * a, out + w);
            w += GsWide_PanelSlice(sAside.data(), count, 128.0f, 192.0f, m, -128.0f * m + s * (a + wd / 2), out + w);
        }
    }
    // The right part moves by the narrowed extra length, so the panel still ends at the screen
    // edge: with s = 0.75, x = 512 lands on 384 + 128 = 512.
    w += GsWide_PanelSlice(sAside.data(), count, 192.0f, 4096.0f, s, extra * s, out + w);
    gsList.vertCount = first + w;
}

// Returns the x that stays in place when the piece is narrowed, or one of the two negative codes.
// The tests overlap and the first match wins, so their order matters.
int Pivot(int anchor, const Extent &e, const GsPrimInfo &pi, const GsDraw &d) {
    bool L = e.x0 <= 0.5f, R = e.x1 >= 511.5f;
    float W = e.x1 - e.x0, H = e.y1 - e.y0;
    bool textured = d.gs.texMode != kGsTexNone;
    if (anchor >= 9 && anchor <= 19 && anchor != 10) {
        if ((anchor == 9 || anchor == 11 || anchor == 12 || anchor >= 16) && anchor != 19 && L && R) return kUnchanged;
        if (anchor >= 13 && anchor <= 15 && L && R &&
            (!textured || (pi.fillWide && e.y1 >= 447.5f) || (e.y0 <= 0.5f && e.y1 >= 447.5f)))
            return kUnchanged;
        int base = anchor == 11 || anchor == 14 ? 0 : anchor == 12 || anchor == 15 ? 512 : 256;
        if (anchor == 9 || anchor == 19) return base;
        if (anchor <= 15) {
            // A small piece at the top that touches a screen edge is pinned to that edge, whatever
            // side its anchor names.
            if (W <= 260 && H <= 96 && e.y0 <= 8) {
                if (R && e.x0 >= 256) return 512;
                if (L && e.x1 <= 256) return 0;
            }
            return base;
        }
        if (anchor == 16) {
            if (e.y0 <= 8 && e.x0 >= 256 && R) return 512;
            if (e.y0 <= 8 && L && e.x1 <= 256) return 0;
            return 256;
        }
        if (anchor == 17) {
            if (e.y0 <= 8 && e.x0 >= 256 && R) return 512;
            if (e.y1 <= 114 && e.x0 >= 256) return 512;
            // Comes after the two right-edge tests, so a large piece that meets one of them is
            // still pinned right rather than left unchanged.
            if (H > 100 && W > 260) return kUnchanged;
            if (e.y0 <= 8 && L && e.x1 <= 256) return 0;
            return 256;
        }
        // Anchor 18 and its edge modes.
        if (pi.edge == 1) {
            if (e.x0 >= 200 && R && H >= 440) return kStretched;
            if (e.y0 <= 8 && e.x0 >= 256 && R) return 512;
            if (e.y1 <= 70 && (L || R)) return kUnchanged;
            if (e.y0 > 8 && e.y0 >= 200) return 256;
        } else {
            if (e.y0 <= 8 && e.x0 >= 256 && R) return 512;
            if (pi.edge == 2 && e.x0 >= 100 && e.y1 <= 400) return 512;
        }
        // Reached by anchor 18 pieces that no test of their edge mode claimed.
        if (R && e.x0 >= 200) return 512;
        if (L && e.x1 <= 312) return 0;
        return 256;
    }
    if (anchor == 23) return e.x0 < 250 ? 0 : 512;
    bool battle = (anchor >= 1 && anchor <= 6) || anchor == 8;
    // Stands before the answers for anchors 7 and 0, so a piece of theirs at least 480 wide keeps
    // its full width unless it is battle text.
    if (!battle && !pi.battleText && W >= 480) return kUnchanged;
    if (anchor == 7) return 0;
    if (anchor == 0) return 256;
    if (Port_HudLayout() == 2) return 256;
    if (anchor == 1 || anchor == 5) return 0;
    if (anchor == 2 || anchor == 6) return 512;
    // This anchor has no side of its own; the piece's position decides. From 20 to 310 the centre
    // is 165, which gives the left edge; from 150 to 320 no test applies and it stays central.
    if (anchor == 4) {
        float c = (e.x0 + e.x1) / 2;
        if (e.x1 <= 300 || c < 180) return 0;
        if (e.x0 >= 212 || c > 332) return 512;
        return 256;
    }
    return 256;
}

// Hashes the exact bits of the first and last vertex's s and t. The range must hold at least one
// vertex, since end - 1 is read.
u64 MotionKey(u32 first, u32 end) {
    u8 bytes[16];
    memcpy(bytes, &gsList.verts[first].s, 4);
    memcpy(bytes + 4, &gsList.verts[first].t, 4);
    memcpy(bytes + 8, &gsList.verts[end - 1].s, 4);
    memcpy(bytes + 12, &gsList.verts[end - 1].t, 4);
    u64 h = 0x14650FB0739D0383ull;
    for (u8 b : bytes) h = (h ^ b) * 0x100000001B3ull;
    return h;
}

}  // namespace

int GsWide_Moving(u64 key, float x0, float x1, u32 now) {
    u32 slot = static_cast<u32>((key >> 32) ^ key) & (kMotionSlots - 1);
    // Tries eight neighbouring slots, wrapping at the table's end. A slot held by another key is
    // passed over only if it was used within the last 30 frames; an older one is taken over.
    for (int i = 0; i < 8; i++) {
        Motion &m = sMotion[(slot + static_cast<u32>(i)) & (kMotionSlots - 1)];
        bool empty = m.count == 0;
        bool recent = !empty && now - m.seen <= 30;
        if (!empty && m.key != key && recent) continue;
        if (empty || !recent) {
            m = Motion{key, x0, x1, now, 0, 1};
            return 0;
        }
        // A second lookup in the same frame means two pieces share the key, so neither is reported
        // as moving.
        if (m.seen == now) {
            m.count++;
            return 0;
        }
        // The key was shared when last seen, so the stored extent may be another piece's. Tracking
        // starts again from this one.
        if (m.count > 1) {
            m.count = 1;
            m.x0 = x0;
            m.x1 = x1;
            m.seen = now;
            return 0;
        }
        float dx0 = x0 - m.x0, dx1 = x1 - m.x1;
        // A shift above a quarter unit counts as sliding, but a left edge that jumps 128 or more
        // does not: 100 to 104 slides, 100 to 300 is a new place.
        if ((std::fabs(dx0) > 0.25f || std::fabs(dx1) > 0.25f) && std::fabs(dx0) < 128) m.moved = now;
        m.x0 = x0;
        m.x1 = x1;
        m.seen = now;
        // Still true one frame after the last shift, so a single still frame does not end the
        // slide.
        return m.moved && (m.moved == now || m.moved + 1 == now);
    }
    return 0;
}

void GsWide_Place(GsDraw *d, u32 first, u32 count, int twoD) {
    (void)twoD;
    GsWide_PlaceWith(d, first, count, GsDraw_PrimInfo());
}

void GsWide_PlaceWith(GsDraw *d, u32 first, u32 count, const GsPrimInfo &pi) {
    int anchor = gsList.anchor;
    bool menu = gPortMenuMode != 0;
    bool hud = anchor >= 1 && anchor <= 6 && (!menu || pi.presHud);
    bool wide = Port_IsWide() != 0, menusWide = Port_MenusWide() != 0;
    float f = GsWide_Factor();
    bool plain = pi.mainPage && !pi.wholeFrame && !d->tex_is_target && !pi.artwork;

    // A lambda, so that its returns end only the placement; the HUD offset after it is applied in
    // any case.
    [&] {
        // 1. Menu panels.
        if (menu && menusWide && wide && (anchor == 21 || anchor == 22) && plain && count <= 6 && count >= 3 &&
            count % 3 == 0 && gsList.vertCount + 768 <= kGsVertMax) {
            // Six input vertices give at most 18 per slice, so the 768 spare vertices required
            // above are enough for 42 slices.
            Panel(first, count);
            return;
        }
        // 2. Full-screen menu backgrounds.
        if (menu && menusWide && wide && anchor == 10 && d->gs.texMode != kGsTexNone && plain) {
            for (u32 i = first; i < gsList.vertCount; i++)
                gsList.verts[i].y = (gsList.verts[i].y - 224.0f) / f + 224.0f;
            hud = false;
        }
        // 3. Placement around a pivot.
        if (anchor == 20 || !wide) return;
        if (menu) {
            bool ok = (menusWide && MenuPart(anchor)) || (anchor == 7 && Port_PageAspectMilli() > 1340) ||
                      (pi.battleText && Port_PageAspectMilli() >= 1341);
            if (!ok) return;
        }
        if (!pi.mainPage || pi.wholeFrame || pi.artwork) return;
        bool kind = d->tex_is_target ? hud
                                     : hud || pi.sprite || pi.fst || pi.battleText || anchor == 8 ||
                                           (menu && anchor > 8);
        if (!kind) return;
        // Measured before the vertices move; the pivot, the motion test and the clip rules below
        // all use these original edges.
        Extent e = ExtentOf(first, gsList.vertCount);
        if (pi.sprite && d->gs.texMode == kGsTexNone && e.y1 - e.y0 >= 400 && !pi.battleText) return;
        int P = Pivot(anchor, e, pi, *d);
        if (P == kUnchanged) return;
        if (P == kStretched) {
            // This is 256 times the narrowing factor, about 192 at an aspect of 1778. The left
            // edge goes there and the right edge to 512.
            float b = 341333.25f / static_cast<float>(Port_AspectMilli());
            for (u32 i = first; i < gsList.vertCount; i++)
                gsList.verts[i].x = (gsList.verts[i].x - e.x0) * (512.0f - b) / (e.x1 - e.x0) + b;
            return;
        }
        float p = static_cast<float>(P);
        float nx = menu ? static_cast<float>(pi.nudgeX) : 0.0f, ny = menu ? static_cast<float>(pi.nudgeY) : 0.0f;
        for (u32 i = first; i < gsList.vertCount; i++) {
            // With pivot 512 and f = 0.75, x = 412 becomes 437, while x = 512 stays.
            gsList.verts[i].x = (gsList.verts[i].x - p) * f + p + nx;
            gsList.verts[i].y += ny;
        }
        // 4. The scissor of a menu part follows it.
        if (!MenuPart(anchor)) return;
        double S = gsScale, F = f;
        int &sx = d->scissor[0], &sw = d->scissor[2];
        // A scissor across the full width is left as it is here. A narrower one is mapped like the
        // vertices: 128 to 384 around pivot 256 at f = 0.75 and scale 1 becomes 160 to 352.
        if (sx > 0 || sx + sw < 512 * S) {
            int x = static_cast<int>(((sx / S - P) * F + P) * S);
            // Needs the old left edge, so it is computed before sx is overwritten.
            int right = static_cast<int>((((sx + sw) / S - P) * F + P) * S + 0.5);
            sx = x;
            sw = right - x;
        }
        bool moving =
            !Port_EnvOn(Sw::MenuMoveClip) && GsWide_Moving(MotionKey(first, gsList.vertCount), e.x0, e.x1, gGsFrame);
        bool keep = Port_EnvOn(Sw::MenuNoClip) || pi.menuFree;
        // For anchor 23 only the switch and the menuFree flag can prevent the clip below; tall
        // pieces and sliding do not count.
        if (anchor != 23) keep = keep || (anchor == 13 && e.y1 - e.y0 >= 300) || anchor == 19 || moving;
        if (!keep) {
            // The whole 512-unit page after narrowing: pivot 256 and f = 0.75 give 64 to 448 at
            // scale 1. The scissor is cut to it, and its width becomes 0 if the two do not
            // overlap.
            int lo = static_cast<int>((P - F * P) * S), hi = static_cast<int>(((512 - P) * F + P) * S + 0.5);
            int x0 = sx > lo ? sx : lo, x1 = sx + sw < hi ? sx + sw : hi;
            sx = x0;
            sw = x1 > x0 ? x1 - x0 : 0;
        }
    }();

    // 5. The user's HUD offset.
    bool menuPrim = menu && !pi.presHud;
    // Added after the narrowing, so the offset is not scaled by f. Menu primitives are left out
    // unless they are marked presHud.
    if (pi.hudPlacement != 0 && pi.mainPage && !menuPrim) {
        int dx = 0, dy = 0;
        Port_HudGetOffset(pi.hudPlacement, &dx, &dy);
        if (dx || dy)
            for (u32 i = first; i < gsList.vertCount; i++) {
                gsList.verts[i].x += static_cast<float>(dx);
                gsList.verts[i].y += static_cast<float>(dy);
            }
    }
}

void GsWide_ResetForTest() {
    // A zero count marks a slot as free, so clearing the bytes empties the table.
    memset(sMotion, 0, sizeof sMotion);
    sAside.clear();
}
