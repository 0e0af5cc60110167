// Software rasteriser, fast path: sprites and triangles with every register read, format
// decision and scissor bound worked out once per primitive and the memory addressing inlined.
// Each pixel still runs the reference's arithmetic in the reference's order (texel read, depth
// read, frame read and write, depth write), so a texture or depth buffer that shares memory
// with the frame gives the same picture. Points, lines and the traced frame go to the
// per-pixel reference (gs_soft_ref.cpp), which this path must match bit for bit.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <immintrin.h>

#include "gs/chip/gs_layout.h"
#include "gs/chip/gs_mem.h"
#include "gs/chip/gs_private.h"
#include "gs_soft.h"
#include "port/gs/gs_entry.h"

u32 gGsPix[4];

namespace {
using gs_layout::Loc;
using gs_layout::Locate;

int Trunc(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}
u32 TruncU(double v) {
    if (!(v >= 0)) return 0;
    if (v >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<u32>(v);
}
int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

u32 Colour(const GsVertex &v) {
    return static_cast<u32>(v.r) | static_cast<u32>(v.g) << 8 | static_cast<u32>(v.b) << 16 |
           static_cast<u32>(v.a) << 24;
}

GsTargetRec *TargetOf(int ctx) {
    GsTargetRec *t;
    int n = GsGif_Targets(&t);
    u32 fbp = static_cast<u32>(gGs.frame[ctx].fbp());
    for (int i = 0; i < n; i++)
        if (t[i].fbp == fbp) return &t[i];
    return n ? &t[0] : nullptr;
}

// Depth test: never, always, greater or equal, greater.
inline bool DepthPass(u32 ztst, u32 z, u32 stored) {
    return ztst == 0 ? false : ztst == 1 ? true : ztst == 2 ? z >= stored : z > stored;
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

u32 Pack16(u32 c) {
    return ((c & 0xFF) >> 3) | (((c >> 8) & 0xFF) >> 3) << 5 | (((c >> 16) & 0xFF) >> 3) << 10 | ((c >> 31) & 1) << 15;
}

int Wrap(int c, u32 mode, u32 size, u32 lo, u32 hi) {
    switch (mode) {
    case 0: return c & static_cast<int>(size - 1);
    case 1: return c < 0 ? 0 : c > static_cast<int>(size - 1) ? static_cast<int>(size - 1) : c;
    case 2:
        return c < static_cast<int>(lo) ? static_cast<int>(lo) : c > static_cast<int>(hi) ? static_cast<int>(hi) : c;
    default: return (c & static_cast<int>(lo)) | static_cast<int>(hi);
    }
}

// The 16-bit, 8-bit and 4-bit texture arrangements split like the 32-bit one: a texel's word is
// a row part (page row and block row) plus a column part (page and block column) plus an entry
// of a small table by the texel's place inside its block, which also gives the field's shift.
// Locate's wraps (of blocks and words) all fall on the final word mask.
struct SmallFmt {
    u32 subRowMask, subColMask;   // rows and columns of the in-block table, less one
    u32 blkRowShift, blkRowMask;  // the block row: (y >> shift) & mask
    u32 blkColShift, blkColMask;
    u32 pageRowShift, pageColShift;  // page row and page column
    bool halfStride;                 // page rows step by bw / 2 (8- and 4-bit), else by bw (0 as 1)
    u32 fieldMask;
    u8 rowBlk[8], colBlk[8];
    u8 off[16][32], shift[16][32];
};
// Each texel's word in the in-block table and its bit shift there: the column table numbers
// the texels, 32 / bits of them to a word.
template <typename T, int H, int W>
constexpr void SmallTexels(SmallFmt &f, const T (&col)[H][W], u32 bits) {
    const u32 perWord = 32 / bits;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            f.off[y][x] = static_cast<u8>(col[y][x] / perWord);
            f.shift[y][x] = static_cast<u8>(col[y][x] % perWord * bits);
        }
}
// 16-bit depth exchanges blocks (XOR 0x18): one of the two bits is in the row part of the
// block number, the other in the column part, so the split holds.
constexpr SmallFmt MakeSmall16(const u8 (&blk)[8][4], u32 zmask) {
    SmallFmt f{7, 15, 3, 7, 4, 3, 6, 6, false, 0xFFFF, {}, {}, {}, {}};
    u32 colBits = 0;
    for (int c = 0; c < 4; c++) colBits |= blk[0][c];
    for (int r = 0; r < 8; r++) f.rowBlk[r] = static_cast<u8>(blk[r][0] ^ (zmask & ~colBits));
    for (int c = 0; c < 4; c++) f.colBlk[c] = static_cast<u8>(blk[0][c] ^ (zmask & colBits));
    SmallTexels(f, gs_layout::kCol16, 16);
    return f;
}
constexpr SmallFmt MakeSmall8() {
    SmallFmt f{15, 15, 4, 3, 4, 7, 6, 7, true, 0xFF, {}, {}, {}, {}};
    for (int r = 0; r < 4; r++) f.rowBlk[r] = gs_layout::kBlock32[r][0];
    for (int c = 0; c < 8; c++) f.colBlk[c] = gs_layout::kBlock32[0][c];
    SmallTexels(f, gs_layout::kTables.col8, 8);
    return f;
}
constexpr SmallFmt MakeSmall4() {
    SmallFmt f{15, 31, 4, 7, 5, 3, 7, 7, true, 0xF, {}, {}, {}, {}};
    for (int r = 0; r < 8; r++) f.rowBlk[r] = gs_layout::kBlock16[r][0];
    for (int c = 0; c < 4; c++) f.colBlk[c] = gs_layout::kBlock16[0][c];
    SmallTexels(f, gs_layout::kTables.col4, 4);
    return f;
}
constexpr SmallFmt kSmall16 = MakeSmall16(gs_layout::kBlock16, 0), kSmall16S = MakeSmall16(gs_layout::kBlock16S, 0),
                   kSmallZ16 = MakeSmall16(gs_layout::kBlock16, 0x18),
                   kSmallZ16S = MakeSmall16(gs_layout::kBlock16S, 0x18), kSmall8 = MakeSmall8(), kSmall4 = MakeSmall4();

constexpr u32 SmallRow(const SmallFmt &f, u32 bp, u32 bw, u32 y) {
    const u32 stride = f.halfStride ? bw / 2 : (bw ? bw : 1);
    return (bp + f.rowBlk[(y >> f.blkRowShift) & f.blkRowMask] + (y >> f.pageRowShift) * 32 * stride) * 64;
}
constexpr u32 SmallCol(const SmallFmt &f, u32 x) {
    return ((x >> f.pageColShift) * 32 + f.colBlk[(x >> f.blkColShift) & f.blkColMask]) * 64;
}
// The field of texel (x, y) from its row and column parts.
inline u32 SmallRead(const u32 *vram, const SmallFmt &f, u32 row, u32 col, u32 x, u32 y) {
    const u32 ys = y & f.subRowMask, xs = x & f.subColMask;
    return (vram[(row + col + f.off[ys][xs]) & gs_layout::kWordMask] >> f.shift[ys][xs]) & f.fieldMask;
}
constexpr bool SmallHolds(const SmallFmt &f, u32 psm) {
    for (u32 bw : {0u, 1u, 10u, 63u})
        for (u32 y = 0; y < 0x10000; y = y < 160 ? y + 5 : y * 3 + 1)
            for (u32 x = 0; x < 0x10000; x = x < 160 ? x + 3 : x * 5 + 3) {
                const gs_layout::Loc l = gs_layout::Locate(0x1234, bw, psm, x, y);
                const u32 ys = y & f.subRowMask, xs = x & f.subColMask;
                if (((SmallRow(f, 0x1234, bw, y) + SmallCol(f, x) + f.off[ys][xs]) & gs_layout::kWordMask) != l.word ||
                    f.shift[ys][xs] != l.shift || f.fieldMask != l.mask)
                    return false;
            }
    return true;
}
// One assertion each: clang counts the evaluation steps per constant expression.
static_assert(SmallHolds(kSmall16, kPsmCt16));
static_assert(SmallHolds(kSmall16S, kPsmCt16S));
static_assert(SmallHolds(kSmall8, kPsmT8));
static_assert(SmallHolds(kSmall4, kPsmT4));
static_assert(SmallHolds(kSmallZ16, kPsmZ16));
static_assert(SmallHolds(kSmallZ16S, kPsmZ16S));

// In the 16-bit arrangements a pixel's place in its block splits as well: word offset = row's
// part + column's part, and the field's shift follows the column alone, the same for each
// block-aligned eight columns. So 16-bit frame and depth words are row base + column offset,
// with one shift for each eight.
constexpr bool Split16Holds(const SmallFmt &f) {
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 16; x++)
            if (f.off[y][x] != f.off[y][0] + f.off[0][x] || f.shift[y][x] != f.shift[0][x] ||
                f.shift[0][x] != f.shift[0][x & 8])
                return false;
    return true;
}
static_assert(Split16Holds(kSmall16) && Split16Holds(kSmall16S) && Split16Holds(kSmallZ16) && Split16Holds(kSmallZ16S));
// Row base and column offset of a 16-bit pixel, and the shift of its field.
constexpr u32 RowBase16(const SmallFmt &f, u32 bp, u32 bw, u32 y) { return SmallRow(f, bp, bw, y) + f.off[y & 7][0]; }
constexpr u32 ColOff16(const SmallFmt &f, u32 x) { return SmallCol(f, x) + f.off[0][x & 15]; }
constexpr u32 Shift16(const SmallFmt &f, u32 x) { return f.shift[0][x & 15]; }

const SmallFmt *SmallOf(u32 tpsm) {
    switch (tpsm) {
    case kPsmCt16: return &kSmall16;
    case kPsmCt16S: return &kSmall16S;
    case kPsmT8: return &kSmall8;
    case kPsmT4: return &kSmall4;
    case kPsmZ16: return &kSmallZ16;
    case kPsmZ16S: return &kSmallZ16S;
    default: return nullptr;
    }
}

// Palette entries expanded once per primitive and kept by stamp, so a new primitive needs no
// clearing.
struct ClutMemo {
    u32 stamp[256];
    u32 colour[256];
    u32 now;
};
ClutMemo sClut;

// One primitive's registers, decoded once.
struct Setup {
    u32 *vram;
    GsTargetRec *target;
    int scx0, scx1, scy0, scy1;
    bool ate;
    u32 atst, aref, afail;
    bool zte, zwrite;
    u32 ztst, zbp, zpsm, zmax;
    u32 fbw, fbp, psm, mask, m16;
    int bits;
    bool abe;
    u32 aA, aB, aD, cSel;
    int fix;
    bool tme, fst, tcc;
    u32 tw, th, texW, texH, wms, wmt, minu, maxu, minv, maxv;
    u32 tbp, tbw, tpsm, tfx, cbp, cpsm;
    int tbits;
    // Texture in the 32-bit arrangement (24- and 32-bit colour, the high 8- and 4-bit formats,
    // 32- and 24-bit depth): its texel words come from row bases and column offsets.
    bool tex32, texZ;
    u32 tshift, tfmask;
    // Frame (32- or 24-bit colour) and depth (32- or 24-bit, or never touched) in the 32-bit
    // arrangement: the general pixel loop finds their words the same way.
    bool gen32;
    u32 fmask, zfmask;
    // Frame and depth in the 32-bit arrangement or the 16-bit ones (any mix): general sprites
    // go in lanes, with the 16-bit pixels' words split like the 32-bit ones (`Split16Holds`).
    bool genLanes;
    const struct SmallFmt *frame16, *depth16;
    // Texture alpha expansion (TEXA) and the small-format texel addressing (16-, 8- and 4-bit).
    u32 ta0, ta1;
    bool aem;
    const struct SmallFmt *small;
    // Palette entries already expanded during this primitive (null when the primitive could
    // write over the palette).
    struct ClutMemo *clut;
};

// Words [lo, hi) of the whole pages under columns x0..x1 of rows y0..y1 (none negative) of a
// buffer at block `bp` whose pages are `pageCols` x `pageRows` pixels and whose page rows are
// `stride` pages apart. False when the span would wrap past the end of memory.
bool PageSpan(u32 bp, u32 stride, u32 pageCols, u32 pageRows, int x0, int x1, int y0, int y1, u32 &lo, u32 &hi) {
    auto at = [&](int x, int y) {
        return (bp + static_cast<u64>(y) / pageRows * 32 * stride + static_cast<u64>(x) / pageCols * 32) * 64;
    };
    const u64 first = at(x0, y0), last = at(x1, y1) + 2048;
    if (last > kGsVramWords) return false;
    lo = static_cast<u32>(first), hi = static_cast<u32>(last);
    return true;
}

// Whether no pixel of the primitive can write over its palette: the frame's (and the depth's,
// when written) pages under the scissor lie apart from the palette's words. Only then may the
// palette be read once per entry instead of once per texel.
bool ClutApart(const Setup &S) {
    const u64 clo = static_cast<u64>(S.cbp) * 64, chi = clo + 256;
    if (chi > kGsVramWords) return false;
    const int x0 = S.scx0, y0 = S.scy0, x1 = std::min(S.scx1, 1023), y1 = std::min(S.scy1, 1023);
    if (x1 < x0 || y1 < y0) return true;
    auto apart = [&](u32 bp, u32 psm) {
        u32 rows;
        if (psm == kPsmCt32 || psm == kPsmCt24 || psm == kPsmZ32 || psm == kPsmZ24) rows = 32;
        else if (psm == kPsmCt16 || psm == kPsmCt16S || psm == kPsmZ16 || psm == kPsmZ16S) rows = 64;
        else return false;
        u32 lo, hi;
        return PageSpan(bp, S.fbw ? S.fbw : 1, 64, rows, x0, x1, y0, y1, lo, hi) && (hi <= clo || chi <= lo);
    };
    return apart(S.fbp, S.psm) && (!S.zwrite || apart(S.zbp, S.zpsm));
}

void Prepare(Setup &S, int ctx) {
    S.vram = Gs_Vram();
    S.target = TargetOf(ctx);
    const GsScissor &sc = gGs.scissor[ctx];
    S.scx0 = static_cast<int>(sc.scax0());
    S.scx1 = static_cast<int>(sc.scax1());
    S.scy0 = static_cast<int>(sc.scay0());
    S.scy1 = static_cast<int>(sc.scay1());
    const GsTest &test = gGs.test[ctx];
    S.ate = test.ate();
    S.atst = static_cast<u32>(test.atst());
    S.aref = static_cast<u32>(test.aref());
    S.afail = static_cast<u32>(test.afail());
    S.zte = test.zte();
    S.ztst = static_cast<u32>(test.ztst());
    const GsZbuf &zb = gGs.zbuf[ctx];
    S.zbp = static_cast<u32>(zb.zbp()) * 32;
    S.zpsm = 0x30 | static_cast<u32>(zb.psm());
    S.zmax = S.zpsm == kPsmZ24 ? 0xFFFFFF : (S.zpsm == kPsmZ16 || S.zpsm == kPsmZ16S) ? 0xFFFF : 0xFFFFFFFFu;
    S.zwrite = !zb.zmsk();
    const GsFrame &fr = gGs.frame[ctx];
    S.fbw = static_cast<u32>(fr.fbw());
    S.fbp = static_cast<u32>(fr.fbp()) * 32;
    S.psm = static_cast<u32>(fr.psm());
    S.bits = Gs_PsmBits(S.psm);
    S.mask = static_cast<u32>(fr.fbmsk());
    S.m16 = Pack16(S.mask);
    S.abe = gGs.prim.abe();
    const GsAlpha &al = gGs.alpha[ctx];
    S.aA = static_cast<u32>(al.a());
    S.aB = static_cast<u32>(al.b());
    S.aD = static_cast<u32>(al.d());
    S.cSel = static_cast<u32>(al.c());
    S.fix = static_cast<int>(al.fix());
    S.tme = gGs.prim.tme();
    S.fst = gGs.prim.fst();
    const GsTex0 &t = gGs.tex0[ctx];
    const GsClamp &c = gGs.clamp[ctx];
    S.tw = static_cast<u32>(t.tw());
    S.th = static_cast<u32>(t.th());
    S.texW = 1u << (S.tw > 15 ? 15 : S.tw);
    S.texH = 1u << (S.th > 15 ? 15 : S.th);
    S.wms = static_cast<u32>(c.wms());
    S.wmt = static_cast<u32>(c.wmt());
    S.minu = static_cast<u32>(c.minu());
    S.maxu = static_cast<u32>(c.maxu());
    S.minv = static_cast<u32>(c.minv());
    S.maxv = static_cast<u32>(c.maxv());
    S.tbp = static_cast<u32>(t.tbp0());
    S.tbw = static_cast<u32>(t.tbw());
    S.tpsm = static_cast<u32>(t.psm());
    S.tbits = Gs_PsmBits(S.tpsm);
    S.tfx = static_cast<u32>(t.tfx());
    S.tcc = t.tcc();
    S.cbp = static_cast<u32>(t.cbp());
    S.cpsm = static_cast<u32>(t.cpsm());
    const u32 tfmt = gs_layout::IsZ(S.tpsm) ? S.tpsm & 0xF : S.tpsm;
    S.texZ = S.tpsm == kPsmZ32 || S.tpsm == kPsmZ24;
    S.tex32 = S.texZ || S.tpsm == kPsmCt32 || S.tpsm == kPsmCt24 || S.tpsm == kPsmT8H || S.tpsm == kPsmT4HL ||
              S.tpsm == kPsmT4HH;
    S.tshift = tfmt == kPsmT8H || tfmt == kPsmT4HL ? 24 : tfmt == kPsmT4HH ? 28 : 0;
    S.tfmask = tfmt == kPsmCt24 ? 0xFFFFFF : tfmt == kPsmT8H ? 0xFF : tfmt == kPsmT4HL || tfmt == kPsmT4HH ? 0xF : ~0u;
    const bool depthUsed = S.zte || S.zwrite;
    S.gen32 = (S.psm == kPsmCt32 || S.psm == kPsmCt24) && (!depthUsed || S.zpsm == kPsmZ32 || S.zpsm == kPsmZ24);
    S.fmask = S.psm == kPsmCt24 ? 0xFFFFFF : ~0u;
    S.zfmask = S.zpsm == kPsmZ24 ? 0xFFFFFF : ~0u;
    S.frame16 = S.psm == kPsmCt16 ? &kSmall16 : S.psm == kPsmCt16S ? &kSmall16S : nullptr;
    S.depth16 = !depthUsed ? nullptr : S.zpsm == kPsmZ16 ? &kSmallZ16 : S.zpsm == kPsmZ16S ? &kSmallZ16S : nullptr;
    S.genLanes = (S.psm == kPsmCt32 || S.psm == kPsmCt24 || S.frame16) &&
                 (!depthUsed || S.zpsm == kPsmZ32 || S.zpsm == kPsmZ24 || S.depth16);
    const GsTexa &texa = gGs.texa;
    S.ta0 = static_cast<u32>(texa.ta0());
    S.ta1 = static_cast<u32>(texa.ta1());
    S.aem = texa.aem();
    S.small = SmallOf(S.tpsm);
    S.clut = nullptr;
    if (S.tme && S.tbits <= 8 && ClutApart(S)) {
        if (++sClut.now == 0) {  // stamps wrapped: none may pass for the new primitive's
            std::memset(sClut.stamp, 0, sizeof sClut.stamp);
            sClut.now = 1;
        }
        S.clut = &sClut;
    }
}

inline u32 Read(const Setup &S, const Loc &l) { return (S.vram[l.word] >> l.shift) & l.mask; }
inline void Write(const Setup &S, const Loc &l, u32 value) {
    S.vram[l.word] = (S.vram[l.word] & ~(l.mask << l.shift)) | ((value & l.mask) << l.shift);
}

// Gs_Expand with the TEXA fields taken once per primitive.
[[gnu::always_inline]] inline u32 ExpandFields(u32 ta0, u32 ta1, bool aem, u32 c, u32 psm) {
    if (gs_layout::IsZ(psm)) psm &= 0xF;
    if (psm == kPsmCt32) return c;
    if (psm == kPsmCt24) {
        c &= 0xFFFFFF;
        if (aem && c == 0) return 0;
        return ta0 << 24 | c;
    }
    const u32 rgb = (c & 0x1F) << 3 | ((c >> 5) & 0x1F) << 11 | ((c >> 10) & 0x1F) << 19;
    const u32 a = (c & 0x8000) ? ta1 : (aem && (c & 0x7FFF) == 0) ? 0 : ta0;
    return a << 24 | rgb;
}
inline u32 ExpandColour(const Setup &S, u32 c, u32 psm) { return ExpandFields(S.ta0, S.ta1, S.aem, c, psm); }

[[gnu::noinline]] u32 PaletteEntry(const Setup &S, u32 val) {
    u32 ex, ey;
    if (S.tbits == 8) {
        u32 j = (val & 0xE7) | ((val & 0x08) << 1) | ((val & 0x10) >> 1);  // bits 3 and 4 exchanged
        ex = j % 16;
        ey = j / 16;
    } else {
        ex = val % 8;
        ey = val / 8;
    }
    const u32 c = ExpandColour(S, Read(S, Locate(S.cbp, 1, S.cpsm, ex, ey)), S.cpsm);
    if (ClutMemo *m = S.clut) {
        m->stamp[val] = m->now;
        m->colour[val] = c;
    }
    return c;
}

// A texel's colour from the field read from memory.
[[gnu::always_inline]] inline u32 ExpandTexel(const Setup &S, u32 val) {
    if (S.tpsm == kPsmCt32) return val;
    if (S.tbits > 8) return ExpandColour(S, val, S.tpsm);
    const ClutMemo *m = S.clut;
    if (m && m->stamp[val] == m->now) return m->colour[val];
    return PaletteEntry(S, val);
}

// Texel at coordinates already wrapped.
[[gnu::always_inline]] inline u32 TexelAt(const Setup &S, int u, int v);

inline int WrapU(const Setup &S, int u) { return Wrap(u, S.wms, S.texW, S.minu, S.maxu); }
inline int WrapV(const Setup &S, int v) { return Wrap(v, S.wmt, S.texH, S.minv, S.maxv); }

u32 Texel(const Setup &S, int u, int v) { return TexelAt(S, WrapU(S, u), WrapV(S, v)); }

// Texture function on a texel already read.
inline u32 Combine(const Setup &S, u32 colour, u32 tc) {
    int av = static_cast<int>(colour >> 24), at = static_cast<int>(tc >> 24);
    u32 out = 0;
    for (int ch = 0; ch < 3; ch++) {
        int cv = static_cast<int>((colour >> (8 * ch)) & 0xFF), ct = static_cast<int>((tc >> (8 * ch)) & 0xFF);
        int f = (cv * ct) >> 7;
        int r = S.tfx == 0 ? (f < 255 ? f : 255) : S.tfx == 1 ? ct : (f + av < 255 ? f + av : 255);
        out |= static_cast<u32>(r) << (8 * ch);
    }
    int a;
    if (!S.tcc) a = av;
    else if (S.tfx == 0) a = (at * av) >> 7 < 255 ? (at * av) >> 7 : 255;
    else if (S.tfx == 2) a = av + at < 255 ? av + at : 255;
    else a = at;
    return out | static_cast<u32>(a) << 24;
}

// Perspective texture coordinates (already divided by q) to whole texels, as the reference
// does them.
inline u32 ShadeStq(const Setup &S, u32 colour, float s, float t) {
    int tu = Trunc(static_cast<double>(static_cast<float>(1u << S.tw) * s));
    int tv = Trunc(static_cast<double>(static_cast<float>(1u << S.th) * t));
    return Combine(S, colour, Texel(S, tu, tv));
}

// One pixel already inside the scissor.
[[gnu::always_inline]] inline void Pixel(const Setup &S, u32 x, u32 y, u32 z, u32 colour) {
    u32 as = colour >> 24;
    bool writeColour = true, writeDepth = true;
    if (S.ate && !AlphaPass(S.atst, as, S.aref)) {
        switch (S.afail) {
        case 0: gGsPix[kPixAlpha]++; return;
        case 2: writeColour = false; break;
        default: writeDepth = false; break;
        }
    }
    if (z > S.zmax) z = S.zmax;
    Loc zl{};
    bool zlSet = false;
    if (S.zte) {
        zl = Locate(S.zbp, S.fbw, S.zpsm, x, y);
        zlSet = true;
        u32 stored = Read(S, zl);
        if (!DepthPass(S.ztst, z, stored)) {
            gGsPix[kPixDepth]++;
            return;
        }
    }
    if (writeColour) {
        Loc fl = Locate(S.fbp, S.fbw, S.psm, x, y);
        u32 raw = Read(S, fl);
        u32 out = colour & 0xFFFFFF;
        if (S.abe) {
            u32 dst = raw;
            if (S.bits == 16)
                dst = (raw & 0x1F) << 3 | ((raw >> 5) & 0x1F) << 11 | ((raw >> 10) & 0x1F) << 19 |
                      ((raw & 0x8000) ? 0x80u << 24 : 0);
            else if (S.bits == 24) dst = (raw & 0xFFFFFF) | 0x80u << 24;
            int ad = static_cast<int>(dst >> 24);
            int cf = S.cSel == 0 ? static_cast<int>(as) : S.cSel == 1 ? ad : S.fix;
            out = 0;
            for (int ch = 0; ch < 3; ch++) {
                int cs = static_cast<int>((colour >> (8 * ch)) & 0xFF), cd = static_cast<int>((dst >> (8 * ch)) & 0xFF);
                auto pick = [&](u32 sel) { return sel == 0 ? cs : sel == 1 ? cd : 0; };
                int r = (((pick(S.aA) - pick(S.aB)) * cf) >> 7) + pick(S.aD);
                out |= static_cast<u32>(Clamp255(r)) << (8 * ch);
            }
        }
        out |= as << 24;
        u32 value = S.bits == 16 ? (Pack16(out) & ~S.m16) | (raw & S.m16) : (out & ~S.mask) | (raw & S.mask);
        Write(S, fl, value);
        gGsPix[kPixWritten]++;
        if (S.target) S.target->drawn++;
    }
    if (writeDepth && S.zwrite) {
        if (!zlSet) zl = Locate(S.zbp, S.fbw, S.zpsm, x, y);
        Write(S, zl, z);
    }
}

// A pixel under no alpha test, depth test or blending: the colour goes in under the mask and
// the depth is written unless masked. The caller counts the pixels.
[[gnu::always_inline]] inline void PlainPixel(const Setup &S, u32 x, u32 y, u32 z, u32 colour) {
    Loc fl = Locate(S.fbp, S.fbw, S.psm, x, y);
    u32 raw = Read(S, fl);
    Write(S, fl, S.bits == 16 ? (Pack16(colour) & ~S.m16) | (raw & S.m16) : (colour & ~S.mask) | (raw & S.mask));
    if (S.zwrite) Write(S, Locate(S.zbp, S.fbw, S.zpsm, x, y), z > S.zmax ? S.zmax : z);
}

// The 32-bit arrangement of a page splits into a column part and a row part that add up
// (blocks and columns both step by a row offset plus a column offset), so a pixel's word is
// row base + column offset: the columns of a sprite are looked up once, its rows once each.
struct Split32 {
    u16 col[64];
    u16 row[32];
};
constexpr Split32 MakeSplit32() {
    Split32 t{};
    for (int x = 0; x < 64; x++) t.col[x] = gs_layout::kTables.in32[0][x];
    for (int y = 0; y < 32; y++) t.row[y] = gs_layout::kTables.in32[y][0];
    return t;
}
constexpr Split32 kSplit32 = MakeSplit32();
constexpr bool SplitHolds() {
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 64; x++)
            if (kSplit32.row[y] + kSplit32.col[x] != gs_layout::kTables.in32[y][x]) return false;
    return true;
}
static_assert(SplitHolds());

// Column offset of a 32-bit pixel within its row of pages.
inline u32 ColOff32(u32 x) { return (x / 64) * 2048 + kSplit32.col[x % 64]; }
// Row base of a 32-bit buffer: its page row plus the row's part of the arrangement.
inline u32 RowBase32(u32 bp, u32 bw, u32 y) { return (bp + (y / 32) * 32 * (bw ? bw : 1)) * 64 + kSplit32.row[y % 32]; }

// The 32- and 24-bit depth formats take the 32-bit arrangement with blocks exchanged (block
// number XOR 0x18): one bit of the column part and one of the row part, so it splits likewise.
struct SplitZ {
    u32 col[64];
    u32 row[32];
};
constexpr SplitZ MakeSplitZ() {
    SplitZ t{};
    for (int x = 0; x < 64; x++) t.col[x] = (gs_layout::kBlock32[0][x / 8] ^ 0x10u) * 64 + gs_layout::kCol32[0][x % 8];
    for (int y = 0; y < 32; y++) t.row[y] = (gs_layout::kBlock32[y / 8][0] ^ 0x08u) * 64 + gs_layout::kCol32[y % 8][0];
    return t;
}
constexpr SplitZ kSplitZ = MakeSplitZ();
constexpr bool SplitZHolds() {
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 64; x++)
            if (kSplitZ.row[y] + kSplitZ.col[x] !=
                (gs_layout::kBlock32[y / 8][x / 8] ^ 0x18u) * 64 + gs_layout::kCol32[y % 8][x % 8])
                return false;
    return true;
}
static_assert(SplitZHolds());

inline u32 ColOffZ(u32 x) { return (x / 64) * 2048 + kSplitZ.col[x % 64]; }
inline u32 RowBaseZ(u32 bp, u32 bw, u32 y) { return (bp + (y / 32) * 32 * (bw ? bw : 1)) * 64 + kSplitZ.row[y % 32]; }

// Texel of a texture in the 32-bit arrangement from its row base and column offset.
inline u32 TexRow(const Setup &S, u32 v) {
    v &= 0xFFFF;
    return S.texZ ? RowBaseZ(S.tbp, S.tbw, v) : RowBase32(S.tbp, S.tbw, v);
}
inline u32 TexCol(const Setup &S, u32 u) {
    u &= 0xFFFF;
    return S.texZ ? ColOffZ(u) : ColOff32(u);
}
[[gnu::always_inline]] inline u32 Texel32(const Setup &S, u32 row, u32 col) {
    return ExpandTexel(S, (S.vram[(row + col) & gs_layout::kWordMask] >> S.tshift) & S.tfmask);
}

[[gnu::always_inline]] inline u32 TexelAt(const Setup &S, int u, int v) {
    if (S.tex32) return Texel32(S, TexRow(S, static_cast<u32>(v)), TexCol(S, static_cast<u32>(u)));
    if (const SmallFmt *f = S.small) {
        const u32 x = static_cast<u32>(u) & 0xFFFF, y = static_cast<u32>(v) & 0xFFFF;
        return ExpandTexel(S, SmallRead(S.vram, *f, SmallRow(*f, S.tbp, S.tbw, y), SmallCol(*f, x), x, y));
    }
    return ExpandTexel(S, Read(S, Locate(S.tbp, S.tbw, S.tpsm, static_cast<u32>(u), static_cast<u32>(v))));
}

// Pixel counts of a run, added to the totals when the run is done (the totals live in memory
// that the stores into local memory could otherwise be taken to touch).
struct Counts {
    u32 alpha = 0, depth = 0, written = 0;
    void addTo(const Setup &S) {
        gGsPix[kPixAlpha] += alpha;
        gGsPix[kPixDepth] += depth;
        gGsPix[kPixWritten] += written;
        if (S.target) S.target->drawn += written;
    }
};

// The general pixel (alpha test, depth test, blending) of a frame and depth in the 32-bit
// arrangement, at words already found: the reference's steps in its order.
[[gnu::always_inline]] inline void Pixel32(const Setup &S, u32 fw, u32 zw, u32 z, u32 colour, Counts &n) {
    u32 *const vram = S.vram;
    const u32 as = colour >> 24;
    bool writeColour = true, writeDepth = true;
    if (S.ate && !AlphaPass(S.atst, as, S.aref)) {
        switch (S.afail) {
        case 0: n.alpha++; return;
        case 2: writeColour = false; break;
        default: writeDepth = false; break;
        }
    }
    if (z > S.zmax) z = S.zmax;
    if (S.zte) {
        const u32 stored = vram[zw] & S.zfmask;
        if (!DepthPass(S.ztst, z, stored)) {
            n.depth++;
            return;
        }
    }
    if (writeColour) {
        const u32 fmask = S.fmask, raw = vram[fw] & fmask;
        u32 out = colour & 0xFFFFFF;
        if (S.abe) {
            const u32 dst = fmask == 0xFFFFFF ? raw | 0x80u << 24 : raw;
            const int ad = static_cast<int>(dst >> 24);
            const int cf = S.cSel == 0 ? static_cast<int>(as) : S.cSel == 1 ? ad : S.fix;
            out = 0;
            for (int ch = 0; ch < 3; ch++) {
                const int cs = static_cast<int>((colour >> (8 * ch)) & 0xFF),
                          cd = static_cast<int>((dst >> (8 * ch)) & 0xFF);
                auto pick = [&](u32 sel) { return sel == 0 ? cs : sel == 1 ? cd : 0; };
                const int r = (((pick(S.aA) - pick(S.aB)) * cf) >> 7) + pick(S.aD);
                out |= static_cast<u32>(Clamp255(r)) << (8 * ch);
            }
        }
        out |= as << 24;
        const u32 value = (out & ~S.mask) | (raw & S.mask);
        vram[fw] = (vram[fw] & ~fmask) | (value & fmask);
        n.written++;
    }
    if (writeDepth && S.zwrite) vram[zw] = (vram[zw] & ~S.zfmask) | (z & S.zfmask);
}

// One primitive's general-pixel state copied into locals: stores into local memory cannot
// touch them, so the pixel loop keeps them in registers instead of reloading the set-up.
struct Gen {
    u32 fmask, zfmask, mask, zmax, aref, atst, afail, ztst, aA, aB, aD, cSel, tfx;
    int fix;
    bool zwrite, tcc;
};
Gen GenOf(const Setup &S) {
    return Gen{S.fmask, S.zfmask, S.mask, S.zmax, S.aref, S.atst, S.afail,  S.ztst,
               S.aA,    S.aB,     S.aD,   S.cSel, S.tfx,  S.fix,  S.zwrite, S.tcc};
}

[[gnu::always_inline]] inline u32 CombineG(const Gen &g, u32 colour, u32 tc) {
    const int av = static_cast<int>(colour >> 24), at = static_cast<int>(tc >> 24);
    u32 out = 0;
    for (int ch = 0; ch < 3; ch++) {
        const int cv = static_cast<int>((colour >> (8 * ch)) & 0xFF), ct = static_cast<int>((tc >> (8 * ch)) & 0xFF);
        const int f = (cv * ct) >> 7;
        const int r = g.tfx == 0 ? (f < 255 ? f : 255) : g.tfx == 1 ? ct : (f + av < 255 ? f + av : 255);
        out |= static_cast<u32>(r) << (8 * ch);
    }
    int a;
    if (!g.tcc) a = av;
    else if (g.tfx == 0) a = (at * av) >> 7 < 255 ? (at * av) >> 7 : 255;
    else if (g.tfx == 2) a = av + at < 255 ? av + at : 255;
    else a = at;
    return out | static_cast<u32>(a) << 24;
}

// Pixel32 with the tests and blending chosen at compile time.
template <bool kAte, bool kZte, bool kAbe>
[[gnu::always_inline]] inline void PixelG(u32 *vram, const Gen &g, u32 fw, u32 zw, u32 z, u32 colour, Counts &n) {
    const u32 as = colour >> 24;
    bool writeColour = true, writeDepth = true;
    if (kAte && !AlphaPass(g.atst, as, g.aref)) {
        if (g.afail == 0) {
            n.alpha++;
            return;
        }
        if (g.afail == 2) writeColour = false;
        else writeDepth = false;
    }
    if (z > g.zmax) z = g.zmax;
    if (kZte) {
        const u32 stored = vram[zw] & g.zfmask;
        const bool pass = DepthPass(g.ztst, z, stored);
        if (!pass) {
            n.depth++;
            return;
        }
    }
    if (writeColour) {
        const u32 raw = vram[fw] & g.fmask;
        u32 out = colour & 0xFFFFFF;
        if (kAbe) {
            const u32 dst = g.fmask == 0xFFFFFF ? raw | 0x80u << 24 : raw;
            const int cf = g.cSel == 0 ? static_cast<int>(as) : g.cSel == 1 ? static_cast<int>(dst >> 24) : g.fix;
            out = 0;
            for (int ch = 0; ch < 3; ch++) {
                const int cs = static_cast<int>((colour >> (8 * ch)) & 0xFF),
                          cd = static_cast<int>((dst >> (8 * ch)) & 0xFF);
                const int a = g.aA == 0 ? cs : g.aA == 1 ? cd : 0, b = g.aB == 0 ? cs : g.aB == 1 ? cd : 0;
                const int d = g.aD == 0 ? cs : g.aD == 1 ? cd : 0;
                out |= static_cast<u32>(Clamp255((((a - b) * cf) >> 7) + d)) << (8 * ch);
            }
        }
        out |= as << 24;
        const u32 value = (out & ~g.mask) | (raw & g.mask);
        vram[fw] = (vram[fw] & ~g.fmask) | (value & g.fmask);
        n.written++;
    }
    if (writeDepth && g.zwrite) vram[zw] = (vram[zw] & ~g.zfmask) | (z & g.zfmask);
}

// One primitive's texture state copied into locals (as Gen), with the texel read by row and
// column parts in every format but 16-bit depth.
struct TexL {
    const Setup *S;  // the palette's slow path and the formats read through Locate
    const SmallFmt *small;
    ClutMemo *clut;
    u32 tbp, tbw, tpsm, tbits, tshift, tfmask, ta0, ta1;
    u32 wms, wmt, texW, texH, minu, maxu, minv, maxv;
    bool tex32, texZ, aem;
};
TexL TexOf(const Setup &S) {
    return TexL{&S,       S.small,  S.clut, S.tbp,  S.tbw,  S.tpsm,  static_cast<u32>(S.tbits),
                S.tshift, S.tfmask, S.ta0,  S.ta1,  S.wms,  S.wmt,   S.texW,
                S.texH,   S.minu,   S.maxu, S.minv, S.maxv, S.tex32, S.texZ,
                S.aem};
}

[[gnu::always_inline]] inline u32 ExpandL(const TexL &t, u32 val) {
    if (t.tpsm == kPsmCt32) return val;
    if (t.tbits > 8) return ExpandFields(t.ta0, t.ta1, t.aem, val, t.tpsm);
    const ClutMemo *m = t.clut;
    if (m && m->stamp[val] == m->now) return m->colour[val];
    return PaletteEntry(*t.S, val);
}

// Row part of texel row v (wrapped), for the column parts below.
[[gnu::always_inline]] inline u32 TexRowL(const TexL &t, u32 v) {
    v &= 0xFFFF;
    if (t.tex32) return t.texZ ? RowBaseZ(t.tbp, t.tbw, v) : RowBase32(t.tbp, t.tbw, v);
    if (t.small) return SmallRow(*t.small, t.tbp, t.tbw, v);
    return 0;
}
[[gnu::always_inline]] inline u32 TexColL(const TexL &t, u32 u) {
    u &= 0xFFFF;
    if (t.tex32) return t.texZ ? ColOffZ(u) : ColOff32(u);
    if (t.small) return SmallCol(*t.small, u);
    return 0;
}
// Word and shift of texel (u, v), already wrapped, in a texture in the 32-bit or a small
// arrangement; then its colour from that word.
[[gnu::always_inline]] inline void TexWordL(const TexL &t, u32 row, u32 col, int u, int v, u32 &word, u32 &shift) {
    if (t.tex32) {
        word = (row + col) & gs_layout::kWordMask;
        shift = t.tshift;
        return;
    }
    const SmallFmt &f = *t.small;
    const u32 ys = static_cast<u32>(v) & f.subRowMask, xs = static_cast<u32>(u) & f.subColMask;
    word = (row + col + f.off[ys][xs]) & gs_layout::kWordMask;
    shift = f.shift[ys][xs];
}
[[gnu::always_inline]] inline u32 TexFetchL(const TexL &t, const u32 *vram, u32 word, u32 shift) {
    if (t.tpsm == kPsmCt32) return vram[word];
    return ExpandL(t, (vram[word] >> shift) & (t.tex32 ? t.tfmask : t.small->fieldMask));
}

// Texel (u, v), already wrapped, from its row and column parts.
[[gnu::always_inline]] inline u32 TexelL(const TexL &t, const u32 *vram, u32 row, u32 col, int u, int v) {
    if (t.tpsm == kPsmCt32) return vram[(row + col) & gs_layout::kWordMask];
    if (t.tex32) return ExpandL(t, (vram[(row + col) & gs_layout::kWordMask] >> t.tshift) & t.tfmask);
    const u32 x = static_cast<u32>(u) & 0xFFFF, y = static_cast<u32>(v) & 0xFFFF;
    if (t.small) return ExpandL(t, SmallRead(vram, *t.small, row, col, x, y));
    const Loc l = Locate(t.tbp, t.tbw, t.tpsm, x, y);
    return ExpandL(t, (vram[l.word] >> l.shift) & l.mask);
}

// The rows of a general sprite in the 32-bit arrangement: columns' frame, depth and texel
// offsets worked out once, each row's bases once.
struct GenSprite {
    bool apart;                         // frame, depth and texture pages apart: no word of eight pixels can clash
    int xs, xe, ys, ye, ry0, cols, x0;  // x0: the first column inside the scissor
    u32 outside, colour, z;
    const u32 *frameCol, *zCol, *texCol;
    const int *colU, *rowV;
    // Lanes only: per block-aligned eight (at its first column), whether its frame, depth and
    // texel column offsets are a run's (`kRunF`, `kRunZ`, `kRunT`), and each's largest offset.
    // A row's words are then runs wherever its base keeps them so and nothing wraps.
    const u8 *runs;
    u32 maxF, maxZ, maxT;
};
enum : u8 { kRunF = 1, kRunZ = 2, kRunT = 4 };
template <bool kAte, bool kZte, bool kAbe, bool kTex>
void GenSpriteRows(const Setup &S, const GenSprite &P) {
    const Gen g = GenOf(S);
    const TexL t = TexOf(S);
    u32 *const vram = S.vram;
    const u32 fbp = S.fbp, zbp = S.zbp, fbw = S.fbw;
    const int scy0 = S.scy0, scy1 = S.scy1, cols = P.cols;
    const u32 colour = P.colour, z = P.z;
    Counts n;
    u32 scissored = 0;
    for (int y = P.ys; y < P.ye; y++) {
        if (y < scy0 || y > scy1) {
            scissored += static_cast<u32>(P.xe - P.xs);
            continue;
        }
        scissored += P.outside;
        const int tv = kTex ? P.rowV[y - P.ry0] : 0;
        const u32 uy = static_cast<u32>(y);
        const u32 fbase = RowBase32(fbp, fbw, uy), zbase = RowBaseZ(zbp, fbw, uy);
        const u32 tbase = kTex ? TexRowL(t, static_cast<u32>(tv)) : 0;
        for (int i = 0; i < cols; i++) {
            u32 c = colour;
            if (kTex) c = CombineG(g, colour, TexelL(t, vram, tbase, P.texCol[i], P.colU[i], tv));
            PixelG<kAte, kZte, kAbe>(vram, g, (fbase + P.frameCol[i]) & gs_layout::kWordMask,
                                     (zbase + P.zCol[i]) & gs_layout::kWordMask, z, c, n);
        }
    }
    gGsPix[kPixScissor] += scissored;
    n.addTo(S);
}

// ---- Lanes of pixels -------------------------------------------------------------------------
//
// Eight pixels of a general sprite row at once. Each lane runs the general pixel's arithmetic;
// only the order of memory accesses within the eight changes (texels, depth and frame are all
// read before any is written), which leaves the reference's memory only because the sprite's
// frame, depth and texture (and palette) words lie apart, checked per primitive, and the words
// of one row's pixels are all different.
// The lane helpers are always inlined, so their vector returns never cross a call (templates
// are instantiated at the end of the file, hence no pop).
#pragma GCC diagnostic ignored "-Wpsabi"
typedef u32 V8u __attribute__((vector_size(32)));
typedef s32 V8i __attribute__((vector_size(32)));

[[gnu::always_inline]] inline V8u Sp(u32 v) { return V8u{} + v; }
[[gnu::always_inline]] inline V8i Spi(s32 v) { return V8i{} + v; }

typedef u16 V16h __attribute__((vector_size(32)));
typedef u8 V16b __attribute__((vector_size(16)));
typedef u8 V32b __attribute__((vector_size(32)));

// The texture function, one expression for every mode: each byte of the eight texels (alpha
// too) becomes min(((texel * mul) >> 7) + add, 255) in 16-bit lanes (no product passes
// 255 * 255, no sum 1023), with mul and add fixed per primitive. Modulate multiplies by the
// vertex colour, decal by 128 (the texel as it is), highlight adds the vertex alpha; without
// TCC the alpha is the vertex's (mul 0, add its alpha).
struct CombineK {
    V16h mul, add;
    bool same;  // every byte times 128, nothing added: the texel as it is (grey modulate, decal)
};
[[gnu::always_inline]] inline CombineK CombineOf(const Gen &g, u32 colour) {
    const u16 av = static_cast<u16>(colour >> 24);
    u16 mul[4], add[4];
    for (int ch = 0; ch < 3; ch++) {
        mul[ch] = g.tfx == 1 ? 128 : static_cast<u16>((colour >> (8 * ch)) & 0xFF);
        add[ch] = g.tfx >= 2 ? av : 0;
    }
    mul[3] = !g.tcc ? 0 : g.tfx == 0 ? av : 128;
    add[3] = !g.tcc || g.tfx == 2 ? av : 0;
    CombineK k;
    k.same = true;
    for (int j = 0; j < 16; j++) {
        k.mul[j] = mul[j & 3];
        k.add[j] = add[j & 3];
        k.same = k.same && mul[j & 3] == 128 && add[j & 3] == 0;
    }
    return k;
}
[[gnu::always_inline]] inline V16h Combine16(const CombineK &k, V16b texels) {
    const V16h w = ((__builtin_convertvector(texels, V16h) * k.mul) >> 7) + k.add;
    const V16h top = V16h{} + 255;
    return w < top ? w : top;
}
[[gnu::always_inline]] inline V8u CombineV(const CombineK &k, V8u tc) {
    const V32b b = reinterpret_cast<V32b>(tc);
    const V16h lo = Combine16(k, __builtin_shufflevector(b, b, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    const V16h hi =
        Combine16(k, __builtin_shufflevector(b, b, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31));
    const V16b nlo = __builtin_convertvector(lo, V16b), nhi = __builtin_convertvector(hi, V16b);
    return reinterpret_cast<V8u>(__builtin_shufflevector(nlo, nhi, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                                         16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30,
                                                         31));
}

[[gnu::always_inline]] inline V8i AlphaPassV(u32 atst, V8u as, u32 aref) {
    const V8u r = Sp(aref);
    switch (atst) {
    case 0: return Spi(0);
    case 1: return Spi(-1);
    case 2: return as < r;
    case 3: return as <= r;
    case 4: return as == r;
    case 5: return as >= r;
    case 6: return as > r;
    default: return as != r;
    }
}

// Whether any lane of a mask is set: halves folded together, so the answer is a few vector
// operations and one branch, not one branch per lane.
[[gnu::always_inline]] inline bool AnyLane(V8i m) {
    m |= __builtin_shufflevector(m, m, 4, 5, 6, 7, 4, 5, 6, 7);
    m |= __builtin_shufflevector(m, m, 2, 3, 2, 3, 2, 3, 2, 3);
    m |= __builtin_shufflevector(m, m, 1, 1, 1, 1, 1, 1, 1, 1);
    return m[0] != 0;
}

// Blending in 16-bit lanes: the four bytes of four pixels per vector, so the three colour
// channels of eight pixels take two multiplies instead of three 32-bit ones. ((a - b) * c) >> 7
// does not fit 16 bits (a - b is -255..255, c 0..255), so c is split into its upper seven bits h
// and its lowest bit: (a - b) * c = 2 (a - b) h + (a - b) (c & 1), and halving first,
// ((a - b) * c) >> 7 = ((a - b) h + (((a - b) (c & 1)) >> 1)) >> 6, whose terms all fit.
typedef s16 V16s __attribute__((vector_size(32)));
[[gnu::always_inline]] inline V16s Sp16(s16 v) {
    V16s r;
    for (int j = 0; j < 16; j++) r[j] = v;
    return r;
}
constexpr bool BlendSplitHolds(int c0, int c1) {
    for (int c = c0; c < c1; c++)
        for (int d = -255; d <= 255; d++) {
            const int sum = d * (c >> 1) + ((d * (c & 1)) >> 1);
            if (sum < -32768 || sum > 32767 || sum >> 6 != (d * c) >> 7) return false;
        }
    return true;
}
static_assert(BlendSplitHolds(0, 64) && BlendSplitHolds(64, 128));
static_assert(BlendSplitHolds(128, 192) && BlendSplitHolds(192, 256));

// A - B as Cs times kS plus Cd times kD (each -1, 0 or 1), and which of Cs and Cd D takes
// (all-ones or zero lanes; neither: 0), per primitive.
struct BlendK {
    V16s kS, kD, dS, dD;
};
[[gnu::always_inline]] inline BlendK BlendOf(const Gen &g) {
    auto on = [](bool b) __attribute__((always_inline)) { return b ? ~V16s{} : V16s{}; };
    auto coef = [](u32 a, u32 b, u32 sel)
                    __attribute__((always_inline)) { return Sp16(static_cast<s16>((a == sel) - (b == sel))); };
    return BlendK{coef(g.aA, g.aB, 0), coef(g.aA, g.aB, 1), on(g.aD == 0), on(g.aD == 1)};
}
// One half of the eight: cs and cd the pixels' bytes, cf each pixel's factor in all four of its
// lanes. Lanes are clamped to 0..255; the alpha lanes come out meaningless.
[[gnu::always_inline]] inline V16s BlendHalf(const BlendK &k, V16s cs, V16s cd, V16s cf) {
    const V16s d = cs * k.kS + cd * k.kD;
    const V16s h = cf >> 1, odd = -(cf & 1);
    V16s r = (((d * h) + ((d & odd) >> 1)) >> 6) + ((cs & k.dS) | (cd & k.dD));
    r = r < V16s{} ? V16s{} : r;
    return r > V16s{} + 255 ? V16s{} + 255 : r;
}
[[gnu::always_inline]] inline V16s Widen(V8u v, bool high) {
    const V32b b = reinterpret_cast<V32b>(v);
    return high ? __builtin_convertvector(
                      __builtin_shufflevector(b, b, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31),
                      V16s)
                : __builtin_convertvector(
                      __builtin_shufflevector(b, b, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), V16s);
}
// Each pixel's alpha lane copied into its four lanes.
[[gnu::always_inline]] inline V16s AlphaLanes(V16s v) {
    return __builtin_shufflevector(v, v, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
}
// The blended colour of eight pixels (alpha byte meaningless): source c, destination dst, the
// factor from the source's alpha (cSel 0), the destination's (1) or FIX.
[[gnu::always_inline]] inline V8u BlendV(const BlendK &k, u32 cSel, s16 fix, V8u c, V8u dst) {
    const V16s sl = Widen(c, false), sh = Widen(c, true), dl = Widen(dst, false), dh = Widen(dst, true);
    const V16s fl = cSel == 0 ? AlphaLanes(sl) : cSel == 1 ? AlphaLanes(dl) : Sp16(fix);
    const V16s fh = cSel == 0 ? AlphaLanes(sh) : cSel == 1 ? AlphaLanes(dh) : Sp16(fix);
    const V16b lo = __builtin_convertvector(BlendHalf(k, sl, dl, fl), V16b);
    const V16b hi = __builtin_convertvector(BlendHalf(k, sh, dh, fh), V16b);
    return reinterpret_cast<V8u>(__builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                                         16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30,
                                                         31));
}

// Whether any frame word of the eight equals any depth or texel word they read (or a written
// depth word any texel word).
[[gnu::always_inline]] inline bool Clash(const V8u &f, const V8u &zw, const V8u &tw, bool depth, bool tex,
                                         bool zwrite) {
    V8u z = zw, t = tw;
    V8i hit = {};
    for (int r = 0; r < 8; r++) {
        if (depth) hit |= f == z;
        if (tex) hit |= f == t;
        if (tex && zwrite) hit |= z == t;
        z = __builtin_shufflevector(z, z, 1, 2, 3, 4, 5, 6, 7, 0);
        t = __builtin_shufflevector(t, t, 1, 2, 3, 4, 5, 6, 7, 0);
    }
    return AnyLane(hit);
}

[[gnu::always_inline]] inline V8u LoadU(const u32 *p) {
    V8u v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
[[gnu::always_inline]] inline V8u Load8(const u32 *vram, const V8u &words) {
    alignas(32) u32 r[8];
    for (int k = 0; k < 8; k++) r[k] = vram[words[k]];
    return LoadU(r);
}
[[gnu::always_inline]] inline void StoreU(u32 *p, V8u v) { __builtin_memcpy(p, &v, sizeof v); }

// Eight block-aligned pixels of a row in the 32-bit arrangement (and the depth formats', whose
// blocks move as a whole) take one half of a 16-word column run: words 0, 1, 4, 5, 8, 9, 12, 13
// of it on even rows, two on from those on odd rows. Such eight are read and written as two
// whole vectors instead of one word at a time.
constexpr V8u kRunEven = {0, 1, 4, 5, 8, 9, 12, 13};
[[gnu::always_inline]] inline V8u PickRun(V8u lo, V8u hi, bool odd) {
    return odd ? __builtin_shufflevector(lo, hi, 2, 3, 6, 7, 10, 11, 14, 15)
               : __builtin_shufflevector(lo, hi, 0, 1, 4, 5, 8, 9, 12, 13);
}
[[gnu::always_inline]] inline V8u LoadRun(const u32 *vram, u32 w0) {
    const u32 *p = vram + (w0 & ~15u);
    return PickRun(LoadU(p), LoadU(p + 8), (w0 & 2) != 0);
}
// Whether a row's words (its base plus column offsets that form a run starting on a multiple of
// 16) form runs too: the base keeps the first word on a run's start and no word wraps past the
// end of memory.
[[gnu::always_inline]] inline bool RowKeepsRuns(u32 base, u32 maxCol) {
    return (base & 0xD) == 0 && static_cast<u64>(base) + maxCol <= gs_layout::kWordMask;
}
// Whether eight column offsets form a run starting on a multiple of 16.
bool ColumnRun(const u32 *col) {
    if (col[0] & 0xF) return false;
    for (int k = 1; k < 8; k++)
        if (col[k] != col[0] + kRunEven[k]) return false;
    return true;
}

// Writes the lanes of v where `on` is set; the run's other words are read back as they stand
// and rewritten unchanged, so this equals eight single-word stores.
[[gnu::always_inline]] inline void StoreRun(u32 *vram, u32 w0, V8u v, V8i on) {
    u32 *p = vram + (w0 & ~15u);
    V8u lo = LoadU(p), hi = LoadU(p + 8);
    const bool odd = (w0 & 2) != 0;
    v = on ? v : PickRun(lo, hi, odd);
    if (odd) {
        lo = __builtin_shufflevector(lo, v, 0, 1, 8, 9, 4, 5, 10, 11);
        hi = __builtin_shufflevector(hi, v, 0, 1, 12, 13, 4, 5, 14, 15);
    } else {
        lo = __builtin_shufflevector(lo, v, 8, 9, 2, 3, 10, 11, 6, 7);
        hi = __builtin_shufflevector(hi, v, 12, 13, 2, 3, 14, 15, 6, 7);
    }
    StoreU(p, lo);
    StoreU(p + 8, hi);
}

// Writes the lanes of v where `on` is set to their words: as one run when they form one,
// else word by word.
[[gnu::always_inline]] inline void StoreEight(u32 *vram, bool run, const V8u &words, V8u v, V8i on, int lanes) {
    if (run) {
        StoreRun(vram, words[0], v, on);
        return;
    }
    for (int k = 0; k < lanes; k++)
        if (on[k]) vram[words[k]] = v[k];
}

// ---- Row pairs in 16 lanes (AVX-512) ---------------------------------------------------------
//
// With AVX-512 a row pair's run (the 16 words of two eights, rows y and y + 1) is one register:
// the general pixel's arithmetic on all 16 at once, tests as lane masks, and the stores masked
// (a lane not written is not stored, where the 8-lane pairs store back the word read: the same
// memory). The blend's product takes one step: for d = A - B in -255..255 and a factor c in
// 0..255, (4 d) (128 c) fits 16-bit operands and its upper 16 bits are exactly (d c) >> 7
// (checked below for every pair); the sum with D is clamped by the unsigned-saturating pack.
constexpr bool BlendMulHiHolds() {
    for (int c = 0; c < 256; c++)
        for (int d = -255; d <= 255; d++)
            if (4 * d < -32768 || 4 * d > 32767 || 128 * c > 32767 || ((4 * d) * (128 * c)) >> 16 != (d * c) >> 7)
                return false;
    return true;
}
static_assert(BlendMulHiHolds());

const bool kPairs512 = (__builtin_cpu_init(), __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                                  __builtin_cpu_supports("avx512vl"));
bool sPairs512 = kPairs512;  // tests may turn them off

// A general sprite's state for the 16-lane pairs, per primitive: 16-bit lanes hold the four
// bytes of each pixel (as the unpacked bytes of a 32-bit lane), so each per-channel constant is
// four 16-bit values repeated.
struct PairK {
    u32 colour, z, fmask, zfmask, outBits, dstOr, aref, atst, ztst, cSel, fix;
    u64 mul, add;                // the texture function's factors and addends
    u64 aS, aD, bS, bD, dS, dD;  // A, B and D taking Cs or Cd: all-ones 16-bit lanes where so
    bool same, killOnFail, keepDepthOnFail, zwrite, depthTouched;
};
inline PairK PairOf(const Gen &g, const CombineK &ck, u32 colour, u32 z, bool depthTouched) {
    auto on = [](bool b) { return b ? ~u64{} : u64{}; };
    PairK k{};
    k.colour = colour;
    k.z = z;
    k.fmask = g.fmask;
    k.zfmask = g.zfmask;
    k.outBits = g.fmask & ~g.mask;  // the bits the pixel's value takes; the others keep the frame's
    k.dstOr = g.fmask == 0xFFFFFF ? 0x80000000u : 0;
    k.aref = g.aref;
    k.atst = g.atst;
    k.ztst = g.ztst;
    k.cSel = g.cSel;
    k.fix = static_cast<u32>(g.fix) & 0xFF;
    for (int ch = 0; ch < 4; ch++) {
        k.mul |= static_cast<u64>(ck.mul[ch]) << (16 * ch);
        k.add |= static_cast<u64>(ck.add[ch]) << (16 * ch);
    }
    k.aS = on(g.aA == 0), k.aD = on(g.aA == 1), k.bS = on(g.aB == 0), k.bD = on(g.aB == 1);
    k.dS = on(g.aD == 0), k.dD = on(g.aD == 1);
    k.same = ck.same;
    k.killOnFail = g.afail == 0;
    k.keepDepthOnFail = g.afail == 2;
    k.zwrite = g.zwrite;
    k.depthTouched = depthTouched;
    return k;
}

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512vl,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vl,popcnt")
#endif
#define ZN_PAIRS512 __attribute__((target("avx512f,avx512bw,avx512vl,popcnt")))

// A ? B : C bit by bit.
[[gnu::always_inline]] inline __m512i Select512(__m512i a, __m512i b, __m512i c) {
    return _mm512_ternarylogic_epi32(a, b, c, 0xCA);
}
// (A & B) | C bit by bit.
[[gnu::always_inline]] inline __m512i AndOr512(__m512i a, __m512i b, __m512i c) {
    return _mm512_ternarylogic_epi32(a, b, c, 0xEA);
}
// Each pixel's alpha byte times 128 in the four 16-bit lanes of its unpacked bytes (low half:
// the first two pixels of each 128-bit lane, high half: the other two).
[[gnu::always_inline]] inline __m512i AlphaTimes128(__m512i v, bool high) {
    const __m512i pick = high ? _mm512_set4_epi32(0x0F800F80, 0x0F800F80, 0x0B800B80, 0x0B800B80)
                              : _mm512_set4_epi32(0x07800780, 0x07800780, 0x03800380, 0x03800380);
    return _mm512_srli_epi16(_mm512_shuffle_epi8(v, pick), 1);
}
[[gnu::always_inline]] inline __m512i Combine512Half(__m512i b, __m512i mul, __m512i add) {
    return _mm512_min_epu16(_mm512_add_epi16(_mm512_srli_epi16(_mm512_mullo_epi16(b, mul), 7), add),
                            _mm512_set1_epi16(255));
}
// The texture function on 16 texels' bytes (see Combine16), the bytes unpacked in place so the
// pack puts them back in order.
[[gnu::always_inline]] inline __m512i Combine512(const PairK &k, __m512i t) {
    const __m512i zero = _mm512_setzero_si512(), mul = _mm512_set1_epi64(static_cast<long long>(k.mul)),
                  add = _mm512_set1_epi64(static_cast<long long>(k.add));
    return _mm512_packus_epi16(Combine512Half(_mm512_unpacklo_epi8(t, zero), mul, add),
                               Combine512Half(_mm512_unpackhi_epi8(t, zero), mul, add));
}
// Lane masks of A, B and D taking Cs or Cd, and FIX times 128.
struct Blend512K {
    __m512i aS, aD, bS, bD, dS, dD, fix;
};
[[gnu::always_inline]] inline __m512i Lanes64(u64 v) { return _mm512_set1_epi64(static_cast<long long>(v)); }
[[gnu::always_inline]] inline Blend512K Blend512Of(const PairK &k) {
    Blend512K b;
    b.aS = Lanes64(k.aS), b.aD = Lanes64(k.aD), b.bS = Lanes64(k.bS), b.bD = Lanes64(k.bD);
    b.dS = Lanes64(k.dS), b.dD = Lanes64(k.dD);
    b.fix = _mm512_set1_epi16(static_cast<short>(k.fix << 7));
    return b;
}
// One half of the unpacked bytes: (((A - B) * C) >> 7) + D, not yet clamped.
[[gnu::always_inline]] inline __m512i Blend512Half(const Blend512K &b, u32 cSel, __m512i c, __m512i dst, bool high) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i cs = high ? _mm512_unpackhi_epi8(c, zero) : _mm512_unpacklo_epi8(c, zero);
    const __m512i cd = high ? _mm512_unpackhi_epi8(dst, zero) : _mm512_unpacklo_epi8(dst, zero);
    const __m512i x = AndOr512(cs, b.aS, _mm512_and_si512(cd, b.aD));
    const __m512i y = AndOr512(cs, b.bS, _mm512_and_si512(cd, b.bD));
    const __m512i f = cSel == 0 ? AlphaTimes128(c, high) : cSel == 1 ? AlphaTimes128(dst, high) : b.fix;
    const __m512i p = _mm512_mulhi_epi16(_mm512_slli_epi16(_mm512_sub_epi16(x, y), 2), f);
    return _mm512_add_epi16(p, AndOr512(cs, b.dS, _mm512_and_si512(cd, b.dD)));
}
// The blended colour of 16 pixels (alpha bytes meaningless), as BlendV; the pack clamps.
[[gnu::always_inline]] inline __m512i Blend512(const Blend512K &b, u32 cSel, __m512i c, __m512i dst) {
    return _mm512_packus_epi16(Blend512Half(b, cSel, c, dst, false), Blend512Half(b, cSel, c, dst, true));
}
[[gnu::always_inline]] inline __mmask16 AlphaPass512(u32 atst, __m512i as, __m512i r) {
    switch (atst) {
    case 0: return 0;
    case 1: return 0xFFFF;
    case 2: return _mm512_cmp_epu32_mask(as, r, _MM_CMPINT_LT);
    case 3: return _mm512_cmp_epu32_mask(as, r, _MM_CMPINT_LE);
    case 4: return _mm512_cmp_epu32_mask(as, r, _MM_CMPINT_EQ);
    case 5: return _mm512_cmp_epu32_mask(as, r, _MM_CMPINT_NLT);
    case 6: return _mm512_cmp_epu32_mask(as, r, _MM_CMPINT_NLE);
    default: return _mm512_cmp_epu32_mask(as, r, _MM_CMPINT_NE);
    }
}

// The row pair's runs of columns i0, i0 + 8, ... below i1: frame (and depth, and texel) words
// from the row bases of the pair's even row plus the column offsets; counts[0..2] gather the
// alpha-failed, depth-failed and written pixels.
template <bool kAte, bool kZte, bool kAbe, bool kTex>
ZN_PAIRS512 void PairRun512(const PairK &state, u32 *vram, u32 fbase, u32 zbase, u32 tbase, bool ahead, u32 fahead,
                            u32 zahead, const u32 *frameCol, const u32 *zCol, const u32 *texCol, int i0, int i1,
                            u32 *counts) {
    using gs_layout::kWordMask;
    const PairK k = state;  // in locals: a store through vram would otherwise reload the state
    const __m512i colour = _mm512_set1_epi32(static_cast<int>(k.colour)), z = _mm512_set1_epi32(static_cast<int>(k.z));
    const __m512i fmask = _mm512_set1_epi32(static_cast<int>(k.fmask)),
                  zfmask = _mm512_set1_epi32(static_cast<int>(k.zfmask));
    const __m512i outBits = _mm512_set1_epi32(static_cast<int>(k.outBits)),
                  dstOr = _mm512_set1_epi32(static_cast<int>(k.dstOr));
    const __m512i aref = _mm512_set1_epi32(static_cast<int>(k.aref)), low24 = _mm512_set1_epi32(0xFFFFFF);
    const Blend512K bk = Blend512Of(k);
    u32 nAlpha = 0, nDepth = 0, nWritten = 0;
    for (int i = i0; i < i1; i += 8) {
        if (ahead) {
            __builtin_prefetch(vram + ((fahead + frameCol[i]) & kWordMask), 1);
            if (k.depthTouched) __builtin_prefetch(vram + ((zahead + zCol[i]) & kWordMask), 1);
        }
        u32 *const fp = vram + fbase + frameCol[i];
        u32 *const zp = vram + zbase + zCol[i];
        const __m512i raw = _mm512_loadu_si512(fp);
        const __m512i zraw = k.depthTouched ? _mm512_loadu_si512(zp) : _mm512_setzero_si512();
        __m512i c = colour;
        if (kTex) {
            c = _mm512_loadu_si512(vram + tbase + texCol[i]);
            if (!k.same) c = Combine512(k, c);
        }
        __mmask16 live = 0xFFFF, noColour = 0, noDepth = 0;
        if (kAte) {
            const __mmask16 fail =
                static_cast<__mmask16>(~AlphaPass512(k.atst, _mm512_maskz_srli_epi32(0xFFFF, c, 24), aref));
            if (k.killOnFail) {
                nAlpha += static_cast<u32>(__builtin_popcount(fail));
                live = static_cast<__mmask16>(~fail);
            } else if (k.keepDepthOnFail) {
                noColour = fail;
            } else {
                noDepth = fail;
            }
        }
        if (kZte) {
            const __m512i stored = _mm512_and_si512(zraw, zfmask);
            __mmask16 pass;
            switch (k.ztst) {
            case 0: pass = 0; break;
            case 1: pass = 0xFFFF; break;
            case 2: pass = _mm512_cmp_epu32_mask(stored, z, _MM_CMPINT_LE); break;
            default: pass = _mm512_cmp_epu32_mask(stored, z, _MM_CMPINT_LT); break;
            }
            nDepth += static_cast<u32>(__builtin_popcount(live & ~pass & 0xFFFF));
            live &= pass;
        }
        const __mmask16 colW = live & static_cast<__mmask16>(~noColour);
        __m512i out = c;
        if (kAbe)
            out = Select512(low24, Blend512(bk, k.cSel, c, _mm512_or_si512(_mm512_and_si512(raw, fmask), dstOr)), c);
        _mm512_mask_storeu_epi32(fp, colW, Select512(outBits, out, raw));
        nWritten += static_cast<u32>(__builtin_popcount(colW));
        if (k.zwrite) {
            const __mmask16 depW = live & static_cast<__mmask16>(~noDepth);
            _mm512_mask_storeu_epi32(zp, depW, Select512(zfmask, z, zraw));
        }
    }
    counts[0] += nAlpha;
    counts[1] += nDepth;
    counts[2] += nWritten;
}
#undef ZN_PAIRS512
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// k16: a 16-bit frame or depth; without, every field is the whole word (less work per eight).
template <bool kAte, bool kZte, bool kAbe, bool kTex, bool k16, bool kWide>
[[gnu::always_inline]] inline void GenSpriteLanes(const Setup &S, const GenSprite &P) {
    using gs_layout::kWordMask;
    const Gen g = GenOf(S);
    const TexL t = TexOf(S);
    u32 *const vram = S.vram;
    const u32 fbp = S.fbp, zbp = S.zbp, fbw = S.fbw;
    const int scy0 = S.scy0, scy1 = S.scy1, cols = P.cols, x0 = P.x0;
    const u32 colour = P.colour, z = P.z < g.zmax ? P.z : g.zmax;
    const V8i iota = {0, 1, 2, 3, 4, 5, 6, 7};
    const CombineK ck = CombineOf(g, colour);
    const BlendK bk = BlendOf(g);
    const bool killOnFail = g.afail == 0, keepDepthOnFail = g.afail == 2, depthTouched = kZte || g.zwrite;
    // 16-bit frame or depth: a field of its word, at one shift for each eight.
    const SmallFmt *const f16 = k16 ? S.frame16 : nullptr, *const z16 = k16 ? S.depth16 : nullptr;
    const u32 ffield = f16 ? 0xFFFF : g.fmask, zfield = z16 ? 0xFFFF : g.zfmask, m16 = S.m16;
    V8i nAlpha = {}, nDepth = {}, nWritten = {};
    u32 scissored = 0;
    // The general pixel's arithmetic on eight lanes whose texel, depth and frame words are read:
    // the words to store and the lanes that store them; the counts gathered.
    auto shade = [&](V8u raw, V8u zraw, V8u tc, V8i active, u32 fsh, u32 zsh, V8u &fv, V8u &zv, V8i &colW,
                     V8i &depW) __attribute__((always_inline)) {
        const V8u c = !kTex ? Sp(colour) : ck.same ? tc : CombineV(ck, tc);
        // A flat colour's alpha is known; taking it from the scalar also keeps gcc 12's
        // constant propagation from crashing on the all-off variant.
        const V8u as = kTex ? c >> 24 : Sp(colour >> 24);
        V8i live = active, noColour = {}, noDepth = {};
        if (kAte) {
            const V8i fail = ~AlphaPassV(g.atst, as, g.aref);
            if (killOnFail) {
                nAlpha -= active & fail;
                live &= ~fail;
            } else if (keepDepthOnFail) {
                noColour = fail;
            } else {
                noDepth = fail;
            }
        }
        if (kZte) {
            const V8u stored = (zraw >> zsh) & zfield;
            V8i pass;
            switch (g.ztst) {
            case 0: pass = Spi(0); break;
            case 1: pass = Spi(-1); break;
            case 2: pass = Sp(z) >= stored; break;
            default: pass = Sp(z) > stored; break;
            }
            nDepth -= live & ~pass;
            live &= pass;
        }
        colW = live & ~noColour;
        depW = g.zwrite ? live & ~noDepth : Spi(0);
        const V8u rawm = (raw >> fsh) & ffield;
        V8u out = c & 0xFFFFFF;
        if (kAbe) {
            V8u dst = g.fmask == 0xFFFFFF ? rawm | 0x80000000u : rawm;
            if (f16)
                dst = (rawm & 0x1F) << 3 | ((rawm >> 5) & 0x1F) << 11 | ((rawm >> 10) & 0x1F) << 19 |
                      ((rawm >> 15) & 1) << 31;
            out = BlendV(bk, g.cSel, static_cast<s16>(g.fix), c, dst) & 0xFFFFFF;
        }
        out |= as << 24;
        V8u value;
        if (f16) {
            const V8u packed = ((out & 0xFF) >> 3) | (((out >> 8) & 0xFF) >> 3) << 5 |
                               (((out >> 16) & 0xFF) >> 3) << 10 | ((out >> 31) & 1) << 15;
            value = (packed & ~m16) | (rawm & m16);
        } else {
            value = (out & ~g.mask) | (rawm & g.mask);
        }
        fv = (raw & ~(ffield << fsh)) | ((value & ffield) << fsh);
        zv = (zraw & ~(zfield << zsh)) | ((z & zfield) << zsh);
        nWritten -= colW;
    };
    // One row's bases, whether its words keep runs, and the bases of the row pair below (fetched
    // ahead: a block's rows go in pairs, so every other row meets new lines, at addresses too
    // scattered for the hardware to foresee).
    struct LaneRow {
        int tv;
        u32 uy, fbase, zbase, tbase, fahead, zahead;
        bool rowF, rowZ, rowT, ahead;
    };
    auto rowOf = [&](int y) __attribute__((always_inline)) {
        LaneRow r;
        r.tv = kTex ? P.rowV[y - P.ry0] : 0;
        r.uy = static_cast<u32>(y);
        r.fbase = f16 ? RowBase16(*f16, fbp, fbw, r.uy) : RowBase32(fbp, fbw, r.uy);
        r.zbase = z16 ? RowBase16(*z16, zbp, fbw, r.uy) : RowBaseZ(zbp, fbw, r.uy);
        r.tbase = kTex ? TexRowL(t, static_cast<u32>(r.tv)) : 0;
        r.rowF = RowKeepsRuns(r.fbase, P.maxF);
        r.rowZ = RowKeepsRuns(r.zbase, P.maxZ);
        r.rowT = kTex && RowKeepsRuns(r.tbase, P.maxT);
        r.ahead = (y & 1) == 0 && y + 2 < P.ye;
        r.fahead = f16 ? RowBase16(*f16, fbp, fbw, r.uy + 2) : RowBase32(fbp, fbw, r.uy + 2);
        r.zahead = z16 ? RowBase16(*z16, zbp, fbw, r.uy + 2) : RowBaseZ(zbp, fbw, r.uy + 2);
        return r;
    };
    // Eights start on block columns (the first may be short), so that whole ones are runs and a
    // 16-bit field's shift is the same for all eight.
    auto eight = [&](const LaneRow &r, int i, int lanes) __attribute__((always_inline)) {
        if (r.ahead) {
            __builtin_prefetch(vram + ((r.fahead + P.frameCol[i]) & kWordMask), 1);
            if (depthTouched) __builtin_prefetch(vram + ((r.zahead + P.zCol[i]) & kWordMask), 1);
        }
        const u32 xi = static_cast<u32>(x0 + i);
        const u32 fsh = f16 ? Shift16(*f16, xi) : 0, zsh = z16 ? Shift16(*z16, xi) : 0;
        // Words stay in vectors from here to the stores; only a short eight and the small
        // texture formats' words are put together lane by lane.
        V8u F, Z, T = {}, tsh = {};
        if (lanes == 8) {
            F = (Sp(r.fbase) + LoadU(P.frameCol + i)) & kWordMask;
            Z = (Sp(r.zbase) + LoadU(P.zCol + i)) & kWordMask;
        } else {
            alignas(32) u32 fw[8], zw[8];
            for (int k = 0; k < 8; k++) {  // lanes past the row repeat the first
                const int at = i + (k < lanes ? k : 0);
                fw[k] = (r.fbase + P.frameCol[at]) & kWordMask;
                zw[k] = (r.zbase + P.zCol[at]) & kWordMask;
            }
            F = LoadU(fw);
            Z = LoadU(zw);
        }
        if (kTex) {
            if (t.tex32 && lanes == 8) {
                T = (Sp(r.tbase) + LoadU(P.texCol + i)) & kWordMask;
                tsh = Sp(t.tshift);
            } else {
                alignas(32) u32 tw[8], ts[8];
                for (int k = 0; k < 8; k++) {
                    const int at = i + (k < lanes ? k : 0);
                    TexWordL(t, r.tbase, P.texCol[at], P.colU[at], r.tv, tw[k], ts[k]);
                }
                T = LoadU(tw);
                tsh = LoadU(ts);
            }
        }
        // A word written by one lane and read by another (or the frame and depth of one
        // pixel in one word) needs the reference's order: those eight go one by one.
        if (!P.apart && Clash(F, Z, T, depthTouched, kTex, g.zwrite)) {
            if (f16 || z16) {  // the general pixel finds the fields itself and counts
                for (int k = 0; k < lanes; k++) {
                    const u32 c = kTex ? CombineG(g, colour, TexFetchL(t, vram, T[k], tsh[k])) : colour;
                    Pixel(S, xi + static_cast<u32>(k), r.uy, P.z, c);
                }
                return;
            }
            Counts one;
            for (int k = 0; k < lanes; k++) {
                const u32 c = kTex ? CombineG(g, colour, TexFetchL(t, vram, T[k], tsh[k])) : colour;
                PixelG<kAte, kZte, kAbe>(vram, g, F[k], Z[k], z, c, one);
            }
            nAlpha[0] += static_cast<s32>(one.alpha);
            nDepth[0] += static_cast<s32>(one.depth);
            nWritten[0] += static_cast<s32>(one.written);
            return;
        }
        const u8 run = lanes == 8 ? P.runs[i] : 0;
        const bool fRun = (run & kRunF) && r.rowF, zRun = depthTouched && (run & kRunZ) && r.rowZ;
        V8u tc = {};
        if (kTex) {
            if (t.tpsm == kPsmCt32) {
                tc = (run & kRunT) && r.rowT ? LoadRun(vram, T[0]) : Load8(vram, T);
            } else {
                alignas(32) u32 tcs[8] = {};
                for (int k = 0; k < lanes; k++) tcs[k] = TexFetchL(t, vram, T[k], tsh[k]);
                tc = LoadU(tcs);
            }
        }
        const V8u zraw = !depthTouched ? V8u{} : zRun ? LoadRun(vram, Z[0]) : Load8(vram, Z);
        const V8u raw = fRun ? LoadRun(vram, F[0]) : Load8(vram, F);
        const V8i active = iota < Spi(lanes);
        V8u fv, zv;
        V8i colW, depW;
        shade(raw, zraw, tc, active, fsh, zsh, fv, zv, colW, depW);
        // No word of the eight is both a frame and a depth word (checked above), so all
        // frame words may go before the depth words.
        StoreEight(vram, fRun, F, fv, colW, lanes);
        if (!g.zwrite) return;
        StoreEight(vram, zRun, Z, zv, depW, lanes);
    };
    // A block's even row and the odd row below it fill each 16-word run between them, so whole
    // eights of both rows are read and written as two whole vectors in memory order, without
    // picking lanes or reading back. Every lane has the same colour and depth and the pages lie
    // apart, so which pixel sits in which lane does not matter. 32-bit texels only (the others
    // are read lane by lane anyway).
    const bool pairs = !k16 && P.apart && (!kTex || t.tpsm == kPsmCt32);
    const bool pairs512 = kWide && pairs && sPairs512;
    const PairK pk = PairOf(g, ck, colour, z, depthTouched);
    u32 counts512[3] = {};
    const u8 pairRuns = kRunF | (depthTouched ? kRunZ : 0) | (kTex ? kRunT : 0);
    auto pairOf = [&](const LaneRow &a, const LaneRow &b) __attribute__((always_inline)) {
        auto rowPair = [](u32 lo, u32 hi, bool keepLo, bool keepHi) {
            return (lo & 0xF) == 0 && hi == lo + 2 && keepLo && keepHi;
        };
        return rowPair(a.fbase, b.fbase, a.rowF, b.rowF) &&
               (!depthTouched || rowPair(a.zbase, b.zbase, a.rowZ, b.rowZ)) &&
               (!kTex || rowPair(a.tbase, b.tbase, a.rowT, b.rowT));
    };
    auto pair = [&](const LaneRow &a, int i) __attribute__((always_inline)) {
        if (a.ahead) {
            __builtin_prefetch(vram + ((a.fahead + P.frameCol[i]) & kWordMask), 1);
            if (depthTouched) __builtin_prefetch(vram + ((a.zahead + P.zCol[i]) & kWordMask), 1);
        }
        u32 *const fp = vram + a.fbase + P.frameCol[i];
        u32 *const zp = vram + a.zbase + P.zCol[i];
        const V8u f0 = LoadU(fp), f1 = LoadU(fp + 8);
        V8u z0 = {}, z1 = {}, t0 = {}, t1 = {};
        if (depthTouched) z0 = LoadU(zp), z1 = LoadU(zp + 8);
        if (kTex) {
            const u32 *const tp = vram + a.tbase + P.texCol[i];
            t0 = LoadU(tp), t1 = LoadU(tp + 8);
        }
        V8u fv0, zv0, fv1, zv1;
        V8i c0, d0, c1, d1;
        shade(f0, z0, t0, Spi(-1), 0, 0, fv0, zv0, c0, d0);
        shade(f1, z1, t1, Spi(-1), 0, 0, fv1, zv1, c1, d1);
        StoreU(fp, c0 ? fv0 : f0);
        StoreU(fp + 8, c1 ? fv1 : f1);
        if (!g.zwrite) return;
        StoreU(zp, d0 ? zv0 : z0);
        StoreU(zp + 8, d1 ? zv1 : z1);
    };
    for (int y = P.ys; y < P.ye; y++) {
        if (y < scy0 || y > scy1) {
            scissored += static_cast<u32>(P.xe - P.xs);
            continue;
        }
        scissored += P.outside;
        const LaneRow a = rowOf(y);
        if (pairs && (y & 1) == 0 && y + 1 < P.ye && y + 1 <= scy1) {
            const LaneRow b = rowOf(y + 1);
            if (pairOf(a, b)) {
                scissored += P.outside;
                for (int i = 0, lanes; i < cols; i += lanes) {
                    lanes = 8 - ((x0 + i) & 7);
                    if (lanes > cols - i) lanes = cols - i;
                    if (lanes == 8 && (P.runs[i] & pairRuns) == pairRuns) {
                        if constexpr (kWide && !k16) {
                            if (pairs512) {  // the whole stretch of runs in 16 lanes
                                int j = i + 8;
                                while (cols - j >= 8 && (P.runs[j] & pairRuns) == pairRuns) j += 8;
                                PairRun512<kAte, kZte, kAbe, kTex>(pk, vram, a.fbase, a.zbase, a.tbase, a.ahead,
                                                                   a.fahead, a.zahead, P.frameCol, P.zCol, P.texCol, i,
                                                                   j, counts512);
                                lanes = j - i;
                                continue;
                            }
                        }
                        pair(a, i);
                    } else {
                        eight(a, i, lanes);
                        eight(b, i, lanes);
                    }
                }
                y++;
                continue;
            }
        }
        for (int i = 0, lanes; i < cols; i += lanes) {
            lanes = 8 - ((x0 + i) & 7);
            if (lanes > cols - i) lanes = cols - i;
            eight(a, i, lanes);
        }
    }
    gGsPix[kPixScissor] += scissored;
    Counts n{counts512[0], counts512[1], counts512[2]};
    for (int k = 0; k < 8; k++) {
        n.alpha += static_cast<u32>(nAlpha[k]);
        n.depth += static_cast<u32>(nDepth[k]);
        n.written += static_cast<u32>(nWritten[k]);
    }
    n.addTo(S);
}

template <bool kAte, bool kZte, bool kAbe, bool kTex, bool k16>
__attribute__((target("avx2"))) void GenSpriteLanesWide(const Setup &S, const GenSprite &P) {
    GenSpriteLanes<kAte, kZte, kAbe, kTex, k16, true>(S, P);
}
template <bool kAte, bool kZte, bool kAbe, bool kTex, bool k16>
void GenSpriteLanesNarrow(const Setup &S, const GenSprite &P) {
    GenSpriteLanes<kAte, kZte, kAbe, kTex, k16, false>(S, P);
}

// Whether a general sprite's rows may go in lanes: a texture in the 32-bit or a small
// arrangement, its palette (if any) apart from the pixels' words, rows inside the scissor.
// The words of each eight pixels are checked as they go.
bool LanesFit(const Setup &S, int ry0, int ry1) {
    return ry1 >= ry0 && (!S.tme || ((S.tex32 || S.small) && (S.tbits > 8 || S.clut)));
}

// Whether a sprite's frame, depth (when touched) and texture pages lie apart wherever one is
// written, so that no eight pixels of a row can clash.
bool PagesApart(const Setup &S, int cx0, int cx1, int ry0, int ry1, const int *colU, const int *rowV) {
    auto apart = [](u32 alo, u32 ahi, u32 blo, u32 bhi) { return ahi <= blo || bhi <= alo; };
    const u32 fstride = S.fbw ? S.fbw : 1, frows = S.frame16 ? 64 : 32, zrows = S.depth16 ? 64 : 32;
    u32 flo, fhi, zlo = 0, zhi = 0;
    if (!PageSpan(S.fbp, fstride, 64, frows, cx0, cx1, ry0, ry1, flo, fhi)) return false;
    if ((S.zte || S.zwrite) &&
        (!PageSpan(S.zbp, fstride, 64, zrows, cx0, cx1, ry0, ry1, zlo, zhi) || !apart(flo, fhi, zlo, zhi)))
        return false;
    if (!S.tme) return true;
    const int cols = cx1 - cx0 + 1, rows = ry1 - ry0 + 1;
    const int u0 = *std::min_element(colU, colU + cols), u1 = *std::max_element(colU, colU + cols);
    const int v0 = *std::min_element(rowV, rowV + rows), v1 = *std::max_element(rowV, rowV + rows);
    if (u0 < 0 || v0 < 0 || u1 > 0xFFFF || v1 > 0xFFFF) return false;
    u32 tlo, thi;
    const u32 tstride = S.tbw ? S.tbw : 1;
    bool spans;
    if (S.tex32) spans = PageSpan(S.tbp, tstride, 64, 32, u0, u1, v0, v1, tlo, thi);
    else if (S.tpsm == kPsmT8) spans = PageSpan(S.tbp, S.tbw / 2, 128, 64, u0, u1, v0, v1, tlo, thi);
    else if (S.tpsm == kPsmT4) spans = PageSpan(S.tbp, S.tbw / 2, 128, 128, u0, u1, v0, v1, tlo, thi);
    else spans = PageSpan(S.tbp, tstride, 64, 64, u0, u1, v0, v1, tlo, thi);  // 16-bit colour and depth
    return spans && apart(tlo, thi, flo, fhi) && (!S.zwrite || apart(tlo, thi, zlo, zhi));
}

// The 16 compiled variants of a row loop, indexed by alpha test 1, depth test 2, blending 4,
// texture 8 (the lanes add 16: a 16-bit frame or depth): `pick` gets each index as a
// compile-time constant.
template <typename Fn, typename Pick, int... kBits>
constexpr std::array<Fn, sizeof...(kBits)> StateTable(Pick pick, std::integer_sequence<int, kBits...>) {
    return {pick(std::integral_constant<int, kBits>{})...};
}
template <typename Fn, typename Pick>
constexpr std::array<Fn, 16> StateTable(Pick pick) {
    return StateTable<Fn>(pick, std::make_integer_sequence<int, 16>{});
}

using GenSpriteFn = void (*)(const Setup &, const GenSprite &);
constexpr auto kGenSprite = StateTable<GenSpriteFn>([]<int k>(std::integral_constant<int, k>) -> GenSpriteFn {
    return GenSpriteRows<(k & 1) != 0, (k & 2) != 0, (k & 4) != 0, (k & 8) != 0>;
});
const bool kWideLanes = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
constexpr int kLanes16 = 16;
const auto kGenLanes = StateTable<GenSpriteFn>(
    []<int k>(std::integral_constant<int, k>) -> GenSpriteFn {
        constexpr bool a = (k & 1) != 0, zt = (k & 2) != 0, b = (k & 4) != 0, tx = (k & 8) != 0,
                       f = (k & kLanes16) != 0;
        return kWideLanes ? GenSpriteLanesWide<a, zt, b, tx, f> : GenSpriteLanesNarrow<a, zt, b, tx, f>;
    },
    std::make_integer_sequence<int, 2 * kLanes16>{});

// A row of plain pixels into a 32-bit frame from a 32-bit texture (or none), the commonest
// sprite: words from the row bases and the sprite's column offsets (frame and texel columns).
void PlainRow32(const Setup &S, int cx0, int cols, u32 y, const u32 *frameCol, const u32 *texCol, int tv, u32 z,
                u32 colour) {
    using gs_layout::kWordMask;
    u32 *vram = S.vram;
    const u32 base = RowBase32(S.fbp, S.fbw, y);
    const u32 tbase = S.tme ? RowBase32(S.tbp, S.tbw, static_cast<u32>(tv)) : 0;
    // Decal, or modulate by 0x80 on every channel, leaves the texel's colour as it is; the
    // alpha is the texel's (with TCC) or the vertex's.
    bool keep = S.tme && (S.tfx == 1 || (S.tfx == 0 && colour == 0x80808080u));
    u32 keepMask = S.tcc ? 0xFFFFFFFFu : 0xFFFFFFu, keepAlpha = S.tcc ? 0 : colour & 0xFF000000u;
    // Locals, not the set-up's fields: stores into memory could otherwise alias them.
    const u32 mask = S.mask, ux0 = static_cast<u32>(cx0);
    if (keep && !S.zwrite && mask == 0) {  // nothing of the frame's old value survives
        for (int i = 0; i < cols; i++)
            vram[(base + frameCol[i]) & kWordMask] = (vram[(tbase + texCol[i]) & kWordMask] & keepMask) | keepAlpha;
        return;
    }
    if (keep && !S.zwrite) {
        for (int i = 0; i < cols; i++) {
            u32 c = (vram[(tbase + texCol[i]) & kWordMask] & keepMask) | keepAlpha;
            u32 w = (base + frameCol[i]) & kWordMask;
            vram[w] = (c & ~mask) | (vram[w] & mask);
        }
        return;
    }
    const bool tme = S.tme, zwrite = S.zwrite;
    const u32 zc = z > S.zmax ? S.zmax : z;
    for (int i = 0; i < cols; i++) {
        u32 x = ux0 + static_cast<u32>(i);
        u32 c = colour;
        if (tme) {
            u32 tc = vram[(tbase + texCol[i]) & kWordMask];
            c = keep ? (tc & keepMask) | keepAlpha : Combine(S, colour, tc);
        }
        u32 w = (base + frameCol[i]) & kWordMask;
        vram[w] = (c & ~mask) | (vram[w] & mask);
        if (zwrite) Write(S, Locate(S.zbp, S.fbw, S.zpsm, x, y), zc);
    }
}

// ---- Bands of large primitives on worker threads -------------------------------------------
//
// A large sprite's rows are split into bands that workers draw at the same time. Only rows that
// touch disjoint memory are split (checked per primitive: no depth write, frame columns within
// the buffer's width, texture apart from the frame), so the memory left is the serial one. The
// pixel counts are worked out by the caller, never by the bands.
constexpr int kBandRows = 16;
constexpr int kBandMinPixels = 16384;

class BandPool {
public:
    ~BandPool() {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStop = true;
        }
        mWake.notify_all();
        for (std::thread &t : mWorkers) t.join();
    }
    // Threads wanted, the caller included; 1 draws everything on the caller's thread.
    void SetThreads(int n) { mWanted.store(n < 1 ? 1 : n > 16 ? 16 : n); }
    int Threads() const { return mWanted.load(); }
    // Runs band(i) for every i in [0, count), on the workers and the caller; returns when all
    // are done and no worker still holds the job.
    template <class F>
    void Run(int count, F &&band) {
        Grow();
        if (mWorkers.empty() || count < 2) {
            for (int i = 0; i < count; i++) band(i);
            return;
        }
        using Band = std::remove_reference_t<F>;
        auto call = [](void *ctx, int i) { (*static_cast<Band *>(ctx))(i); };
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mCall = call;
            mCtx = const_cast<void *>(static_cast<const void *>(&band));
            mCount = count;
            mNext.store(0);
            mDone = 0;
            mGeneration++;
        }
        mWake.notify_all();
        int ran = Work(call, mCtx, count);
        std::unique_lock<std::mutex> lock(mMutex);
        mDone += ran;
        mFinished.wait(lock, [&] { return mDone == mCount && mActive == 0; });
        mCount = 0;
    }

private:
    int Work(void (*call)(void *, int), void *ctx, int count) {
        int ran = 0;
        for (int i; (i = mNext.fetch_add(1)) < count; ran++) call(ctx, i);
        return ran;
    }
    void Grow() {
        int want = mWanted.load() - 1;
        while (static_cast<int>(mWorkers.size()) < want) {
            try {
                mWorkers.emplace_back([this] { Loop(); });
            } catch (const std::system_error &) {
                break;  // no more threads to be had: the bands run on fewer
            }
        }
    }
    void Loop() {
        u64 seen = 0;
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;) {
            mWake.wait(lock, [&] { return mStop || (mGeneration != seen && mCount > 0); });
            if (mStop) return;
            seen = mGeneration;
            // Joined under the lock: the caller does not return while a worker holds its job.
            mActive++;
            auto call = mCall;
            void *ctx = mCtx;
            int count = mCount;
            lock.unlock();
            int ran = Work(call, ctx, count);
            lock.lock();
            mDone += ran;
            mActive--;
            if (mDone == mCount && mActive == 0) mFinished.notify_all();
        }
    }

    std::mutex mMutex;
    std::condition_variable mWake, mFinished;
    std::vector<std::thread> mWorkers;
    // One thread until the renderer's start sets the number (on a machine whose cores are all
    // busy the workers wake too late to help: "soft_threads" 1 turns them off).
    std::atomic<int> mWanted{1};
    bool mStop = false;
    u64 mGeneration = 0;
    void (*mCall)(void *, int) = nullptr;
    void *mCtx = nullptr;
    int mCount = 0, mDone = 0, mActive = 0;
    std::atomic<int> mNext{0};
};

BandPool &Bands() {
    static BandPool pool;
    return pool;
}

// Words [lo, hi) of the 32-bit pages under columns x0..x1 of rows y0..y1 of a buffer at block
// `bp` (whole pages, so it covers every arrangement inside them). False when the span would
// run past the end of memory, where the addresses wrap.
bool PageSpan32(u32 bp, u32 bw, int x0, int x1, int y0, int y1, u32 &lo, u32 &hi) {
    u32 w = bw ? bw : 1;
    u64 first = (static_cast<u64>(bp) + static_cast<u64>(y0 / 32) * 32 * w) * 64 + static_cast<u64>(x0 / 64) * 2048;
    u64 last =
        (static_cast<u64>(bp) + static_cast<u64>(y1 / 32) * 32 * w) * 64 + static_cast<u64>(x1 / 64) * 2048 + 2048;
    if (last > kGsVramWords) return false;
    lo = static_cast<u32>(first), hi = static_cast<u32>(last);
    return true;
}

inline bool InScissor(const Setup &S, int x, int y) {
    return !(x < S.scx0 || x > S.scx1 || y < S.scy0 || y > S.scy1 || x > 1023 || y > 1023);
}

// Narrows [lo, hi] to the columns where w(x) >= 0. Each weight of the triangle is a chain of
// rounded operations that each move one way as x grows (x - x1, a product by a constant, a
// constant minus it, a division by the area), so it is monotone in x and the columns that pass
// form one run: found by bisection with the very expression the pixel loop tests.
template <class W>
void NarrowTo(W w, int &lo, int &hi) {
    if (lo > hi) return;
    bool first = w(lo) >= 0, last = w(hi) >= 0;
    if (first && last) return;
    if (!first && !last) {
        hi = lo - 1;
        return;
    }
    int pass = first ? lo : hi, fail = first ? hi : lo;
    while (pass - fail > 1 || fail - pass > 1) {
        int mid = pass + (fail - pass) / 2;
        (w(mid) >= 0 ? pass : fail) = mid;
    }
    (first ? hi : lo) = pass;
}

// One triangle row's weights and interpolated values, worked out for a run of columns before
// any pixel of the row is drawn (they read no memory, so the order of memory accesses stays
// the reference's). Every lane runs the reference's double expression, operation for operation
// (vector lanes round as the scalar operations do). The divisions stay: an exact form by the
// area's inverse (a product and two fused corrections) measured slower than four-lane division.
constexpr int kMaxAttr = 8;
constexpr int kRowCap = 1024 + 4;

struct TriRow {
    double x1, x2;  // vertex 1 and 2 x
    double c0, b0;  // weight 0 = (c0 - b0 * (x - x1)) / area
    double c1, b1;  // weight 1 = (c1 - b1 * (x - x2)) / area
    double area;
    int nattr;
    int stq;                // slot of s (t and q follow) when the texture is perspective, else -1
    double a[kMaxAttr][3];  // attribute k at the three vertices
};

struct RowBuf {
    alignas(32) double val[kMaxAttr][kRowCap];
    alignas(32) long long pass[kRowCap];
    alignas(32) float st[2][kRowCap];  // s / q and t / q (s and t where q is 0), when perspective
};

typedef double D4 __attribute__((vector_size(32)));
typedef long long L4 __attribute__((vector_size(32)));
typedef float F4 __attribute__((vector_size(16)));
typedef int I4 __attribute__((vector_size(16)));

#define Splat(d) (D4{(d), (d), (d), (d)})

// The pass mask and the attributes of four columns from their weights, and the perspective
// texture's quotients: s and t are rounded to floats and divided by q as floats, four at once
// (each lane rounds as the single division does).
[[gnu::always_inline]] inline void StoreLanes(const TriRow &R, int i, const D4 &w0, const D4 &w1, RowBuf &B) {
    const D4 one = Splat(1), eps = Splat(-1e-9), zero = {};
    D4 w2 = one - w0 - w1;
    L4 ok = (w0 >= zero) & (w1 >= zero) & (w2 >= eps);
    __builtin_memcpy(&B.pass[i], &ok, sizeof ok);
    for (int k = 0; k < R.nattr; k++) {
        D4 r = w0 * Splat(R.a[k][0]) + w1 * Splat(R.a[k][1]) + w2 * Splat(R.a[k][2]);
        __builtin_memcpy(&B.val[k][i], &r, sizeof r);
    }
    if (R.stq >= 0) {
        D4 sd, td, qd;
        __builtin_memcpy(&sd, &B.val[R.stq][i], sizeof sd);
        __builtin_memcpy(&td, &B.val[R.stq + 1][i], sizeof td);
        __builtin_memcpy(&qd, &B.val[R.stq + 2][i], sizeof qd);
        const F4 s = __builtin_convertvector(sd, F4), t = __builtin_convertvector(td, F4),
                 q = __builtin_convertvector(qd, F4);
        const I4 divide = q != F4{};
        const F4 qs = divide ? q : F4{1, 1, 1, 1};
        const F4 sq = divide ? s / qs : s, tq = divide ? t / qs : t;
        __builtin_memcpy(&B.st[0][i], &sq, sizeof sq);
        __builtin_memcpy(&B.st[1][i], &tq, sizeof tq);
    }
}

[[gnu::always_inline]] inline void RowLanes(const TriRow &R, int lo, int n, RowBuf &B) {
    const D4 x1 = Splat(R.x1), x2 = Splat(R.x2), c0 = Splat(R.c0), b0 = Splat(R.b0), c1 = Splat(R.c1), b1 = Splat(R.b1),
             area = Splat(R.area);
    for (int i = 0; i < n; i += 4) {
        D4 x = Splat(static_cast<double>(lo + i)) + D4{0, 1, 2, 3};
        StoreLanes(R, i, (c0 - b0 * (x - x1)) / area, (c1 - b1 * (x - x2)) / area, B);
    }
}

__attribute__((target("avx2"))) void RowLanesWide(const TriRow &R, int lo, int n, RowBuf &B) { RowLanes(R, lo, n, B); }
void RowLanesNarrow(const TriRow &R, int lo, int n, RowBuf &B) { RowLanes(R, lo, n, B); }
#undef Splat
const bool kWideRows = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));

// Word of a 32-bit pixel in a buffer, from the row's base (as Locate finds it).
struct Row32 {
    u32 base;
    Row32(u32 bp, u32 bw, u32 y) : base(RowBase32(bp, bw, y & 0xFFFF)) {}
    u32 operator()(u32 x) const { return (base + ColOff32(x & 0xFFFF)) & gs_layout::kWordMask; }
};
// The same for 32- and 24-bit depth.
struct RowZ {
    u32 base;
    RowZ(u32 bp, u32 bw, u32 y) : base(RowBaseZ(bp, bw, y & 0xFFFF)) {}
    u32 operator()(u32 x) const { return (base + ColOffZ(x & 0xFFFF)) & gs_layout::kWordMask; }
};

// The pixels of one row, from the lanes' values. kPlain32: no alpha test, depth test or
// blending, and a 32-bit frame and texture (or none); kStq: by perspective coordinates.
template <bool kPlain32, bool kStq = false>
void TriRowPixels(const Setup &S, const GsVertex *v, int lo, int cols, int y, const RowBuf &B, bool iip, u32 flat,
                  u32 &written, Counts &n) {
    const bool tme = S.tme, fst = S.fst;
    // Attribute slots, in the order Triangle fills them: z, then colour, then texture.
    const int kc = 1, kt = iip ? 5 : 1;
    const bool keepGrey = tme && (S.tfx == 1 || (S.tfx == 0 && !iip && flat == 0x80808080u));
    const u32 keepMask = S.tcc ? 0xFFFFFFFFu : 0xFFFFFFu;
    const bool rowIn = y >= S.scy0 && y <= S.scy1 && y <= 1023;
    const u32 mask = S.mask, uy = static_cast<u32>(y);
    const Row32 frame(S.fbp, S.fbw, uy);
    const RowZ depth(S.zbp, S.fbw, uy);
    // Locals, not the set-up's fields: stores into memory could otherwise alias them.
    u32 *const vram = S.vram;
    const int scx0 = S.scx0, scx1 = S.scx1;
    const u32 tbp = S.tbp, tbw = S.tbw, wms = S.wms, wmt = S.wmt, texW = S.texW, texH = S.texH;
    const u32 minu = S.minu, maxu = S.maxu, minv = S.minv, maxv = S.maxv;
    const u32 alphaOf = S.tcc ? 0 : 0xFF000000u;
    // Texture size factors of the perspective coordinates, as the reference rounds them.
    const float sizeS = static_cast<float>(1u << S.tw), sizeT = static_cast<float>(1u << S.th);
    for (int i = 0; i < cols; i++) {
        if (!B.pass[i]) continue;
        int x = lo + i;
        if (!rowIn || x < scx0 || x > scx1 || x > 1023) {
            gGsPix[kPixScissor]++;
            continue;
        }
        u32 colour = flat;
        if (iip)
            colour = static_cast<u32>(Clamp255(Trunc(B.val[kc][i] + 0.5))) |
                     static_cast<u32>(Clamp255(Trunc(B.val[kc + 1][i] + 0.5))) << 8 |
                     static_cast<u32>(Clamp255(Trunc(B.val[kc + 2][i] + 0.5))) << 16 |
                     static_cast<u32>(Clamp255(Trunc(B.val[kc + 3][i] + 0.5))) << 24;
        if (tme) {
            if (kPlain32) {
                int tu, tv;
                if constexpr (!kStq) {
                    tu = Trunc(B.val[kt][i]) >> 4;
                    tv = Trunc(B.val[kt + 1][i]) >> 4;
                } else {
                    tu = Trunc(static_cast<double>(sizeS * B.st[0][i]));
                    tv = Trunc(static_cast<double>(sizeT * B.st[1][i]));
                }
                tu = Wrap(tu, wms, texW, minu, maxu);
                tv = Wrap(tv, wmt, texH, minv, maxv);
                u32 tc = vram[Row32(tbp, tbw, static_cast<u32>(tv))(static_cast<u32>(tu))];
                colour = keepGrey ? (tc & keepMask) | (colour & alphaOf) : Combine(S, colour, tc);
            } else if (fst) {
                int tu = Wrap(Trunc(B.val[kt][i]) >> 4, wms, texW, minu, maxu);
                int tv = Wrap(Trunc(B.val[kt + 1][i]) >> 4, wmt, texH, minv, maxv);
                colour = Combine(S, colour, TexelAt(S, tu, tv));
            } else {
                colour = ShadeStq(S, colour, B.st[0][i], B.st[1][i]);
            }
        }
        if (kPlain32) {
            u32 w = frame(static_cast<u32>(x));
            vram[w] = mask ? (colour & ~mask) | (vram[w] & mask) : colour;
            if (S.zwrite) {
                u32 z = TruncU(B.val[0][i] + 0.5);
                Write(S, Locate(S.zbp, S.fbw, S.zpsm, static_cast<u32>(x), uy), z > S.zmax ? S.zmax : z);
            }
            written++;
            continue;
        }
        u32 z = TruncU(B.val[0][i] + 0.5);
        if (S.gen32) {
            Pixel32(S, frame(static_cast<u32>(x)), depth(static_cast<u32>(x)), z, colour, n);
        } else if (!S.ate && !S.zte && !S.abe) {
            PlainPixel(S, static_cast<u32>(x), uy, z, colour);
            written++;
        } else {
            Pixel(S, static_cast<u32>(x), uy, z, colour);
        }
    }
}

// The pixels of one triangle row under the general pixel (frame and depth in the 32-bit
// arrangement), the tests, blending and texturing chosen at compile time and the state in
// locals.
template <bool kAte, bool kZte, bool kAbe, bool kTex>
void TriRowGen(const Setup &S, int lo, int cols, int y, const RowBuf &B, bool iip, u32 flat, Counts &n) {
    const Gen g = GenOf(S);
    const TexL t = TexOf(S);
    u32 *const vram = S.vram;
    const bool fst = S.fst;
    const int kc = 1, kt = iip ? 5 : 1;
    const int scx0 = S.scx0, xmax = std::min(S.scx1, 1023);
    const float sizeS = static_cast<float>(1u << S.tw), sizeT = static_cast<float>(1u << S.th);
    u32 scissored = 0;
    if (y < S.scy0 || y > S.scy1 || y > 1023) {
        for (int i = 0; i < cols; i++) scissored += B.pass[i] ? 1 : 0;
        gGsPix[kPixScissor] += scissored;
        return;
    }
    const u32 uy = static_cast<u32>(y);
    const u32 fbase = RowBase32(S.fbp, S.fbw, uy), zbase = RowBaseZ(S.zbp, S.fbw, uy);
    for (int i = 0; i < cols; i++) {
        if (!B.pass[i]) continue;
        const int x = lo + i;
        if (x < scx0 || x > xmax) {
            scissored++;
            continue;
        }
        u32 colour = flat;
        if (iip)
            colour = static_cast<u32>(Clamp255(Trunc(B.val[kc][i] + 0.5))) |
                     static_cast<u32>(Clamp255(Trunc(B.val[kc + 1][i] + 0.5))) << 8 |
                     static_cast<u32>(Clamp255(Trunc(B.val[kc + 2][i] + 0.5))) << 16 |
                     static_cast<u32>(Clamp255(Trunc(B.val[kc + 3][i] + 0.5))) << 24;
        if (kTex) {
            int tu, tv;
            if (fst) {
                tu = Trunc(B.val[kt][i]) >> 4;
                tv = Trunc(B.val[kt + 1][i]) >> 4;
            } else {
                tu = Trunc(static_cast<double>(sizeS * B.st[0][i]));
                tv = Trunc(static_cast<double>(sizeT * B.st[1][i]));
            }
            tu = Wrap(tu, t.wms, t.texW, t.minu, t.maxu);
            tv = Wrap(tv, t.wmt, t.texH, t.minv, t.maxv);
            const u32 tc = TexelL(t, vram, TexRowL(t, static_cast<u32>(tv)), TexColL(t, static_cast<u32>(tu)), tu, tv);
            colour = CombineG(g, colour, tc);
        }
        const u32 ux = static_cast<u32>(x);
        PixelG<kAte, kZte, kAbe>(vram, g, (fbase + ColOff32(ux)) & gs_layout::kWordMask,
                                 (zbase + ColOffZ(ux)) & gs_layout::kWordMask, TruncU(B.val[0][i] + 0.5), colour, n);
    }
    gGsPix[kPixScissor] += scissored;
}

using TriRowFn = void (*)(const Setup &, int, int, int, const RowBuf &, bool, u32, Counts &);
constexpr auto kTriRowGen = StateTable<TriRowFn>([]<int k>(std::integral_constant<int, k>) -> TriRowFn {
    return TriRowGen<(k & 1) != 0, (k & 2) != 0, (k & 4) != 0, (k & 8) != 0>;
});

void Triangle(const Setup &S, const GsVertex *v) {
    double x0 = v[0].x, y0 = v[0].y, x1 = v[1].x, y1 = v[1].y, x2 = v[2].x, y2 = v[2].y;
    double area = (y2 - y0) * (x1 - x0) - (y1 - y0) * (x2 - x0);
    if (area == 0 || !(area == area)) return;
    int xa = Trunc(std::fmax(std::fmin(x0, std::fmin(x1, x2)), 0.0));
    int ya = Trunc(std::fmax(std::fmin(y0, std::fmin(y1, y2)), 0.0));
    int xb = Trunc(std::fmin(std::fmax(x0, std::fmax(x1, x2)), 1023.0));
    int yb = Trunc(std::fmin(std::fmax(y0, std::fmax(y1, y2)), 1023.0));
    bool iip = gGs.prim.iip();
    u32 flat = Colour(v[2]);
    const bool plain = !S.ate && !S.zte && !S.abe;
    const bool plain32 = plain && S.psm == kPsmCt32 && (!S.tme || S.tpsm == kPsmCt32);
    TriRow R;
    R.x1 = x1;
    R.x2 = x2;
    R.b0 = y2 - y1;
    R.b1 = y0 - y2;
    R.area = area;
    R.nattr = 0;
    R.stq = -1;
    auto attr = [&](double a, double b, double c) {
        R.a[R.nattr][0] = a, R.a[R.nattr][1] = b, R.a[R.nattr][2] = c;
        R.nattr++;
    };
    attr(v[0].z, v[1].z, v[2].z);
    if (iip) {
        attr(v[0].r, v[1].r, v[2].r);
        attr(v[0].g, v[1].g, v[2].g);
        attr(v[0].b, v[1].b, v[2].b);
        attr(v[0].a, v[1].a, v[2].a);
    }
    if (S.tme && S.fst) {
        attr(v[0].u, v[1].u, v[2].u);
        attr(v[0].v, v[1].v, v[2].v);
    } else if (S.tme) {
        R.stq = R.nattr;
        attr(v[0].s, v[1].s, v[2].s);
        attr(v[0].t, v[1].t, v[2].t);
        attr(v[0].q, v[1].q, v[2].q);
    }
    thread_local RowBuf B;
    const TriRowFn genRow =
        S.gen32 ? kTriRowGen[(S.ate ? 1 : 0) | (S.zte ? 2 : 0) | (S.abe ? 4 : 0) | (S.tme ? 8 : 0)] : nullptr;
    u32 written = 0;
    Counts counts;
    for (int y = ya; y <= yb; y++) {
        auto weight0 = [&](int x) { return ((x2 - x1) * (y - y1) - (y2 - y1) * (x - x1)) / area; };
        auto weight1 = [&](int x) { return ((x0 - x2) * (y - y2) - (y0 - y2) * (x - x2)) / area; };
        // Columns outside the triangle are skipped without a count, so on wide rows only the
        // run where both weights pass is walked.
        // The bisection waits on one division after another; rows up to 64 columns are cheaper
        // weighed whole, four columns at a time.
        int lo = xa, hi = xb;
        if (hi - lo > 64) {
            NarrowTo(weight0, lo, hi);
            NarrowTo(weight1, lo, hi);
        }
        if (hi < lo) continue;
        int n = hi - lo + 1;
        R.c0 = (x2 - x1) * (y - y1);
        R.c1 = (x0 - x2) * (y - y2);
        if (kWideRows) RowLanesWide(R, lo, n, B);
        else RowLanesNarrow(R, lo, n, B);
        if (plain32 && (!S.tme || S.fst)) TriRowPixels<true>(S, v, lo, n, y, B, iip, flat, written, counts);
        else if (plain32) TriRowPixels<true, true>(S, v, lo, n, y, B, iip, flat, written, counts);
        else if (genRow) genRow(S, lo, n, y, B, iip, flat, counts);
        else TriRowPixels<false>(S, v, lo, n, y, B, iip, flat, written, counts);
    }
    counts.written += written;
    counts.addTo(S);
}

// Whether the rows of a plain 32-bit sprite may be drawn in bands: each frame word belongs to
// one pixel (columns within the buffer's width, no wrap past the end of memory) and the texels
// read lie apart from the frame words written.
bool SplitRows32(const Setup &S, int cx0, int cx1, int ry0, int ry1, const int *colU, const int *rowV) {
    u32 fbw = S.fbw ? S.fbw : 1;
    if (static_cast<u32>(cx1) >= 64 * fbw) return false;
    u32 flo, fhi;
    if (!PageSpan32(S.fbp, S.fbw, cx0, cx1, ry0, ry1, flo, fhi)) return false;
    if (!S.tme) return true;
    int cols = cx1 - cx0 + 1, rows = ry1 - ry0 + 1;
    int u0 = *std::min_element(colU, colU + cols), u1 = *std::max_element(colU, colU + cols);
    int v0 = *std::min_element(rowV, rowV + rows), v1 = *std::max_element(rowV, rowV + rows);
    if (u0 < 0 || v0 < 0 || u1 > 0xFFFF || v1 > 0xFFFF) return false;
    u32 tlo, thi;
    if (!PageSpan32(S.tbp, S.tbw, u0, u1, v0, v1, tlo, thi)) return false;
    return thi <= flo || fhi <= tlo;
}

// Whole 8 x 8 blocks copied from the texture: a 32-bit sprite whose texels are the frame's
// words unchanged (decal or grey modulate, alpha from the texture, no frame mask), one texel
// per pixel, texture offset a multiple of 8 both ways. A block's 64 words are then in the same
// arrangement on both sides. [x0, x1) x [y0, y1): the whole blocks inside the sprite.
struct BlockCopy {
    bool on = false;
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0, du = 0, dv = 0;
};
static_assert(gs_layout::kCol32[0][0] == 0);

BlockCopy BlockCopyOf(const Setup &S, int cx0, int cx1, int ry0, int ry1, const int *colU, const int *rowV,
                      u32 colour) {
    BlockCopy b;
    if (!S.tme || !S.tcc || S.mask != 0 || !(S.tfx == 1 || (S.tfx == 0 && colour == 0x80808080u))) return b;
    b.x0 = (cx0 + 7) & ~7, b.x1 = (cx1 + 1) & ~7, b.y0 = (ry0 + 7) & ~7, b.y1 = (ry1 + 1) & ~7;
    if (b.x1 <= b.x0 || b.y1 <= b.y0) return b;
    b.du = colU[0] - cx0, b.dv = rowV[0] - ry0;
    if ((b.du & 7) || (b.dv & 7)) return b;
    for (int i = 0; i <= cx1 - cx0; i++)
        if (colU[i] != colU[0] + i) return b;
    for (int j = 0; j <= ry1 - ry0; j++)
        if (rowV[j] != rowV[0] + j) return b;
    b.on = true;
    return b;
}

// Rows y .. y + 7 (y a multiple of 8) of the whole blocks, one block at a time.
void CopyBlockRow(const Setup &S, const BlockCopy &b, u32 y) {
    const u32 frameRow = RowBase32(S.fbp, S.fbw, y), texRow = RowBase32(S.tbp, S.tbw, y + static_cast<u32>(b.dv));
    for (int x = b.x0; x < b.x1; x += 8)
        memcpy(S.vram + frameRow + ColOff32(static_cast<u32>(x)),
               S.vram + texRow + ColOff32(static_cast<u32>(x + b.du)), 64 * sizeof(u32));
}

void Sprite(const Setup &S, const GsVertex *v) {
    const GsVertex &a = v[0], &b = v[1];
    const GsVertex &l = b.x < a.x ? b : a, &r = b.x < a.x ? a : b;
    int ys = Trunc(std::fmin(a.y, b.y) + 0.9375), ye = Trunc(std::fmax(a.y, b.y) + 0.9375);
    int xs = Trunc(static_cast<double>(l.x) + 0.9375), xe = Trunc(static_cast<double>(r.x) + 0.9375);
    if (ys < 0) ys = 0;
    if (xs < 0) xs = 0;
    if (ye > 1024) ye = 1024;
    if (xe > 1024) xe = 1024;
    if (xe <= xs) return;
    u32 colour = Colour(b);
    double dy = static_cast<double>(b.y) - a.y, dx = static_cast<double>(r.x) - l.x;
    // Columns inside the scissor (x never exceeds 1023 here); the rest only count.
    int cx0 = xs > S.scx0 ? xs : S.scx0, cx1 = xe - 1 < S.scx1 ? xe - 1 : S.scx1;
    u32 outside = cx1 >= cx0 ? static_cast<u32>((cx0 - xs) + (xe - 1 - cx1)) : static_cast<u32>(xe - xs);
    if (cx1 < cx0) {
        for (int y = ys; y < ye; y++) gGsPix[kPixScissor] += static_cast<u32>(xe - xs);
        return;
    }
    // In a sprite the texture's u (or s) follows the column alone and v (or t) the row alone,
    // so each column's wrapped texel column is worked out once, by the reference's arithmetic.
    int cols = cx1 - cx0 + 1;
    int colU[1024];
    if (S.tme)
        for (int i = 0; i < cols; i++) {
            int x = cx0 + i;
            double fx = dx == 0 ? 0 : (x - static_cast<double>(l.x)) / dx;
            int tu;
            if (S.fst) {
                tu = Trunc(l.u + (r.u - l.u) * fx) >> 4;
            } else {
                float s = static_cast<float>(l.s + (static_cast<double>(r.s) - l.s) * fx);
                if (r.q != 0) s /= r.q;
                tu = Trunc(static_cast<double>(static_cast<float>(1u << S.tw) * s));
            }
            colU[i] = WrapU(S, tu);
        }
    bool plain = !S.ate && !S.zte && !S.abe;
    const bool plain32 = plain && S.psm == kPsmCt32 && (!S.tme || S.tpsm == kPsmCt32);
    u32 frameCol[1024], texCol[1024];
    if (plain32)
        for (int i = 0; i < cols; i++) {
            frameCol[i] = ColOff32(static_cast<u32>(cx0 + i));
            texCol[i] = S.tme ? ColOff32(static_cast<u32>(colU[i])) : 0;
        }
    // Each row's wrapped texel row likewise, before any pixel: the divisions then overlap
    // instead of each row waiting for its own.
    const int ry0 = ys > S.scy0 ? ys : S.scy0;
    int rowV[1024];
    if (S.tme)
        for (int y = ry0; y < ye && y <= S.scy1; y++) {
            double fy = dy == 0 ? 0 : (y - static_cast<double>(a.y)) / dy;
            int tv;
            if (S.fst) {
                tv = Trunc(a.v + (b.v - a.v) * fy) >> 4;
            } else {
                float t = static_cast<float>(a.t + (static_cast<double>(b.t) - a.t) * fy);
                if (r.q != 0) t /= r.q;
                tv = Trunc(static_cast<double>(static_cast<float>(1u << S.th) * t));
            }
            rowV[y - ry0] = WrapV(S, tv);
        }
    // Rows inside the scissor. Where every frame word belongs to one pixel and the texture lies
    // apart, the order of the writes cannot matter: rows may go in bands on worker threads and
    // whole blocks may be copied, and the counts are added for all rows at once.
    const int ry1 = ye - 1 < S.scy1 ? ye - 1 : S.scy1;
    if (plain32 && !S.zwrite && ry1 >= ry0 && SplitRows32(S, cx0, cx1, ry0, ry1, colU, rowV)) {
        const int rows = ry1 - ry0 + 1;
        const BlockCopy blocks = BlockCopyOf(S, cx0, cx1, ry0, ry1, colU, rowV, colour);
        auto drawRows = [&](int y0, int y1) {
            for (int y = y0; y < y1;) {
                const int tv = S.tme ? rowV[y - ry0] : 0;
                if (blocks.on && (y - blocks.y0) % 8 == 0 && y >= blocks.y0 && y + 8 <= std::min(y1, blocks.y1)) {
                    CopyBlockRow(S, blocks, static_cast<u32>(y));
                    // The columns either side of the whole blocks, row by row.
                    const int left = blocks.x0 - cx0, right = cx1 + 1 - blocks.x1, rightAt = blocks.x1 - cx0;
                    for (int k = 0; k < 8; k++) {
                        const int tvk = rowV[y + k - ry0];
                        if (left > 0)
                            PlainRow32(S, cx0, left, static_cast<u32>(y + k), frameCol, texCol, tvk, r.z, colour);
                        if (right > 0)
                            PlainRow32(S, blocks.x1, right, static_cast<u32>(y + k), frameCol + rightAt,
                                       texCol + rightAt, tvk, r.z, colour);
                    }
                    y += 8;
                    continue;
                }
                PlainRow32(S, cx0, cols, static_cast<u32>(y), frameCol, texCol, tv, r.z, colour);
                y++;
            }
        };
        if (Bands().Threads() > 1 && rows >= 2 * kBandRows && rows * cols >= kBandMinPixels)
            Bands().Run((rows + kBandRows - 1) / kBandRows, [&](int band) {
                int y0 = ry0 + band * kBandRows;
                drawRows(y0, std::min(y0 + kBandRows, ry1 + 1));
            });
        else drawRows(ry0, ry1 + 1);
        // The counts the rows would have added one by one.
        u32 outRows = static_cast<u32>(ye - ys - rows);
        gGsPix[kPixScissor] += outRows * static_cast<u32>(xe - xs) + static_cast<u32>(rows) * outside;
        gGsPix[kPixWritten] += static_cast<u32>(rows) * static_cast<u32>(cols);
        if (S.target) S.target->drawn += static_cast<u32>(rows) * static_cast<u32>(cols);
        return;
    }
    const bool lanes = !plain32 && S.genLanes && LanesFit(S, ry0, ry1);
    if (!plain32 && (S.gen32 || lanes)) {
        // Frame, depth and texel words from row bases and the sprite's column offsets.
        u32 zCol[1024];
        const TexL tex = TexOf(S);
        for (int i = 0; i < cols; i++) {
            const u32 x = static_cast<u32>(cx0 + i);
            frameCol[i] = S.frame16 ? ColOff16(*S.frame16, x) : ColOff32(x);
            zCol[i] = S.depth16 ? ColOff16(*S.depth16, x) : ColOffZ(x);
            texCol[i] = S.tme ? TexColL(tex, static_cast<u32>(colU[i])) : 0;
        }
        u8 runs[1024];
        u32 maxF = 0, maxZ = 0, maxT = 0;
        if (lanes)
            for (int i = 0; i < cols; i++) {
                maxF = std::max(maxF, frameCol[i]);
                maxZ = std::max(maxZ, zCol[i]);
                maxT = std::max(maxT, texCol[i]);
                runs[i] = 0;
                if (((cx0 + i) & 7) != 0 || i + 8 > cols) continue;
                if (ColumnRun(frameCol + i)) runs[i] |= kRunF;
                if (ColumnRun(zCol + i)) runs[i] |= kRunZ;
                if (S.tme && S.tex32 && ColumnRun(texCol + i)) runs[i] |= kRunT;
            }
        const GenSprite P{lanes && PagesApart(S, cx0, cx1, ry0, ry1, colU, rowV),
                          xs,
                          xe,
                          ys,
                          ye,
                          ry0,
                          cols,
                          cx0,
                          outside,
                          colour,
                          r.z,
                          frameCol,
                          zCol,
                          texCol,
                          colU,
                          rowV,
                          runs,
                          maxF,
                          maxZ,
                          maxT};
        const int kind = (S.ate ? 1 : 0) | (S.zte ? 2 : 0) | (S.abe ? 4 : 0) | (S.tme ? 8 : 0);
        if (lanes) kGenLanes[kind | (S.frame16 || S.depth16 ? kLanes16 : 0)](S, P);
        else kGenSprite[kind](S, P);
        return;
    }
    for (int y = ys; y < ye; y++) {
        if (y < S.scy0 || y > S.scy1) {
            gGsPix[kPixScissor] += static_cast<u32>(xe - xs);
            continue;
        }
        gGsPix[kPixScissor] += outside;
        const int tv = S.tme ? rowV[y - ry0] : 0;
        u32 uy = static_cast<u32>(y);
        if (plain32) {
            PlainRow32(S, cx0, cols, uy, frameCol, texCol, tv, r.z, colour);
            gGsPix[kPixWritten] += static_cast<u32>(cols);
            if (S.target) S.target->drawn += static_cast<u32>(cols);
        } else if (plain) {
            if (S.tme)
                for (int i = 0; i < cols; i++)
                    PlainPixel(S, static_cast<u32>(cx0 + i), uy, r.z, Combine(S, colour, TexelAt(S, colU[i], tv)));
            else
                for (int i = 0; i < cols; i++) PlainPixel(S, static_cast<u32>(cx0 + i), uy, r.z, colour);
            gGsPix[kPixWritten] += static_cast<u32>(cols);
            if (S.target) S.target->drawn += static_cast<u32>(cols);
        } else {
            for (int i = 0; i < cols; i++) {
                u32 c = S.tme ? Combine(S, colour, TexelAt(S, colU[i], tv)) : colour;
                Pixel(S, static_cast<u32>(cx0 + i), uy, r.z, c);
            }
        }
    }
}

const GsDrawOps kSoftOps = {
    sizeof(GsDrawOps), kGsDrawOpsVersion, "software", nullptr, nullptr, nullptr, GsSoft_Draw, nullptr, nullptr,
    nullptr,           nullptr,           nullptr,    nullptr, nullptr, nullptr, nullptr,     nullptr,
};
}  // namespace

void GsSoft_Draw(int kind, int ctx, const GsVertex *v) {
    if ((kind != kGsDrawTriangle && kind != kGsDrawSprite) || static_cast<int>(gGsFrame) == gGsTraceDump) {
        GsSoftRef_Draw(kind, ctx, v);
        return;
    }
    Setup S;
    Prepare(S, ctx);
    if (kind == kGsDrawTriangle) Triangle(S, v);
    else Sprite(S, v);
}

const GsDrawOps *GsSoft_Ops() { return &kSoftOps; }

void GsSoft_PixelCounts(u32 out[4]) {
    for (int i = 0; i < 4; i++) out[i] = gGsPix[i];
}

int GsSoft_DefaultThreads(int cpus) { return std::clamp(cpus - 1, 1, 4); }

void GsSoft_SetThreads(int n) { Bands().SetThreads(n); }
int GsSoft_Threads() { return Bands().Threads(); }

void GsSoft_ResetForTest() {
    for (u32 &n : gGsPix) n = 0;
}

bool GsSoft_SetPairs512ForTest(bool on) {
    const bool was = sPairs512;
    sPairs512 = on && kPairs512;
    return was;
}
