// Text engine: the flush, which turns queued commands into textured GS sprites in DIRECT blocks.
#include <cstring>

#include "font_private.h"
#include "gfx/gfx.h"
#include "gfx/tex.h"
#include "menu/font/font_text.h"
#include "port/menutext/menu_text.h"
#include "port/overlay/menu_parts.h"

namespace {
constexpr u64 kQOne = 0x3F800000ull << 32;  // RGBAQ's Q = 1.0
// Z sits in the upper word of XYZ2, so PutWords can OR it straight in; it is the value
// Font_PutSprite passes as 0x0FFFFFF0.
constexpr u64 kGlyphZ = 0x0FFFFFF0ull << 32;
constexpr u64 kTcc = 1ull << 34;
// Six four-bit register numbers, lowest first. The sprite tag packs two registers into a quadword,
// so one sprite takes three, and PutWords must write its six words in just this order.
constexpr u64 kSpriteRegs = kGsTex0_1 | kGsRgbaq << 4 | kGsUv << 8 | kGsXyz2 << 12 | kGsUv << 16 | kGsXyz2 << 20;
// Room kept free in a block for its closing: a block never grows past what Dma_BeginDirect promised.
constexpr u32 kBlockLimit = kDmaDirectReserve - 16 - 64;

// The block being written by a flush: a command's sprites may outgrow one block, and then the
// block is closed and a new one opened with the same environment, scissor and sprite tag (the
// console wrote on past the buffer's end).
struct FlushBlock {
    // Set only during Font_Flush; sprites put into a packet from Font_BeginPacket are never split,
    // so that caller must stay within the reserve itself.
    bool active;
    GsQword *start;
    // Null while no sprite tag is open, which also keeps PutWords from splitting.
    GsQword *spriteTag;
    const FontCmd *cmd;
} sBlock;

u32 BlockBytes(const GsQword *p) {
    return static_cast<u32>(reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(sBlock.start));
}

// The sprite tag's register list has no PRIM, so it is set here and must be sent again in each new
// block. The count 5 appears in the tag, the loop and the final step of six quadwords; they must
// change together.
void PutTextEnv(GsQword **out) {
    GsQword *p = *out;
    p[0].d[0] = Gif_Tag(5, 1, 0, 1);
    p[0].d[1] = kGifAd;
    const u64 writes[5][2] = {{0, kGsClamp_1},
                              {0, kGsTest_1},
                              {0x8000008080ull, kGsTexa},
                              {0x1310000E0ull, kGsZbuf_1},
                              {0x156, kGsPrim}};
    for (int i = 0; i < 5; i++) {
        p[1 + i].d[0] = writes[i][0];
        p[1 + i].d[1] = writes[i][1];
    }
    *out = p + 6;
}

void OpenBlock(GsQword **out) {
    *out = Dma_BeginDirect();
    // Taken before the environment is written, so BlockBytes counts those quadwords against the
    // limit as well.
    sBlock.start = *out;
    Gfx_PutDefaultEnv(out);
    PutTextEnv(out);
}


// Closing comes first, since the sprite count is measured from the old block's write pointer. Only
// the scissor has to be repeated for the command: texture and colour travel with each sprite.
void SplitBlock(GsQword **out) {
    const FontCmd *cmd = sBlock.cmd;
    Font_CloseSpriteTag(out, sBlock.spriteTag);
    Font_EndPacket(out);
    OpenBlock(out);
    if (cmd) Font_PutScissor(out, cmd);
    Font_OpenSpriteTag(out, &sBlock.spriteTag);
}

void PutWords(GsQword **out, int x0, int y0, int x1, int y1, int u0, int v0, int u1, int v1, u32 rgba, u64 tex0,
              u64 z) {
    // 48 bytes is one whole sprite. Testing before the write means a split falls between sprites,
    // never inside one.
    if (sBlock.active && sBlock.spriteTag && BlockBytes(*out) + 48 > kBlockLimit) SplitBlock(out);
    GsQword *p = *out;
    p[0].d[0] = tex0;
    p[0].d[1] = rgba | kQOne;
    p[1].d[0] = static_cast<u64>(u0 & 0x3FFF) | static_cast<u64>(v0 & 0x3FFF) << 16;
    // Positions are in sixteenths, offset into the GS's 4096-wide space. The callers' range tests
    // keep this within 16 bits: x = -1791 gives 1 * 16, and x = 2303 gives 4095 * 16 = 65520.
    p[1].d[1] = static_cast<u64>((x0 + 1792) * 16 & 0xFFFF) | static_cast<u64>((y0 + 1824) * 16 & 0xFFFF) << 16 | z;
    p[2].d[0] = static_cast<u64>(u1 & 0x3FFF) | static_cast<u64>(v1 & 0x3FFF) << 16;
    p[2].d[1] = static_cast<u64>((x1 + 1792) * 16 & 0xFFFF) | static_cast<u64>((y1 + 1824) * 16 & 0xFFFF) << 16 | z;
    *out = p + 3;
}

// The vertical scale applies to the spacing too, whereas DrawGlyph adds spacingX unscaled.
int LineStep(const FontCmd *cmd) {
    return (cmd->scaleY * f32::fromInt(cmd->spacingY + gFont.lineHeight)).toInt();
}

// Returns the pen advance even when every copy of the glyph is clipped away, so the rest of the
// line keeps its place; a character without a glyph advances by 0.
int DrawGlyph(GsQword **pkt, const FontCmd *cmd, int x, int y, int ch) {
    int slot = 0;
    const FontGlyph *g = Font_FindGlyph(ch, &slot);
    if (!g) return 0;
    int gw = (g->u >> 10) & 31, gh = (g->v >> 10) & 31;
    int w = (cmd->scaleX * f32::fromInt(gw)).toInt(), h = (cmd->scaleY * f32::fromInt(gh)).toInt();
    int x0 = x, y0 = y, x1 = x + w, y1 = y + h;
    // The top bits of u and v pick one of four palettes: both set give 1 + 2 = 3, which
    // Font_MakeTex0 adds to the slot's CLUT base.
    u64 tex0 = Font_MakeTex0(slot, (g->u >> 15) + 2 * (g->v >> 15));
    int gu = g->u & 0x3FF, gv = g->v & 0x3FF;
    // Texels to sixteenths, with half a texel added at both ends: gu = 10 and gw = 12 give 168 and
    // 360, still 12 texels apart.
    int u0 = gu * 16 + 8, v0 = gv * 16 + 8, u1 = (gu + gw) * 16 + 8, v1 = (gv + gh) * 16 + 8;
    // Read as an array by Font_IsInClip, so the command's clip fields must stay adjacent in the
    // order X0, Y0, X1, Y1.
    const u16 *clip = &cmd->clipX0;
    // Shadow copies and the glyph share texture and UVs, and each is tested on its own. A copy
    // partly inside the clip is sent whole and cut by the scissor.
    auto put = [&](int a0, int b0, int a1, int b1, u32 rgba) {
        if (!Font_IsInClip(clip, a0, b0, a1, b1) || a1 < 0 || b1 < 0) return;
        if (b1 < 2272 && b0 >= -1823 && a0 >= -1791 && a1 < 2304)
            PutWords(pkt, a0, b0, a1, b1, u0, v0, u1, v1, rgba, tex0, kGlyphZ);
    };
    int dx = cmd->shadowDx, dy = cmd->shadowDy;
    u32 sc = cmd->shadowColor;
    switch (cmd->shadowMode) {
    case 1: put(x0 + dx, y0 + dy, x1 + dx, y1 + dy, sc); break;
    case 2: {
        const int k[8][2] = {{dx, dy}, {-dx, dy}, {dx, -dy}, {-dx, -dy}, {dx, 0}, {-dx, 0}, {0, dy}, {0, -dy}};
        for (const auto &o : k) put(x0 + o[0], y0 + o[1], x1 + o[0], y1 + o[1], sc);
        break;
    }
    // An outline from four stretched copies: left, right, top, bottom. With dx = dy = 1, a glyph
    // at 10..20 on both axes has its left copy at x 9..19, y 9..21.
    case 3:
        put(x0 - dx, y0 - dy, x1 - dx, y1 + dy, sc);
        put(x0 + dx, y0 - dy, x1 + dx, y1 + dy, sc);
        put(x0 - dx, y0 - dy, x1 + dx, y1 - dy, sc);
        put(x0 - dx, y0 + dy, x1 + dx, y1 + dy, sc);
        break;
    default: break;
    }
    // Drawn last so that it lands over its shadow, which has the same Z.
    put(x0, y0, x1, y1, cmd->color);
    return cmd->spacingX + w;
}

// One character of a command at the pen; false when the command ends.
bool DrawChar(GsQword **pkt, const FontCmd *cmd, int *x, int *y, int ch, const void *next) {
    if (ch == 0) return false;
    if (Font_IsNewline(ch)) {
        *x = Font_AlignLine(cmd, cmd->homeX, next);
        *y += LineStep(cmd);
        // With flag bit 0 set, the command ends at its first newline.
        return !(cmd->flags & 1);
    }
    *x += DrawGlyph(pkt, cmd, *x, *y, ch);
    return true;
}

void DrawCmd(GsQword **pkt, FontCmd *cmd) {
    // Copied before any tag runs: the colour tag changes cmd itself and takes the original colour
    // back from here.
    const FontCmd saved = *cmd;
    const void *str = cmd->kind == kFontStr16 || cmd->kind == kFontStr8 ? Port_Ptr(static_cast<GAddr>(cmd->arg)) : nullptr;
    int x = Font_AlignLine(cmd, cmd->x, str), y = cmd->y;
    auto tag = reinterpret_cast<FontTagFn>(static_cast<uintptr_t>(cmd->tag));
    switch (cmd->kind) {
    case kFontStr16: {
        const u16 *p = static_cast<const u16 *>(str);
        if (!p) return;
        for (;;) {
            // Runs before each character and may move p, colour and pen, so the character must be
            // read after it. Only 16-bit strings get tags.
            if (tag) tag(pkt, cmd, &saved, &x, &y, &p, cmd->vramBase, 1);
            int ch = Font_ReadChar(kFontStr16, p);
            p++;
            if (!DrawChar(pkt, cmd, &x, &y, ch, p)) break;
        }
        break;
    }
    case kFontStr8: {
        const char *p = static_cast<const char *>(str);
        if (!p) return;
        for (;;) {
            int ch = Font_ReadChar(kFontStr8, p);
            p++;
            if (!DrawChar(pkt, cmd, &x, &y, ch, p)) break;
        }
        break;
    }
    case kFontChar16: DrawChar(pkt, cmd, &x, &y, cmd->arg & 0xFFFF, nullptr); break;
    // Sign extension gives bytes from 0x80 up a high byte of 0xFF: 0xA1 becomes 0xFFA1, while 0x41
    // stays 0x41.
    case kFontChar8: DrawChar(pkt, cmd, &x, &y, static_cast<u16>(static_cast<s8>(cmd->arg)), nullptr); break;
    case kFontNum:
        for (int i = 0, n = Font_NumberLen(cmd); i < n; i++) x += DrawGlyph(pkt, cmd, x, y, Font_NumberChar(cmd, i));
        break;
    default: break;
    }
}
}  // namespace

// Packets ---------------------------------------------------------------------------------------

void Font_BeginPacket(GsQword **out) {
    *out = Dma_BeginDirect();
    Gfx_PutDefaultEnv(out);
    PutTextEnv(out);
}

void Font_EndPacket(GsQword **out) { Dma_EndDirect(*out); }

void Font_PutScissor(GsQword **pkt, const FontCmd *cmd) {
    GsQword *p = *pkt;
    p[0].d[0] = Gif_Tag(1, 1, 0, 1);
    p[0].d[1] = kGifAd;
    // The clip's right and bottom edges are exclusive but the GS scissor includes its last pixel:
    // clipX1 = 640 is sent as 639.
    p[1].d[0] = static_cast<u64>(cmd->clipX0 & 0x7FF) | static_cast<u64>((cmd->clipX1 - 1) & 0x7FF) << 16 |
                static_cast<u64>(cmd->clipY0 & 0x7FF) << 32 | static_cast<u64>((cmd->clipY1 - 1) & 0x7FF) << 48;
    p[1].d[1] = kGsScissor_1;
    *pkt = p + 2;
}

void Font_OpenSpriteTag(GsQword **pkt, GsQword **tag) {
    GsQword *p = *pkt;
    // The loop count starts at 0 and is filled in by Font_CloseSpriteTag once the sprites are
    // known.
    p->d[0] = Gif_Tag(0, 1, 1, 6);
    p->d[1] = kSpriteRegs;
    *tag = p;
    *pkt = p + 1;
}

void Font_CloseSpriteTag(GsQword **pkt, GsQword *tag) {
    if (!tag) return;
    // Three quadwords per sprite: 30 quadwords after the tag give a count of 10. Nothing but
    // sprites may be written between opening and closing.
    u64 n = static_cast<u64>((*pkt - (tag + 1)) / 3);
    tag->d[0] = (tag->d[0] & ~0x7FFFull) | (n & 0x7FFF);
}

int Font_PutSprite(GsQword **out, int x0, int y0, int x1, int y1, int u0, int v0, int u1, int v1, u32 rgba,
                   u64 tex0) {
    return Font_PutSpriteZ(out, x0, y0, x1, y1, u0, v0, u1, v1, rgba, tex0, 0x0FFFFFF0u);
}

int Font_PutSpriteZ(GsQword **out, int x0, int y0, int x1, int y1, int u0, int v0, int u1, int v1, u32 rgba,
                    u64 tex0, u32 z) {
    // Beyond these bounds the offset coordinates would wrap in their 16 bits, so the sprite is
    // dropped and 0 returned.
    if (!(y1 < 2272 && y0 >= -1823 && x0 >= -1791 && x1 < 2304)) return 0;
    PutWords(out, x0, y0, x1, y1, u0, v0, u1, v1, rgba, tex0, static_cast<u64>(z) << 32);
    return 1;
}

u64 Font_MakeTex0(int slot, int clut) {
    const FontSlot *s = Font_GetSlot(slot);
    if (!s || !s->data) return 0;
    return s->tbp | gFont.tex[slot].tex0 | static_cast<u64>(static_cast<u32>(s->cbp + clut) & 0x3FFF) << 37 | kTcc;
}

void Font_UploadTexture(int slot) {
    const FontSlot *s = Font_GetSlot(slot);
    if (!s || !s->data) return;
    MenuText_RegisterGlyphs(s->tbp, static_cast<u32>(s->cbp), Port_Ptr<FontGlyph>(gFont.glyphs[slot]),
                            gFont.glyphCount[slot], s->lineHeight);
    // FontTex is read as a TexEntry here, so the two layouts must agree.
    Tex_Upload(reinterpret_cast<const TexEntry *>(&gFont.tex[slot]), static_cast<int>(s->tbp), s->cbp);
}

int Font_IsInGsRange(int x0, int y0, int x1, int y1) { return x0 > 0 && y0 > 0 && x1 < 4096 && y1 < 4096; }

int Font_IsInClip(const u16 *clip, int x0, int y0, int x1, int y1) {
    return x1 > clip[0] && x0 < clip[2] && y1 > clip[1] && y0 < clip[3];
}

int Font_DrawCharNow(GsQword **pkt, FontCmd *cmd, int x, int y, int ch) {
    if (ch == 0 || Font_IsNewline(ch)) return 0;
    return DrawGlyph(pkt, cmd, x, y, ch);
}

// Flush -----------------------------------------------------------------------------------------

void Font_Flush(int first) {
    // Commands before `first` stay queued; a refused flush leaves the whole queue untouched.
    if (!gFont.ready || !gFont.enabled || first < 0 || first >= gFont.cmdCount) return;
    for (int k = 0; k < kFontSlots; k++) Font_UploadTexture(k);
    s32 vram = kFontCallbackVram;
    for (int i = first; i < gFont.cmdCount; i++) {
        FontCmd *c = &FontCmds()[i];
        if (!c->begin) continue;
        c->vramBase = vram;
        // Each callback returns how much video memory it took, and the next command's base starts
        // after that. DrawCmd passes the base on to the tag handler.
        vram += reinterpret_cast<FontBeginFn>(static_cast<uintptr_t>(c->begin))(vram);
    }
    GsQword *p;
    OpenBlock(&p);
    sBlock.active = true;
    const int noted = Port_MenuPartNow();
    int inEffect = noted;
    bool switched = false;
    for (int i = first; i < gFont.cmdCount; i++) {
        FontCmd *c = &FontCmds()[i];
        // Commands past the recorded indices use the part that was current when the flush began.
        int want = i < kFontPartRecords ? gFont.parts[i] : noted;
        if (want >= 0 && want != inEffect) {
            sBlock.spriteTag = nullptr;
            // The block ends before the part changes, so sprites already written stay with the old
            // part.
            Font_EndPacket(&p);
            Port_MenuPart(want);
            inEffect = want;
            switched = true;
            OpenBlock(&p);
        }
        sBlock.cmd = c;
        Font_PutScissor(&p, c);
        Font_OpenSpriteTag(&p, &sBlock.spriteTag);
        DrawCmd(&p, c);
        // Read from sBlock again, because a split while drawing replaces the tag.
        Font_CloseSpriteTag(&p, sBlock.spriteTag);
        sBlock.spriteTag = nullptr;
    }
    sBlock = {};
    Font_EndPacket(&p);
    if (switched) Port_MenuPart(noted);
    Font_Home();
    // Drops the drawn commands only; an outer queue below `first` survives for its own flush.
    gFont.cmdCount = first;
}

void Font_FlushAll() { Font_Flush(0); }
