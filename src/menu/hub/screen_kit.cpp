// The screen kit's page fit, packets, primitives, placed art and colour helpers.
#include <cstring>

#include "port/core/menu_phase.h"
#include "port/fpu/mathf.h"
#include "port/gs/input.h"
#include "port/menutext/menu_text.h"
#include "port/menutext/online_text.h"
#include "port/overlay/overlay.h"
#include "port/pacing/aspect.h"
#include "screen_kit_private.h"
#include "sys/snd.h"

namespace {

// The page: 512 x 448 page units of 4:3 shape; the GS output has the same size in screen units.
constexpr f32 kPageW = F32(0x44000000);              // 512
constexpr f32 kPageH = F32(0x43E00000);              // 448
constexpr f32 kPageAspect = F32(0x3FAAAAAA);         // 1.3333333
constexpr f32 kPageWAtPageAspect = F32(0x442AAAAA);  // 682.66663, 512 x 4/3
constexpr f32 kPerPageUnit = F32(0x3B000000);        // 1/512
constexpr f32 kMilli = F32(0x447A0000);              // 1000
constexpr f32 kTwo = F32(0x40000000);
// GS primitive space: 12.4 fixed point with the output's origin at (1792, 1824).
constexpr f32 kFixed4One = F32(0x41800000);  // 16
constexpr u32 kGsOriginX = 0x7000, kGsOriginY = 0x7200;
// Every picture is declared 1024 x 1024 texels of 12.4 fixed point, so 0..1 spans it whole.
constexpr f32 kUvSpan = F32(0x46800000);  // 1024 x 16
constexpr s32 kUvMax = 16383;
// Discs: 32 segments of the full turn.
constexpr int kDiscSegments = 32;
constexpr f32 kTurn = F32(0x40C90FD9);          // 6.283185
constexpr f32 kSegmentShare = F32(0x3D000000);  // 1/32
// Bars: a narrow bar of the two widest art ids is their compact picture; a middle shorter than
// this many heights keeps its first mip level.
constexpr f32 kCompactBelow = F32(0x40200000);   // 2.5
constexpr f32 kMipMiddleFrom = F32(0x40800000);  // 4
// Panels: corners of 0.22 x the slice, at most 0.34 x the box's height.
constexpr f32 kCornerOfSlice = F32(0x3E6147AE);  // 0.22
constexpr f32 kCornerOfBox = F32(0x3EAE147A);    // 0.34

// The packets' fixed words.
constexpr u64 kGifAdTag4 = 0x1000000000008004ull;    // NLOOP 4, EOP, PACKED, A+D
constexpr u64 kScissorFull = 0x01BF000001FF0000ull;  // x 0..511, y 0..447
constexpr u64 kAlphaNormal = 0x44;                   // (Cs - Cd) x As + Cd
constexpr u64 kTestAlways = 0x30000;                 // depth test on, always pass
constexpr u64 kPrimStrip = 0x4C;                     // triangle strip, Gouraud, alpha blending
constexpr u64 kQuadListTag = 0x2400000000008004ull;  // NLOOP 4, EOP, REGLIST, 2 registers
constexpr u64 kQuadListRegs = 0x51;                  // RGBAQ, XYZ2
constexpr u64 kQOne = 0x3F80000000000000ull;         // Q = 1.0 above the colour
constexpr u64 kTex1Filtered = 0x60, kTex1FirstLevel = 0x61;
constexpr u64 kClampBoth = 5;
constexpr u64 kSpriteListTag = 0x8400000000008001ull;  // NLOOP 1, EOP, REGLIST, 8 registers
constexpr u64 kSpriteListRegs = 0x535306E1;            // RGBAQ, NOP, TEX0_1, PRIM, UV, XYZ2, UV, XYZ2
// TEX0: TBP0 1, TBW 1, PSM 5 (a port picture named by CBP), TW 10, TH 10, TCC 1, modulate.
constexpr u64 kTex0PortPicture = 0x6A8504001ull;
constexpr u32 kCbpShift = 37, kCbpMask = 0x3FFF;
constexpr u64 kPrimSprite = 0x156;  // sprite, textured, alpha blending, UV coordinates
enum : u64 {
    kRegPrim = 0x00,
    kRegTex1 = 0x14,
    kRegClamp = 0x08,
    kRegScissor = 0x40,
    kRegAlpha = 0x42,
    kRegTest = 0x47
};
constexpr int kPacketQwords = 10;

// Width, height and slice (cap or corner) of each art id, in pixels.
struct ArtSize {
    s32 w, h, slice;
};
constexpr ArtSize kArtSize[MKO_ART_COUNT] = {
    {1280, 720, 0}, {722, 728, 0},   {727, 710, 0},   {630, 709, 0},   {511, 655, 0},  {636, 698, 0},   {693, 637, 0},
    {684, 711, 0},  {1280, 107, 54}, {1273, 100, 50}, {1273, 204, 73}, {465, 224, 49}, {306, 81, 40},   {306, 75, 38},
    {256, 256, 0},  {256, 256, 0},   {256, 256, 0},   {422, 256, 0},   {256, 256, 0},  {289, 120, 0},   {1280, 720, 0},
    {640, 64, 0},   {160, 100, 50},  {160, 107, 54},  {2420, 2728, 0}, {1672, 941, 0}, {1254, 1254, 0}, {2168, 725, 0},
    {512, 128, 0},  {512, 128, 0},   {512, 128, 0},   {2168, 725, 0},  {512, 512, 0},  {64, 64, 0},     {64, 64, 0},
    {64, 64, 0},    {64, 64, 0},     {64, 64, 0},     {64, 64, 0},     {64, 64, 0},    {64, 64, 0},     {64, 64, 0},
    {64, 64, 0},    {64, 64, 0},     {0, 0, 0},       {0, 0, 0},       {0, 0, 0},      {0, 0, 0},
};

// Process lifetime: the fit, the shift and the alignment.
f32 sPsPx = kZero, sPsPy = kZero, sPsPw = kPageW, sPsPh = kPageH;
f32 sPsShift = kZero;
s32 sPsAlign = 0;

int RealMenuPhase() { return gPortMenuMode.load(); }
constexpr PsNeighbours kReal = {
    Dma_BeginDirect,       Dma_EndDirect,       Port_PageAspectMilli,       Port_MenusWide,
    Port_MenuTextNarrow,   RealMenuPhase,       Port_UpdateMenuScreen,      PortMko_TextId,
    PortMko_TextIdLiteral, PortMko_TextMeasure, PortMko_TextMeasureLiteral, PortMko_TextInfo,
    PortOnline_Raw,        Port_TrLine,         PortInput_XboxGlyphs,       Snd_PlaySe,
    PortMko_TextItems};
PsNeighbours sN = kReal;

const ArtSize *Art(s32 id) { return id >= 0 && id < MKO_ART_COUNT ? &kArtSize[id] : nullptr; }

u64 Xyz(f32 x, f32 y) { return Ps_GsX(x) | static_cast<u64>(Ps_GsY(y)) << 16; }

// One direct block of the packet's ten quadwords.
void Emit(const u64 (&q)[2 * kPacketQwords]) {
    GsQword *p = sN.beginDirect();
    for (int i = 0; i < kPacketQwords; i++) {
        p[i].d[0] = q[2 * i];
        p[i].d[1] = q[2 * i + 1];
    }
    sN.endDirect(p + kPacketQwords);
}

void ArtSprite(s32 id, f32 x0, f32 y0, f32 x1, f32 y1, f32 u0, f32 v0, f32 u1, f32 v1, s32 alpha, s32 mips) {
    Ps_SpriteScreenFiltered(id, Ps_X(x0), Ps_Y(y0), Ps_X(x1), Ps_Y(y1), u0, v0, u1, v1, kPsNeutralTint, alpha, mips);
}

// Half the page-unit width of art `id` placed `height` tall; false for art without a size.
bool HalfWidth(s32 id, f32 height, f32 *half) {
    const ArtSize *a = Art(id);
    if (!a || a->w <= 0 || a->h <= 0) return false;
    *half = height * f32::fromInt(a->w) / f32::fromInt(a->h) * kPsSquare * kHalf;
    return true;
}

}  // namespace

const PsNeighbours &Ps_N() { return sN; }
s32 Ps_AlignNow() { return sPsAlign; }

void Ps_SetNeighboursForTest(const PsNeighbours *n) { sN = n ? *n : kReal; }

void Ps_ResetForTest() {
    sPsPx = sPsPy = kZero;
    sPsPw = kPageW;
    sPsPh = kPageH;
    sPsShift = kZero;
    sPsAlign = 0;
    Ps_TextResetForTest();
}

void Ps_FitForTest(f32 out[4]) { out[0] = sPsPx, out[1] = sPsPy, out[2] = sPsPw, out[3] = sPsPh; }

// ---- page geometry ----

void Ps_PageSet() {
    const f32 aspect = f32::fromInt(sN.pageAspectMilli()) / kMilli;
    if (aspect < kPageAspect) {
        sPsPw = kPageW;
        sPsPh = aspect * kPageH / kPageAspect;
    } else {
        sPsPh = kPageH;
        sPsPw = kPageWAtPageAspect / aspect;
    }
    sPsPx = (kPageW - sPsPw) * kHalf;
    sPsPy = (kPageH - sPsPh) * kHalf;
}

void Ps_SetShift(f32 x) { sPsShift = x; }
void Ps_Align(s32 mode) { sPsAlign = mode; }
f32 Ps_X(f32 x) { return sPsPx + (x + sPsShift) * sPsPw * kPerPageUnit; }
f32 Ps_Y(f32 y) { return sPsPy + y * sPsPh / kPageH; }
f32 Ps_Left() { return -kPageW * sPsPx / sPsPw; }

u32 Ps_GsX(f32 x) { return (static_cast<u32>((x * kFixed4One).toInt()) + kGsOriginX) & 0xFFFF; }
u32 Ps_GsY(f32 y) { return (static_cast<u32>((y * kFixed4One).toInt()) + kGsOriginY) & 0xFFFF; }
u64 Ps_UvWord(f32 u, f32 v) { return Ps_Uv(u) | static_cast<u64>(Ps_Uv(v)) << 16; }

u32 Ps_Uv(f32 t) {
    const s32 v = (t * kUvSpan).toInt();
    return static_cast<u32>(v < 0 ? 0 : v > kUvMax ? kUvMax : v);
}

// ---- primitives ----

void Ps_ScreenQuad(f32 x0, f32 y0, f32 x1, f32 y1, f32 x2, f32 y2, f32 x3, f32 y3, u32 c0, u32 c1, u32 c2, u32 c3) {
    const u64 q[2 * kPacketQwords] = {
        kGifAdTag4,   0xE,            // GIF tag: four A+D writes
        kScissorFull, kRegScissor,    //
        kAlphaNormal, kRegAlpha,      //
        kTestAlways,  kRegTest,       //
        kPrimStrip,   kRegPrim,       //
        kQuadListTag, kQuadListRegs,  // GIF tag: four vertices of colour and position
        c0 + kQOne,   Xyz(x0, y0),    //
        c1 + kQOne,   Xyz(x1, y1),    //
        c2 + kQOne,   Xyz(x2, y2),    //
        c3 + kQOne,   Xyz(x3, y3),
    };
    Emit(q);
}

void Ps_Quad(f32 x0, f32 y0, f32 x1, f32 y1, f32 x2, f32 y2, f32 x3, f32 y3, u32 c0, u32 c1, u32 c2, u32 c3) {
    Ps_ScreenQuad(Ps_X(x0), Ps_Y(y0), Ps_X(x1), Ps_Y(y1), Ps_X(x2), Ps_Y(y2), Ps_X(x3), Ps_Y(y3), c0, c1, c2, c3);
}

void Ps_Rect(f32 x0, f32 y0, f32 x1, f32 y1, u32 top, u32 bottom) {
    Ps_Quad(x0, y0, x1, y0, x0, y1, x1, y1, top, top, bottom, bottom);
}

void Ps_Disc(f32 cx, f32 cy, f32 r, u32 mid, u32 edge) {
    const f32 rx = r * kPsSquare;
    for (int k = 0; k < kDiscSegments; k++) {
        const f32 a0 = f32::fromInt(k) * kTurn * kSegmentShare;
        const f32 a1 = f32::fromInt(k + 1) * kTurn * kSegmentShare;
        Ps_Quad(cx, cy, cx, cy, cx + rx * Port_cosf(a0), cy + r * Port_sinf(a0), cx + rx * Port_cosf(a1),
                cy + r * Port_sinf(a1), mid, mid, edge, edge);
    }
}

void Ps_SpriteWords(s32 id, u64 uv0, u64 xyz0, u64 uv1, u64 xyz1, u32 tint, s32 alpha, s32 mips) {
    if (alpha > kPsAlphaFull) alpha = kPsAlphaFull;
    const u64 q[2 * kPacketQwords] = {
        kGifAdTag4,
        0xE,  // GIF tag: four A+D writes
        kAlphaNormal,
        kRegAlpha,
        mips ? kTex1Filtered : kTex1FirstLevel,
        kRegTex1,
        kTestAlways,
        kRegTest,
        kClampBoth,
        kRegClamp,
        kSpriteListTag,
        kSpriteListRegs,  // GIF tag: the sprite's eight registers
        (tint & 0xFFFFFFu) | static_cast<u64>(alpha) << 24,
        0,
        kTex0PortPicture | (static_cast<u64>(static_cast<u32>(id) & kCbpMask) << kCbpShift),
        kPrimSprite,
        uv0,
        xyz0,
        uv1,
        xyz1,
    };
    Emit(q);
}

void Ps_SpriteScreenFiltered(s32 id, f32 x0, f32 y0, f32 x1, f32 y1, f32 u0, f32 v0, f32 u1, f32 v1, u32 tint,
                             s32 alpha, s32 mips) {
    if (y1 <= y0 || x1 <= x0 || alpha <= 0) return;
    Ps_SpriteWords(id, Ps_UvWord(u0, v0), Xyz(x0, y0), Ps_UvWord(u1, v1), Xyz(x1, y1), tint, alpha, mips);
}

void Ps_SpriteScreen(s32 id, f32 x0, f32 y0, f32 x1, f32 y1, f32 u0, f32 v0, f32 u1, f32 v1, u32 tint, s32 alpha) {
    Ps_SpriteScreenFiltered(id, x0, y0, x1, y1, u0, v0, u1, v1, tint, alpha, 1);
}

void Ps_Sprite(s32 id, f32 x0, f32 y0, f32 x1, f32 y1, f32 u0, f32 v0, f32 u1, f32 v1, u32 tint, s32 alpha) {
    Ps_SpriteScreenFiltered(id, Ps_X(x0), Ps_Y(y0), Ps_X(x1), Ps_Y(y1), u0, v0, u1, v1, tint, alpha, 1);
}

f32 Ps_PicW(s32 id) { return Art(id) ? f32::fromInt(Art(id)->w) : kZero; }
f32 Ps_PicH(s32 id) { return Art(id) ? f32::fromInt(Art(id)->h) : kZero; }

void Ps_Stand(s32 id, f32 cx, f32 feet, f32 height, s32 alpha) {
    f32 w;
    if (!HalfWidth(id, height, &w)) return;
    ArtSprite(id, cx - w, feet - height, cx + w, feet, kZero, kZero, kOne, kOne, alpha, 1);
}

void Ps_Icon(s32 id, f32 cx, f32 cy, f32 height, s32 alpha) {
    f32 w;
    if (!HalfWidth(id, height, &w)) return;
    const f32 y1 = cy + height * kHalf;
    ArtSprite(id, cx - w, y1 - height, cx + w, y1, kZero, kZero, kOne, kOne, alpha, 1);
}

void Ps_Pill(s32 id, f32 x0, f32 y0, f32 x1, f32 y1, s32 alpha) {
    const ArtSize *a = Art(id);
    if (!a || a->w <= 0 || a->h <= 0) return;
    const f32 w = x1 - x0, h = y1 - y0;
    if ((id == MKO_KIT_SEL || id == MKO_KIT_BAR) && w < kCompactBelow * h) {
        ArtSprite(id == MKO_KIT_SEL ? MKO_KIT_SEL_COMPACT : MKO_KIT_BAR_COMPACT, x0, y0, x1, y1, kZero, kZero, kOne,
                  kOne, alpha, 1);
        return;
    }
    const f32 slice = f32::fromInt(a->slice);
    const f32 f = slice / f32::fromInt(a->w);
    f32 cap = h * slice / f32::fromInt(a->h) * kPsSquare;
    if (kTwo * cap > w) cap = w * kHalf;
    ArtSprite(id, x0, y0, x0 + cap, y1, kZero, kZero, f, kOne, alpha, 1);
    ArtSprite(id, x0 + cap, y0, x1 - cap, y1, f, kZero, kOne - f, kOne, alpha, w - kTwo * cap >= kMipMiddleFrom * h);
    ArtSprite(id, x1 - cap, y0, x1, y1, kOne - f, kZero, kOne, kOne, alpha, 1);
}

void Ps_Panel(s32 id, f32 x0, f32 y0, f32 x1, f32 y1, s32 alpha) {
    const ArtSize *a = Art(id);
    if (!a || a->w <= 0 || a->h <= 0) return;
    const f32 slice = f32::fromInt(a->slice);
    const f32 bySlice = slice * kCornerOfSlice, byBox = (y1 - y0) * kCornerOfBox;
    const f32 e = bySlice < byBox ? bySlice : byBox;
    const f32 c = e * kPsSquare;
    const f32 ru = slice / f32::fromInt(a->w), rv = slice / f32::fromInt(a->h);
    const f32 ys[4] = {y0, y0 + e, y1 - e, y1}, xs[4] = {x0, x0 + c, x1 - c, x1};
    const f32 vs[4] = {kZero, rv, kOne - rv, kOne}, us[4] = {kZero, ru, kOne - ru, kOne};
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 3; col++)
            ArtSprite(id, xs[col], ys[row], xs[col + 1], ys[row + 1], us[col], vs[row], us[col + 1], vs[row + 1], alpha,
                      1);
}

// ---- colours ----

u32 Ps_Rgba(s32 r, s32 g, s32 b, s32 a) {
    return static_cast<u32>(r & 255) | static_cast<u32>(g & 255) << 8 | static_cast<u32>(b & 255) << 16 |
           static_cast<u32>(a & 255) << 24;
}

u32 Ps_Tint(u32 c) { return (c >> 1) & 0x7F7F7Fu; }

u32 Ps_Mix(u32 a, u32 b, f32 t) {
    u32 out = 0;
    for (int s = 0; s < 24; s += 8) {
        const f32 x = f32::fromInt(static_cast<s32>((a >> s) & 255));
        const f32 y = f32::fromInt(static_cast<s32>((b >> s) & 255));
        const s32 v = (x + (y - x) * t).toInt();
        out |= static_cast<u32>(v < 0 ? 0 : v > 255 ? 255 : v) << s;
    }
    return out;
}
