// 512x448 menu pictures, the loading screen's sprite lists and the scissor shortcuts.
#include "gfx/sprite.h"

#include "gfx/dma.h"
#include "gfx/gfx.h"
#include "sys/bpe.h"

namespace {
// Pictures and sprites take their texels and palettes from this GS memory area.
constexpr int kSpriteTbp = 0x3000;
constexpr int kPictureCbp = 0x3000;
constexpr int kListCbp = 0x3040;
// A list without its end mark must not run through memory; the loading screen's buffer holds
// 16 items.
constexpr int kMaxListItems = 1024;

// Positions are in sixteenths of a pixel, each masked to the register's 16 bits. x = 2 adds 32 to
// the offset.
u64 Xyz(int x, int y) {
    return (static_cast<u32>(kGfxOffsetX + x * 16) & 0xFFFF) |
           static_cast<u64>(static_cast<u32>(kGfxOffsetY + y * 16) & 0xFFFF) << 16;
}

u64 Uv(int u, int v) { return (static_cast<u32>(u * 16) & 0x3FFF) | static_cast<u64>(static_cast<u32>(v * 16) & 0x3FFF) << 16; }

// TEX0 of a picture piece: its own value with the texel base, texture alpha and palette base.
u64 PieceTex0(const TexEntry *e, int cbpBase) {
    // The fields are ORed in, so the file's tex0 must have zeros in the texel base and palette
    // base, or the bits would mix.
    return e->tex0 | static_cast<u64>(kSpriteTbp) | 1ull << 34 |
           static_cast<u64>(static_cast<u32>(static_cast<int>(e->cbpOfs) + cbpBase) & 0x3FFF) << 37;
}

void PutAd(GsQword *q, u64 data, u32 reg) {
    q->d[0] = data;
    q->d[1] = reg;
}
}  // namespace

int Sprite_DrawPicture(const TexFile *res, int x, int y, int alpha) {
    if (alpha == 0) return 0;
    Gfx_AddDefaultEnv();
    GsQword *p = Dma_BeginDirect();
    PutAd(&p[0], Gif_Tag(5, 1, 0, 1), kGifAd);
    PutAd(&p[1], 0x44, kGsAlpha_1);
    PutAd(&p[2], 0, kGsFba_1);
    PutAd(&p[3], 0x30000, kGsTest_1);
    PutAd(&p[4], 0x808080 | static_cast<u64>(static_cast<u32>(alpha) & 0xFF) << 24, kGsRgbaq);
    PutAd(&p[5], 5, kGsClamp_1);
    Dma_EndDirect(p + 6);
    // Each 128x256 texel piece is shown 128x224: the picture is stored 512x512, shown 512x448.
    for (int k = 0; k < 8; k++) {
        const TexEntry *e = TexFile_Entry(res, k);
        if (!e) continue;
        // The pieces all go to the same texel area, so each must be uploaded, flushed and drawn
        // before the next overwrites it.
        TexFile_UploadOne(res, k, kSpriteTbp, static_cast<int>(e->cbpOfs) + kPictureCbp);
        Dma_AddTexFlush();
        // Four pieces make a row: k = 6 gives x + 256, y + 224.
        int left = x + 128 * (k & 3), top = y + 224 * (k >> 2);
        GsQword *q = Dma_BeginDirect();
        q[0].d[0] = Gif_Tag(1, 1, 1, 6);
        // Six registers, packed two to a quadword with the low half first, fill the three
        // quadwords below.
        q[0].d[1] = kGsTex0_1 | kGsPrim << 4 | kGsUv << 8 | kGsXyz2 << 12 | kGsUv << 16 | kGsXyz2 << 20;
        q[1].d[0] = PieceTex0(e, kPictureCbp);
        q[1].d[1] = 0x156;
        q[2].d[0] = Uv(0, 0);
        q[2].d[1] = Xyz(left, top);
        q[3].d[0] = Uv(128, 256);
        q[3].d[1] = Xyz(left + 128, top + 224);
        Dma_EndDirect(q + 4);
    }
    return 1;
}

int Sprite_DrawList(const TexFile *res, int x, int y, const LoadSprite *list) {
    // The first item's alpha decides for the whole list: at 0 nothing is drawn, whatever the later
    // items hold.
    if (list[0].a == 0) return 0;
    Gfx_AddDefaultEnv();
    GsQword *p = Dma_BeginDirect();
    PutAd(&p[0], Gif_Tag(3, 1, 0, 1), kGifAd);
    PutAd(&p[1], 0x44, kGsAlpha_1);
    PutAd(&p[2], 0x60, kGsTex1_1);
    PutAd(&p[3], 0x30000, kGsTest_1);
    Dma_EndDirect(p + 4);
    for (int i = 0; i < kMaxListItems && !(list[i].flags & kSpriteEnd); i++) {
        const LoadSprite &s = list[i];
        if (!(s.flags & kSpriteDrawn)) continue;
        // Without a file, or with an index outside it, the item is still drawn, as a plain
        // coloured rectangle.
        const TexEntry *e = res ? TexFile_Entry(res, s.tex) : nullptr;
        if (e) {
            TexFile_UploadOne(res, s.tex, kSpriteTbp, static_cast<int>(e->cbpOfs) + kListCbp);
            Dma_AddTexFlush();
        }
        bool textured = e && !(s.flags & kSpriteFlat);
        GsQword *q = Dma_BeginDirect();
        q[0].d[0] = Gif_Tag(1, 1, 1, 8);
        // In this register list mode the A+D slot writes nothing; it takes the zero in q[1].d[1],
        // so that eight values fill four quadwords.
        q[0].d[1] = kGsRgbaq | kGifAd << 4 | static_cast<u64>(kGsTex0_1) << 8 | static_cast<u64>(kGsPrim) << 12 |
                    static_cast<u64>(kGsUv) << 16 | static_cast<u64>(kGsXyz2) << 20 |
                    static_cast<u64>(kGsUv) << 24 | static_cast<u64>(kGsXyz2) << 28;
        q[1].d[0] = (s.r & 0xFF) | (s.g & 0xFF) << 8 | (s.b & 0xFF) << 16 | static_cast<u64>(s.a & 0xFF) << 24;
        q[1].d[1] = 0;
        q[2].d[0] = textured ? PieceTex0(e, kListCbp) : 0;
        // Both values are blended sprites; 0x156 adds texturing by UV coordinates to 0x46.
        q[2].d[1] = textured ? 0x156 : 0x46;
        q[3].d[0] = Uv(s.u0, s.v0);
        q[3].d[1] = Xyz(x + s.x0, y + s.y0);
        q[4].d[0] = Uv(s.u1, s.v1);
        q[4].d[1] = Xyz(x + s.x1, y + s.y1);
        Dma_EndDirect(q + 5);
    }
    return 1;
}

GAddr Sprite_Unpack(GAddr src, GAddr dst, u32 dstSize, u32 *rawSize) { return Bpe_Decode(src, dst, dstSize, rawSize); }

int Sprite_ConvY(int y) { return y; }

int Sprite_Stub126B08() { return 0; }

// The register's bounds are inclusive, so full-size limits of 512 and 448 become 511 and 447.
// Other values pass unchanged: x1 = 256 includes column 256.
void Sprite_SetScissor(int x0, int x1, int y0, int y1) {
    Dma_AddScissor(x0, x1 == 512 ? 511 : x1, y0, y1 == 448 ? 447 : y1);
}

// Passes the bounds on as they are, so the view must already hold inclusive ones.
void View_ApplyScissor(const ViewScissor *view) {
    Dma_AddScissor(view->scissorX0, view->scissorX1, view->scissorY0, view->scissorY1);
}
