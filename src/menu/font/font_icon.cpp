// Inline tags and pad-button icons of the text engine.
#include <cstdio>
#include <cstring>

#include "gfx/tex.h"
#include "menu/font/font_icon.h"
#include "port/core/log.h"
#include "port/gs/input.h"
#include "sys/common.h"
#include "sys/heap.h"

// Start-up data.
u16 gFontTagNames[kFontTagCount][4];
u16 gFontTagLens[kFontTagCount];
// 1 means '=' must follow the tag's name; with other values '>' must follow at once.
s32 gFontTagHasArg[kFontTagCount];
u16 gFontColorReset[3];
FontIconName gFontIconNames[kFontIconDefCount];
FontIconDef gFontIconDefs[kFontIconDefCount];
// One entry more than there are definitions, leaving room for the nameless entry at which
// FontIcon_Find stops.
FontIconEntry gFontIconList0[kFontIconDefCount + 1];

// Process lifetime: set by FontIcon_Init; the pad type, clock and upload mark change while running.
FontTagDef gFontTags[kFontTagCount];
GAddr gFontIconTables[kFontIconPadTypes];
// FontIcon_Init hands out this variable's address, and the tag handlers read the pad type through
// it while drawing.
s32 gFontIconPadType;
s32 gFontIconFrame;

namespace {
FontIconEntry sEmptyLists[3][1];  // pad types 1..3 have room for one entry and none in it
// Address of the relocated icon set, or 0 when there is none; the set's icons are then not drawn.
GAddr sIconRes;
s32 sTickParity;
// Set by the first FontIcon_Begin of a flush, cleared again by FontTag_Handle while text is drawn.
s32 sUploaded;

// Buffers for an argument hold one more, for the terminator.
constexpr int kArgMax = 31;
constexpr u16 kLt = '<', kGt = '>', kEq = '=', kComma = ',';
constexpr u64 kTcc = 1ull << 34;

// Same order as gFontTagNames; FontIcon_GetPadTagSize also counts on the pad tag being entry 1.
constexpr FontTagHandler kHandlers[kFontTagCount] = {FontTag_PadSequence, FontTag_Pad, FontTag_Color, FontTag_Ub0};

const FontIconName *NameOf(const FontIconEntry *e) { return Port_Ptr<FontIconName>(e->name); }
const FontIconDef *IconOf(const FontIconEntry *e) { return Port_Ptr<FontIconDef>(e->icon); }

// Frames of an icon that the clock reads: frameTime holds six.
int Frames(const FontIconDef *d) { return d->frameCount < 6 ? d->frameCount : 6; }

const FontIconEntry *List(int padType) {
    if (padType < 0 || padType >= kFontIconPadTypes) return nullptr;
    return Port_Ptr<FontIconEntry>(gFontIconTables[padType]);
}

// First frame whose running end lies after t, else the last frame.
int FrameAt(const FontIconDef *d, int t) {
    // With frame times 4, 4, 8, t = 3 gives frame 0, t = 4 gives frame 1, and t = 8 or later gives
    // frame 2, even past the end at 16. No frames at all gives 0.
    int n = Frames(d), end = 0;
    for (int i = 0; i < n; i++) {
        end += d->frameTime[i];
        if (t < end) return i;
    }
    return n > 0 ? n - 1 : 0;
}

int ClockMod(int length) {
    if (length <= 0) return 0;  // a timeline of no length shows frame 0 (the console divided by 0)
    // Unsigned, so a clock that has gone negative still gives a remainder from 0 to length - 1.
    return static_cast<int>(static_cast<u32>(gFontIconFrame) % static_cast<u32>(length));
}

int PadTypeOf(const FontCmd *cmd) {
    // Without a pad type the result is -1, for which the tags draw nothing.
    const s32 *p = Port_Ptr<s32>(cmd->tagArg);
    return p ? *p : -1;
}

// The icon texture set: 16 header bytes, then the entry table address; every record must lie in
// the set's package entry.
bool IconSetFits(GAddr set, u32 extent) {
    // The extent is tested before the header is read; entOfs and count below come from it.
    if (extent < sizeof(TexFile) || (set & 3)) return false;
    const auto *f = Port_Ptr<TexFile>(set);
    // Offsets count 32-bit words. The 64-bit sums cannot wrap, so a huge offset fails the extent
    // test instead of passing as a small one.
    u64 table = 4ull * f->entOfs;
    // The table may not share the header: relocation writes the header's table address.
    if (table < sizeof(TexFile) || table + 64ull * f->count > extent || ((set + table) & 7)) return false;
    const auto *e = reinterpret_cast<const TexEntry *>(Port_Ptr<u8>(set) + table);
    for (u32 i = 0; i < f->count; i++) {
        // Upload places are offsets from the callback area: they must stay inside GS memory.
        if (e[i].tbpOfs >= 0x4000 || e[i].cbpOfs >= 0x4000) return false;
        if (e[i].pixOfs && 4ull * e[i].pixOfs + e[i].pixSize > extent) return false;
        if (e[i].clutOfs && 4ull * e[i].clutOfs + e[i].clutSize > extent) return false;
    }
    return true;
}

// Draws the icons named by `arg` for `padType` one after another: the sequence tag plays them in
// turn (icons already passed hold their last frame), the pad tag plays each on its own timeline.
void DrawIcons(const u16 *arg, int padType, bool sequence, GsQword **pkt, FontCmd *cmd, s32 *x, s32 *y, s32 vramBase,
               s32 draw) {
    if (!arg[0] || padType < 0 || padType > 3) return;  // other pad types draw nothing
    // The largest icon of the run sets the height in which the smaller ones are centred.
    int g = FontIcon_GetMaxSize(arg, padType);
    int t = sequence ? ClockMod(FontIcon_GetTotalLength(arg, padType)) : 0;
    int elapsed = 0;
    for (const u16 *p = arg; *p;) {
        const FontIconEntry *e = FontIcon_Find(p, padType);
        // An unknown name ends the run. FontIcon_GetTotalLength and FontIcon_GetMaxSize stop at
        // the same place, so length and size cover exactly the icons drawn.
        if (!e) break;
        const FontIconDef *d = IconOf(e);
        int length = FontIcon_GetAnimLength(e), frame = 0;
        if (sequence) {
            // Example: icons of length 10 and 20 with the clock at 42 give t = 12. The first is 12
            // into its 10 and holds its last frame, the second is 2 in, and a later one would wait
            // on frame 0.
            if (Frames(d) >= 2 && elapsed < t) frame = FrameAt(d, t - elapsed);
        } else {
            int c = ClockMod(length);
            if (Frames(d) >= 2 && c >= 1) frame = FrameAt(d, c);
        }
        // Icons of size 64 are centred; others are centred and then raised by 6. With g = 64, a 32
        // icon gets 16 - 6 = 10.
        int offset = d->size == 64 ? (g - 64) / 2 : (g - d->size) / 2 - 6;
        // With draw at 0 the pen still moves, so the same walk can measure a run without drawing
        // it.
        if (draw) FontIcon_PutSprite(pkt, cmd, d, frame, *x, *y + offset, e->scale, cmd->color2, vramBase);
        *x += cmd->spacingX + (e->scale * f32::fromInt(d->advance)).toInt();
        elapsed += length;
        // FontIcon_Find returns only names of one to four characters, so this step always moves on
        // and the loop ends.
        p += NameOf(e)->len;
    }
}

int HexDigit(u16 c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;  // lower-case letters are not digits
}
}  // namespace

void FontIcon_Init() {
    for (int i = 0; i < kFontTagCount; i++) {
        gFontTags[i].name = Port_Addr(gFontTagNames[i]);
        // The name has room for four characters; a longer length would compare past it.
        gFontTags[i].len = gFontTagLens[i] < 4 ? gFontTagLens[i] : 4;
        // FontTag_Handle turns this back into a function pointer, so the handlers' addresses must
        // fit a GAddr.
        gFontTags[i].handler = static_cast<GAddr>(reinterpret_cast<uintptr_t>(kHandlers[i]));
        gFontTags[i].hasArg = gFontTagHasArg[i];
    }
    gFontIconTables[0] = Port_Addr(gFontIconList0);
    // An empty list and a null table act alike in FontIcon_Find: neither finds an icon.
    for (int t = 1; t < 4; t++) gFontIconTables[t] = Port_Addr(sEmptyLists[t - 1]);
    for (int t = 4; t < kFontIconPadTypes; t++) gFontIconTables[t] = 0;
    sIconRes = 0;
    GAddr boot = gCommonRes ? gCommonRes->boot : 0;
    if (boot) {
        u32 extent = Heap_BytesFrom(boot);
        // Word 8 ends at byte 36. A shorter package sets ofs to extent, which fails the next test
        // and leaves the icons off.
        u32 ofs = extent >= 36 ? Port_Ptr<u32>(boot)[8] & ~3u : extent;
        if (ofs < extent && IconSetFits(boot + ofs, extent - ofs)) {
            GAddr out;
            // Relocation writes into the set, so it comes only after IconSetFits has accepted its
            // offsets.
            Res_RelocateOffsets(&out, boot + ofs, Port_Ptr<TexFile>(boot + ofs));
            sIconRes = out;
        } else {
            Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err,
                     "qor: font: the boot package's icon set leaves it; no pad icons\n");
        }
    }
    Font_SetBeginCallback(FontIcon_Begin);
    Font_SetTagCallback(FontTag_Handle, Port_Addr(&gFontIconPadType));
}

void FontIcon_SetPadType(int padType) { gFontIconPadType = padType; }
void FontIcon_ResetAnim() { gFontIconFrame = 0; }

// Called with 1, the clock moves on every second call; with another count it moves on each call.
// Sixty calls with 1 add 30 frames.
void FontIcon_Tick(int vsyncs) {
    if (vsyncs == 1) {
        if (++sTickParity & 1) return;
    }
    gFontIconFrame++;
}

// The return value 0 keeps Font_Flush from raising the base, so later commands get the address at
// which the first one uploaded the set.
s32 FontIcon_Begin(s32 vramBase) {
    if (!sUploaded) {
        FontIcon_Upload(vramBase);
        sUploaded = 1;
    }
    return 0;
}

void FontIcon_Upload(s32 vramBase) {
    // Pixels go 64 above the CLUT base; FontIcon_PutSprite adds the same two bases and must change
    // along with this.
    if (sIconRes) TexFile_UploadAll(Port_Ptr<TexFile>(sIconRes), vramBase + 64, vramBase);
}

GAddr FontIcon_GetRes() { return sIconRes; }
FontIconDef *FontIcon_GetDefs() { return gFontIconDefs; }

u64 FontIcon_XboxTex0(int texture) {
    static constexpr u8 kPicture[18] = {34, 35, 36, 33, 38, 39, 40, 41, 42, 43, 34, 35, 36, 33, 35, 36, 40, 43};
    // The range keeps the table index within 0 to 17. A result of 0 tells the caller to use the
    // icon set instead.
    if (texture < 10 || texture > 27 || !PortInput_XboxGlyphs(0)) return 0;
    return 0x6A8504001ull | static_cast<u64>(kPicture[texture - 10]) << 37;
}

void FontIcon_PutSprite(GsQword **pkt, const FontCmd *, const FontIconDef *icon, int frame, int x, int y, f32 scale,
                        u32 color, s32 vramBase) {
    int c = (scale * f32::fromInt(icon->size)).toInt();
    // The same bounds as in Font_PutSpriteZ, tested before any texture lookup.
    if (!(y + c <= 2271 && y >= -1823 && x >= -1791 && x + c <= 2303)) return;
    if (u64 alt = FontIcon_XboxTex0(icon->tex)) {
        // The replacement picture is a single image, so the frame is not used here.
        Font_PutSpriteZ(pkt, x, y, x + c, y + c, 0, 0, 1023, 1023, color, alt, 0xFFFFFFF0u);
        return;
    }
    const TexEntry *r = sIconRes ? TexFile_Entry(Port_Ptr<TexFile>(sIconRes), icon->tex) : nullptr;
    if (!r) return;  // an icon naming a texture the set lacks draws nothing
    u64 tex0 = r->tex0 | kTcc | static_cast<u64>(static_cast<u32>(vramBase + static_cast<s32>(r->cbpOfs)) & 0x3FFF) << 37 |
               (static_cast<u32>(vramBase + 64 + static_cast<s32>(r->tbpOfs)) & 0x3FFF);
    int size = icon->size;
    // Bits 26 to 29 of TEX0 hold the width's power of two: 8 means 256 texels, or 4 cells of 64
    // per row. A size of 0 gives 0 and draws nothing.
    int perRow = size ? static_cast<u16>(1u << ((r->tex0 >> 26) & 15)) / size : 0;
    if (perRow <= 0) return;  // a cell wider than its texture has no place in it
    // Frames run left to right, then down. With 4 per row, frame 5 is column 1, row 1; for size 64
    // its U runs from 1024 to 2048 in sixteenths of a texel.
    int col = frame % perRow, row = frame / perRow;
    Font_PutSpriteZ(pkt, x, y, x + c, y + c, col * size * 16, row * size * 16, (col + 1) * size * 16,
                    (row + 1) * size * 16, color, tex0, 0xFFFFFFF0u);
}

// The longest matching name wins: with both "A" and "AB" listed, the text "ABC" finds "AB".
// Between equal lengths the earlier entry stays.
const FontIconEntry *FontIcon_Find(const u16 *str, int padType) {
    const FontIconEntry *best = nullptr;
    int bestLen = 0;
    const FontIconEntry *e = List(padType);
    // Ends at the first entry without a name, and at the latest after the full size of
    // gFontIconList0.
    for (int i = 0; e && i <= kFontIconDefCount && e[i].name; i++) {
        const FontIconName *n = NameOf(&e[i]);
        // Names have one to four characters; an entry without its definition is skipped.
        if (n->len < 1 || n->len > 4 || !e[i].icon) continue;
        if (FontTag_Match(str, n->chars, n->len) && n->len > bestLen) {
            best = &e[i];
            bestLen = n->len;
        }
    }
    return best;
}

int FontIcon_GetAnimLength(const FontIconEntry *entry) {
    const FontIconDef *d = IconOf(entry);
    int sum = 0;
    // Counts at most six frames, as FrameAt does, so the length and the frame search agree.
    for (int i = 0; i < Frames(d); i++) sum += d->frameTime[i];
    return sum;
}

int FontIcon_GetTotalLength(const u16 *str, int padType) {
    int sum = 0;
    for (const u16 *p = str; *p;) {
        const FontIconEntry *e = FontIcon_Find(p, padType);
        if (!e) break;
        sum += FontIcon_GetAnimLength(e);
        p += NameOf(e)->len;
    }
    return sum;
}

int FontIcon_GetMaxSize(const u16 *str, int padType) {
    int g = 0;
    for (const u16 *p = str; *p;) {
        const FontIconEntry *e = FontIcon_Find(p, padType);
        if (!e) break;
        if (IconOf(e)->size > g) g = IconOf(e)->size;
        p += NameOf(e)->len;
    }
    return g;
}

int FontIcon_GetPadTagSize(const u16 *text) {
    const FontTagDef &d = gFontTags[1];
    // Expects a three-character name. The match fails at the text's end, so text[4] is read only
    // when the three characters before it exist.
    if (!text || !d.name || text[0] != kLt || !FontTag_Match(text + 1, Port_Ptr<u16>(d.name), 3) || text[4] != kEq) return 0;
    const u16 *p = text + 5;
    u16 arg[kArgMax + 1];
    FontTag_CopyArg(&p, arg, kArgMax, kGt);
    return FontIcon_GetMaxSize(arg, gFontIconPadType);
}

int FontIcon_GetFrame(const FontIconEntry *, const FontIconDef *icon, int length, int start) {
    int c = ClockMod(length);
    // Frame 0 until the clock passes `start`. With length 30, clock 42 and start 10, c is 12 and
    // the frame is the one at time 2.
    if (Frames(icon) <= 1 || start >= c) return 0;
    return FrameAt(icon, c - start);
}

int FontIcon_IsOnScreen(int x0, int y0, int x1, int y1) { return x0 > 0 && y0 > 0 && x1 < 4096 && y1 < 4096; }
int FontIcon_Stub23C310() { return 1; }
void FontIcon_Stub23C318() {}
void FontIcon_Stub23C320() {}
void FontIcon_Stub23D1E0() {}

// Tags --------------------------------------------------------------------------------------------

int FontTag_Match(const u16 *str, const u16 *name, int len) {
    // The text's terminator counts as a mismatch, so the comparison never runs past its end. A
    // length of 0 matches any text.
    for (int i = 0; i < len; i++)
        if (!str[i] || str[i] != name[i]) return 0;
    return 1;
}

// Stops at the text's end too, so an unclosed tag never reads past its string.
int FontTag_CopyArg(const u16 **src, u16 *dst, int max, int stop) {
    // dst needs room for max + 1. The source is left on the stop character, not after it, and a
    // result of 1 means that the argument filled max.
    const u16 *s = *src;
    int n = 0;
    while (n < max && *s && *s != stop) dst[n++] = *s++;
    dst[n] = 0;
    *src = s;
    return n == max;
}

void FontTag_ToAscii(const u16 *src, char *dst, int max) {
    // Writes no terminator, so dst must be zeroed beforehand to end up as a string.
    for (int i = 0; i < max && src[i]; i++) dst[i] = static_cast<char>(src[i]);
}

void FontTag_Handle(GsQword **pkt, FontCmd *cmd, const FontCmd *saved, s32 *x, s32 *y, const u16 **str, s32 vramBase,
                    s32 draw) {
    // Loops so that tags standing side by side are all handled before the next character is read.
    for (;;) {
        sUploaded = 0;  // the next flush uploads the icon set again
        const u16 *s = *str;
        if (s[0] != kLt) return;
        const FontTagDef *hit = nullptr;
        for (const FontTagDef &d : gFontTags)
            if (FontTag_Match(s + 1, Port_Ptr<u16>(d.name), d.len)) {
                hit = &d;
                break;
            }
        // The character after the name must fit too, so a longer word that merely begins with a
        // tag's name stays plain text.
        if (!hit || s[1 + hit->len] != (hit->hasArg == 1 ? kEq : kGt)) return;
        reinterpret_cast<FontTagHandler>(static_cast<uintptr_t>(hit->handler))(hit, pkt, cmd, saved, x, y, str,
                                                                               vramBase, draw);
        // A handler that took its tag leaves the text on '>'. Anything else means it was refused,
        // and DrawCmd goes on to draw from there.
        if (**str != kGt) return;
        ++*str;
    }
}

void FontTag_PadSequence(const FontTagDef *def, GsQword **pkt, FontCmd *cmd, const FontCmd *, s32 *x, s32 *y,
                         const u16 **str, s32 vramBase, s32 draw) {
    const u16 *p = *str + 1 + def->len + 1;
    u16 fields[4][kArgMax + 1];
    for (int t = 0; t < 4; t++) {
        // Every field is read, though only the one for the current pad type is drawn, because the
        // text must end up at the closing '>'.
        FontTag_CopyArg(&p, fields[t], kArgMax, t < 3 ? kComma : kGt);
        if (t < 3 && *p == kComma) p++;
    }
    *str = p;
    int padType = PadTypeOf(cmd);
    if (padType < 0 || padType > 3) return;
    DrawIcons(fields[padType], padType, true, pkt, cmd, x, y, vramBase, draw);
}

void FontTag_Pad(const FontTagDef *def, GsQword **pkt, FontCmd *cmd, const FontCmd *, s32 *x, s32 *y, const u16 **str,
                 s32 vramBase, s32 draw) {
    const u16 *p = *str + 1 + def->len + 1;
    u16 arg[kArgMax + 1];
    FontTag_CopyArg(&p, arg, kArgMax, kGt);
    *str = p;
    // Each icon loops on its own length here, so icons of different lengths do not wait for one
    // another.
    DrawIcons(arg, PadTypeOf(cmd), false, pkt, cmd, x, y, vramBase, draw);
}

void FontTag_Color(const FontTagDef *def, GsQword **, FontCmd *cmd, const FontCmd *saved, s32 *, s32 *,
                   const u16 **str, s32, s32 draw) {
    const u16 *p = *str + 1 + def->len + 1;
    // An empty argument is accepted and leaves the colour as it is.
    if (*p == kGt) {
        *str = p;
        return;
    }
    if (FontTag_Match(p, gFontColorReset, 3)) {
        // Goes back to the colour the command had before its first tag, not to that of the
        // previous tag.
        if (draw) cmd->color = saved->color;
        *str = p + 3;
        return;
    }
    u32 v = 0;
    for (int i = 0; i < 8; i++) {
        // The terminator is no hex digit either, so a text that ends early stops the loop here.
        int d = HexDigit(p[i]);
        if (d < 0) return;  // left unconsumed: the tag's text is drawn
        v = v << 4 | static_cast<u32>(d);
    }
    // AARRGGBB to the engine's red-low order.
    u32 a = v >> 24, r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
    // Example: 80FF4020 has a = 80, r = FF, g = 40, b = 20 and is stored as 0x802040FF.
    if (draw) cmd->color = r | g << 8 | b << 16 | a << 24;
    *str = p + 8;
}

void FontTag_Ub0(const FontTagDef *def, GsQword **pkt, FontCmd *cmd, const FontCmd *, s32 *x, s32 *y, const u16 **str,
                 s32, s32 draw) {
    *str = *str + 1 + def->len;
    // The glyph goes through Font_DrawCharNow into the sprite tag already open, with the command's
    // own colour, scale and shadow.
    if (draw) *x += Font_DrawCharNow(pkt, cmd, *x, *y, 0xFF10);
}

// Start-up names and definitions are kept, so FontIcon_Init can build the tables again.
void FontIcon_ResetForTest() {
    memset(gFontTags, 0, sizeof gFontTags);
    memset(gFontIconTables, 0, sizeof gFontIconTables);
    gFontIconPadType = gFontIconFrame = 0;
    sIconRes = 0;
    sTickParity = sUploaded = 0;
}
