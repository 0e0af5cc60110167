// The per-pixel reference rasteriser: GS primitives drawn straight into emulated local memory
// with the GS's per-pixel rules (scissor, alpha and depth tests, blending, masks), every
// register read and address worked out again for each pixel. Slow but plain; the fast path in
// gs_soft.cpp must match it bit for bit and hands it the primitives it does not cover.
// Fog, dithering, FBA and the palette offset are not applied.
#include <cmath>
#include <cstdio>

#include "gs/chip/gs_mem.h"
#include "gs/chip/gs_private.h"
#include "gs_soft.h"
#include "port/gs/gs_entry.h"

namespace {
// Float to int by truncation, saturating instead of overflowing (NaN gives 0).
int Trunc(double v) {
    // NaN is the one value unequal to itself. It has to go first because the range checks below
    // are false for it, and casting it to int is undefined.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}
// The unsigned counterpart, used for interpolated depth. Negative values and NaN both fail `v >=
// 0` and give 0.
u32 TruncU(double v) {
    if (!(v >= 0)) return 0;
    if (v >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<u32>(v);
}
int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Red goes in the lowest byte and alpha in the highest. The code below relies on this layout when
// it takes channel `ch` at bit `8 * ch` and alpha at bit 24.
u32 Colour(const GsVertex &v) {
    return static_cast<u32>(v.r) | static_cast<u32>(v.g) << 8 | static_cast<u32>(v.b) << 16 |
           static_cast<u32>(v.a) << 24;
}

// Finds the target record whose base matches the context's frame register. With no match the first
// record stands in, and an empty list gives null, so `pixel` checks before counting into it.
GsTargetRec *TargetOf(int ctx) {
    GsTargetRec *t;
    int n = GsGif_Targets(&t);
    u32 fbp = static_cast<u32>(gGs.frame[ctx].fbp());
    for (int i = 0; i < n; i++)
        if (t[i].fbp == fbp) return &t[i];
    return n ? &t[0] : nullptr;
}

bool AlphaPass(u32 atst, u32 as, u32 aref) {
    switch (atst) {
    case 0: return false;
    case 1: return true;
    case 2: return as < aref;
    case 3: return as <= aref;
    case 4: return as == aref;
    case 5: return as >= aref;
    case 6: return as > aref;
    default: return as != aref;
    }
}

// Keeps the top five bits of each colour channel and the top bit of alpha. For example 0x80FF8040
// becomes 0xFE08: red 8, green 16, blue 31, alpha bit set. It packs the write mask as well as the
// colour.
u32 Pack16(u32 c) {
    return ((c & 0xFF) >> 3) | (((c >> 8) & 0xFF) >> 3) << 5 | (((c >> 16) & 0xFF) >> 3) << 10 |
           ((c >> 31) & 1) << 15;
}

void Probe(int ctx, u32 z, u32 colour, u32 zbp, u32 fbw, u32 zpsm, int x, int y) {
    const GsTex0 &t = gGs.tex0[ctx];
    fprintf(stderr,
            "  probe: prim %llx z %08x src %08x | tex %04x psm %02x %ux%u tcc %u tfx %u cbp %04x | alpha %llx test "
            "%llx frame %llx zbuf %llx clamp %llx | depth there %08x\n",
            static_cast<unsigned long long>(gGs.prim.raw), z, colour, static_cast<u32>(t.tbp0()),
            static_cast<u32>(t.psm()), 1u << t.tw(), 1u << t.th(), static_cast<u32>(t.tcc()),
            static_cast<u32>(t.tfx()), static_cast<u32>(t.cbp()), static_cast<unsigned long long>(gGs.alpha[ctx].raw),
            static_cast<unsigned long long>(gGs.test[ctx].raw), static_cast<unsigned long long>(gGs.frame[ctx].raw),
            static_cast<unsigned long long>(gGs.zbuf[ctx].raw), static_cast<unsigned long long>(gGs.clamp[ctx].raw),
            GsMem_VramRw(zbp, fbw, zpsm, static_cast<u32>(x), static_cast<u32>(y), 0, 0));
}

// Takes one pixel through scissor, alpha test, depth test, blending and masked writes, in that
// order. A pixel adds to at most one counter: one that passes the depth test with colour writing
// turned off by the alpha test adds to none, though its depth may still be stored.
void pixel(GsTargetRec *target, int ctx, int x, int y, u32 z, u32 colour) {
    const GsFrame &fr = gGs.frame[ctx];
    const GsZbuf &zb = gGs.zbuf[ctx];
    const GsTest &test = gGs.test[ctx];
    u32 fbw = static_cast<u32>(fr.fbw());
    // The register counts its base in pages and the memory call takes blocks, 32 to a page. The
    // register holds just the low bits of the depth format, so 0x30 is added to make the full
    // format code: 1 becomes 0x31.
    u32 zbp = static_cast<u32>(zb.zbp()) * 32, zpsm = 0x30 | static_cast<u32>(zb.psm());
    // Comes before the scissor test, so a probed pixel is reported even when a later test rejects
    // it.
    if (static_cast<int>(gGsFrame) == gGsTraceDump && x == gGsProbeX && y == gGsProbeY)
        Probe(ctx, z, colour, zbp, fbw, zpsm, x, y);
    const GsScissor &sc = gGs.scissor[ctx];
    // Both scissor bounds are inclusive: 0 to 639 keeps 640 columns. The casts to int matter,
    // since a negative x compared as unsigned would look huge.
    if (x < static_cast<int>(sc.scax0()) || x > static_cast<int>(sc.scax1()) || y < static_cast<int>(sc.scay0()) ||
        y > static_cast<int>(sc.scay1()) || x > 1023 || y > 1023) {
        gGsPix[kPixScissor]++;
        return;
    }
    u32 as = colour >> 24;
    bool writeColour = true, writeDepth = true;
    // A failed alpha test need not drop the pixel: `afail` may stop only the colour write or only
    // the depth write, and the depth test below still applies.
    if (test.ate() && !AlphaPass(static_cast<u32>(test.atst()), as, static_cast<u32>(test.aref()))) {
        switch (test.afail()) {
        case 0: gGsPix[kPixAlpha]++; return;  // KEEP
        case 2: writeColour = false; break;   // ZB_ONLY
        default: writeDepth = false; break;   // FB_ONLY, RGB_ONLY
        }
    }
    // Limits depth to what the format can hold before it is compared and stored, so both steps use
    // one value. Merely dropping the high bits would turn 0x1000000 into 0, the far end of the
    // range.
    if (zpsm == kPsmZ24 && z > 0xFFFFFF) z = 0xFFFFFF;
    if ((zpsm == kPsmZ16 || zpsm == kPsmZ16S) && z > 0xFFFF) z = 0xFFFF;
    // Larger depth is nearer. With `zte` clear nothing is read and the pixel passes.
    if (test.zte()) {
        u32 stored = GsMem_VramRw(zbp, fbw, zpsm, static_cast<u32>(x), static_cast<u32>(y), 0, 0);
        bool pass;
        switch (test.ztst()) {
        case 0: pass = false; break;
        case 1: pass = true; break;
        case 2: pass = z >= stored; break;
        default: pass = z > stored; break;
        }
        if (!pass) {
            gGsPix[kPixDepth]++;
            return;
        }
    }
    if (writeColour) {
        u32 psm = static_cast<u32>(fr.psm()), fbp = static_cast<u32>(fr.fbp()) * 32;
        int bits = Gs_PsmBits(psm);
        u32 raw = GsMem_VramRw(fbp, fbw, psm, static_cast<u32>(x), static_cast<u32>(y), 0, 0);
        // `dst` is the stored pixel widened to eight bits a channel for blending, while `raw`
        // keeps the original bits for the mask. A 5-bit 0x1F becomes 0xF8, and a set alpha bit
        // becomes 0x80, which blending treats as one. 24-bit pixels store no alpha and also get
        // 0x80.
        u32 dst = raw;
        if (bits == 16)
            dst = (raw & 0x1F) << 3 | ((raw >> 5) & 0x1F) << 11 | ((raw >> 10) & 0x1F) << 19 |
                  ((raw & 0x8000) ? 0x80u << 24 : 0);
        else if (bits == 24)
            dst = (raw & 0xFFFFFF) | 0x80u << 24;
        u32 out = colour & 0xFFFFFF;
        if (gGs.prim.abe()) {
            const GsAlpha &al = gGs.alpha[ctx];
            int ad = static_cast<int>(dst >> 24), fix = static_cast<int>(al.fix());
            int cSel = static_cast<int>(al.c());
            int cf = cSel == 0 ? static_cast<int>(as) : cSel == 1 ? ad : fix;
            out = 0;
            for (int ch = 0; ch < 3; ch++) {
                int cs = static_cast<int>((colour >> (8 * ch)) & 0xFF), cd = static_cast<int>((dst >> (8 * ch)) & 0xFF);
                auto pick = [&](u64 sel) { return sel == 0 ? cs : sel == 1 ? cd : 0; };
                // Computes (A - B) * C / 128 + D per channel. With source 200, destination 100,
                // source alpha 64 and the selectors for ordinary source-over blending, (100 * 64)
                // >> 7 is 50, plus 100 gives 150. The sum can leave 0 to 255 either way, hence the
                // clamp.
                int r = (((pick(al.a()) - pick(al.b())) * cf) >> 7) + pick(al.d());
                out |= static_cast<u32>(Clamp255(r)) << (8 * ch);
            }
        }
        // Alpha is not blended: the source alpha is written as it stands, subject to the mask.
        out |= as << 24;
        // Set mask bits protect the stored bits. For 16-bit frames the mask is packed just like
        // the colour, so 0xFF000000 becomes 0x8000 and protects the alpha bit alone.
        u32 mask = static_cast<u32>(fr.fbmsk());
        u32 value;
        if (bits == 16) {
            u32 m16 = Pack16(mask);
            value = (Pack16(out) & ~m16) | (raw & m16);
        } else {
            value = (out & ~mask) | (raw & mask);
        }
        GsMem_VramRw(fbp, fbw, psm, static_cast<u32>(x), static_cast<u32>(y), 1, value);
        gGsPix[kPixWritten]++;
        if (target) target->drawn++;
    }
    // Reached only once the depth test has passed or was off. It does not depend on the colour
    // write, so a depth-only pixel still lands here.
    if (writeDepth && !zb.zmsk()) GsMem_VramRw(zbp, fbw, zpsm, static_cast<u32>(x), static_cast<u32>(y), 1, z);
}

// Mode 0 repeats; the mask works for negative coordinates because `size` is a power of two, so -1
// with size 64 gives 63. Mode 1 clamps to the texture and mode 2 to `lo`..`hi`. In mode 3 `lo` is
// a bit mask and `hi` the bits forced on: 70 with 15 and 32 gives 6 | 32 = 38.
int Wrap(int c, u32 mode, u32 size, u32 lo, u32 hi) {
    switch (mode) {
    case 0: return c & static_cast<int>(size - 1);
    case 1: return c < 0 ? 0 : c > static_cast<int>(size - 1) ? static_cast<int>(size - 1) : c;
    case 2: return c < static_cast<int>(lo) ? static_cast<int>(lo) : c > static_cast<int>(hi) ? static_cast<int>(hi) : c;
    default: return (c & static_cast<int>(lo)) | static_cast<int>(hi);
    }
}

// Gives the pixel's source colour before any test: the vertex colour alone when texturing is off,
// otherwise that colour combined with one unfiltered texel.
u32 shade(int ctx, u32 colour, int u, int v, float s, float t, float q) {
    if (!gGs.prim.tme()) return colour;
    const GsTex0 &tex = gGs.tex0[ctx];
    int tu, tv;
    if (gGs.prim.fst()) {
        // These coordinates carry four fraction bits, so 40 is texel 2.
        tu = u >> 4;
        tv = v >> 4;
    } else {
        // The division is done per pixel, after s, t and q were interpolated separately, which
        // makes the mapping perspective correct. A zero q skips it and leaves s and t as they are.
        if (q != 0) {
            s /= q;
            t /= q;
        }
        tu = Trunc(static_cast<double>(static_cast<float>(1u << tex.tw()) * s));
        tv = Trunc(static_cast<double>(static_cast<float>(1u << tex.th()) * t));
    }
    u32 tc = GsSoft_Texel(ctx, tu, tv);
    u32 tfx = static_cast<u32>(tex.tfx());
    int av = static_cast<int>(colour >> 24), at = static_cast<int>(tc >> 24);
    u32 out = 0;
    for (int ch = 0; ch < 3; ch++) {
        int cv = static_cast<int>((colour >> (8 * ch)) & 0xFF), ct = static_cast<int>((tc >> (8 * ch)) & 0xFF);
        // A vertex value of 128 counts as one and leaves the texel unchanged; 255 * 255 >> 7 is
        // 508, so the result is capped at 255. Mode 1 takes the texel alone, and the remaining
        // modes add the vertex alpha to the product.
        int f = (cv * ct) >> 7;
        int r = tfx == 0 ? (f < 255 ? f : 255) : tfx == 1 ? ct : (f + av < 255 ? f + av : 255);
        out |= static_cast<u32>(r) << (8 * ch);
    }
    int a;
    // Without texture alpha the vertex alpha passes through in every mode. Otherwise mode 0
    // multiplies, mode 2 adds, and modes 1 and 3 take the texel's alpha.
    if (!tex.tcc()) a = av;
    else if (tfx == 0) a = (at * av) >> 7 < 255 ? (at * av) >> 7 : 255;
    else if (tfx == 2) a = av + at < 255 ? av + at : 255;
    else a = at;
    return out | static_cast<u32>(a) << 24;
}

// Visits the bounding box, cut to 0..1023, and keeps the pixels whose three barycentric weights
// are inside. The same weights then interpolate colour, texture coordinates and depth.
void draw_triangle(GsTargetRec *target, int ctx, const GsVertex *v) {
    double x0 = v[0].x, y0 = v[0].y, x1 = v[1].x, y1 = v[1].y, x2 = v[2].x, y2 = v[2].y;
    // Twice the signed area. Dividing by it makes the weights positive inside for either winding,
    // so vertex order does not matter. Zero or NaN has to leave before that division.
    double area = (y2 - y0) * (x1 - x0) - (y1 - y0) * (x2 - x0);
    if (area == 0 || !(area == area)) return;
    int xa = Trunc(std::fmax(std::fmin(x0, std::fmin(x1, x2)), 0.0));
    int ya = Trunc(std::fmax(std::fmin(y0, std::fmin(y1, y2)), 0.0));
    int xb = Trunc(std::fmin(std::fmax(x0, std::fmax(x1, x2)), 1023.0));
    int yb = Trunc(std::fmin(std::fmax(y0, std::fmax(y1, y2)), 1023.0));
    bool iip = gGs.prim.iip();
    for (int y = ya; y <= yb; y++) {
        for (int x = xa; x <= xb; x++) {
            double w0 = ((x2 - x1) * (y - y1) - (y2 - y1) * (x - x1)) / area;
            double w1 = ((x0 - x2) * (y - y2) - (y0 - y2) * (x - x2)) / area;
            double w2 = 1 - w0 - w1;
            // `w2` comes from a subtraction and carries rounding error, so a tiny negative value
            // is let through; otherwise pixels exactly on that edge could drop out.
            if (!(w0 >= 0 && w1 >= 0 && w2 >= -1e-9)) continue;
            auto lerp = [&](double a, double b, double c) { return w0 * a + w1 * b + w2 * c; };
            u32 colour;
            if (iip) {
                colour = static_cast<u32>(Clamp255(Trunc(lerp(v[0].r, v[1].r, v[2].r) + 0.5))) |
                         static_cast<u32>(Clamp255(Trunc(lerp(v[0].g, v[1].g, v[2].g) + 0.5))) << 8 |
                         static_cast<u32>(Clamp255(Trunc(lerp(v[0].b, v[1].b, v[2].b) + 0.5))) << 16 |
                         static_cast<u32>(Clamp255(Trunc(lerp(v[0].a, v[1].a, v[2].a) + 0.5))) << 24;
            } else {
                // Flat shading takes the last vertex's colour.
                colour = Colour(v[2]);
            }
            int u = Trunc(lerp(v[0].u, v[1].u, v[2].u)), tv = Trunc(lerp(v[0].v, v[1].v, v[2].v));
            float s = static_cast<float>(lerp(v[0].s, v[1].s, v[2].s));
            float t = static_cast<float>(lerp(v[0].t, v[1].t, v[2].t));
            float q = static_cast<float>(lerp(v[0].q, v[1].q, v[2].q));
            u32 z = TruncU(lerp(v[0].z, v[1].z, v[2].z) + 0.5);
            pixel(target, ctx, x, y, z, shade(ctx, colour, u, tv, s, t, q));
        }
    }
}

// The two corners may come in any order. Columns run from the left corner to the right one, while
// rows interpolate from `a` to `b` with a signed height, so an upside-down pair still maps each
// corner to its own texture row. Colour comes from the second vertex, depth and q from the
// right-hand corner.
void draw_sprite(GsTargetRec *target, int ctx, const GsVertex *v) {
    const GsVertex &a = v[0], &b = v[1];
    const GsVertex &l = b.x < a.x ? b : a, &r = b.x < a.x ? a : b;
    // Adding 15/16 before truncating rounds up positions in sixteenths: 10.0 stays 10 and 10.0625
    // becomes 11. The end is exclusive, so 10 to 20 covers pixels 10 to 19.
    int ys = Trunc(std::fmin(a.y, b.y) + 0.9375), ye = Trunc(std::fmax(a.y, b.y) + 0.9375);
    int xs = Trunc(static_cast<double>(l.x) + 0.9375), xe = Trunc(static_cast<double>(r.x) + 0.9375);
    // Safer than the console: rows and columns outside the 1024-pixel space are not visited
    // (they could only fail the scissor test), so a huge sprite cannot stall the frame.
    if (ys < 0) ys = 0;
    if (xs < 0) xs = 0;
    if (ye > 1024) ye = 1024;
    if (xe > 1024) xe = 1024;
    u32 colour = Colour(b);
    // Measured from the unclipped corners, so cutting the loop bounds above does not shift the
    // texture.
    double dy = static_cast<double>(b.y) - a.y, dx = static_cast<double>(r.x) - l.x;
    for (int y = ys; y < ye; y++) {
        double fy = dy == 0 ? 0 : (y - static_cast<double>(a.y)) / dy;
        int tv = Trunc(a.v + (b.v - a.v) * fy);
        float t = static_cast<float>(a.t + (static_cast<double>(b.t) - a.t) * fy);
        for (int x = xs; x < xe; x++) {
            double fx = dx == 0 ? 0 : (x - static_cast<double>(l.x)) / dx;
            int u = Trunc(l.u + (r.u - l.u) * fx);
            float s = static_cast<float>(l.s + (static_cast<double>(r.s) - l.s) * fx);
            pixel(target, ctx, x, y, r.z, shade(ctx, colour, u, tv, s, t, r.q));
        }
    }
}

// Steps one pixel at a time along the longer axis and draws both ends. From (0,0) to (4,2) n is 4,
// giving five pixels with y 0, 0, 1, 1, 2. Colour and depth are those of the second vertex, and no
// texture is applied.
void draw_line(GsTargetRec *target, int ctx, const GsVertex *v) {
    double x0 = v[0].x, y0 = v[0].y, dx = static_cast<double>(v[1].x) - x0, dy = static_cast<double>(v[1].y) - y0;
    int n = Trunc(std::fmax(std::fabs(dx), std::fabs(dy)));
    u32 colour = Colour(v[1]);
    // A line shorter than one pixel becomes a single point, which also keeps the steps below from
    // dividing by zero.
    if (n <= 0) {
        pixel(target, ctx, Trunc(x0), Trunc(y0), v[1].z, colour);
        return;
    }
    for (int i = 0; i <= n; i++)
        pixel(target, ctx, Trunc(x0 + dx * i / n), Trunc(y0 + dy * i / n), v[1].z, colour);
}

}  // namespace

// Fetches one texel as 32-bit colour: wraps the coordinates, reads local memory, then expands the
// value directly or uses it as a palette index.
u32 GsSoft_Texel(int ctx, int u, int v) {
    const GsTex0 &t = gGs.tex0[ctx];
    const GsClamp &c = gGs.clamp[ctx];
    u32 tw = static_cast<u32>(t.tw()), th = static_cast<u32>(t.th());
    u32 w = 1u << (tw > 15 ? 15 : tw), h = 1u << (th > 15 ? 15 : th);
    u = Wrap(u, static_cast<u32>(c.wms()), w, static_cast<u32>(c.minu()), static_cast<u32>(c.maxu()));
    v = Wrap(v, static_cast<u32>(c.wmt()), h, static_cast<u32>(c.minv()), static_cast<u32>(c.maxv()));
    u32 psm = static_cast<u32>(t.psm());
    u32 val = GsMem_VramRw(static_cast<u32>(t.tbp0()), static_cast<u32>(t.tbw()), psm, static_cast<u32>(u),
                           static_cast<u32>(v), 0, 0);
    int bits = Gs_PsmBits(psm);
    if (bits > 8) return Gs_Expand(val, psm);
    u32 ex, ey;
    if (bits == 8) {
        // An 8-bit palette is 16 entries wide with its second and third groups of eight swapped:
        // index 8 is read at column 0, row 1, and index 16 at column 8, row 0.
        u32 j = (val & 0xE7) | ((val & 0x08) << 1) | ((val & 0x10) >> 1);  // bits 3 and 4 exchanged
        ex = j % 16;
        ey = j / 16;
    } else {
        // A 4-bit palette is 8 entries wide and two rows high, so index 10 is column 2, row 1.
        ex = val % 8;
        ey = val / 8;
    }
    u32 cpsm = static_cast<u32>(t.cpsm());
    return Gs_Expand(Gs_VramRead(static_cast<u32>(t.cbp()), 1, cpsm, ex, ey), cpsm);
}

// Entry point for one primitive. `v` must hold one vertex for a point, two for a line or sprite
// and three for a triangle. The target is looked up once here, and an unknown kind draws nothing.
void GsSoftRef_Draw(int kind, int ctx, const GsVertex *v) {
    GsTargetRec *target = TargetOf(ctx);
    switch (kind) {
    case kGsDrawPoint: pixel(target, ctx, Trunc(v[0].x), Trunc(v[0].y), v[0].z, Colour(v[0])); break;
    case kGsDrawLine: draw_line(target, ctx, v); break;
    case kGsDrawTriangle: draw_triangle(target, ctx, v); break;
    case kGsDrawSprite: draw_sprite(target, ctx, v); break;
    default: break;
    }
}
