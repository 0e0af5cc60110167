// The software path against its per-pixel reference: random register states and primitives
// drawn by both from the same memory must leave the same memory, pixel counts and target counts.
#include <cstring>
#include <random>
#include <vector>

#include "gs/chip/gs_private.h"
#include "gs/soft/gs_soft.h"
#include "gs_fixture.h"

namespace {
struct DiffCase {
    const char *name;
    int kind;          // kGsDrawSprite, kGsDrawTriangle, or -1 for any (points and lines too)
    bool common;       // no alpha test, no depth test, no blending: the states drawn most
    bool shareMemory;  // texture and depth buffer placed over the frame
    bool formats32;    // 32-bit frame and texture, grey or decal shading (the commonest sprites)
    int count;         // primitives
    u64 seed;
    float side = 60;   // vertices lie within this many pixels of a random centre
    int threads = 0;   // drawing threads for the software path (0: its default)
    bool copies = false;  // sprites whose texels land one to one on the frame, often block-aligned
    bool perspective = false;  // textured by s, t and q
    bool rawCoords = false;    // vertices anywhere a float can put them, not on the 1/16 grid
    bool general32 = false;    // 32- or 24-bit frame and depth, any test, blending and texture format
    bool smallTextures = false;  // 16-, 8- and 4-bit textures (palettes in every colour format)
    bool paletteOverFrame = false;  // the palette inside the frame's pages, where pixels may overwrite it
    bool general16 = false;  // 16-bit frame or depth (or both) under any test, blending and texture format
    bool rowPairs = false;   // sprites over both rows of block row pairs, 32-bit texels one to one or none
    bool eightLanes = false;  // row pairs 8 lanes at a time even where the processor has wider ones
};

void PrintTo(const DiffCase &c, std::ostream *os) { *os << c.name; }

class SoftDiffTest : public GsFixture, public ::testing::WithParamInterface<DiffCase> {
protected:
    void SetUp() override {
        Start("soft");
        TurnOn();
        PlainFrame();
        Reg(kGsPrim, 0);
        Reg(kGsXyz2, Xyz(0, 0));  // registers the frame as a drawing target
    }
};

struct Prim {
    int kind, ctx;
    GsState regs;
    GsVertex v[3];
};

u64 Pick(std::mt19937_64 &rng, std::initializer_list<u64> from) {
    return from.begin()[rng() % from.size()];
}

// A sprite that copies its texture: one texel per pixel, whole pixels, the texture apart from
// the frame, often offset by a multiple of 8 texels (whole blocks), sometimes not.
void MakeCopy(std::mt19937_64 &rng, Prim &p) {
    GsState &g = p.regs;
    const int ctx = p.ctx;
    g.prim.set_tme(1).set_fst(1);
    g.frame[ctx].set_fbp(Pick(rng, {0, 1})).set_fbw(10).set_fbmsk(rng() % 8 ? 0 : rng());
    g.zbuf[ctx].set_zmsk(1);
    g.tex0[ctx].set_tbp0(Pick(rng, {0x2000, 0x2100})).set_tbw(10).set_tw(10).set_th(10).set_tcc(rng() % 8 != 0);
    g.clamp[ctx].raw = 0;
    std::uniform_int_distribution<int> pos(0, 300), side(8, 260);
    int x = pos(rng), y = pos(rng), du = 8 * static_cast<int>(rng() % 8), dv = 8 * static_cast<int>(rng() % 8);
    if (rng() % 4 == 0) du += 1 + static_cast<int>(rng() % 7);
    int xs[2] = {x, x + side(rng)}, ys[2] = {y, y + side(rng)};
    for (int k = 0; k < 2; k++) {
        p.v[k].x = static_cast<float>(xs[k]);
        p.v[k].y = static_cast<float>(ys[k]);
        p.v[k].u = 16 * (xs[k] + du);
        p.v[k].v = 16 * (ys[k] + dv);
    }
    if (rng() % 2) std::swap(p.v[0], p.v[1]);
}

// A general sprite whose rows fill whole 16-word runs two rows at a time: 32-bit frame and
// depth, a 32-bit texture one texel per pixel (or none), each in its own pages (now and then the
// depth over the texture), starting on even or odd rows and columns, the texture now and then a
// row or a few columns off the block grid. The tests, blending and scissor stay random.
void MakePairs(std::mt19937_64 &rng, Prim &p) {
    GsState &g = p.regs;
    const int ctx = p.ctx;
    g.prim.set_tme(rng() % 4 != 0).set_fst(1).set_abe(rng() & 1);
    g.frame[ctx].set_fbp(0).set_fbw(8).set_psm(Pick(rng, {kPsmCt32, kPsmCt32, kPsmCt24})).set_fbmsk(
        rng() % 4 ? 0 : rng());
    g.zbuf[ctx]
        .set_zbp(Pick(rng, {0x80, 0x80, 0x80, 0x100}))
        .set_psm(Pick(rng, {kPsmZ32 & 0xF, kPsmZ24 & 0xF}))
        .set_zmsk(rng() & 1);
    g.test[ctx].set_zte(rng() & 1);
    g.tex0[ctx].set_tbp0(0x2000).set_tbw(8).set_psm(kPsmCt32).set_tw(9).set_th(9);
    g.clamp[ctx].raw = 0;
    std::uniform_int_distribution<int> pos(0, 320), side(1, 120);
    const int x = pos(rng), y = pos(rng);
    int du = 8 * static_cast<int>(rng() % 8), dv = 2 * static_cast<int>(rng() % 16);
    if (rng() % 6 == 0) du += 1 + static_cast<int>(rng() % 7);
    if (rng() % 6 == 0) dv += 1;
    const int xs[2] = {x, x + side(rng)}, ys[2] = {y, y + side(rng)};
    for (int k = 0; k < 2; k++) {
        p.v[k].x = static_cast<float>(xs[k]);
        p.v[k].y = static_cast<float>(ys[k]);
        p.v[k].u = 16 * (xs[k] + du);
        p.v[k].v = 16 * (ys[k] + dv);
        p.v[k].z = static_cast<u32>(rng() & 0xFF) << 24 | (p.v[k].z & 0xFFFFFF);
    }
    if (rng() % 2) std::swap(p.v[0], p.v[1]);
}

Prim RandomPrim(std::mt19937_64 &rng, const DiffCase &c) {
    Prim p{};
    p.kind = c.kind >= 0 ? c.kind
                         : static_cast<int>(Pick(rng, {kGsDrawPoint, kGsDrawLine, kGsDrawTriangle, kGsDrawSprite}));
    p.ctx = static_cast<int>(rng() & 1);
    int ctx = p.ctx;
    GsState &g = p.regs;
    g = gGs;
    g.prim.raw = rng();
    g.texa.raw = rng();
    g.clamp[ctx].raw = rng();
    g.alpha[ctx].raw = rng();
    g.test[ctx].raw = rng();
    if (rng() % 4 == 0) g.test[ctx].set_ate(0);
    if (rng() % 4 == 0) g.test[ctx].set_zte(0);
    if (c.common) {
        g.test[ctx].set_ate(0).set_zte(0);
        g.prim.set_abe(0);
    }
    u64 fbp = c.shareMemory ? Pick(rng, {0, 1, 2}) : Pick(rng, {0, 1, 3, rng() & 0x1FF});
    g.frame[ctx] = GsFrame{}
                       .set_fbp(fbp)
                       .set_fbw(Pick(rng, {1, 2, 8, 10, 0, rng() & 63}))
                       .set_psm(Pick(rng, {kPsmCt32, kPsmCt32, kPsmCt24, kPsmCt16, kPsmCt16S, rng() & 63}))
                       .set_fbmsk(rng() % 3 ? 0 : rng());
    g.zbuf[ctx] = GsZbuf{}
                      .set_zbp(c.shareMemory ? fbp : Pick(rng, {0x100, 0x120, rng() & 0x1FF}))
                      .set_psm(rng() & 15)
                      .set_zmsk(rng() & 1);
    u64 tbp = c.shareMemory ? fbp * 32 + Pick(rng, {0, 32, 64}) : Pick(rng, {0x3000, 0x3400, rng() & 0x3FFF});
    g.tex0[ctx] = GsTex0{}
                      .set_tbp0(tbp)
                      .set_tbw(Pick(rng, {1, 2, 4, rng() & 63}))
                      .set_psm(Pick(rng, {kPsmCt32, kPsmCt24, kPsmCt16, kPsmCt16S, kPsmT8, kPsmT4, kPsmT8H,
                                          kPsmT4HL, kPsmT4HH, kPsmZ32, rng() & 63}))
                      .set_tw(rng() % 8 ? rng() % 8 : rng() & 15)
                      .set_th(rng() % 8 ? rng() % 8 : rng() & 15)
                      .set_tcc(rng() & 1)
                      .set_tfx(rng() & 3)
                      .set_cbp(Pick(rng, {0x3800, rng() & 0x3FFF}))
                      .set_cpsm(Pick(rng, {kPsmCt32, kPsmCt16, kPsmCt16S, rng() & 15}));
    if (c.formats32) {
        g.frame[ctx].set_psm(kPsmCt32);
        g.tex0[ctx].set_psm(kPsmCt32).set_tfx(Pick(rng, {0, 1, rng() & 3}));
        if (rng() % 2) g.zbuf[ctx].set_zmsk(1);
    }
    u64 sc = rng();
    g.scissor[ctx] = rng() % 2 ? GsScissor{}.set_scax1(511).set_scay1(447)
                               : GsScissor{}.set_scax0(sc & 127).set_scax1(40 + (sc >> 8) % 600)
                                     .set_scay0((sc >> 20) & 127).set_scay1(40 + (sc >> 28) % 600);
    std::uniform_real_distribution<float> pos(-40, 560), side(-c.side, c.side), unit(-2, 2);
    float x = std::round(pos(rng) * 16) / 16, y = std::round(pos(rng) * 16) / 16;
    for (GsVertex &v : p.v) {
        v.x = x + std::round(side(rng) * 16) / 16;
        v.y = y + std::round(side(rng) * 16) / 16;
        v.z = static_cast<u32>(rng() % 2 ? rng() & 0xFFFFFF : rng());
        v.s = unit(rng);
        v.t = unit(rng);
        v.q = rng() % 8 ? unit(rng) : 0;
        v.u = static_cast<int>(rng() & 0x3FFF);
        v.v = static_cast<int>(rng() & 0x3FFF);
        v.r = static_cast<u8>(rng());
        v.g = static_cast<u8>(rng());
        v.b = static_cast<u8>(rng());
        v.a = static_cast<u8>(rng());
        if (c.formats32 && rng() % 2) v.r = v.g = v.b = v.a = 0x80;
    }
    if (c.general32) {
        g.frame[ctx].set_psm(Pick(rng, {kPsmCt32, kPsmCt32, kPsmCt24}));
        g.zbuf[ctx].set_psm(Pick(rng, {kPsmZ32 & 0xF, kPsmZ24 & 0xF}));
        if (rng() % 2) g.test[ctx].set_zte(1);
        if (rng() % 2) g.prim.set_abe(1);
        if (rng() % 2) g.prim.set_tme(1);
        // Depth values near the stored ones now and then, so the tests go both ways.
        if (rng() % 2)
            for (GsVertex &v : p.v) v.z = static_cast<u32>(rng() & 0xFF) << 24 | (v.z & 0xFFFFFF);
    }
    if (c.smallTextures) {
        g.prim.set_tme(1);
        g.tex0[ctx]
            .set_psm(Pick(rng, {kPsmCt16, kPsmCt16S, kPsmT8, kPsmT8, kPsmT4, kPsmT4, kPsmT8H, kPsmT4HL, kPsmT4HH}))
            .set_cpsm(Pick(rng, {kPsmCt32, kPsmCt16, kPsmCt16S}))
            .set_cbp(Pick(rng, {0x3800, 0x3804, rng() & 0x3FFF}));
        if (c.paletteOverFrame)
            g.tex0[ctx].set_cbp(g.frame[ctx].fbp() * 32 + Pick(rng, {0, 4, 32, 64, rng() % 256}));
    }
    if (c.general16) {
        g.frame[ctx].set_psm(Pick(rng, {kPsmCt16, kPsmCt16, kPsmCt16S, kPsmCt32, kPsmCt24}));
        g.zbuf[ctx].set_psm(Pick(rng, {kPsmZ16 & 0xF, kPsmZ16S & 0xF, kPsmZ32 & 0xF, kPsmZ24 & 0xF}));
        if (g.frame[ctx].psm() != kPsmCt16 && g.frame[ctx].psm() != kPsmCt16S)
            g.zbuf[ctx].set_psm(Pick(rng, {kPsmZ16 & 0xF, kPsmZ16S & 0xF}));
        if (rng() % 2) g.test[ctx].set_zte(1);
        if (rng() % 2) g.prim.set_abe(1);
        if (rng() % 2) g.prim.set_tme(1);
        if (rng() % 2)  // 16-bit depth values near the stored ones
            for (GsVertex &v : p.v) v.z = static_cast<u32>(rng() & 0xFF) << 8 | (v.z & 0xFF);
    }
    if (c.perspective) g.prim.set_tme(1).set_fst(0);
    if (c.rawCoords) {
        switch (rng() % 8) {
        case 0:  // near the origin, tiny
            for (GsVertex &v : p.v) {
                v.x = std::uniform_real_distribution<float>(0, 2)(rng) * 1e-20f;
                v.y = std::uniform_real_distribution<float>(0, 2)(rng) * 1e-20f;
            }
            break;
        case 1:  // one vertex far away: the whole screen, or the weights past the exact range
            p.v[rng() % 3].x = static_cast<float>(rng() % 2 ? 1e20 : -1e20);
            break;
        default:  // off the grid
            for (GsVertex &v : p.v) {
                v.x = x + side(rng);
                v.y = y + side(rng);
            }
        }
    }
    if (c.copies) MakeCopy(rng, p);
    if (c.copies && c.general32) {  // texels one to one under the general states
        g.frame[ctx].set_psm(Pick(rng, {kPsmCt32, kPsmCt32, kPsmCt24}));
        g.zbuf[ctx].set_psm(Pick(rng, {kPsmZ32 & 0xF, kPsmZ24 & 0xF})).set_zmsk(rng() & 1);
        g.test[ctx].set_zte(rng() & 1);
        g.prim.set_abe(rng() & 1);
        g.tex0[ctx].set_psm(Pick(rng, {kPsmCt32, kPsmCt32, kPsmCt24, kPsmT8H}));
        for (GsVertex &v : p.v) v.z = static_cast<u32>(rng() & 0xFF) << 24 | (v.z & 0xFFFFFF);
    }
    if (c.rowPairs) MakePairs(rng, p);
    return p;
}

struct Outcome {
    std::vector<u32> vram;
    u32 pix[4];
    std::vector<u32> drawn;
};

Outcome Snap() {
    Outcome o;
    o.vram.assign(Gs_Vram(), Gs_Vram() + kGsVramWords);
    GsSoft_PixelCounts(o.pix);
    GsTargetRec *t;
    int n = GsGif_Targets(&t);
    for (int i = 0; i < n; i++) o.drawn.push_back(t[i].drawn);
    return o;
}

void Restore(const Outcome &o) {
    memcpy(Gs_Vram(), o.vram.data(), kGsVramWords * 4);
    memcpy(gGsPix, o.pix, sizeof o.pix);
    GsTargetRec *t;
    int n = GsGif_Targets(&t);
    for (int i = 0; i < n; i++) t[i].drawn = o.drawn[i];
}

void DrawAll(const std::vector<Prim> &prims, void (*draw)(int, int, const GsVertex *)) {
    for (const Prim &p : prims) {
        gGs = p.regs;
        draw(p.kind, p.ctx, p.v);
    }
}

TEST_P(SoftDiffTest, FramesMatchTheReference) {
    const DiffCase &c = GetParam();
    const int threadsBefore = GsSoft_Threads();
    if (c.threads) GsSoft_SetThreads(c.threads);
    struct Put {
        int n;
        ~Put() { GsSoft_SetThreads(n); }
    } putBack{threadsBefore};
    const bool wideBefore = GsSoft_SetPairs512ForTest(!c.eightLanes);
    struct PutWide {
        bool on;
        ~PutWide() { GsSoft_SetPairs512ForTest(on); }
    } putWide{wideBefore};
    std::mt19937_64 rng(c.seed);
    u32 *vram = Gs_Vram();
    for (u32 i = 0; i < kGsVramWords; i++) vram[i] = static_cast<u32>(rng());
    const int kBatch = 50;
    for (int done = 0; done < c.count; done += kBatch) {
        std::vector<Prim> prims;
        for (int i = 0; i < kBatch; i++) prims.push_back(RandomPrim(rng, c));
        Outcome before = Snap();
        DrawAll(prims, GsSoftRef_Draw);
        Outcome want = Snap();
        Restore(before);
        DrawAll(prims, GsSoft_Draw);
        Outcome got = Snap();
        for (int k = 0; k < 4; k++) ASSERT_EQ(got.pix[k], want.pix[k]) << "count " << k << ", batch at " << done;
        ASSERT_EQ(got.drawn, want.drawn) << "batch at " << done;
        if (got.vram != want.vram) {
            for (u32 i = 0; i < kGsVramWords; i++)
                ASSERT_EQ(got.vram[i], want.vram[i]) << "word " << i << ", batch at " << done;
        }
        if (rng() % 8 == 0)  // fresh memory now and then, so stale results cannot hide a fault
            for (u32 i = 0; i < kGsVramWords; i++) vram[i] = static_cast<u32>(rng());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Random, SoftDiffTest,
    ::testing::Values(DiffCase{"CommonSprites", kGsDrawSprite, true, false, false, 2000, 1},
                      DiffCase{"CommonSprites32", kGsDrawSprite, true, false, true, 2000, 5},
                      DiffCase{"AnySprites", kGsDrawSprite, false, false, false, 2000, 2},
                      DiffCase{"AnyTriangles", kGsDrawTriangle, false, false, false, 2000, 3},
                      DiffCase{"CommonTriangles", kGsDrawTriangle, true, false, true, 2000, 7},
                      DiffCase{"SharedMemory", -1, false, true, false, 2000, 4},
                      DiffCase{"SharedMemory32", -1, true, true, true, 1000, 6},
                      // Rows wider than the short-row limit and up to the whole 1024 columns.
                      DiffCase{"LargeTriangles", kGsDrawTriangle, true, false, true, 150, 8, 700},
                      DiffCase{"LargeSprites", kGsDrawSprite, true, false, true, 150, 9, 700},
                      // Perspective texturing: the quotients by q four columns at a time.
                      DiffCase{"PerspectiveTriangles", kGsDrawTriangle, false, false, false, 1000, 14, 200, 0, false,
                               true},
                      DiffCase{"LargePerspectiveTriangles", kGsDrawTriangle, true, false, true, 150, 15, 700, 0, false,
                               true},
                      // Vertices off the grid, tiny triangles and ones reaching far out.
                      DiffCase{"OffGridPerspectiveTriangles", kGsDrawTriangle, true, false, true, 400, 17, 300, 0, false,
                               true, true},
                      // Large sprites drawn in bands on worker threads, one thread and several;
                      // over shared memory the bands must stand down.
                      DiffCase{"LargeSpritesOneThread", kGsDrawSprite, true, false, true, 200, 10, 700, 1},
                      DiffCase{"LargeSpritesFourThreads", kGsDrawSprite, true, false, true, 200, 10, 700, 4},
                      DiffCase{"LargeSharedSprites32", kGsDrawSprite, true, true, true, 200, 11, 700, 4},
                      // Texture copies: whole blocks, the columns either side, in bands or not.
                      DiffCase{"CopySprites", kGsDrawSprite, true, false, true, 400, 12, 60, 1, true},
                      DiffCase{"CopySpritesFourThreads", kGsDrawSprite, true, false, true, 400, 13, 60, 4, true},
                      // Frame and depth both in the 32-bit arrangement under every test, blend and
                      // texture format: the general pixel loop with its words from row bases.
                      DiffCase{"General32Sprites", kGsDrawSprite, false, false, false, 3000, 18, 60, 0, false, false,
                               false, true},
                      DiffCase{"General32Triangles", kGsDrawTriangle, false, false, false, 3000, 19, 60, 0, false,
                               false, false, true},
                      DiffCase{"General32SharedMemory", -1, false, true, false, 2000, 20, 60, 0, false, false, false,
                               true},
                      // Texture copies under the general states: frame, depth and texel words
                      // read and written as whole runs; the depth over the texture now and then.
                      DiffCase{"General32Copies", kGsDrawSprite, false, false, false, 1500, 27, 60, 0, true, false,
                               false, true},
                      DiffCase{"LargeGeneral32", -1, false, false, false, 300, 21, 500, 0, false, false, false, true},
                      DiffCase{"General32Perspective", kGsDrawTriangle, false, false, false, 1000, 22, 200, 0, false,
                               true, false, true},
                      // 16-, 8- and 4-bit textures read by row and column parts, palettes read once
                      // per entry; a palette the pixels may overwrite is read per texel.
                      DiffCase{"General32SmallTextures", -1, false, false, false, 3000, 23, 60, 0, false, false, false,
                               true, true},
                      DiffCase{"General32PerspectiveSmallTextures", kGsDrawTriangle, false, false, false, 1000, 24, 200,
                               0, false, true, false, true, true},
                      DiffCase{"PaletteOverFrame", -1, false, false, false, 2000, 25, 150, 0, false, false, false, true,
                               true, true},
                      // 16-bit frames and depth (with 32-bit ones, any texture format): the
                      // fields of the general loop's eights; over each other in shared memory.
                      DiffCase{"General16Sprites", kGsDrawSprite, false, false, false, 3000, 28, 60, 0, false, false,
                               false, false, false, false, true},
                      DiffCase{"General16SmallTextures", kGsDrawSprite, false, false, false, 2000, 29, 60, 0, false,
                               false, false, false, true, false, true},
                      DiffCase{"General16SharedMemory", kGsDrawSprite, false, true, false, 2000, 30, 60, 0, false,
                               false, false, false, false, false, true},
                      DiffCase{"LargeGeneral16", kGsDrawSprite, false, false, false, 300, 31, 500, 0, false, false,
                               false, false, false, false, true},
                      // Both rows of a block row pair read and written as whole runs at once.
                      DiffCase{"General32RowPairs", kGsDrawSprite, false, false, false, 3000, 32, 60, 0, false, false,
                               false, false, false, false, false, true},
                      // The same on the 8-lane path (where the processor has AVX-512 the pairs go
                      // 16 lanes at a time otherwise).
                      DiffCase{"General32RowPairsEightLanes", kGsDrawSprite, false, false, false, 3000, 33, 60, 0,
                               false, false, false, false, false, false, false, true, true},
                      DiffCase{"AnySmallTextures", -1, false, false, false, 2000, 26, 60, 0, false, false, false, false,
                               true}),
    [](const ::testing::TestParamInfo<DiffCase> &i) { return std::string(i.param.name); });
}  // namespace
