// The main menu's drawing: guides, the seven plates with their labels and icons, arrows, tokens
// and clouds; the custom drawing routines of the added entries' labels; and the label art that
// paints the added online entry's label into the disc's label textures.
#include <cstdio>
#include <cstring>

#include "gfx/sprite.h"
#include "gfx/tex.h"
#include "menu/core/clip_draw.h"
#include "menu/core/menu_clip.h"
#include "menu/core/menu_win.h"
#include "menu/hub/screen_kit.h"
#include "menu/title/main_menu.h"
#include "port/menutext/game_profile.h"
#include "port/overlay/menu_parts.h"
#include "sys/heap.h"
#include "sys/save.h"

namespace {

// Indexed by the icon number from MainMenu_EntryIcon, so that number has to stay within 0..10; an
// added icon needs its frame count here.
constexpr s32 kIconFrames[11] = {4, 4, 4, 5, 5, 5, 5, 4, 5, 5, 4};
// First texture slot of each group. Plate adds id / 8 to the label slots, so ids up to 31 keep the
// off labels in 8..11, clear of the on labels at 12.
constexpr s32 kLabelOffSlot = 8, kLabelOnSlot = 12, kIconSlot = 16;

f32 I(int v) { return f32::fromInt(v); }

// One plate: label rows, custom labels of the added entries, icons.
void Plate(MainMenu *m, int plate, s32 id, bool highlighted) {
    char name[32];
    std::snprintf(name, sizeof name, "mc_menu_plate_%d", plate);
    const FlashRef off = Clip_Ref(name, "mc_menu_text_off"), on = Clip_Ref(name, "mc_menu_text_on");
    // Eight labels share a texture, 32 rows each. Id 10 takes rows 64..95 of slot 9 for the off
    // label and of slot 13 for the on label.
    const s32 row = (id % 8) * 32;
    Clip_Uv(off, 0, row, 512, row + 32);
    Clip_Uv(on, 0, row, 512, row + 32);
    Flash_ClipSetTex(Clip_Flash(), &off, kLabelOffSlot + id / 8);
    Flash_ClipSetTex(Clip_Flash(), &on, kLabelOnSlot + id / 8);
    // Other ids set a null routine on purpose: plates are reused as the list scrolls, and one that
    // showed an added entry must not keep that entry's routine.
    FlashOverFn label = id == kMenuTagTeam  ? PortMainMenu_TagSprite
                        : id == kMenuOnline ? PortMainMenu_OnlineLabel
                                            : nullptr;
    Flash_ClipSetCustomDraw(Clip_Flash(), &off, label, 0);
    Flash_ClipSetCustomDraw(Clip_Flash(), &on, label, 2);

    const s32 icon = MainMenu_EntryIcon(id);
    const FlashRef still = Clip_Ref(name, "mc_icon_off"), play = Clip_Ref(name, "mc_icon_play");
    // Still icons lie four to a row in 64-pixel cells: icon 6 is column 2, row 1, so (128, 64) to
    // (192, 128).
    Clip_Uv(still, (icon % 4) * 64, (icon / 4) * 64, (icon % 4) * 64 + 64, (icon / 4) * 64 + 64);
    // The animated sheets hold ten 48-pixel rows per texture, so icon 10 is row 0 of slot 17.
    const s32 v = (icon % 10) * 48;
    const FlashUv sheet = {0, v, 48, 48, 0};
    Flash_ClipSetTex(Clip_Flash(), &play, kIconSlot + icon / 10);
    // The icon timer and frame are one pair for the whole menu, so no more than one plate per draw
    // may be highlighted. The others are pinned to the first cell of their row.
    if (highlighted) {
        FlashAnim_Sheet(Clip_Flash(), &play, &m->iconTimer, &m->iconFrame, &sheet, kIconFrames[icon], 1,
                        id == kMenuDuel || id == kMenuTagTeam ? 3 : 6);
    } else {
        Clip_Uv(play, 0, v, 48, v + 48);
    }
    // With argument 1 PortMainMenu_TagSprite returns without drawing; what stands beside that
    // label is drawn by the label's own call.
    FlashOverFn none = id == kMenuTagTeam ? PortMainMenu_TagSprite : nullptr;
    Flash_ClipSetCustomDraw(Clip_Flash(), &still, none, 1);
    Flash_ClipSetCustomDraw(Clip_Flash(), &play, none, 1);
}

// Placement of a custom-drawn element from its properties.
struct Place {
    // Scale and position only; the matrix's off-diagonal terms are not carried over. Alpha counts
    // 128 as a multiplier of 1.
    f32 sx, sy, tx, ty;
    s32 alpha;
};
// The scale property changes only sx and sy, while the offset is added unscaled. Ps_Left comes
// last, so it shifts the result without being scaled either.
Place PlaceOf(const FlashProp *p) {
    Place q = {p->mtx.m[0], p->mtx.m[4], p->mtx.m[2], p->mtx.m[5], 0};
    if (p->flags & kFlashPropScale) {
        q.sx = q.sx * p->scaleX;
        q.sy = q.sy * p->scaleY;
    }
    if (p->flags & kFlashPropOffset) {
        q.tx = q.tx + p->x;
        q.ty = q.ty + p->y;
    }
    // A multiplier of 1 with nothing added gives 128, and an alpha property of 0.5 then makes it
    // 64. No clamp is applied here, unlike the colours in PortMainMenu_LabelTint.
    q.alpha = p->cx.add[3] + (p->cx.mul[3] * I(128)).toInt();
    if (p->flags & kFlashPropAlpha) q.alpha = (I(q.alpha) * p->alpha).toInt();
    q.tx = q.tx + Ps_Left();
    return q;
}

// Label art: "ONLINE" (and the Spanish "EN LINEA" of the non-English patch) in a 5 x 7 font,
// four pixels a dot, on the 32-row label strip.
constexpr u8 kGlyphO[7] = {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E};
constexpr u8 kGlyphN[7] = {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11};
constexpr u8 kGlyphL[7] = {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F};
constexpr u8 kGlyphI[7] = {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E};
constexpr u8 kGlyphE[7] = {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F};
constexpr u8 kGlyphA[7] = {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11};
constexpr u8 kGlyphBlank[7] = {};
// The space of "EN LINEA" takes the default and becomes an empty cell. So does any letter without
// a case, so new text needs its glyphs added first.
const u8 *Glyph(char c) {
    switch (c) {
    case 'O': return kGlyphO;
    case 'N': return kGlyphN;
    case 'L': return kGlyphL;
    case 'I': return kGlyphI;
    case 'E': return kGlyphE;
    case 'A': return kGlyphA;
    default: return kGlyphBlank;
    }
}
constexpr int kDot = 4, kLeft = 24, kTop = 2;
// Each letter advances six dots, five of glyph and one of gap, or 24 pixels. At x = 48 the cell is
// 6, which gives gi = 1 and gx = 0: the left edge of the second letter.
bool Lit(const char *text, int x, int y) {
    // The left bound must be tested before the division, which truncates toward zero: x = 22 would
    // otherwise land in cell 0 and light pixels left of the text.
    if (x < kLeft || y < kTop || y >= kTop + 7 * kDot) return false;
    const int cell = (x - kLeft) / kDot, gx = cell % 6, gi = cell / 6;
    if (gi >= static_cast<int>(std::strlen(text)) || gx >= 5) return false;
    return (Glyph(text[gi])[(y - kTop) / kDot] >> (4 - gx)) & 1;
}

// Runs of one value: each lit stretch of a row is one run.
constexpr int kMaxRuns = 512;
struct Runs {
    PortLabelRun run[kMaxRuns];
    int count;
};
// "ONLINE" needs at most 6 letters x 3 stretches x 28 rows = 504 runs, which fits kMaxRuns. With
// longer text, runs past the limit would be dropped.
void BuildRuns(Runs &r, const char *text, u8 value) {
    r.count = 0;
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 256;) {
            if (!Lit(text, x, y)) {
                x++;
                continue;
            }
            // Start and length are stored in bytes, hence the scan limit of 256 and the length
            // limit of 255. A longer stretch simply continues as another run.
            int len = 0;
            while (x + len < 512 && len < 255 && Lit(text, x + len, y)) len++;
            if (r.count < kMaxRuns)
                r.run[r.count++] = {static_cast<u8>(y), static_cast<u8>(len), static_cast<u8>(x), value};
            x += len;
        }
}

// Patches that rewrite the whole bottom label strip (rows 96..127) of a 512 x 128 texture.
constexpr int kPatch4 = 8192, kPatch8 = 16384;
// Two pixels share a byte, the left one in the low nibble. Row 96 starts at 96 * 256 = 24576. The
// full mask also clears unlit pixels, which erases whatever the strip held.
void BuildPatch4(KrvLabelPatch *p, const char *text, u8 value) {
    for (int i = 0; i < kPatch4; i++) {
        const int pixel = 2 * i, x = pixel % 512, y = pixel / 512;
        const u8 lo = Lit(text, x, y) ? value & 15 : 0, hi = Lit(text, x + 1, y) ? value & 15 : 0;
        p[i] = {static_cast<u16>(24576 + i), 0xFF, static_cast<u8>(lo | hi << 4)};
    }
}
// One byte per pixel, starting at 96 * 512 = 49152. The last offset is 65535, the largest a u16
// can hold, so the strip cannot grow without a wider offset.
void BuildPatch8(KrvLabelPatch *p, const char *text, u8 value) {
    for (int i = 0; i < kPatch8; i++)
        p[i] = {static_cast<u16>(49152 + i), 0xFF, static_cast<u8>(Lit(text, i % 512, i / 512) ? value : 0)};
}

// Process lifetime: the label art, made on first use.
struct LabelArt {
    bool made;
    Runs off, on;
    KrvLabelPatch mkoOff[kPatch4], mkoOffEng[kPatch4], mkoOn[kPatch8], mkoOnEng[kPatch8];
};
// Static storage starts zeroed, so made is false at first. PortMainMenu_WriteRuns recognises the
// run arrays by their address, so there must be just this one instance.
LabelArt sArt;
LabelArt &Art() {
    if (!sArt.made) {
        BuildRuns(sArt.off, "ONLINE", 0x60);
        BuildRuns(sArt.on, "ONLINE", 0xFF);
        BuildPatch4(sArt.mkoOff, "EN LINEA", 0x6);
        BuildPatch4(sArt.mkoOffEng, "ONLINE", 0x6);
        BuildPatch8(sArt.mkoOn, "EN LINEA", 0xFF);
        BuildPatch8(sArt.mkoOnEng, "ONLINE", 0xFF);
        sArt.made = true;
    }
    return sArt;
}

// The texel block of an entry: its bytes after the 96-byte transfer header, bounded by both the
// entry's own size and the heap block that holds it.
struct Texels {
    u8 *data;
    u32 size;
};
// Null data means there is nothing to write to. Both size tests come before the subtraction
// because the sizes are unsigned: 80 - 96 would wrap to a huge bound.
Texels TexelsOf(const TexEntry *e) {
    if (!e->pix || e->pixSize <= 96) return {nullptr, 0};
    const u32 room = Heap_BytesFrom(e->pix);
    const u32 size = (room < e->pixSize ? room : e->pixSize);
    if (size <= 96) return {nullptr, 0};
    return {Port_Ptr<u8>(e->pix + 96), size - 96};
}

// Replaces only the bits under the mask and returns how many patches fell inside the block. Those
// beyond its end are skipped, so a short block gets part of the strip.
int ApplyPatches(const Texels &t, const KrvLabelPatch *p, int count) {
    int written = 0;
    for (int i = 0; i < count; i++) {
        if (p[i].off >= t.size) continue;
        u8 &b = t.data[p[i].off];
        b = static_cast<u8>((b & ~p[i].mask) | p[i].value);
        written++;
    }
    return written;
}

}  // namespace

// Selects the menu's clip, sets up its parts for this frame, then draws it once with Flash_Draw.
// Changes to a part belong before that call; the icon window and message follow it.
void MainMenu_Draw() {
    MainMenu *m = gMainMenu.get();
    Clip_Use(m->flash);
    Port_MenuPage(2);
    Port_MenuFill(1);
    if (m->bg) Sprite_DrawPicture(Port_Ptr<TexFile>(m->bg), 0, 0, 128);
    Port_MenuFill(0);

    for (int g = 0; g < 4; g++) {
        char name[32];
        std::snprintf(name, sizeof name, "mc_guide_%d", g + 1);
        const FlashRef eye = Clip_Ref(name, "a_eye"), mouth = Clip_Ref(name, "a_mouth");
        // Every guide blinks on its own timer, but only the current one gets the talking mouth.
        FlashAnim_Blink(Clip_Flash(), &eye, &m->blink[g], 0);
        if (g == m->guide) FlashAnim_Talk(Clip_Flash(), &mouth, &m->talk[g], 0);
        else FlashAnim_ShowNext2(Clip_Flash(), &mouth, 0);
    }

    // Keeps the modulo operations below from dividing by zero when the list is empty; they then
    // all read items[0].
    const s32 n = m->itemCount > 0 ? m->itemCount : 1;
    // Six consecutive entries from top, wrapping round. With n = 7 and top = 5 the plates show
    // items 5, 6, 0, 1, 2, 3, and cursor 0 highlights the second plate, item 6.
    for (int i = 0; i < 6; i++) Plate(m, i + 1, m->items[(i + m->top) % n], i == m->cursor + 1);
    Plate(m, 7, m->items[m->extra % n], false);

    Clip_Uv("mc_menu_yajirusi_up", 0, 32, 32, 64);
    Clip_Uv("mc_menu_yajirusi_down", 32, 32, 64, 64);

    const s32 tokens = gSaveData.get() ? gSaveData->unlockFlags : 0;
    for (int t = 1; t <= 7; t++) {
        char name[32];
        std::snprintf(name, sizeof name, "mc_ch_a_zv_%d", t);
        const FlashRef token = Clip_Ref(nullptr, name);
        // Bit t - 1 of the save's unlock flags shows token t; without save data the flags are 0
        // and all seven stay hidden.
        Clip_Show(token, ((tokens >> (t - 1)) & 1) != 0);
        const int c = (t - 1) % 4, r = (t - 1) / 4;
        Clip_Uv(Clip_Ref(name, "mc_zorvane"), 64 * c, 64 * r, 64 * c + 64, 64 * r + 64);
    }

    static const FlashUv kSky = {0, 0, 512, 256, 0};
    static const char *const kClouds[2] = {"mc_bg_cloud_a", "mc_bg_cloud"};
    static const f32 kDrift[2] = {F32(0xBEB60B60), F32(0xBE422E45)};  // -0.35555553, -0.18962963
    for (int i = 0; i < 2; i++) {
        const FlashRef cloud = Clip_Ref(nullptr, kClouds[i]);
        FlashAnim_Scroll(Clip_Flash(), &cloud, &kSky, &m->cloud[i], nullptr, kDrift[i], kZero);
    }

    Flash_Draw(Clip_Flash());
    IconWin_Draw();
    // Must pick the same entry as the highlighted plate above, whose index is i = cursor + 1;
    // otherwise the message would describe another entry.
    const s32 id = m->items[(m->cursor + m->top + 1) % n];
    if (id == kMenuOnline) MsgWin_Draw(0, 0, 32 + m->guide);
    else if (id == kMenuTagTeam) MsgWin_PortDrawString(MainMenu_TagTextNow());
    else MsgWin_Draw(0, 0, m->voiceLine);
    Port_MenuPage(0);
}

// Packs the first component into the lowest byte. A multiplier of 1 with nothing added gives
// 0x808080. The clamp keeps a component from spilling into its neighbour's byte.
u32 PortMainMenu_LabelTint(const FlashProp *p) {
    u32 out = 0;
    for (int c = 0; c < 3; c++) {
        s32 v = p->cx.add[c] + (p->cx.mul[c] * I(128)).toInt();
        if (p->flags & kFlashPropColor) v = (I(v) * p->color).toInt();
        v = v < 0 ? 0 : v > 255 ? 255 : v;
        out |= static_cast<u32>(v) << (8 * c);
    }
    return out;
}

// Draws the whole sprite 460.8 x 32 units before scaling. Plate passes 0 for the off label and 2
// for the on label, so any nonzero value means on.
void PortMainMenu_OnlineLabel(u32 on, FlashProp *prop) {
    const Place q = PlaceOf(prop);
    Ps_Sprite(on ? 61 : 60, q.tx, q.ty, q.tx + F32(0x43E66666) * q.sx, q.ty + I(32) * q.sy, kZero, kZero, kOne, kOne,
              PortMainMenu_LabelTint(prop), q.alpha);
}

void PortMainMenu_TagSprite(u32 arg, FlashProp *prop) {
    if (arg == 1) return;
    const Place q = PlaceOf(prop);
    const u32 tint = PortMainMenu_LabelTint(prop);
    Ps_Sprite(65, q.tx - I(35) * q.sx, q.ty - I(3) * q.sy, q.tx - F32(0x40733333) * q.sx, q.ty + I(31) * q.sy, kZero,
              kZero, kOne, kOne, tint, q.alpha);
    Ps_Sprite(arg == 2 ? 63 : 62, q.tx, q.ty, q.tx + I(512) * q.sx, q.ty + I(32) * q.sy, kZero, kZero, kOne, kOne, tint,
              q.alpha);
}

void PortTagMenu_DrawLabel(u32 arg, FlashProp *prop) {
    const Place q = PlaceOf(prop);
    // No Brazilian Portuguese data profile exists yet: English or the other art.
    const bool english = Port_GameProfileEnglish() != 0;
    const s32 art = english ? 28 : 29;
    const f32 h = english ? kOne : F32(0x3F59999A);  // 0.85
    // Keeps the middle at 26 units below the origin at either size: full height spans 10 to 42,
    // and 0.85 spans 12.4 to 39.6.
    const f32 y0 = q.ty + (I(26) - I(16) * h) * q.sy;
    const f32 quarter = F32(0x3E800000);
    // The low two bits pick one of four rows in the art and bit 2 picks the tint. Argument 6 is
    // row 2, v from 0.5 to 0.75, in the coloured tint.
    const s32 row = static_cast<s32>(arg % 4);
    const u32 tint = (arg & 4) ? (128u | 114u << 8 | 65u << 16) : 0x808080u;
    Ps_Sprite(art, q.tx, y0, q.tx + I(512) * h * q.sx, y0 + I(32) * h * q.sy, kZero, I(row) * quarter, kOne,
              I(row + 1) * quarter, tint, q.alpha);
}

// Maps a pixel to its byte in the block-ordered texel data of a 512-wide, 8-bit texture, where 16
// rows take 8192 bytes. Pixel (17, 96) gives 49152 + 32 + 4 = 49188.
u32 PortMainMenu_RunByte(u32 px, u32 py) {
    return 8192 * (py / 16) + 32 * (px / 16) + 2048 * ((py / 4) % 4) + 1024 * (py % 2) + 2 * ((px / 8) % 2) +
           ((py / 2) % 2) + 4 * ((px + ((py + 2) & 4)) % 8);
}

// Pass this pointer on as it is: PortMainMenu_WriteRuns compares it with the stored array, and a
// copy would not match for the 512 x 128 textures.
const PortLabelRun *MainMenu_RunsOff(int *count) {
    *count = Art().off.count;
    return Art().off.run;
}
const PortLabelRun *MainMenu_RunsOn(int *count) {
    *count = Art().on.count;
    return Art().on.run;
}

// Returns the number of bytes written; 0 means the texture was left alone, whether for its size,
// its pixel format or its missing texels.
int PortMainMenu_WriteRuns(GAddr texEntry, const PortLabelRun *runs, int count) {
    if (!texEntry || Heap_BytesFrom(texEntry) < sizeof(TexEntry)) return 0;
    const TexEntry *e = Port_Ptr<TexEntry>(texEntry);
    // Size fields are powers of two: 9 is 512 and 7 is 128. The height field straddles bit 32, so
    // the shift has to happen before the narrowing to u32.
    const u32 tw = static_cast<u32>(e->tex0 >> 26) & 15, th = static_cast<u32>(e->tex0 >> 30) & 15;
    const u32 psm = static_cast<u32>(e->tex0 >> 20) & 63;
    const Texels t = TexelsOf(e);
    if (!t.data) return 0;
    LabelArt &art = Art();
    const bool english = Port_GameProfileEnglish() != 0;
    // In this size the run pointer only tells which label is meant; its contents and count are not
    // used. The off art needs a 4-bit texture and the on art an 8-bit one.
    if (tw == 9 && th == 7) {
        if (runs == art.off.run && psm == 0x14) return ApplyPatches(t, english ? art.mkoOffEng : art.mkoOff, kPatch4);
        if (runs == art.on.run && psm == 0x13) return ApplyPatches(t, english ? art.mkoOnEng : art.mkoOn, kPatch8);
        return 0;
    }
    if (tw != 9 || th < 8 || psm != 0x13) return 0;
    int written = 0;
    // Unlike the patches, runs write only lit pixels, so the strip's other texels stay as they
    // were.
    for (int i = 0; i < count; i++) {
        const PortLabelRun &r = runs[i];
        for (u32 k = 0; k < r.len; k++) {
            const u32 px = r.x + k, py = r.y + 96u;
            // Column 512 would map to the byte of column 0 in another row, so the run stops at the
            // edge.
            if (px >= 512) break;
            const u32 at = PortMainMenu_RunByte(px, py);
            // The address is checked against the texture: a short texel block keeps its bytes.
            if (at >= t.size) continue;
            t.data[at] = r.v;
            written++;
        }
    }
    return written;
}
