// The in-battle menu widget: states, cursor, sub-menus, callbacks, queries, texts and drawing, the
// overlay's entry points and the sprite primitives of the battle text lists. Menu tables are
// start-up data, so every walk takes 1..30 items per menu and follows sub-menus a bounded depth.
#include <cstring>
#include <initializer_list>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/hud/btl_menu.h"
#include "battle/hud/hud.h"
#include "battle/object/btl_obj.h"
#include "battle/tag/tag_battle.h"
#include "gfx/dma.h"
#include "gfx/gfx.h"
#include "gfx/mdl_reloc.h"
#include "gfx/tex.h"
#include "menu/core/menu_families.h"
#include "menu/core/progress.h"
#include "menu/font/font.h"
#include "port/gs/gs_regs.h"
#include "port/menutext/game_profile.h"
#include "port/overlay/overlay_hud.h"
#include "sys/common.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/snd.h"

// Battle lifetime: made by BtlMenu_Init, freed by BtlMenu_Term.
GAddr gBtlMenu;
s32 gPortBtlMenuLive;

namespace {
constexpr u32 kGrey = 0x80808080u;
// Video memory bases for the menu pictures and their palettes. BtlMenu_UploadTex and Tex0Of must
// use the same pair, or sprites would sample the wrong memory.
constexpr int kTbp = 10816, kCbp = 10752;

BtlMenuTraceFn sTrace;

// Null before BtlMenu_Init and after BtlMenu_Term, so callers test it or run behind a test of
// gBtlMenu.
BtlMenuWork *W() { return gBtlMenu ? Port_Ptr<BtlMenuWork>(gBtlMenu) : nullptr; }

// The pad whose texts and pager the menu uses: pads other than 0 and 1 use pad 0's.
int TextPad() {
    const BtlMenuWork *w = W();
    return w && (w->view.side == 0 || w->view.side == 1) ? w->view.side : 0;
}

void Sound(int id) {
    Snd_PlaySe(1, id);
    if (sTrace) sTrace(1, 1, id, 0, 0, 0);
}

// ---- the battle HUD resource file as a table of words ----

bool HudFile(GAddr *file, u32 *size) {
    *file = gCommonRes ? reinterpret_cast<const u32 *>(gCommonRes->unk20)[2] : 0;
    *size = *file ? Heap_BytesFrom(*file) : 0;
    // An offset table needs at least one whole word.
    return *file && *size >= 4;
}

// The byte offset in word n, when the word and the place it names lie inside the file.
bool FileOffset(int n, GAddr *file, u32 *ofs, u32 *size) {
    if (n < 0 || !HudFile(file, size)) return false;
    // Computed in 64 bits, because in 32 bits n = 0x40000000 would wrap to 0 and read the first
    // word.
    const u64 at = 4ull * static_cast<u64>(n);
    if (at + 4 > *size) return false;
    u32 v;
    // On success ofs is the word's value rounded down to a multiple of 4. Size stays that of the
    // whole file, so callers subtract ofs to get the bytes that are left.
    std::memcpy(&v, Port_Ptr<u8>(*file + static_cast<u32>(at)), 4);
    *ofs = v & ~3u;
    return *ofs < *size;
}

TexFile *MenuTex() {
    const BtlMenuWork *w = W();
    return w && w->tex ? Port_Ptr<TexFile>(w->tex) : nullptr;
}

// ---- sprites ----

u64 Rgbaq(u32 c) {
    // Colours are written r, g, b, a from the low byte, as the GS takes them; Q is 1.0.
    return static_cast<u64>(c) | 0x3F800000ull << 32;
}
// Moves the screen so that its centre (256, 224) falls on 2048, 2048 in GS space, in sixteenths of
// a pixel. x = 0 becomes 28672. The 16-bit mask makes x = 2304 wrap to 0.
u64 Xy(int x, int y) {
    return static_cast<u64>(static_cast<u32>((x + 1792) * 16) & 0xFFFF) |
           static_cast<u64>(static_cast<u32>((y + 1824) * 16) & 0xFFFF) << 16;
}
// Texel coordinates in sixteenths, 14 bits each, so 1024 would wrap to 0.
u64 Uv(int u, int v) {
    return static_cast<u64>(static_cast<u32>(u * 16) & 0x3FFF) | static_cast<u64>(static_cast<u32>(v * 16) & 0x3FFF) << 16;
}
// The GIF reads register numbers four bits at a time from the low end, so the first one listed is
// the first one written.
u64 Regs(std::initializer_list<u32> regs) {
    u64 r = 0;
    int i = 0;
    for (u32 g : regs) r |= static_cast<u64>(g) << (4 * i++);
    return r;
}

// One textured, blended sprite with the given TEX0 value.
void WriteSprite(int x0, int y0, int x1, int y1, int uL, int vT, int uR, int vB, u32 color, u64 tex0) {
    GsQword *p = Dma_BeginDirect();
    // One pass over seven registers, packed two to a quadword. With the tag this makes five
    // quadwords, which is why the packet ends at p + 5.
    p[0].d[0] = Gif_Tag(1, 1, 1, 7);
    // Each UV comes before its XYZ2, because writing XYZ2 is what completes a vertex with the
    // values set so far.
    p[0].d[1] = Regs({kGsRgbaq, kGsTex0_1, kGsPrim, kGsUv, kGsXyz2, kGsUv, kGsXyz2});
    p[1].d[0] = Rgbaq(color);
    p[1].d[1] = tex0;
    p[2].d[0] = 0x156;  // sprite, textured, blended, texel coordinates
    p[2].d[1] = Uv(uL, vT);
    p[3].d[0] = Xy(x0, y0);
    p[3].d[1] = Uv(uR, vB);
    p[4].d[0] = Xy(x1, y1);
    // Filler: seven values leave half of the last quadword empty.
    p[4].d[1] = 0;
    Dma_EndDirect(p + 5);
}

u64 Tex0Of(const TexEntry *e, const TexEntry *pe) {
    // The bases and offsets are combined by OR, so those fields must be clear in the stored value.
    // The palette address starts at bit 37, and bit 34 makes the texture's own alpha count.
    return e->tex0 | static_cast<u64>(static_cast<u32>(kTbp) + e->tbpOfs) |
           static_cast<u64>(static_cast<u32>(kCbp) + pe->cbpOfs) << 37 | 1ull << 34;
}

// ---- walks ----

BtlMenu *SubOf(const BtlMenuItem &it) {
    // A sub-menu without a usable item table counts as none, so its item behaves like a leaf.
    if (!it.sub) return nullptr;
    BtlMenu *m = Port_Ptr<BtlMenu>(it.sub);
    int n;
    return BtlMenu_Items(m, &n) ? m : nullptr;
}

// The type of the first item decides what the whole menu is; -1 stands for a menu without usable
// items.
int ListKind(const BtlMenu *menu) {
    int n;
    const BtlMenuItem *it = BtlMenu_Items(menu, &n);
    return it ? it[0].type : -1;
}

void ResetAt(BtlMenu *menu, int depth) {
    int n;
    BtlMenuItem *it = BtlMenu_Items(menu, &n);
    menu->open = -1;
    menu->cursor = 0;
    menu->state = BTL_MENU_STATE_OPEN;
    // The menu's own fields are reset even if its items cannot be used. The depth limit ends the
    // walk when tables refer back to each other.
    if (!it || depth >= kBtlMenuMaxDepth) return;
    for (int i = 0; i < n; i++) {
        // The disabled and called marks are kept, so a callback that has already run is not
        // reported as a first call after a reset.
        it[i].active = it[i].value = it[i].picked = 0;
        if (BtlMenu *s = SubOf(it[i])) ResetAt(s, depth + 1);
    }
}

// Looks at an item, then inside its sub-menu, then at the next item. When an id occurs twice, the
// first in this order wins.
BtlMenuItem *FindAt(BtlMenu *menu, int id, BtlMenu **owner, int depth) {
    int n;
    BtlMenuItem *it = BtlMenu_Items(menu, &n);
    if (!it || depth >= kBtlMenuMaxDepth) return nullptr;
    for (int i = 0; i < n; i++) {
        if (it[i].id == id) {
            if (owner) *owner = menu;
            return &it[i];
        }
        if (BtlMenu *s = SubOf(it[i]))
            if (BtlMenuItem *f = FindAt(s, id, owner, depth + 1)) return f;
    }
    return nullptr;
}

// Same order as FindAt, but the match is the first result item that has been picked.
BtlMenuItem *FindResultAt(BtlMenu *menu, BtlMenu **owner, int depth) {
    int n;
    BtlMenuItem *it = BtlMenu_Items(menu, &n);
    if (!it || depth >= kBtlMenuMaxDepth) return nullptr;
    for (int i = 0; i < n; i++) {
        if (it[i].type == BTL_MENU_ITEM_RESULT && it[i].picked) {
            *owner = menu;
            return &it[i];
        }
        if (BtlMenu *s = SubOf(it[i]))
            if (BtlMenuItem *f = FindResultAt(s, owner, depth + 1)) return f;
    }
    return nullptr;
}

// int(scale x base) + 2 x pad; layout words are start-up data, so the size is kept to a range
// every later sum stays inside.
int Measure(f32 scale, int base, int pad) {
    // The sum is made in 64 bits and then limited to 16-bit range. Scale 1 with base 128 and
    // padding 20 gives 168.
    const s64 v = static_cast<s64>((scale * f32::fromInt(base)).toInt()) + 2 * static_cast<s64>(pad);
    return static_cast<int>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

f32 Sixth(int a, int b) { return f32::fromInt(a - b) / f32::fromInt(6); }

void Size(const BtlMenu *m, int *w, int *h) {
    *w = m ? BtlMenu_GetWidth(m) : 0;
    *h = m ? BtlMenu_GetHeight(m) : 0;
}

// Starts the six-frame grow or shrink of `menu` from the size of `from` towards that of `to`.
void StartResize(BtlMenu *menu, const BtlMenu *from, const BtlMenu *to) {
    int fw, fh, tw, th;
    // A null menu has size 0, so a menu without a parent grows from nothing. Growing to a width of
    // 240 takes 40 pixels a frame.
    Size(from, &fw, &fh);
    Size(to, &tw, &th);
    menu->w = f32::fromInt(fw);
    menu->h = f32::fromInt(fh);
    menu->dw = Sixth(tw, fw);
    menu->dh = Sixth(th, fh);
    menu->frame = 0;
}

// One frame of it: true on the sixth, which leaves the menu at the size of `to`.
bool StepResize(BtlMenu *menu, const BtlMenu *to) {
    menu->w = menu->w + menu->dw;
    menu->h = menu->h + menu->dh;
    // Tested before the counter goes up: frames 0 to 4 return false, and the sixth step, at 5, is
    // the last.
    const bool last = menu->frame > 4;
    menu->frame++;
    if (!last) return false;
    // The final size is set directly, because six added sixths need not give exactly the target.
    int tw, th;
    Size(to, &tw, &th);
    menu->w = f32::fromInt(tw);
    menu->h = f32::fromInt(th);
    return true;
}

void Call(BtlMenu *menu, BtlMenuItem &it, bool leaf) {
    // Built before called is set, so the callback sees 1 in the fourth field on its first run and
    // 0 afterwards.
    BtlMenuEvent ev{menu, it.id, it.arg, it.called ? 0 : 1, it.selected};
    const s32 r = BtlMenu_CallFunc(it.func, &ev);
    // A nonzero answer ends the callback. After 0 it stays pending and is called again on the next
    // update.
    if (r) it.active = 0;
    it.called = 1;
    it.selected = 0;
    // Only a leaf's answer goes into the work's active flag. While it returns 0, BtlMenu_DrawAll
    // draws no menu, so the callback has the screen to itself.
    if (leaf)
        if (BtlMenuWork *w = W()) w->active = r;
}

// In radio mode the chosen item is switched on and stays on when chosen again. In single mode
// choosing it again switches it off, so one or none is on. In other modes each item toggles alone.
void ApplyValue(BtlMenu *menu, BtlMenuItem *it, int n, int cur) {
    switch (menu->mode) {
    case BTL_MENU_MODE_RADIO:
        for (int i = 0; i < n; i++) it[i].value = 0;
        it[cur].value = 1;
        break;
    case BTL_MENU_MODE_SINGLE:
        it[cur].value = it[cur].value ? 0 : 1;
        if (it[cur].value)
            for (int i = 0; i < n; i++)
                if (i != cur) it[i].value = 0;
        break;
    default:
        it[cur].value = it[cur].value ? 0 : 1;
        break;
    }
}

// Returns 1 when the menu has finished closing and 0 while it runs. Along a chain of open
// sub-menus only the deepest one takes input, and each level passes itself down as the parent
// whose size the animation uses.
int UpdateAt(int which, BtlMenu *parent, BtlMenu *menu, int pad, int depth) {
    BtlMenuWork *w = W();
    int n;
    BtlMenuItem *it = BtlMenu_Items(menu, &n);
    // A menu the tables cannot give, or one nested past the bound, counts as closed at once.
    if (!w || !it || depth >= kBtlMenuMaxDepth) return 1;

    // 1. The work.
    w->active = 1;
    // The side and pad type must be set before the entries are counted, because the counting walk
    // reads both.
    w->view.side = pad;
    const bool padOk = pad == 0 || pad == 1;
    w->view.padType = Battle_GetMode() == 5 || !padOk ? 0 : Pad_GetLastStatus(&gPad[pad]);
    FontIcon_SetPadType(w->view.padType);
    BtlText_CountEntries();
    // Cleared on each level and set again below only by a skill list that has no open sub-menu and
    // no pending callback.
    w->skillList = 0;

    // 2. The cursor.
    const int kind = it[0].type;
    const bool textList = kind != BTL_MENU_ITEM_SKILLS && kind != BTL_MENU_ITEM_CONTROLS;
    // Text menus also move the cursor off disabled items. The skill and controls screens only need
    // an index that lies inside the table.
    if (textList) BtlMenu_FixCursor(menu);
    else if (menu->cursor < 0 || menu->cursor >= n) menu->cursor = 0;

    // 3. An open sub-menu runs instead of this menu.
    if (menu->open >= 0) {
        BtlMenu *sub = menu->open < n ? SubOf(it[menu->open]) : nullptr;
        if (sub) {
            BtlMenuItem &o = it[menu->open];
            // The callback of the item that opened the sub-menu runs before the sub-menu itself,
            // on each update until it reports that it is done.
            if (o.active && o.func) Call(menu, o, false);
            if (UpdateAt(which, menu, sub, pad, depth + 1) == 1) {
                // Closing the sub-menu also cancels its opener's pending callback. This menu takes
                // input again from the next update on.
                o.active = 0;
                menu->open = -1;
            }
            return 0;
        }
        // The open index names no usable sub-menu, so it is dropped and this menu goes on as
        // usual.
        menu->open = -1;
    }

    BtlMenuItem &cur = it[menu->cursor];
    // 4. A pending callback skips the input.
    if (!(cur.active && cur.func)) {
        // A pad other than 0 or 1 presses nothing, but the opening and closing animations still
        // run.
        const u32 pressed = padOk ? gPad[pad].gamePressed : 0;
        if (kind == BTL_MENU_ITEM_SKILLS) w->skillList = 1;
        // 5. The state.
        switch (menu->state) {
        case BTL_MENU_STATE_OPEN:
            Sound(4);
            menu->state = BTL_MENU_STATE_OPENING;
            // Falls through so that the first of the six growing steps happens in the same update
            // as the sound.
            StartResize(menu, parent, menu);
            [[fallthrough]];
        case BTL_MENU_STATE_OPENING:
            if (StepResize(menu, menu)) menu->state = BTL_MENU_STATE_ACTIVE;
            break;
        case BTL_MENU_STATE_CLOSE:
            Sound(5);
            menu->state = BTL_MENU_STATE_CLOSING;
            StartResize(menu, menu, parent);
            [[fallthrough]];
        case BTL_MENU_STATE_CLOSING:
            if (StepResize(menu, parent)) {
                // Left in the open state, so the next update of this menu starts it again with
                // sound and growth.
                menu->state = BTL_MENU_STATE_OPEN;
                return 1;
            }
            break;
        case BTL_MENU_STATE_ACTIVE: {
            if (pad < 0) break;
            const bool top = w->top == Port_Addr(menu);
            // The top menu closes on START or triangle, and only for which = 0. A sub-menu closes
            // on triangle alone.
            if (top ? which == 0 && (pressed & (kGameStart | kGameTriangle)) : (pressed & kGameTriangle) != 0) {
                menu->state = BTL_MENU_STATE_CLOSE;
                break;
            }
            const int dir = (pressed & kGameDown) ? 1 : (pressed & kGameUp) ? -1 : 0;
            if (dir) {
                if (textList) Sound(0);
                int c = menu->cursor;
                // Tries at most n steps, so with all items disabled the cursor stays where it is.
                // Adding n keeps the remainder positive: up from 0 in a menu of 4 gives 3.
                for (int k = 0; k < n; k++) {
                    c = (c + dir + n) % n;
                    if (!it[c].disabled) {
                        menu->cursor = c;
                        break;
                    }
                }
            } else if (pressed & kGameCross) {
                // Stays set after the menu closes, which is how BtlMenu_FindResult can tell later
                // what was chosen.
                cur.picked = 1;
                if (BtlMenu *sub = SubOf(cur)) {
                    menu->open = menu->cursor;
                    // The sub-menu gets its first update right away, so no frame passes between
                    // the press and the start of its opening.
                    UpdateAt(which, menu, sub, pad, depth + 1);
                    // The callback is only marked here and runs in step 3 of the next update. An
                    // item with a callback does not toggle its value or go back by itself.
                    if (cur.func) cur.active = cur.selected = 1;
                } else if (cur.func) {
                    cur.active = cur.selected = 1;
                } else if (cur.type == BTL_MENU_ITEM_VALUE) {
                    ApplyValue(menu, it, n, menu->cursor);
                } else if (cur.type == BTL_MENU_ITEM_BACK) {
                    menu->state = BTL_MENU_STATE_CLOSE;
                }
            }
            break;
        }
        default:
            break;
        }
    }
    // 6. The pending callback of the leaf under the cursor.
    BtlMenuItem &leaf = it[menu->cursor];
    if (!SubOf(leaf) && leaf.active && leaf.func) Call(menu, leaf, true);
    return 0;
}

// ---- drawing ----

void MirroredAt(int x0, int x1, int y0, int y1, int tex, int clut, int halves) {
    BtlMenu_PutMirrored(0, x0, x1, y0, y1, kGrey, tex, clut, halves);
}

void DrawTextList(const BtlMenu *menu, const BtlMenuItem *it, int n, int x0, int y0, int W) {
    const int pad = TextPad();
    // For these ids the first row starts 14 pixels below the padding instead of 42.
    const bool training = it[0].id >= 0x7200 && it[0].id <= 0x724F;
    Font_PushStyle();
    Font_PushCursor();
    Font_SetHome(256, y0 + menu->padY + (training ? 14 : 42));
    Font_SetScale(menu->scale);
    // Fills each row up to 28 pixels whatever the glyph height, matching the 28 per item in
    // BtlMenu_GetHeight.
    Font_SetSpacing(0, 28 - Font_GetGlyphHeight());
    Font_SetAlign(1);
    Font_SetShadowMode(2);
    Font_SetShadowColorRGBA(0, 0, 0, 64);
    Font_SetShadowOffset(1, 2);
    for (int j = 0; j < n; j++) {
        const int t = it[j].text[pad];
        if (j == menu->cursor) Font_SetColorRGBA(244, 255, 63, 128);
        else Font_SetColorRGBA(137, 195, 229, 128);
        // These three texts are headings: orange, at a fixed place, and without a new line, so
        // they do not push the other rows down.
        if (t == 0x6FFA || t == 0x7110 || t == 0x6FFF) {
            Font_SetColorRGBA(255, 176, 64, 128);
            if (const u16 *s = BtlMenu_GetItemText(t)) Font_PrintAt(256, y0 + menu->padY + 14, s);
        } else if (t < 0) {
            const int centre = x0 + W / 2;
            // A negative number picks a 32-pixel strip of picture 0: -1 is rows 0 to 32, and -3 is
            // rows 64 to 96.
            BtlMenu_PutSprite(0, centre - 128, y0 + menu->padY - 2, centre + 128, y0 + menu->padY + 30, 0, (-t - 1) * 32,
                              256, -t * 32, kGrey, 0, 0);
        } else {
            if (const u16 *s = BtlMenu_GetItemText(t)) Font_Print(s);
            // A missing text still takes its row, which keeps the following items in place.
            Font_NewLine();
        }
    }
    Font_PopCursor();
    Font_PopStyle();
}

// Only the innermost open menu shows up: a menu with an open sub-menu draws nothing itself and
// passes on to it.
void DrawAt(BtlMenu *menu, int depth) {
    int n;
    BtlMenuItem *it = BtlMenu_Items(menu, &n);
    if (!it || depth >= kBtlMenuMaxDepth) return;
    const int kind = it[0].type;
    if (menu->state != BTL_MENU_STATE_ACTIVE) {
        int w = menu->w.toInt(), h = menu->h.toInt();
        // Keeps a box from becoming too thin for its mirrored halves while the other side has
        // already grown to 4 pixels or more.
        if (w < 4 && h >= 4) w = 4;
        if (h < 4 && w >= 4) h = 4;
        // Always centred on the 512 by 448 screen, so the box grows evenly to all sides.
        const int x0 = 256 - w / 2, y0 = 224 - h / 2;
        const int t = kind == BTL_MENU_ITEM_SKILLS ? 2 : 1;
        MirroredAt(x0, x0 + w, y0, y0 + h, t, t, 0);
        return;
    }
    const bool subOpen = BtlMenu_HasOpenSub(menu);
    if (!subOpen) {
        const int wd = BtlMenu_GetWidth(menu), ht = BtlMenu_GetHeight(menu);
        const int x0 = (512 - wd) >> 1, y0 = (448 - ht) >> 1;
        if (kind == BTL_MENU_ITEM_SKILLS) {
            const BtlMenuWork *wk = W();
            const BtlTextList &l = wk->view.list[TextPad()];
            // Damaged lists name at most ten pages, and a current page among them.
            const int pages = l.pages < 0 ? 0 : l.pages > 10 ? 10 : l.pages;
            const int page = l.page >= 0 && l.page < 10 ? l.page : 0;
            // The description box goes first, and the list box then covers its top 5 pixels, so
            // the two look joined.
            MirroredAt(x0, x0 + wd, y0 + 268, y0 + ht, 2, 2, 0);
            MirroredAt(x0, x0 + wd, y0, y0 + 273, 2, 2, 0);
            // Drawn from the last tab to the first, so that lower pages lie on top. The current
            // page's tab is drawn again after the bar and covers both.
            for (int k = pages - 1; k >= 0; k--) BtlMenu_DrawPageTab(0, x0, y0, k);
            BtlMenu_DrawPageBar(0, x0, x0 + wd, y0 + 20, y0 + 57, page);
            BtlMenu_DrawPageTab(0, x0, y0, page);
            // The list window is 196 pixels high, exactly 7 rows of 28. This is why the scroll
            // thumb stands for 7 entries.
            BtlText_DrawList(0, x0 + menu->padX, x0 + wd - menu->padX, y0 + 62, y0 + 258, 0);
            BtlText_DrawList(0, x0 + menu->padX, x0 + wd - menu->padX, y0 + 283, y0 + ht - menu->padY, 1);
            BtlText_DrawScrollBar(0, x0 + menu->padX, x0 + wd - menu->padX, y0 + 62, y0 + 256);
        } else {
            BtlMenu_DrawFrame(0, x0, x0 + wd, y0, y0 + ht, 0);
            if (kind == BTL_MENU_ITEM_CONTROLS) {
                BtlText_DrawControls(0, x0 + menu->padX, x0 + wd - menu->padX, y0 + menu->padY, y0 + ht - menu->padY);
            } else {
                DrawTextList(menu, it, n, x0, y0, wd);
                FontIcon_ResetAnim();
            }
        }
    }
    for (int i = 0; i < n; i++)
        if (i == menu->open)
            if (BtlMenu *s = SubOf(it[i])) DrawAt(s, depth + 1);
}

// The texts this module makes (live in the program image: the text engine reads them at the flush).
u16 sHudLabel[32];
u16 sOnlineText[97];
u16 sSparText[64];
const char16_t kTagOnlineTitle[] = u"Morvast Kelvoro Online";

// cap includes the final 0, so at most cap - 1 characters are copied and a longer text is cut.
void Ascii16(const char *s, u16 *out, int cap) {
    int i = 0;
    for (; s[i] && i < cap - 1; i++) out[i] = static_cast<u8>(s[i]);
    out[i] = 0;
}

// An online text may carry a peer's name: at most 96 units, control codes and the engine's tag
// brackets shown as plain characters.
const u16 *OnlineText(int k) {
    const u16 *src = PortSpecMenu_Text(k);
    // Replacing is one for one, so the length stays the same and the 0 fits in the last of the 97
    // units. Without a source the text is empty.
    int i = 0;
    for (; src && i < 96 && src[i]; i++) {
        u16 c = src[i];
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) c = ' ';
        else if (c == '<') c = '(';
        else if (c == '>') c = ')';
        sOnlineText[i] = c;
    }
    sOnlineText[i] = 0;
    return sOnlineText;
}

bool Equals(const u16 *a, const char *b, int maxUnits) {
    int i = 0;
    for (; b[i]; i++)
        if (i >= maxUnits || a[i] != static_cast<u8>(b[i])) return false;
    // The text must end where b ends; a longer one that only starts with b does not match.
    return i < maxUnits && a[i] == 0;
}
}  // namespace

// ---- life and state ----

void BtlMenu_Init() {
    // Replaces the address without freeing an earlier block, so BtlMenu_Term must have run before
    // a second call.
    gBtlMenu = Hud_Alloc(sizeof(BtlMenuWork));
    BtlMenuWork *w = W();
    if (!w) return;
    w->active = 1;
    GAddr file;
    u32 ofs, size;
    // The texture file must lie whole inside the HUD file before its offsets become addresses.
    if (FileOffset(7, &file, &ofs, &size) && size - ofs >= sizeof(TexFile) && TexFile_Fits(file + ofs, size - ofs))
        Res_RelocateOffsets(&w->tex, file + ofs, Port_Ptr<TexFile>(file + ofs));
}

// Setting the address to 0 makes W() return null from here on, so a second call does nothing.
void BtlMenu_Term() {
    if (gBtlMenu) Heap_Free(gBtlMenu);
    gBtlMenu = 0;
}

void BtlMenu_Reset(BtlMenu *menu) {
    if (!menu) return;
    ResetAt(menu, 0);
    if (BtlMenuWork *w = W()) w->active = 0;
}

// Starts at depth 0. The caller runs it once a frame until it returns 1, which means the closing
// animation is over.
int BtlMenu_Update(int which, BtlMenu *parent, BtlMenu *menu, int pad) { return UpdateAt(which, parent, menu, pad, 0); }

void BtlMenu_SetTop(BtlMenu *menu) {
    // The stored address is what BtlMenu_DrawAll draws, and UpdateAt compares it to know which
    // menu START may close.
    if (BtlMenuWork *w = W()) w->top = menu ? Port_Addr(menu) : 0;
}
BtlMenuWork *BtlMenu_Work() { return W(); }
BtlTextWork *BtlMenu_GetWork() { return gBtlMenu ? &W()->view : nullptr; }
void BtlMenu_SetActive() {
    if (BtlMenuWork *w = W()) w->active = 1;
}
void BtlMenu_ClearActive() {
    if (BtlMenuWork *w = W()) w->active = 0;
}
int BtlMenu_IsActive() { return gBtlMenu && W()->active ? 1 : 0; }
void BtlMenu_SetScript(GAddr text) {
    if (BtlMenuWork *w = W()) w->view.text = text;
}
GAddr BtlMenu_GetScript() { return gBtlMenu ? W()->view.text : 0; }
void BtlMenu_SetScript2(const BtlObj *obj) {
    if (BtlMenuWork *w = W()) w->view.text2 = obj ? BtlObj_GetSkillText(obj) : 0;
}
GAddr BtlMenu_GetScript2() { return gBtlMenu ? W()->view.text2 : 0; }

BtlMenuItem *BtlMenu_Items(const BtlMenu *menu, int *count) {
    *count = 0;
    // A count outside the allowed range makes the whole table unusable. The caller's count is then
    // already 0, so loops over it do not run.
    if (!menu || !menu->items || menu->count < 1 || menu->count > kBtlMenuMaxItems) return nullptr;
    *count = menu->count;
    return Port_Ptr<BtlMenuItem>(menu->items);
}
BtlMenu *BtlMenu_Sub(const BtlMenuItem *item) { return item ? SubOf(*item) : nullptr; }

// ---- queries ----

BtlMenuItem *BtlMenu_FindItem(BtlMenu *menu, int id) { return FindAt(menu, id, nullptr, 0); }
BtlMenu *BtlMenu_FindOwner(BtlMenu *menu, int id) {
    BtlMenu *owner = nullptr;
    return FindAt(menu, id, &owner, 0) ? owner : nullptr;
}
int BtlMenu_GetValue(BtlMenu *menu, int id) {
    const BtlMenuItem *it = BtlMenu_FindItem(menu, id);
    // 0 can mean an unknown id as well as a value of 0.
    return it ? it->value : 0;
}
void BtlMenu_SetValue(BtlMenu *menu, int id, int value) {
    if (BtlMenuItem *it = BtlMenu_FindItem(menu, id)) it->value = value;
}
int BtlMenu_GetPicked(BtlMenu *menu, int id) {
    const BtlMenuItem *it = BtlMenu_FindItem(menu, id);
    return it ? it->picked : 0;
}
void BtlMenu_SetPicked(BtlMenu *menu, int id, int picked) {
    if (BtlMenuItem *it = BtlMenu_FindItem(menu, id)) it->picked = picked;
}
void BtlMenu_SetDisabled(BtlMenu *menu, int id, int disabled) {
    if (BtlMenuItem *it = BtlMenu_FindItem(menu, id)) it->disabled = disabled;
}

BtlMenuItem *BtlMenu_FindResult(BtlMenu *top, BtlMenu *menu) {
    BtlMenu *owner = nullptr;
    BtlMenuItem *found = FindResultAt(menu, &owner, 0);
    // With a null top, a pick made deeper down is answered by this menu's cursor item; otherwise
    // the picked item itself is returned. A "yes" in a shared box thus reports which item asked
    // the question.
    if (!found || top || owner == menu) return found;
    // Picked inside a sub-menu (a shared confirmation box): the item that opened it answers.
    int n;
    BtlMenuItem *it = BtlMenu_Items(menu, &n);
    return menu->cursor >= 0 && menu->cursor < n ? &it[menu->cursor] : nullptr;
}

int BtlMenu_IsSubOpen(BtlMenu *menu, int id) {
    BtlMenu *owner = nullptr;
    BtlMenuItem *it = FindAt(menu, id, &owner, 0);
    if (!it || !SubOf(*it)) return 0;
    int n;
    BtlMenuItem *first = BtlMenu_Items(owner, &n);
    // Compares the items themselves and not their ids, so another item with the same id is not
    // mistaken for the open one.
    return owner->open >= 0 && owner->open < n && &first[owner->open] == it ? 1 : 0;
}

int BtlMenu_HasOpenSub(BtlMenu *menu) {
    int n;
    BtlMenuItem *it = BtlMenu_Items(menu, &n);
    // The index alone is not enough: it must lie inside the table and lead to a usable sub-menu.
    return it && menu->open >= 0 && menu->open < n && SubOf(it[menu->open]) ? 1 : 0;
}

int BtlMenu_IsSkillList(const BtlMenu *menu) { return ListKind(menu) == BTL_MENU_ITEM_SKILLS ? 1 : 0; }
int BtlMenu_IsControls(const BtlMenu *menu) { return ListKind(menu) == BTL_MENU_ITEM_CONTROLS ? 1 : 0; }

// The skill and controls screens have widths based on the glyph height. Text menus take their
// widest text for the current pad, but at least 128, before scale and padding.
int BtlMenu_GetWidth(const BtlMenu *menu) {
    if (!menu) return 0;
    int n;
    const BtlMenuItem *it = BtlMenu_Items(menu, &n);
    int base;
    const int g = Font_GetGlyphHeight();
    if (!it) {
        base = 128;
    } else if (it[0].type == BTL_MENU_ITEM_SKILLS) {
        base = g * 20;
    } else if (it[0].type == BTL_MENU_ITEM_CONTROLS) {
        base = g * 22;
    } else {
        base = 128;
        const int pad = TextPad();
        for (int i = 0; i < n; i++) {
            // A banner is a picture, not a text.
            if (it[i].text[pad] < 0) continue;
            const u16 *s = BtlMenu_GetItemText(it[i].text[pad]);
            const int wd = s ? Font_GetWidth(s) : 0;
            if (wd > base) base = wd;
        }
    }
    return Measure(menu->scale, base, menu->padX);
}

int BtlMenu_GetHeight(const BtlMenu *menu) {
    if (!menu) return 0;
    int n;
    const BtlMenuItem *it = BtlMenu_Items(menu, &n);
    const int g = Font_GetGlyphHeight();
    // n is 0 for a menu without usable items, which leaves only the padding.
    int base = n * 28;
    if (it && it[0].type == BTL_MENU_ITEM_CONTROLS) base = g * 15;
    else if (it && it[0].type == BTL_MENU_ITEM_SKILLS) base = g * 18;
    return Measure(menu->scale, base, menu->padY);
}

// Wraps a cursor below 0 to the last item and one past the end to the first, then moves down past
// disabled items. With 4 items, where 3 and 0 are disabled, a cursor of 3 ends at 1. If all are
// disabled it stays at the start.
void BtlMenu_FixCursor(BtlMenu *menu) {
    int n;
    const BtlMenuItem *it = BtlMenu_Items(menu, &n);
    if (!it) return;
    int c = menu->cursor;
    if (c < 0) c = n - 1;
    if (c >= n) c = 0;
    const int start = c;
    while (it[c].disabled) {
        c = c + 1 < n ? c + 1 : 0;
        if (c == start) break;
    }
    menu->cursor = c;
}

void BtlMenu_CallItem(BtlMenu *menu, int index, int leaf) {
    int n;
    BtlMenuItem *it = BtlMenu_Items(menu, &n);
    // The callback runs at once, whether or not the item is marked active.
    if (!it || index < 0 || index >= n || !it[index].func) return;
    Call(menu, it[index], leaf != 0);
}

// Callbacks are numbers kept in the menu tables, not addresses, so a new one also needs a case
// here.
s32 BtlMenu_CallFunc(u32 func, BtlMenuEvent *ev) {
    switch (func) {
    case kHudCbMenuConfirm: return PauseMenu_ConfirmFunc(ev);
    case kHudCbMenuSkillList: return PauseMenu_SkillListFunc(ev);
    case kHudCbMenuCpuLevel: return PauseMenu_CpuLevelFunc(ev);
    case kHudCbMenuHudToggle: return PauseMenu_HudToggle(ev);
    case kHudCbMenuTraining: return Training_Choose(ev);
    default: return 1;  // no such callback: nothing stays pending
    }
}

// ---- texts ----

const u16 *BtlMenu_GetText(int n) {
    GAddr file;
    u32 ofs, size;
    if (!FileOffset(n, &file, &ofs, &size) || (ofs & 1)) return nullptr;
    // The text must end inside the file.
    const u16 *s = Port_Ptr<const u16>(file + ofs);
    for (u32 i = 0; i < (size - ofs) / 2; i++)
        if (s[i] == 0) return s;
    return nullptr;
}

const u16 *BtlMenu_GetControlsText(int padType, int config) {
    if (config < 0 || config >= 40) return nullptr;  // a damaged setting names no text
    // Pad types 0 to 2 have 40 texts each, from 38, 78 and 118; other types use the block from
    // 158. Type 1 with setting 5 gives text 83.
    return BtlMenu_GetText(padType >= 0 && padType < 3 ? 38 + 40 * padType + config : 158 + config);
}

int BtlMenu_GetDefaultPadType() { return 0; }

// Special id ranges are tested first, and the rest are words of the HUD file starting at 8. The
// returned pointer may be a buffer that a later call overwrites.
const u16 *BtlMenu_GetItemText(int id) {
    if (id >= 0x7200 && id <= 0x7250) return Training_Text(id);
    if (id >= 0x7110 && id <= 0x7113) return TagBattle_ResultText(id);
    if (id == 0x7100) {
        // The label names what choosing the item would do, so it is the opposite of the current
        // state.
        const bool hidden = PortHud_Hidden() != 0;
        const char *s = Port_GameProfileEnglish() ? (hidden ? "Show HUD" : "Hide HUD")
                                                  : (hidden ? "Mostrar HUD" : "Ocultar HUD");
        Ascii16(s, sHudLabel, 32);
        return sHudLabel;
    }
    if (id == 6 && TagBattle_Network()) return reinterpret_cast<const u16 *>(kTagOnlineTitle);
    if (id >= 0x6FF9 && id <= 0x6FFD) {
        // These ids are not in order with the online texts: 0x6FF9 gives 13, 0x6FFA gives 10 and
        // 0x6FFD gives 9. Ids from 0x7000 on map straight to their distance from it.
        static constexpr int kK[5] = {13, 10, 11, 12, 9};
        return OnlineText(kK[id - 0x6FF9]);
    }
    if (id == 0x6FFE) return OnlineText(8);
    if (id == 0x6FFF) return OnlineText(7);
    if (id >= 0x7000 && id <= 0x70FF) return OnlineText(id - 0x7000);
    const u16 *s = BtlMenu_GetText(8 + id);
    if (s && PortMko_Spar()) {
        // A leading byte order mark is skipped for the comparison and copied to the replacement,
        // so both begin in the same way.
        const bool bom = s[0] == 0xFEFF;
        if (Equals(s + (bom ? 1 : 0), "Return to Character Select", 64)) {
            int i = 0;
            if (bom) sSparText[i++] = 0xFEFF;
            // The space is reduced by the mark, if there is one, so the text and its 0 stay inside
            // the 64 units.
            Ascii16("Back to Kelvoro Online", sSparText + i, 64 - i);
            return sSparText;
        }
    }
    return s;
}

// ---- drawing ----

void BtlMenu_BeginDraw(GAddr) {
    GsQword *p = Dma_BeginDirect();
    // Writes the default environment into the same packet and moves p past it. The two register
    // writes that follow must come later, or the defaults would replace them.
    Gfx_PutDefaultEnv(&p);
    p[0].d[0] = Gif_Tag(2, 1, 0, 1);
    p[0].d[1] = kGifAd;
    p[1].d[0] = 0;
    p[1].d[1] = kGsTest_1;
    p[2].d[0] = 0x1310000E0ull;
    p[2].d[1] = kGsZbuf_1;
    Dma_EndDirect(p + 3);
}
void BtlMenu_EndDraw(GAddr) {}

void BtlMenu_UploadTex() {
    if (const TexFile *f = MenuTex()) TexFile_UploadAll(f, kTbp, kCbp);
}

// The picture and the palette come from separate entries, so one picture can appear in several
// colours, as the page tabs do. 0 means that one of the entries is missing.
u64 BtlMenu_GetTex0(int tex, int clut) {
    const TexFile *f = MenuTex();
    const TexEntry *e = TexFile_Entry(f, tex), *pe = TexFile_Entry(f, clut);
    return e && pe ? Tex0Of(e, pe) : 0;
}
u64 BtlText_GetTex0(int part) { return BtlMenu_GetTex0(part, part); }

void BtlMenu_PutSprite(GAddr, int x0, int y0, int x1, int y1, int uLeft, int vTop, int uRight, int vBottom, u32 color,
                       int tex, int clut) {
    // Reported before the entries are looked up, so a test sees the sprite even without a texture
    // file.
    if (sTrace) sTrace(0, tex, x0, y0, x1, y1);
    const TexFile *f = MenuTex();
    const TexEntry *e = TexFile_Entry(f, tex), *pe = TexFile_Entry(f, clut);
    // An entry the texture file lacks draws nothing.
    if (!e || !pe) return;
    WriteSprite(x0, y0, x1, y1, uLeft, vTop, uRight, vBottom, color, Tex0Of(e, pe));
}

void BtlMenu_PutMirrored(GAddr pkt, int x0, int x1, int y0, int y1, u32 color, int tex, int clut, int halves) {
    const int hw = (x1 - x0) / 2, hh = (y1 - y0) / 2;
    // With halves, each side shows the picture over its full height, and the right side runs u
    // backwards to mirror it. An odd width or height loses its last pixel here.
    if (halves) {
        BtlMenu_PutSprite(pkt, x0, y0, x0 + hw, y0 + 2 * hh, 0, 0, 2 * hw, 2 * hh, color, tex, clut);
        BtlMenu_PutSprite(pkt, x0 + hw, y0, x0 + 2 * hw, y0 + 2 * hh, 2 * hw, 0, 0, 2 * hh, color, tex, clut);
        return;
    }
    // Without halves the picture is one corner, and the other three quarters swap their u or v
    // ends to mirror it. The far edges use x1 and y1, so an odd size is still covered completely.
    BtlMenu_PutSprite(pkt, x0, y0, x0 + hw, y0 + hh, 0, 0, hw, hh, color, tex, clut);
    BtlMenu_PutSprite(pkt, x0 + hw, y0, x1, y0 + hh, hw, 0, 0, hh, color, tex, clut);
    BtlMenu_PutSprite(pkt, x0, y0 + hh, x0 + hw, y1, 0, hh, hw, 0, color, tex, clut);
    BtlMenu_PutSprite(pkt, x0 + hw, y0 + hh, x1, y1, hw, hh, 0, 0, color, tex, clut);
}

void BtlMenu_DrawPart(GAddr pkt, int x, int y, int w, int h, int tex, int part, int centred) {
    if (centred) {
        x -= w / 2;
        y -= h / 2;
    }
    // Parts are strips of height h stacked in one picture: part 4 with h = 32 covers texture rows
    // 128 to 160.
    BtlMenu_PutSprite(pkt, x, y, x + w, y + h, 0, part * h, w, (part + 1) * h, kGrey, tex, tex);
}

void BtlMenu_DrawFrame(GAddr pkt, int x0, int x1, int y0, int y1, int kind) {
    BtlMenu_PutMirrored(pkt, x0, x1, y0, y1, kGrey, kind + 1, kind + 1, 0);
}
void BtlMenu_DrawPageBar(GAddr pkt, int x0, int x1, int y0, int y1, int page) {
    // Each page has its own palette, from entry 38 on, shared by its bar and its tab.
    BtlMenu_PutMirrored(pkt, x0 + 4, x1 - 3, y0, y1, kGrey, 4, page + 38, 0);
}
void BtlMenu_DrawPageTab(GAddr pkt, int x, int y, int page) {
    // Tabs are 50 pixels apart: page 2 covers x + 120 to x + 170.
    BtlMenu_PutMirrored(pkt, x + 50 * page + 20, x + 50 * page + 70, y + 6, y + 25, kGrey, 3, page + 38, 1);
}

void BtlMenu_Draw(GAddr, BtlMenu *menu) {
    // DrawAt uses the work without a test when it shows a skill list, so the test has to be made
    // here.
    if (gBtlMenu) DrawAt(menu, 0);
}

namespace {
void DrawMenuPass(BtlMenu *menu) {
    // The textures must be in video memory before the sprites that use them. The font commands
    // queued from here on are sent last, so the text lies over the frames.
    BtlMenu_UploadTex();
    const int from = Font_GetCmdCount();
    BtlMenu_BeginDraw(0);
    BtlMenu_Draw(0, menu);
    BtlMenu_EndDraw(0);
    Font_Flush(from);
}
}  // namespace

void BtlMenu_DrawAll() {
    const BtlMenuWork *w = W();
    // The active flag also hides the menu while a leaf callback that returned 0 has the screen.
    if (!w || !w->active || !w->top) return;
    DrawMenuPass(Port_Ptr<BtlMenu>(w->top));
}

// ---- overlay entry points ----

int BtlMenu_PortLive() { return gBtlMenu && gPortBtlMenuLive == 1 ? 1 : 0; }

// Gives 0 by 0 when the menu is not live, and a null menu also measures 0.
void BtlMenu_PortSize(GAddr menu, int *w, int *h) {
    *w = *h = 0;
    if (!BtlMenu_PortLive()) return;
    BtlMenuWork *wk = W();
    const s32 pad = wk->view.side;
    // Pad 0's texts are measured whoever controls the battle menu. The side is put back at the
    // end, because the running menu still uses it.
    wk->view.side = 0;
    const BtlMenu *m = menu ? Port_Ptr<BtlMenu>(menu) : nullptr;
    *w = BtlMenu_GetWidth(m);
    if (m) *h = BtlMenu_GetHeight(m);
    wk->view.side = pad;
}

void BtlMenu_PortDrawMenu(GAddr menu) {
    if (!BtlMenu_PortLive() || !menu) return;
    BtlMenuWork *wk = W();
    const s32 pad = wk->view.side;
    // Drawn with pad 0's texts and pager. The side must stay 0 until the whole pass is done, since
    // both are looked up while drawing.
    wk->view.side = 0;
    DrawMenuPass(Port_Ptr<BtlMenu>(menu));
    wk->view.side = pad;
}

// ---- sprite text ----

void BtlText_PutSprite(GAddr pkt, int x0, int y0, int x1, int y1, int u, int v, int tw, int th, u32 colour, int part) {
    // The picture would leave the GS coordinate range.
    if (y1 >= 2272 || y0 < -1823 || x0 < -1791 || x1 >= 2304) return;
    // The limits above match the offsets in Xy: 2304 + 1792 and 2272 + 1824 both give 4096, where
    // the coordinate would wrap. A sprite over a limit is dropped as a whole, not cut.
    BtlMenu_PutSprite(pkt, x0, y0, x1, y1, u, v, tw, th, colour, part, part);
}

int BtlText_IsOnScreen(int x0, int y0, int x1, int y1) { return x0 > 0 && y0 > 0 && x1 < 4096 && y1 < 4096 ? 1 : 0; }

void BtlText_PutScissor(GAddr, int x0, int y0, int x1, int y1) {
    // Only the menu's drawing pass writes packets, and it needs the menu's textures.
    if (!MenuTex()) return;
    GsQword *p = Dma_BeginDirect();
    p[0].d[0] = Gif_Tag(1, 1, 0, 1);
    p[0].d[1] = kGifAd;
    // Four 16-bit fields in the order x0, x1, y0, y1. The GS includes both ends, so 0 to 511 and 0
    // to 447 is the full screen.
    p[1].d[0] = static_cast<u64>(static_cast<u16>(x0)) | static_cast<u64>(static_cast<u16>(x1)) << 16 |
                static_cast<u64>(static_cast<u16>(y0)) << 32 | static_cast<u64>(static_cast<u16>(y1)) << 48;
    p[1].d[1] = kGsScissor_1;
    Dma_EndDirect(p + 2);
}

int BtlText_IsNewline(int c) { return c == 10 || c == 13 ? 1 : 0; }

// Needs a text that ends in 0, as there is no other bound. A 13 followed by 10 counts as two line
// ends, so the first call stops at the 10 and the second reaches the next line.
const u16 *BtlText_NextLine(const u16 *p) {
    while (*p && !BtlText_IsNewline(*p)) p++;
    return *p ? p + 1 : p;
}

void BtlText_DrawControls(GAddr pkt, int x0, int x1, int y0, int y1) {
    (void)y1;
    Font_PushStyle();
    Font_SetShadowMode(2);
    Font_SetSpacing(1, 4);
    BtlMenu_DrawPart(pkt, x0 + (x1 - x0) / 2, y0 + 14, 256, 32, 0, 4, 1);
    Font_SetScale(kOne);
    Font_SetColorRGBA(255, 255, 255, 128);
    Font_SetShadowColorRGBA(0, 16, 16, 64);
    // Without progress data the first controls setting is shown.
    const int config = gProgress ? gProgress->unk7D4[8] : 0;
    // If the file has no such text, the heading picture is still drawn and the rest stays empty.
    if (const u16 *s = BtlMenu_GetControlsText(BtlMenu_GetDefaultPadType(), config)) Font_PrintAt(x0 + 16, y0 + 42, s);
    Font_PopStyle();
}

void BtlMenu_SetTraceForTest(BtlMenuTraceFn fn) { sTrace = fn; }
