// Text engine: set-up, fonts, style and cursor, the command queue and measuring.
#include <cstdio>
#include <cstring>

#include "font_private.h"
#include "gfx/tex.h"
#include "menu/font/font_text.h"
#include "port/a11y/a11y_game.h"
#include "port/core/log.h"
#include "port/menutext/menu_text.h"
#include "port/overlay/menu_parts.h"
#include "port/pacing/aspect.h"
#include "sys/common.h"
#include "sys/heap.h"

#include <initializer_list>

// Keeps one text engine in gFont: the fonts by slot, the current style and cursor with a stack for
// each, and a queue of drawing commands. Font_InitEx has to run first, since it allocates these
// arrays and installs the boot fonts. A print call translates a 16-bit string, copies the style
// into a new command and, unless a position was given, moves the cursor past the text so that the
// next print continues there. A command holds the string's address, not its characters. Measuring
// uses the same glyph lookup and advances, so widths agree with cursor movement.
FontEngine gFont;

namespace {
constexpr FontCursor kHomeCursor = {16, 16, 16, 16};
// Text too wide for its box shrinks by this much per try, down to this scale.
constexpr f32 kFitShrinkStep = F32(0xBC23D70A);  // -0.01
constexpr f32 kFitMinScale = F32(0x3C23D70A);    // 0.01
// Readable scales above this also widen the clip in Font_NewCmd.
constexpr f32 kReadableLimit = kOne;
constexpr f32 kScreenW = F32(0x44000000);      // 512.0
constexpr f32 kPageW43 = F32(0x44A6AAAA);      // 1333.3333: 512 pixels at 4:3

// Null unless a test sets it. Font_NewCmd calls it with the finished command, before the cursor
// moves.
void (*sQueueHook)(const FontCmd *);

// Value-initialisation zeroes what is not set here, so the default has left alignment, no spacing,
// no flags and no callbacks.
FontStyle DefaultStyle() {
    FontStyle s{};
    s.scaleX = s.scaleY = s.scale = kOne;
    s.color = 0x80FFFFFFu;
    s.color2 = 0x80808080u;
    s.shadowColor = 0x80808080u;
    s.shadowDx = 1;
    s.shadowDy = 2;
    s.clipX1 = 511;
    s.clipY1 = 447;
    return s;
}

// Red goes in the lowest byte and alpha in the highest: Pack(255, 255, 255, 128) gives 0x80FFFFFF,
// the default colour. Values are cut to 8 bits, not clamped, so 256 becomes 0.
u32 Pack(int r, int g, int b, int a) {
    return (static_cast<u32>(r) & 0xFF) | (static_cast<u32>(g) & 0xFF) << 8 | (static_cast<u32>(b) & 0xFF) << 16 |
           static_cast<u32>(a) << 24;
}

// The stacks are stored as addresses and resolved at each use. Push and pop test the address for
// zero before coming here.
FontCursor *CursorStack() { return Port_Ptr<FontCursor>(gFont.cursorStack); }
FontStyle *StyleStack() { return Port_Ptr<FontStyle>(gFont.styleStack); }

// Parts 11 and 12 (the high-resolution footers) print as part 5, parts 1 and 8 as part 0.
int MapPart(int part) {
    if (part == 11 || part == 12) return 5;
    if (part == 1 || part == 8) return 0;
    return part;
}

// Only 16-bit strings are translated; 8-bit text and null pass through unchanged. Printing and
// width measuring both go through here, so they work on the same string.
const void *Translate(const void *str, int kind) {
    return kind == kFontStr16 && str ? UiText_TranslateString(static_cast<const u16 *>(str)) : str;
}

// Only logs. Callers return 0 themselves through the comma operator.
void RefuseFont(int slot, const char *why) {
    Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err, "qor: font: slot %d refused: %s\n", slot, why);
}

// Tests ofs first and then compares against size - ofs, so no sum can wrap around. With size 128
// and ofs 100 there are 28 bytes left, so 40 bytes fail. Zero bytes at the very end pass.
bool Inside(u32 ofs, u64 bytes, u32 size) { return ofs <= size && bytes <= size - ofs; }
}  // namespace

// Set-up -----------------------------------------------------------------------------------------

void Font_Init(int mode) { Font_InitEx(mode, 120); }

// The first parameter is ignored. State and arrays are set up before the boot fonts, because
// Font_SetFontSized writes into the slot array. A maxCmds of zero or less gives an engine that
// measures text but queues none.
void Font_InitEx(int, int maxCmds) {
    if (maxCmds < 0) maxCmds = 0;
    gFont.ready = gFont.enabled = 1;
    gFont.cursor = kHomeCursor;
    gFont.style = DefaultStyle();
    gFont.slots = Heap_Alloc(kFontSlots * static_cast<int>(sizeof(FontSlot)), 32, 0, kHeapAny);
    gFont.cursorStack = Heap_Alloc(kFontStackDepth * static_cast<int>(sizeof(FontCursor)), 32, 0, kHeapAny);
    gFont.styleStack = Heap_Alloc(kFontStackDepth * static_cast<int>(sizeof(FontStyle)), 32, 0, kHeapAny);
    gFont.cmds = maxCmds ? Heap_Alloc(maxCmds * static_cast<int>(sizeof(FontCmd)), 32, 0, kHeapAny) : 0;
    // An exhausted heap leaves no room rather than a queue pointing nowhere.
    gFont.maxCmds = gFont.cmds ? maxCmds : 0;
    gFont.cmdCount = gFont.cursorDepth = gFont.styleDepth = 0;
    gFont.dropLogged = 0;
    // A slot whose data is 0 counts as empty in Font_GetGlyphTable, so the fresh block must be
    // cleared before any lookup.
    if (FontSlot *s = FontSlots()) memset(s, 0, kFontSlots * sizeof(FontSlot));
    GAddr boot = gCommonRes ? gCommonRes->boot : 0;
    // Without a boot package the engine stays ready, with its slots empty.
    if (!boot) return;
    u32 extent = Heap_BytesFrom(boot);
    const u32 *words = Port_Ptr<u32>(boot);
    for (int k = 0; k < 2; k++) {
        // Words 1 and 2 of the package hold the offsets of fonts 0 and 1, with the low two bits
        // dropped to keep word alignment. A package under 12 bytes does not hold those words, so
        // ofs becomes extent and the next test refuses the font.
        u32 ofs = extent >= 12 ? words[1 + k] & ~3u : extent;
        if (ofs >= extent) {
            RefuseFont(k, "its offset leaves the boot package");
            continue;
        }
        // The font may use only what remains of the package: an extent of 1000 and an offset of
        // 200 leave 800 bytes.
        Font_SetFontSized(k, boot + ofs, extent - ofs);
    }
}

// Finds how many bytes may be read from data and leaves the checks to Font_SetFontSized. An extent
// of 0 is replaced by the distance to the top of the 32-bit address range, so data plus an
// accepted offset cannot wrap.
int Font_SetFont(int slot, GAddr data) {
    u32 extent = data ? Heap_BytesFrom(data) : 0;
    // Fonts outside the game heap (the program's own data) are taken at their word.
    return Font_SetFontSized(slot, data, extent ? extent : 0xFFFFFFFFu - data);
}

// Returns 1 when the font is installed and 0 when it is refused. The checks all come before the
// first write to the font data, so a refused font is left as it was. A null address or bad slot
// number returns before the slot is touched; a later refusal leaves the slot empty.
int Font_SetFontSized(int slot, GAddr data, u32 size) {
    FontSlot *slots = FontSlots();
    if (!slots || slot < 0 || slot >= kFontSlots || !data) return 0;
    FontSlot &s = slots[slot];
    // Emptied first, so that a refusal does not leave the previous font in use.
    s.data = 0;
    if (data & 3) return RefuseFont(slot, "not on a word boundary"), 0;
    if (size < sizeof(FontData)) return RefuseFont(slot, "shorter than its header"), 0;
    auto *f = Port_Ptr<FontData>(data);
    // A font starts with offsets and is rewritten to addresses when first installed. An address is
    // not below data, so the comparison tells the two apart and lets the same font be set again.
    // With data at 0x500000, a tex of 0x40 becomes 0x500040, and the next call subtracts data to
    // get 0x40 back.
    bool relocated = f->tex >= data;
    u32 texOfs = relocated ? f->tex - data : f->tex;
    u32 glyphOfs = relocated ? f->glyphs - data : f->glyphs;
    // Besides lying inside the font, the texture record must start on an 8-byte boundary.
    if (!Inside(texOfs, sizeof(FontTex), size) || ((data + texOfs) & 7))
        return RefuseFont(slot, "texture record outside"), 0;
    // Each glyph takes 6 bytes. The product is 64-bit, so a huge count cannot wrap to a small
    // size, and a negative count is refused before the cast. The table must start on an even
    // address.
    if (f->glyphCount < 0 || !Inside(glyphOfs, 6ull * static_cast<u32>(f->glyphCount), size) || (glyphOfs & 1))
        return RefuseFont(slot, "glyph table outside"), 0;
    auto *tex = Port_Ptr<FontTex>(data + texOfs);
    // The same record seen as a TexEntry, which gives the byte sizes of pixels and palette.
    const auto *entry = reinterpret_cast<const TexEntry *>(tex);
    // The pixel offset counts from the start of the font, and 0 means there are no pixels.
    // Negative values are refused before the cast would turn them into large offsets.
    if (tex->pixels && (tex->pixels < 0 || !Inside(static_cast<u32>(tex->pixels), entry->pixSize, size)))
        return RefuseFont(slot, "pixels outside"), 0;
    if (tex->clut && (tex->clut < 0 || !Inside(static_cast<u32>(tex->clut), entry->clutSize, size)))
        return RefuseFont(slot, "palette outside"), 0;
    if (f->lineHeight < 0 || f->lineHeight > 4096) return RefuseFont(slot, "line height out of range"), 0;
    // Done once per font; from here on the relocated test above recognises it.
    if (!relocated) {
        f->tex = data + texOfs;
        f->glyphs = data + glyphOfs;
    }
    tex->pixelsPtr = tex->pixels ? data + static_cast<u32>(tex->pixels) : 0;
    tex->clutPtr = tex->clut ? data + static_cast<u32>(tex->clut) : 0;
    // Copied after the two pointers are filled in, so that the engine's copy has them too.
    gFont.tex[slot] = *tex;
    gFont.glyphs[slot] = f->glyphs;
    gFont.glyphCount[slot] = f->glyphCount;
    // Slots are 520 apart, so they do not share a base: slot 0 gets cbp 10752 and tbp 10760, slot
    // 1 gets 11272 and 11280.
    s.cbp = 10752 + 520 * slot;
    s.tbp = static_cast<u32>(s.cbp + 8);
    s.unk0C = f->unk1C;
    s.lineHeight = f->lineHeight;
    // Set last, since a nonzero data is what makes the slot visible to glyph lookups.
    s.data = data;
    // One line height serves the whole engine: that of the font installed last, whichever its
    // slot.
    gFont.lineHeight = f->lineHeight;
    return 1;
}

// Each address is zeroed after its block is freed, so a second call frees nothing, and push, pop
// and glyph lookups find no array and do nothing. Clearing ready makes Font_AllocCmd return null.
void Font_Term() {
    for (GAddr *a : {&gFont.slots, &gFont.cmds, &gFont.cursorStack, &gFont.styleStack}) {
        if (*a) Heap_Free(*a);
        *a = 0;
    }
    gFont.maxCmds = gFont.cmdCount = 0;
    gFont.ready = gFont.enabled = 0;
}

// Ignored before set-up. Queuing tests ready and not this flag, so text printed while disabled
// still enters the queue.
void Font_SetEnabled(int enabled) {
    if (gFont.ready) gFont.enabled = enabled;
}
int Font_IsEnabled() { return gFont.enabled; }
int Font_IsReady() { return gFont.ready; }
// The unscaled height of the font installed last; the style's scale is not applied.
int Font_GetLineHeight() { return gFont.lineHeight; }
int Font_GetGlyphHeight() { return gFont.lineHeight; }
int Font_GetCmdCount() { return gFont.cmdCount; }
// Only discards: a larger count would expose commands never filled.
void Font_SetCmdCount(int count) {
    if (count >= 0 && count <= gFont.cmdCount) gFont.cmdCount = count;
}
int Font_GetMaxCmds() { return gFont.maxCmds; }
// Returns null outside the queued commands. The pointer goes into the queue itself, so a place
// discarded by Font_SetCmdCount is filled again by later text.
FontCmd *Font_GetCmd(int index) { return index >= 0 && index < gFont.cmdCount ? &FontCmds()[index] : nullptr; }
const FontSlot *Font_GetSlot(int slot) {
    FontSlot *s = FontSlots();
    return s && slot >= 0 && slot < kFontSlots ? &s[slot] : nullptr;
}

// Style -----------------------------------------------------------------------------------------

void Font_SetStyle(const FontStyle *style) { gFont.style = *style; }
void Font_GetStyle(FontStyle *out) { *out = gFont.style; }
// A full stack or an empty one does nothing.
void Font_PushStyle() {
    // Keep nesting within kFontStackDepth: a push that finds no room saves nothing, yet its
    // matching pop still takes the top entry.
    if (gFont.styleStack && gFont.styleDepth < kFontStackDepth) StyleStack()[gFont.styleDepth++] = gFont.style;
}
void Font_PopStyle() {
    if (gFont.styleStack && gFont.styleDepth > 0) gFont.style = StyleStack()[--gFont.styleDepth];
}
void Font_SetColor(u32 color) { gFont.style.color = color; }
u32 Font_GetColor() { return gFont.style.color; }
// Multiplies both the x and y scale, and is kept apart from them, so Font_SetScaleXY does not
// reset it.
void Font_SetScale(f32 scale) { gFont.style.scale = scale; }
f32 Font_GetScale() { return gFont.style.scale; }
void Font_SetScaleXY(f32 x, f32 y) {
    gFont.style.scaleX = x;
    gFont.style.scaleY = y;
}
void Font_GetScaleXY(f32 *x, f32 *y) {
    *x = gFont.style.scaleX;
    *y = gFont.style.scaleY;
}
// The x spacing is added unscaled after each glyph. On a line break, the y spacing is added to the
// line height before scaling.
void Font_SetSpacing(int x, int y) {
    gFont.style.spacingX = x;
    gFont.style.spacingY = y;
}
void Font_GetSpacing(int *x, int *y) {
    *x = gFont.style.spacingX;
    *y = gFont.style.spacingY;
}
void Font_SetClip(int x0, int y0, int x1, int y1) {
    gFont.style.clipX0 = static_cast<u16>(x0);
    gFont.style.clipY0 = static_cast<u16>(y0);
    gFont.style.clipX1 = static_cast<u16>(x1);
    gFont.style.clipY1 = static_cast<u16>(y1);
}
void Font_GetClip(int *x0, int *y0, int *x1, int *y1) {
    *x0 = gFont.style.clipX0;
    *y0 = gFont.style.clipY0;
    *x1 = gFont.style.clipX1;
    *y1 = gFont.style.clipY1;
}
// 0 starts the text at x, 1 centres it on x and 2 ends it at x; see Font_AlignLine.
void Font_SetAlign(int align) { gFont.style.align = align; }
int Font_GetAlign() { return gFont.style.align; }
// Bit 0 ends the text at its first line break, both when the cursor advances and when the width is
// measured.
void Font_SetFlags(int flags) { gFont.style.flags = flags; }
int Font_GetFlags() { return gFont.style.flags; }
void Font_SetShadowMode(int mode) { gFont.style.shadowMode = mode; }
int Font_GetShadowMode() { return gFont.style.shadowMode; }
void Font_SetShadowColor(u32 colour) { gFont.style.shadowColor = colour; }
u32 Font_GetShadowColor() { return gFont.style.shadowColor; }
void Font_SetShadowOffset(int x, int y) {
    gFont.style.shadowDx = static_cast<u16>(x);
    gFont.style.shadowDy = static_cast<u16>(y);
}
void Font_GetShadowOffset(int *x, int *y) {
    *x = gFont.style.shadowDx;
    *y = gFont.style.shadowDy;
}
void Font_SetColorRGBA(int r, int g, int b, int a) { gFont.style.color = Pack(r, g, b, a); }
void Font_SetColor2RGBA(int r, int g, int b, int a) { gFont.style.color2 = Pack(r, g, b, a); }
void Font_SetShadowColorRGBA(int r, int g, int b, int a) { gFont.style.shadowColor = Pack(r, g, b, a); }
// The function pointer is stored as a GAddr, so its address has to fit in that type.
void Font_SetBeginCallback(FontBeginFn fn) {
    gFont.style.begin = static_cast<GAddr>(reinterpret_cast<uintptr_t>(fn));
}
void Font_SetTagCallback(FontTagFn fn, GAddr arg) {
    gFont.style.tag = static_cast<GAddr>(reinterpret_cast<uintptr_t>(fn));
    gFont.style.tagArg = arg;
}
// Keeps the bits in keepMask and then adds those in set: flags 6 with mask 2 and set 1 become 3.
void Font_ChangeUserFlags(int keepMask, int set) { gFont.style.userFlags = (gFont.style.userFlags & keepMask) | set; }
int Font_GetUserFlags() { return gFont.style.userFlags; }

// Cursor ----------------------------------------------------------------------------------------

void Font_SetHome(int x, int y) { gFont.cursor = {x, y, x, y}; }
void Font_GetHome(int *x, int *y) {
    *x = gFont.cursor.homeX;
    *y = gFont.cursor.homeY;
}
// Leaves the home position alone, so the next line break still returns to the old left edge.
void Font_SetCursor(int x, int y) {
    gFont.cursor.x = x;
    gFont.cursor.y = y;
}
void Font_GetCursor(int *x, int *y) {
    *x = gFont.cursor.x;
    *y = gFont.cursor.y;
}
void Font_Home() {
    gFont.cursor.x = gFont.cursor.homeX;
    gFont.cursor.y = gFont.cursor.homeY;
}
void Font_SetCursorState(const FontCursor *cursor) { gFont.cursor = *cursor; }
void Font_PushCursor() {
    if (gFont.cursorStack && gFont.cursorDepth < kFontStackDepth) CursorStack()[gFont.cursorDepth++] = gFont.cursor;
}
void Font_PopCursor() {
    if (gFont.cursorStack && gFont.cursorDepth > 0) gFont.cursor = CursorStack()[--gFont.cursorDepth];
}
// Uses the current style. A line height of 20 with a y spacing of 4 at scale 0.5 moves down 12.
void Font_NewLine() {
    const FontStyle &s = gFont.style;
    gFont.cursor.x = gFont.cursor.homeX;
    gFont.cursor.y += ((s.scaleY * s.scale) * f32::fromInt(s.spacingY + gFont.lineHeight)).toInt();
}

// Queue -----------------------------------------------------------------------------------------

FontCmd *Font_AllocCmd() {
    if (!gFont.ready) return nullptr;  // before set-up there is no queue
    if (gFont.cmdCount >= gFont.maxCmds) {
        // The queue holds maxCmds commands; more are dropped (the console wrote past its end).
        if (!gFont.dropLogged)
            Port_Log(LogArea::Menu, LogLevel::Error, LogStream::Err,
                     "qor: font: text queue full (%d commands), text dropped\n", gFont.maxCmds);
        // The message appears once; Font_InitEx allows it again.
        gFont.dropLogged = 1;
        return nullptr;
    }
    return &FontCmds()[gFont.cmdCount++];
}

// Copies the current style into a new command, so later style changes do not affect queued text.
// Does not move the cursor; Queue and Font_AddCmd do that. Returns null when the command was
// dropped.
FontCmd *Font_NewCmd(s32 arg, int digits, int x, int y, int homeX, int kind) {
    // Read before Font_AllocCmd raises the count, because the part record uses the command's own
    // index.
    int index = gFont.cmdCount;
    int part = Port_MenuPartNow();
    FontCmd *c = Font_AllocCmd();
    if (!c) return nullptr;
    // Commands beyond kFontPartRecords are still queued, but get no part record.
    if (index < kFontPartRecords) gFont.parts[index] = static_cast<s8>(MapPart(part));
    const FontStyle &s = gFont.style;
    c->kind = kind;
    c->arg = arg;
    c->x = static_cast<s16>(x);
    c->y = static_cast<s16>(y);
    c->homeX = static_cast<s16>(homeX);
    c->digits = static_cast<s16>(digits);
    // The two scales are multiplied together here, so users of the command need only one factor
    // per axis.
    c->scaleX = s.scaleX * s.scale;
    c->scaleY = s.scaleY * s.scale;
    c->spacingX = static_cast<u16>(s.spacingX);
    c->spacingY = static_cast<u16>(s.spacingY);
    c->color = s.color;
    c->color2 = s.color2;
    c->shadowMode = static_cast<u32>(s.shadowMode);
    c->shadowColor = s.shadowColor;
    c->shadowDx = s.shadowDx;
    c->shadowDy = s.shadowDy;
    c->clipX0 = s.clipX0;
    c->clipY0 = s.clipY0;
    c->clipX1 = s.clipX1;
    c->clipY1 = s.clipY1;
    c->userFlags = s.userFlags;
    c->align = static_cast<u32>(s.align);
    c->flags = s.flags;
    c->begin = s.begin;
    c->tag = s.tag;
    c->vramBase = -1;
    c->tagArg = s.tagArg;
    // Tests the unmapped part, since MapPart has turned 11 and 12 into 5, the same as ordinary
    // part 5 text.
    if (part == 11 || part == 12) {
        f32 k = Port_MenuReadableScale();
        c->scaleX *= k;
        c->scaleY *= k;
        // Enlarged text may run past pixel 511, so the right clip edge follows the page's aspect:
        // a value of 1777 gives 1777 * 512 / 1333.33, which is 682.
        if (k > kReadableLimit)
            c->clipX1 = static_cast<u16>(((f32::fromInt(Port_PageAspectMilli()) * kScreenW) / kPageW43).toInt());
    }
    // Reached only for queued commands, so dropped text is not reported.
    PortA11y_FontText(kind, arg, s.flags);
    if (sQueueHook) sQueueHook(c);
    return c;
}

// Counts the minus sign: -45 with 3 digits takes 4 characters. With no digits nothing prints, not
// even the sign.
int Font_NumberLen(const FontCmd *cmd) { return cmd->digits < 1 ? 0 : cmd->digits + (cmd->arg < 0 ? 1 : 0); }

// A negative value prints a minus and its magnitude (the console printed garbage digits for it).
int Font_NumberChar(const FontCmd *cmd, int i) {
    // Character i counts from the left, and e is the power of ten of its digit. For -45 with 3
    // digits, i = 0 gives '-', then e runs 2, 1, 0 and gives "045". Too few digits cut off the
    // high ones: 1234 with 2 prints "34".
    bool minus = cmd->arg < 0;
    if (minus && i == 0) return '-';
    int e = cmd->digits - 1 - (i - (minus ? 1 : 0));
    // Ten to the 20th does not fit in 64 bits, and a 32-bit value has only zeros that far up.
    if (e >= 20) return '0';
    // Widened to 64 bits before negating, because the lowest 32-bit value has no positive
    // counterpart.
    u64 value = static_cast<u64>(minus ? -static_cast<s64>(cmd->arg) : cmd->arg), p = 1;
    for (int k = 0; k < e; k++) p *= 10;
    return static_cast<int>('0' + value / p % 10);
}

// The glyph width is in bits 10 to 14 of u, so it is at most 31. Only the width is scaled: width
// 12 at scale 0.5 with spacing 1 gives 7. A character without a glyph takes no room, not even the
// spacing.
int Font_GlyphAdvance(const FontCmd *cmd, int ch) {
    const FontGlyph *g = Font_FindGlyph(ch, nullptr);
    if (!g) return 0;
    return cmd->spacingX + (cmd->scaleX * f32::fromInt((g->u >> 10) & 31)).toInt();
}

// Walks the command's text with its own scale and spacing, but moves the engine's shared cursor
// and returns to that cursor's home on a line break. Alignment plays no part: centred text moves
// the cursor by its full width too.
void Font_AdvanceCursor(const FontCmd *cmd) {
    FontCursor &c = gFont.cursor;
    // Returns false when the text ends: at the terminator, or at a line break when flag bit 0 is
    // set. In that second case the cursor has already moved to the next line.
    auto step = [&](int ch) {
        if (ch == 0) return false;
        if (Font_IsNewline(ch)) {
            c.x = c.homeX;
            c.y += (cmd->scaleY * f32::fromInt(cmd->spacingY + gFont.lineHeight)).toInt();
            return !(cmd->flags & 1);
        }
        c.x += Font_GlyphAdvance(cmd, ch);
        return true;
    };
    switch (cmd->kind) {
    case kFontStr16:
    case kFontStr8: {
        const u8 *p = Port_Ptr<u8>(static_cast<GAddr>(cmd->arg));
        if (!p) return;
        int size = Font_CharSize(cmd->kind);
        while (step(Font_ReadChar(cmd->kind, p))) p += size;
        break;
    }
    case kFontChar16: step(cmd->arg & 0xFFFF); break;
    // The sign extension matches Font_ReadChar, so a byte above 127 looks up the same code alone
    // as in a string.
    case kFontChar8: step(static_cast<u16>(static_cast<s8>(cmd->arg))); break;
    case kFontNum:
        for (int i = 0, n = Font_NumberLen(cmd); i < n; i++) step(Font_NumberChar(cmd, i));
        break;
    default: break;
    }
}

namespace {
// The common path of the print calls. With a position given, x also becomes the line's home, and
// the shared cursor stays put.
void Queue(const void *str, int kind, s32 arg, int digits, bool at, int x, int y) {
    (void)str;
    if (at) {
        Font_NewCmd(arg, digits, x, y, x, kind);
        return;
    }
    // The cursor moves only when the command was queued, so dropped text leaves no gap.
    if (FontCmd *c = Font_NewCmd(arg, digits, gFont.cursor.x, gFont.cursor.y, gFont.cursor.homeX, kind))
        Font_AdvanceCursor(c);
}
s32 StrArg(const void *str) { return static_cast<s32>(Port_Addr(str)); }
}  // namespace

void Font_Print(const u16 *str) {
    // Translated before the address is taken, so the command and the cursor advance both use the
    // translated string.
    const void *t = Translate(str, kFontStr16);
    Queue(t, kFontStr16, StrArg(t), 0, false, 0, 0);
}
void Font_PrintAt(int x, int y, const u16 *text) {
    const void *t = Translate(text, kFontStr16);
    Queue(t, kFontStr16, StrArg(t), 0, true, x, y);
}
void Font_PrintAscii(const char *str) { Queue(str, kFontStr8, StrArg(str), 0, false, 0, 0); }
void Font_PrintAsciiAt(int x, int y, const char *str) { Queue(str, kFontStr8, StrArg(str), 0, true, x, y); }
void Font_PutChar(int ch) { Queue(nullptr, kFontChar16, ch, 0, false, 0, 0); }
void Font_PutCharAt(int x, int y, int ch) { Queue(nullptr, kFontChar16, ch, 0, true, x, y); }
void Font_PutAsciiChar(int ch) { Queue(nullptr, kFontChar8, ch, 0, false, 0, 0); }
void Font_PutAsciiCharAt(int x, int y, int ch) { Queue(nullptr, kFontChar8, ch, 0, true, x, y); }
namespace {
// An explicit digit count wins. Otherwise the digits of the magnitude are counted, so -45 gives 2.
// The lowest int cannot be negated, so the highest stands in for it; both have ten digits.
int NumDigits(int value, int digits) {
    if (digits) return digits;
    return Font_CountDigits(value < 0 ? (value == -2147483647 - 1 ? 2147483647 : -value) : value);
}
}  // namespace
void Font_PrintNum(int value, int digits) { Queue(nullptr, kFontNum, value, NumDigits(value, digits), false, 0, 0); }
void Font_PrintNumAt(int x, int y, int value, int digits) {
    Queue(nullptr, kFontNum, value, NumDigits(value, digits), true, x, y);
}
// Works like Queue at the cursor, but returns the command so the caller can change it. The cursor
// has already advanced by then, using the values from the style.
FontCmd *Font_AddCmd(s32 arg, int digits, int kind) {
    FontCmd *c = Font_NewCmd(arg, digits, gFont.cursor.x, gFont.cursor.y, gFont.cursor.homeX, kind);
    if (c) Font_AdvanceCursor(c);
    return c;
}
FontCmd *Font_AddCmdAt(int x, int y, s32 arg, int digits, int kind) { return Font_NewCmd(arg, digits, x, y, x, kind); }

// Characters and glyphs -------------------------------------------------------------------------

int Font_ReadChar(int kind, const void *p) {
    if (kind == kFontStr8) return static_cast<u16>(static_cast<s16>(*static_cast<const s8 *>(p)));
    u16 c;
    memcpy(&c, p, 2);
    return c;
}
int Font_CharSize(int kind) { return kind == kFontStr8 ? 1 : 2; }
// Line feed and carriage return each count on their own, so the two in a row make two line breaks.
int Font_IsNewline(int ch) { return ch == 10 || ch == 13; }
// The smallest number with that many digits: 3 gives 100. It stops at ten digits, because a larger
// power would overflow an int; zero or less gives 1.
int Font_Pow10(int digits) {
    int p = 1;
    for (int i = 1; i < digits && i < 10; i++) p *= 10;
    return p;
}
int Font_CountDigits(int value) {
    int n = 1;
    for (u32 v = static_cast<u32>(value); v >= 10 && n < 10; v /= 10) n++;
    // A negative value would count as a large unsigned one, so it is answered with 1 here;
    // NumDigits removes the sign beforehand.
    return value < 10 ? 1 : n;
}

// Returns 0 and leaves *glyphs unchanged for an empty or invalid slot, so callers must test the
// count first.
int Font_GetGlyphTable(int slot, const FontGlyph **glyphs) {
    const FontSlot *s = Font_GetSlot(slot);
    if (!s || !s->data) return 0;
    *glyphs = Port_Ptr<FontGlyph>(gFont.glyphs[slot]);
    return gFont.glyphCount[slot];
}

// A binary search, so the font's glyph table must be sorted by rising code.
const FontGlyph *Font_SearchGlyph(int slot, int ch) {
    const FontGlyph *g = nullptr;
    int count = Font_GetGlyphTable(slot, &g);
    if (count <= 0) return nullptr;
    int lo = 0, hi = count - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        if (g[mid].code == ch) return &g[mid];
        if (ch < g[mid].code)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return nullptr;
}

// Slots are searched in order, so the lowest slot wins when several fonts have the character.
// slotOut may be null and is written only when a glyph is found.
const FontGlyph *Font_FindGlyph(int ch, int *slotOut) {
    for (int pass = 0; pass < 2; pass++) {
        for (int k = 0; k < kFontSlots; k++)
            if (const FontGlyph *g = Font_SearchGlyph(k, ch)) {
                if (slotOut) *slotOut = k;
                return g;
            }
        if (ch != 160) break;
        ch = 32;  // a no-break space falls back to the space
    }
    return nullptr;
}

// Measuring -------------------------------------------------------------------------------------

int Font_MeasureChar(const FontCmd *cmd, int *width, int ch) {
    if (ch == 0 || Font_IsNewline(ch)) return 1;
    *width += Font_GlyphAdvance(cmd, ch);
    return 0;
}

// Measures a single line, from str to the next line break or the end, with the command's scale.
// The string is taken as it is, without translation. Characters and numbers ignore str and read
// the command's arg. The spacing after the last glyph is included.
int Font_MeasureLine(const FontCmd *cmd, const void *str) {
    int w = 0;
    switch (cmd->kind) {
    case kFontStr16:
    case kFontStr8: {
        const u8 *p = static_cast<const u8 *>(str);
        if (!p) return 0;
        int size = Font_CharSize(cmd->kind);
        while (!Font_MeasureChar(cmd, &w, Font_ReadChar(cmd->kind, p))) p += size;
        return w;
    }
    case kFontChar16: Font_MeasureChar(cmd, &w, cmd->arg & 0xFFFF); return w;
    case kFontChar8: Font_MeasureChar(cmd, &w, static_cast<u16>(static_cast<s8>(cmd->arg))); return w;
    case kFontNum:
        for (int i = 0, n = Font_NumberLen(cmd); i < n; i++) Font_MeasureChar(cmd, &w, Font_NumberChar(cmd, i));
        return w;
    default: return 0;
    }
}

int Font_AlignLine(const FontCmd *cmd, int x, const void *str) {
    if (cmd->align == 2) return x - Font_MeasureLine(cmd, str);
    if (cmd->align == 1) return x - Font_MeasureLine(cmd, str) / 2;
    return x;
}

// Returns the widest line under the current style, with scale as an extra factor. Each advance
// becomes a whole number before it is added, as in cursor movement. The gap after the last glyph
// is taken off: two glyphs of 10 with spacing 2 give 12 + 12 - 2 = 22.
int Font_MeasureWidthEx(const void *str, int kind, f32 scale) {
    const FontStyle &s = gFont.style;
    const u8 *p = static_cast<const u8 *>(Translate(str, kind));
    int widest = 0, line = 0;
    if (p) {
        int size = Font_CharSize(kind);
        for (int ch; (ch = Font_ReadChar(kind, p)) != 0; p += size) {
            if (Font_IsNewline(ch)) {
                if (line > widest) widest = line;
                line = 0;
                if (s.flags & 1) break;
                continue;
            }
            if (const FontGlyph *g = Font_FindGlyph(ch, nullptr))
                line += s.spacingX + (s.scale * (scale * (s.scaleX * f32::fromInt((g->u >> 10) & 31)))).toInt();
        }
    }
    // The last line ends without a line break, so it is compared here.
    if (line > widest) widest = line;
    return widest - s.spacingX;
}

int Font_GetWidth(const u16 *str) { return Font_MeasureWidthEx(str, kFontStr16, kOne); }
int Font_GetWidthAscii(const char *str) { return Font_MeasureWidthEx(str, kFontStr8, kOne); }

// Tries scales downwards from 1 until the text is strictly narrower than width; an exact match
// still shrinks. Near the lowest scale it gives up and returns that scale even if the text is
// still too wide. The result is not applied to the style.
f32 Font_FitScale(const u16 *text, int width) {
    f32 scale = kOne;
    while (Font_MeasureWidthEx(text, kFontStr16, scale) >= width) {
        scale = scale + kFitShrinkStep;
        if (!(scale > kFitMinScale)) break;
    }
    return scale;
}

// One more than the number of line breaks, so null and empty text count as one line. Flag bit 0 is
// not considered here.
int Font_CountLinesEx(const void *str, int kind) {
    const u8 *p = static_cast<const u8 *>(Translate(str, kind));
    int n = 1;
    if (!p) return n;
    int size = Font_CharSize(kind);
    for (int ch; (ch = Font_ReadChar(kind, p)) != 0; p += size)
        if (Font_IsNewline(ch)) n++;
    return n;
}
int Font_CountLines(const u16 *text) { return Font_CountLinesEx(text, kFontStr16); }
int Font_CountLinesAscii(const char *str) { return Font_CountLinesEx(str, kFontStr8); }

// The spacing goes between lines only: three lines of 20 with spacing 4 give 3 * 24 - 4 = 68. The
// line height is scaled, the spacing is added as it is.
int Font_GetHeight(const u16 *text) {
    const FontStyle &s = gFont.style;
    int h = ((s.scaleY * f32::fromInt(gFont.lineHeight)) * s.scale).toInt();
    return Font_CountLines(text) * (s.spacingY + h) - s.spacingY;
}

// Uses the plain line height, without scale or spacing. Null and empty text count as one line.
int Font_GetHeightAscii(const char *str) {
    if (!str || !*str) return gFont.lineHeight;
    return Font_CountLinesAscii(str) * gFont.lineHeight;
}

// Forgets the heap addresses without freeing the blocks, so call Font_Term first if they are to be
// released.
void Font_ResetForTest() {
    memset(&gFont, 0, sizeof gFont);
    sQueueHook = nullptr;
}
void Font_SetQueueHookForTest(void (*hook)(const FontCmd *cmd)) { sQueueHook = hook; }
