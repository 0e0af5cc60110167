// HUD sprite layer: sprite shaping, direct GS strips, texture uploads and the mask packets.
#include "battle/hud/hud_sprite.h"

#include <initializer_list>
#include <utility>

#include "gfx/dma.h"
#include "gfx/gfx.h"
#include "menu/font/font_icon.h"
#include "port/gs/gs_regs.h"
#include "vu0/vu0.h"

namespace {
constexpr u64 kQ1 = 0x3F800000ull << 32;  // RGBAQ's Q = 1.0

// The upload mark is kept in the resource's own entry, so it is shared by all sprites that use
// that entry. Zero means not yet uploaded.
u32 &Mark(HudTex *e) { return e->unk28[0]; }

// Red sits in the lowest byte and alpha in the highest. Each channel is cut to eight bits so that
// an oversized value cannot spill into its neighbour.
u64 Rgba(u32 r, u32 g, u32 b, u32 a) { return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16 | (a & 0xFF) << 24; }
u64 Rgba(const HudSprite *s) { return Rgba(s->r, s->g, s->b, s->a); }

// 12.4 fixed point, wrapping as the register fields do.
u64 Xyz(int x, int y) {
    // The added 0x7000 and 0x7200 equal the XYOFFSET values in HudGfx_SetEnv, so pixel (0, 0) is
    // the top left corner; change both together. Example: x 100 gives 0x7640, and x -1 wraps
    // cleanly to 0x6FF0.
    return static_cast<u64>((static_cast<u32>(x) * 16 + 0x7000) & 0xFFFF) |
           static_cast<u64>((static_cast<u32>(y) * 16 + 0x7200) & 0xFFFF) << 16;
}
u64 Uv(int u, int v) {
    // The added 8 is half a texel in 12.4 fixed point, which aims at the texel's centre: u 10
    // gives 168. The field has 14 bits, so 1023 is the highest texel that fits.
    return static_cast<u64>((static_cast<u32>(u) * 16 + 8) & 0x3FFF) |
           static_cast<u64>((static_cast<u32>(v) * 16 + 8) & 0x3FFF) << 16;
}

// The four corners through the current matrix, in strip order: (x0,y0) (x1,y0) (x0,y1) (x1,y1).
void Corners(const HudSprite *s, int x[4], int y[4]) {
    // The callers' u and v arrays use the same corner order. Changing it here alone would twist
    // the texture or the strip.
    const int cx[4] = {s->pos.x0, s->pos.x1, s->pos.x0, s->pos.x1};
    const int cy[4] = {s->pos.y0, s->pos.y0, s->pos.y1, s->pos.y1};
    for (int i = 0; i < 4; i++) {
        Vec4 in{f32::fromInt(cx[i]), f32::fromInt(cy[i]), kZero, kOne}, out;
        Vu0Cur_MulVec4(&out, &in);
        x[i] = out.x.toInt();
        y[i] = out.y.toInt();  // screen y conversion is the identity
    }
}

u64 FrameValue(u32 mask) {
    // Bits set in mask are protected from writing: 0x00FFFFFF lets only alpha through, 0xFF000000
    // only colour, and 0 everything.
    return Gfx_DrawPage() | 8u << 16 | static_cast<u64>(mask) << 32;
}

// Register lists: nibble i names register i.
u64 Regs(std::initializer_list<u32> regs) {
    // Example: Regs({a, b, c}) gives a | b << 4 | c << 8. A 64-bit word has room for 16 names.
    u64 r = 0;
    int i = 0;
    for (u32 g : regs) r |= static_cast<u64>(g) << (4 * i++);
    return r;
}

struct Write {
    u32 reg;
    u64 value;
};

// One packet: cnt tag with FLUSHE and DIRECT, then an A+D tag and the writes.
void AdPacket(std::initializer_list<Write> writes) {
    // Room for two tag quadwords and 22 writes. The longest list in use, in HudGfx_SetEnv, has 20;
    // a list of more than 22 needs a larger array.
    GsQword q[24] = {};
    const u32 n = static_cast<u32>(writes.size());
    // The length leaves out the quadword of the DMA tag itself but includes the GIF tag, hence n +
    // 1. Four writes give 5 here and 96 bytes in all.
    q[0].d[0] = Dma_Tag(kDmaTagCnt, n + 1, 0);
    q[0].d[1] = Vif_Pair(kVifCodeFlushe, kVifCodeDirect | (n + 1));
    q[1].d[0] = Gif_Tag(n, 1, 0, 1);
    q[1].d[1] = kGifAd;
    u32 i = 2;
    for (const Write &w : writes) {
        q[i].d[0] = w.value;
        q[i].d[1] = w.reg;
        i++;
    }
    Dma_AddData(q, static_cast<int>(16 * i));
}

bool Usable(const HudSprite *s, const HudRes *res, const HudTex **e, const HudTex **p) {
    // A plain sprite is usable without any resource. Both entries then stay null as the caller set
    // them, and the draw functions take a null e to mean "no texture".
    if (s->tex < 0) return true;
    // The file is outside data: an entry or palette the resource lacks draws nothing.
    *e = HudRes_Entry(res, s->tex);
    *p = HudRes_Entry(res, s->tex + s->texSub);
    return *e && *p;
}

// Block sums wrap in 32 bits: the offsets are the file's words.
u32 Block(int base, u32 ofs) { return (static_cast<u32>(base) + ofs) & 0x3FFF; }

u64 Tex0(const HudTex *e, const HudTex *p, int tbp, int cbp) {
    // The block addresses are ORed in, so an entry's tex0 has to hold zeros in both address
    // fields. The palette's address comes from p, which may be another entry than the image's.
    return e->tex0 | Block(tbp, e->tbpOfs) | static_cast<u64>(Block(cbp, p->cbpOfs)) << 37 | 1ull << 34;
}

// Sends one register write that sets the destination, followed by the data block by reference. The
// two cannot change places, as the transfer would go to the old destination.
void UploadBlock(u32 base, u32 widthWord, GAddr data, u32 size) {
    GsQword q[3] = {};
    q[0].d[0] = Dma_Tag(kDmaTagCnt, 2, 0);
    q[0].d[1] = Vif_Pair(kVifCodeNop, kVifCodeDirect | 2);
    q[1].d[0] = Gif_Tag(1, 1, 0, 1);
    q[1].d[1] = kGifAd;
    // The low 14 bits of the width word are replaced by the block address, and the result goes
    // into the upper half of BITBLTBUF, which describes the destination.
    q[2].d[0] = static_cast<u64>((widthWord & ~0x3FFFu) | base) << 32;
    q[2].d[1] = kGsBitbltbuf;
    Dma_AddData(q, sizeof q);
    // Whole quadwords only: a ragged tail would be read from past the block.
    Dma_AddRef(data, static_cast<int>(size & ~15u));
}

// Draws the sprite's rectangle in black with the given alpha, using its position alone. The
// texture, colour and hidden flag of the sprite play no part.
void AlphaRect(const HudSprite *s, u32 alpha) {
    int x[4], y[4];
    Corners(s, x, y);
    GsQword *p = Dma_BeginDirect();
    p[0].d[0] = Gif_Tag(5, 0, 0, 1);
    p[0].d[1] = kGifAd;
    const Write w[5] = {{kGsAlpha_1, 0x44}, {kGsTest_1, 0x30000}, {kGsFba_1, 0},
                        {kGsRgbaq, Rgba(0, 0, 0, alpha) | kQ1}, {kGsPrim, 0x44}};
    for (int i = 0; i < 5; i++) {
        p[1 + i].d[0] = w[i].value;
        p[1 + i].d[1] = w[i].reg;
    }
    // The first GIF tag leaves the packet open and this one closes it. The four corners go two to
    // a quadword, so the packet ends at p + 9.
    p[6].d[0] = Gif_Tag(1, 1, 1, 4);
    p[6].d[1] = Regs({kGsXyz2, kGsXyz2, kGsXyz2, kGsXyz2});
    p[7].d[0] = Xyz(x[0], y[0]);
    p[7].d[1] = Xyz(x[1], y[1]);
    p[8].d[0] = Xyz(x[2], y[2]);
    p[8].d[1] = Xyz(x[3], y[3]);
    Dma_EndDirect(p + 9);
}
}  // namespace

// ---- resources ----

HudTex *HudRes_Entry(const HudRes *res, int i) { return res ? TexFile_Entry(res, i) : nullptr; }

int HudRes_TexWidth(const HudRes *res, int i) {
    const HudTex *e = HudRes_Entry(res, i);
    // TEX0 stores sizes as powers of two: a field of 8 means 256 texels. A missing entry gives 0
    // and not 1.
    return e ? 1 << ((e->tex0 >> 26) & 15) : 0;
}
int HudRes_TexHeight(const HudRes *res, int i) {
    const HudTex *e = HudRes_Entry(res, i);
    return e ? 1 << ((e->tex0 >> 30) & 15) : 0;
}

void HudRes_ClearMarks(const HudRes *res) {
    for (int i = 0; res && i < static_cast<int>(res->count); i++) Mark(HudRes_Entry(res, i)) = 0;
}
// Makes the next draw with this entry upload it again, while the other marks stay set.
void HudRes_ClearMark(const HudRes *res, int tex) {
    if (HudTex *e = HudRes_Entry(res, tex)) Mark(e) = 0;
}

// Each entry is uploaded at its first use and skipped while its mark is set. The palette entry
// lies sub places after the image. With sub 0 both are the same entry, whose mark is already set
// when the second half tests it, so its palette goes up once.
void HudRes_UploadTex(const HudRes *res, int tex, int sub, int tbp, int cbp) {
    HudTex *e = HudRes_Entry(res, tex);
    HudTex *p = HudRes_Entry(res, tex + sub);
    if (!e || !p) return;
    // A size without a block (offset 0) names no data: its address word was never relocated.
    if (!Mark(e)) {
        Mark(e) = 1;
        if (e->pixSize && e->pixOfs) UploadBlock(Block(tbp, e->tbpOfs), e->pixBlt, e->pix, e->pixSize);
        if (e->clutSize && e->clutOfs)
            UploadBlock(Block(cbp, e->cbpOfs), e->clutBlt, e->clut, e->clutSize);
    }
    if (!Mark(p)) {
        Mark(p) = 1;
        // The palette entry's block goes with the image entry's width word.
        if (p->clutSize && p->clutOfs)
            UploadBlock(Block(cbp, p->cbpOfs), e->clutBlt, p->clut, p->clutSize);
    }
}

// ---- set-up ----

void HudSprite_InitTex(HudSprite *s, const HudRes *res, int tex, int sub) {
    // The sprite starts at the texture's natural size with its whole area: a 64 by 32 texture
    // gives a rectangle from 0 to 64 and 0 to 32. Colour 128 leaves texels unchanged, since the GS
    // counts 128 as 1.0. An unknown texture gives an empty rectangle.
    s->tex = static_cast<s16>(tex);
    s->texSub = static_cast<s16>(sub);
    const int w = HudRes_TexWidth(res, tex), h = HudRes_TexHeight(res, tex);
    HudSprite_SetRect(s, 0, w, 0, h);
    HudSprite_SetUv(s, 0, w, 0, h);
    HudSprite_SetColor(s, 128, 128, 128, 128);
}

// A negative tex marks the sprite as untextured. The rectangle is not touched, so the caller has
// to set it separately.
void HudSprite_InitPlain(HudSprite *s, int r, int g, int b, int a) {
    s->tex = -1;
    s->uv = {};
    HudSprite_SetColor(s, r, g, b, a);
}

void HudSprite_Show(HudSprite *s, int show) { s->flags = show ? s->flags & ~kHudSprHidden : s->flags | kHudSprHidden; }
// The shift by one assumes that kHudSprMirror is the value 2. Only the low bit of mirror is used.
void HudSprite_SetMirror(HudSprite *s, int mirror) { s->flags = (s->flags & ~kHudSprMirror) | (mirror & 1) << 1; }
// Rectangle and texture coordinates stay as they were, so a texture of another size needs new ones
// as well.
void HudSprite_SetTex(HudSprite *s, int tex, int sub) {
    s->tex = static_cast<s16>(tex);
    s->texSub = static_cast<s16>(sub);
}
// The arguments come as an x pair and a y pair, not as two corners. Values are cut to 16 bits.
void HudSprite_SetRect(HudSprite *s, int x0, int x1, int y0, int y1) {
    s->pos = {static_cast<s16>(x0), static_cast<s16>(x1), static_cast<s16>(y0), static_cast<s16>(y1)};
}
void HudSprite_SetUv(HudSprite *s, int u0, int u1, int v0, int v1) {
    s->uv = {static_cast<s16>(u0), static_cast<s16>(u1), static_cast<s16>(v0), static_cast<s16>(v1)};
}
void HudSprite_SetColor(HudSprite *s, int r, int g, int b, int a) {
    s->r = static_cast<u8>(r);
    s->g = static_cast<u8>(g);
    s->b = static_cast<u8>(b);
    s->a = static_cast<u8>(a);
}
void HudSprite_Move(HudSprite *s, int dx, int dy) {
    HudSprite_SetRect(s, s->pos.x0 + dx, s->pos.x1 + dx, s->pos.y0 + dy, s->pos.y1 + dy);
}
void HudSprite_MoveUv(HudSprite *s, int du, int dv) {
    HudSprite_SetUv(s, s->uv.x0 + du, s->uv.x1 + du, s->uv.y0 + dv, s->uv.y1 + dv);
}
// Swaps the stored coordinates, so a second call undoes the first. The mirror flag swaps the same
// pair at draw time; used together, the two cancel out.
void HudSprite_FlipU(HudSprite *s) { std::swap(s->uv.x0, s->uv.x1); }
void HudSprite_FlipV(HudSprite *s) { std::swap(s->uv.y0, s->uv.y1); }
// Scales about the sprite's local origin, so the position changes as well: 10 to 30 with factor
// 0.5 becomes 5 to 15. To scale about the middle, call HudSprite_Center first.
void HudSprite_Scale(HudSprite *s, f32 sx, f32 sy) {
    const auto m = [](int v, f32 k) { return (f32::fromInt(v) * k).toInt(); };
    HudSprite_SetRect(s, m(s->pos.x0, sx), m(s->pos.x1, sx), m(s->pos.y0, sy), m(s->pos.y1, sy));
}
void HudSprite_Center(HudSprite *s) {
    // Integer division puts an odd width half a pixel off: 10 to 31 has its middle at 20 and
    // becomes -10 to 11.
    const int c = (s->pos.x0 + s->pos.x1) / 2, d = (s->pos.y0 + s->pos.y1) / 2;
    HudSprite_Move(s, -c, -d);
}

// ---- drawing ----

void HudSprite_DrawAt(const HudSprite *s, const HudRes *res, int ctx, int tbp, int cbp) {
    const HudTex *e = nullptr, *pe = nullptr;
    if ((s->flags & kHudSprHidden) || !Usable(s, res, &e, &pe)) return;
    // The upload adds packets of its own to the DMA list, so it has to come before Dma_BeginDirect
    // opens the one for this sprite.
    if (s->tex >= 0) HudRes_UploadTex(res, s->tex, s->texSub, tbp, cbp);
    GsQword *p = Dma_BeginDirect();
    int x[4], y[4];
    Corners(s, x, y);
    // A pad-button icon of the text engine's set may be drawn from the alternative glyph texture,
    // which it covers whole.
    const u64 glyph = e && res && Port_Addr(res) == FontIcon_GetRes() ? FontIcon_XboxTex0(s->tex) : 0;
    const HudRect uv = glyph ? HudRect{0, 1023, 0, 1023} : s->uv;
    const bool mirror = s->flags & kHudSprMirror;
    // Mirroring swaps the left and right texture coordinates and leaves the corners in place, so
    // the sprite stays where it is on screen.
    const int lu = mirror ? uv.x1 : uv.x0, ru = mirror ? uv.x0 : uv.x1;
    const int u[4] = {lu, ru, lu, ru}, v[4] = {uv.y0, uv.y0, uv.y1, uv.y1};
    // Sized for the textured case: four leading registers and a UV and XYZ pair for each of four
    // corners. A plain sprite uses ten.
    u64 w[12];
    int n = 0;
    w[n++] = Rgba(s);
    if (e) {
        const u64 t = glyph ? glyph : Tex0(e, pe, tbp, cbp);
        // TEX0 is written for both drawing contexts, so the sprite finds its texture whichever one
        // ctx selects.
        w[n++] = t;
        w[n++] = t;
        w[n++] = ctx ? 0x354 : 0x154;
        // This list names the registers for w in the same order. A value added to w without its
        // name here would shift the ones after it into the wrong registers.
        p[0].d[1] = Regs({kGsRgbaq, kGsTex0_2, kGsTex0_1, kGsPrim, kGsUv, kGsXyz2, kGsUv, kGsXyz2, kGsUv, kGsXyz2,
                          kGsUv, kGsXyz2});
    } else {
        w[n++] = ctx ? 0x244 : 0x44;
        p[0].d[1] = Regs({kGsRgbaq, kGsPrim, kGsUv, kGsXyz2, kGsUv, kGsXyz2, kGsUv, kGsXyz2, kGsUv, kGsXyz2});
    }
    for (int i = 0; i < 4; i++) {
        w[n++] = Uv(u[i], v[i]);
        w[n++] = Xyz(x[i], y[i]);
    }
    p[0].d[0] = Gif_Tag(1, 1, 1, static_cast<u32>(n));
    // Two values share a quadword. n is 12 or 10, both even, so the last quadword is full and n /
    // 2 is exact.
    for (int i = 0; i < n; i++) p[1 + i / 2].d[i & 1] = w[i];
    Dma_EndDirect(p + 1 + n / 2);
}

void HudSprite_Draw(const HudSprite *s, const HudRes *res, int ctx) {
    // Uses the fixed HUD bases for texture and palette. Only the low byte of ctx counts, so 0x100
    // selects the same context as 0.
    HudSprite_DrawAt(s, res, ctx & 0xFF, kHudTbp, kHudCbp);
}

void HudSprite_DrawGradient(const HudSprite *s, const HudRes *res, int ctx, u32 left, u32 right) {
    const HudTex *e = nullptr, *pe = nullptr;
    if ((s->flags & kHudSprHidden) || !Usable(s, res, &e, &pe)) return;
    if (s->tex >= 0) HudRes_UploadTex(res, s->tex, s->texSub, kHudTbp, kHudCbp);
    GsQword *p = Dma_BeginDirect();
    int x[4], y[4];
    Corners(s, x, y);
    const bool mirror = s->flags & kHudSprMirror;
    const int lu = mirror ? s->uv.x1 : s->uv.x0, ru = mirror ? s->uv.x0 : s->uv.x1;
    const int u[4] = {lu, ru, lu, ru}, v[4] = {s->uv.y0, s->uv.y0, s->uv.y1, s->uv.y1};
    // left and right are written as 0xRRGGBBAA, while RGBAQ wants red in the lowest byte:
    // 0x11223344 becomes 0x44332211. The sprite's own colour is not used.
    const u64 col[4] = {__builtin_bswap32(left), __builtin_bswap32(right), __builtin_bswap32(left),
                        __builtin_bswap32(right)};
    u64 w[16];
    u64 regs = 0;
    int n = 0;
    // Adds a value and its register name together, which keeps the two lists in step. There is
    // room for 16; a textured sprite takes 15 and a plain one 13.
    const auto put = [&](u32 reg, u64 value) {
        regs |= static_cast<u64>(reg) << (4 * n);
        w[n++] = value;
    };
    if (e) {
        const u64 t = Tex0(e, pe, kHudTbp, kHudCbp);
        put(kGsTex0_2, t);
        put(kGsTex0_1, t);
        put(kGsPrim, ctx ? 0x354 : 0x154);
    } else {
        put(kGsPrim, ctx ? 0x244 : 0x44);
    }
    for (int i = 0; i < 4; i++) {
        put(kGsRgbaq, col[i]);
        put(kGsUv, Uv(u[i], v[i]));
        put(kGsXyz2, Xyz(x[i], y[i]));
    }
    p[0].d[0] = Gif_Tag(1, 1, 1, static_cast<u32>(n));
    p[0].d[1] = regs;
    for (int i = 0; i < n; i++) p[1 + i / 2].d[i & 1] = w[i];
    // n is odd here, so the quadword count is rounded up: 15 values take 8. The spare half is
    // filler that the register list does not name.
    Dma_EndDirect(p + 1 + (n + 1) / 2);
}

void HudSprite_DrawAlphaClear(const HudSprite *s) { AlphaRect(s, 0); }
void HudSprite_DrawAlphaSet(const HudSprite *s) { AlphaRect(s, 255); }

// ---- environment and masks ----

void HudGfx_SetEnv() {
    // Sets both drawing contexts to the same base state, and the End functions below write values
    // from this list back. A change here therefore has to be carried over to them. The scissor
    // bounds are inclusive, so 511 and 447 cover 512 by 448 pixels.
    const u64 frame = FrameValue(0), xy = 0x7000 | 0x7200ull << 32, sc = 511ull << 16 | 447ull << 48;
    AdPacket({{kGsFrame_1, frame},       {kGsFrame_2, frame},      {kGsZbuf_1, 0x1310000E0},
              {kGsZbuf_2, 0x1310000E0},  {kGsXyoffset_1, xy},      {kGsXyoffset_2, xy},
              {kGsScissor_1, sc},        {kGsScissor_2, sc},       {kGsAlpha_1, 0x44},
              {kGsAlpha_2, 0x44},        {kGsTest_1, 0x30000},     {kGsTest_2, 0x30000},
              {kGsTex1_1, 0x60},         {kGsTex1_2, 0x60},        {kGsFba_1, 0},
              {kGsFba_2, 0},             {kGsClamp_1, 0},          {kGsClamp_2, 0},
              {kGsColclamp, 1},          {kGsPrmodecont, 1}});
}

// Draws zero colour and alpha over the whole screen, then puts ZBUF_1 back to the value of
// HudGfx_SetEnv and the colour to 128. It needs the screen offset set there.
void HudGfx_ClearAlpha() {
    GsQword *p = Dma_BeginDirect();
    p[0].d[0] = Gif_Tag(3, 0, 0, 1);
    p[0].d[1] = kGifAd;
    p[1].d[0] = kQ1;
    p[1].d[1] = kGsRgbaq;
    p[2].d[0] = 0x310000E0;  // z writes on: the sprites below leave z as it is (test always, z 0)
    p[2].d[1] = kGsZbuf_1;
    p[3].d[0] = 0x46;
    p[3].d[1] = kGsPrim;
    p[4].d[0] = Gif_Tag(16, 0, 1, 2);
    p[4].d[1] = Regs({kGsXyz2, kGsXyz2});
    // Sixteen upright strips of 32 pixels cover the width of 512: the first spans 0 to 32, the
    // last 480 to 512. They fill quadwords 5 to 20, which is why the closing tag sits at 21.
    for (int i = 0; i < 16; i++) {
        p[5 + i].d[0] = Xyz(32 * i, 0);
        p[5 + i].d[1] = Xyz(32 * i + 32, 448);
    }
    p[21].d[0] = Gif_Tag(2, 1, 0, 1);
    p[21].d[1] = kGifAd;
    p[22].d[0] = Rgba(128, 128, 128, 128) | kQ1;
    p[22].d[1] = kGsRgbaq;
    p[23].d[0] = 0x1310000E0;
    p[23].d[1] = kGsZbuf_1;
    Dma_EndDirect(p + 24);
}

void HudGfx_CallBegin(void (*writer)()) {
    if (writer) writer();
}
void HudGfx_CallEnd(void (*writer)()) {
    if (writer) writer();
}

void HudGauge_GsBeginMask() {
    // Context 2 now writes alpha only, so sprites drawn with a nonzero ctx shape the mask without
    // showing. The state holds until HudGauge_GsEndMask, which resets these same four registers.
    AdPacket({{kGsTest_1, 0x34000}, {kGsFrame_2, FrameValue(0x00FFFFFF)}, {kGsFba_2, 1}, {kGsTest_2, 0x3000F}});
}
void HudGauge_GsEndMask() {
    AdPacket({{kGsTest_1, 0x30000}, {kGsFrame_2, FrameValue(0)}, {kGsFba_2, 0}, {kGsTest_2, 0x30000}});
}
void HudNotice_GsBeginAdd() {
    // The frame mask protects alpha, so sprites of context 2 change colour and leave any mask in
    // the alpha channel intact.
    AdPacket({{kGsTest_1, 0x3301B}, {kGsFrame_2, FrameValue(0xFF000000)}, {kGsAlpha_2, 0x58}});
}
void HudNotice_GsEndAdd() { AdPacket({{kGsTest_1, 0x30000}, {kGsFrame_2, FrameValue(0)}, {kGsAlpha_2, 0x44}}); }
void HudNotice_GsBeginAddAlpha() {
    // Splits the work between the contexts: context 1 writes alpha only and context 2 colour only.
    // Because FRAME_1 changes too, this has to be closed by HudNotice_GsEndAddAlpha;
    // HudNotice_GsEndAdd would leave context 1 without colour.
    AdPacket({{kGsTest_1, 0x3301B},
              {kGsFrame_1, FrameValue(0x00FFFFFF)},
              {kGsFrame_2, FrameValue(0xFF000000)},
              {kGsAlpha_2, 0x58}});
}
void HudNotice_GsEndAddAlpha() {
    AdPacket({{kGsTest_1, 0x30000}, {kGsFrame_1, FrameValue(0)}, {kGsFrame_2, FrameValue(0)}, {kGsAlpha_2, 0x44}});
}
void HudNotice_GsBeginMask() {
    // The contexts swap roles compared with the gauge mask: here context 1 writes the alpha shape
    // and context 2 draws the picture. Sprites therefore need the opposite ctx values.
    AdPacket({{kGsFba_1, 1}, {kGsFrame_1, FrameValue(0x00FFFFFF)}, {kGsTest_2, 0x3C000}, {kGsFrame_2, FrameValue(0)}});
}
void HudNotice_GsEndMask() {
    AdPacket({{kGsFba_1, 0}, {kGsFrame_1, FrameValue(0)}, {kGsTest_2, 0x30000}, {kGsFrame_2, FrameValue(0)}});
}

// The team display shares the gauge's mask state, so a change to the gauge packets affects it as
// well.
void HudTeam_GsBeginMask() { HudGauge_GsBeginMask(); }
void HudTeam_GsEndMask() { HudGauge_GsEndMask(); }

void HudGauge_GsBeginMask2() {
    // As in the notice mask, context 1 is limited to alpha while context 2 does the visible
    // drawing.
    AdPacket({{kGsAlpha_2, 0x48}, {kGsTest_2, 0x3C000}, {kGsTest_1, 0x307FB}, {kGsFrame_1, FrameValue(0x00FFFFFF)},
              {kGsFba_1, 1}, {kGsFba_2, 1}});
}
void HudGauge_GsEndMask2() {
    AdPacket({{kGsFrame_2, FrameValue(0)}, {kGsAlpha_2, 0x44}, {kGsFrame_1, FrameValue(0)}, {kGsFba_1, 0},
              {kGsFba_2, 0}, {kGsTest_2, 0x30000}});
}
