// The item shop's pack binding and drawing: menu, guide, the two lists, the confirmation window,
// the collection-complete banner and the windows.
#include <cstdio>
#include <cstring>

#include "gfx/flash.h"
#include "gfx/sprite.h"
#include "maths/rand.h"
#include "menu/collection/evo.h"
#include "menu/collection/item_help.h"
#include "menu/collection/shop.h"
#include "menu/core/menu_clip.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/font/font_text.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/overlay/menu_parts.h"
#include "sys/heap.h"
#include "sys/save.h"

namespace {

// Binds the shop's pack to its clips and draws the screen from the state in gShop. Shop_Init
// allocates the record, has the lists built, unpacks the pack, fills one texture table per clip
// and creates clips, windows and text boxes; Shop_Term undoes this. Shop_Draw runs each frame and
// writes the current rows, numbers and icons into the clips before drawing them, so changes to
// cursor or list show up by themselves. The scissor functions are called back by the clips while
// they draw.
constexpr int kShopPage = 38;  // menu layout screen of the shop
constexpr int kBgAlpha = 128;
constexpr int kNameBoxPreset = 6;
constexpr f32 kDimmed = F32(0x3ECCCCCD);     // 0.4
constexpr f32 kRowPixels = F32(0x42000000);  // 32: a list row's height
constexpr f32 kCloudStep = F32(0xBE11A2B4);  // -128/900
constexpr s32 kSheetW = 512, kRowH = 32, kCell = 64, kCostW = 32, kCostH = 42, kDigit = 32;
constexpr int kMoneyDigits = 7, kPercentDigits = 3;
constexpr u32 kRowProp = 0x400;
// Rows on the buy list use kPlateOwned whether the item is owned or not. kPlateEmpty is for places
// past the end of a list and for collection items the player lacks.
constexpr int kPlateOwned = 2, kPlateEmpty = 7;

// Pack sections.
enum : int {
    // The numbers not named here, such as 2 to 5 and 10 to 16, hold textures and appear directly
    // in the pick tables below.
    kSecBg = 1,
    kSecMenuClip = 6,
    kSecGuide0 = 7,
    kSecGuide1 = 8,
    kSecGuideClip = 9,
    kSecBuyClip = 17,
    kSecCollectionClip = 19,
    kSecIconTex = 20,
    kSecMsgWin = 21,
    kSecIconWin = 22,
    kSecHelp = 25,
    kSecSubtitles = 26,
    kSecConfirmClip = 29,
    kSecItemText = 30,
    kSecMsgText = 32,
    kSecBannerClip = 33,
};

// One texture binding: the entry slot of a clip's table takes the given record of the texture file
// in the given pack section.
struct Pick {
    s8 slot, section, record;
};
constexpr Pick kTex0[] = {{0, 31, 0}, {1, 31, 2}, {2, 31, 1}, {3, 31, 3}, {4, 2, 0},  {5, 3, 0},  {6, 2, 2}, {7, 2, 1},
                          {8, 3, 1},  {9, 4, 0},  {10, 5, 0}, {11, 5, 2}, {12, 5, 1}, {13, 4, 1}, {14, 4, 2}};
// Slot 15 is not bound and stays 0 from the cleared record; the same goes for slot 11 of kTex2 and
// slot 1 of kTex4. The slot numbers need not run without gaps.
constexpr Pick kTex1[] = {{0, 13, 4},  {1, 10, 0},  {2, 11, 0},  {3, 11, 1},  {4, 11, 2},  {5, 12, 0},  {6, 12, 1},
                          {7, 13, 0},  {8, 13, 2},  {9, 14, 1},  {10, 13, 1}, {11, 13, 3}, {12, 14, 0}, {13, 16, 0},
                          {14, 16, 0}, {16, 15, 1}, {17, 15, 0}, {18, 12, 2}, {19, 14, 2}, {20, 24, 1}};
constexpr Pick kTex2[] = {{0, 13, 4},  {1, 18, 1},  {2, 18, 0},  {3, 13, 0},  {4, 13, 2},  {5, 14, 1},
                          {6, 13, 1},  {7, 13, 3},  {8, 14, 0},  {9, 16, 0},  {10, 16, 0}, {12, 15, 1},
                          {13, 15, 0}, {14, 11, 0}, {15, 11, 1}, {16, 11, 2}, {17, 24, 1}};
constexpr Pick kTex4[] = {{0, 27, 0}, {2, 27, 1}, {3, 28, 0}, {4, 27, 2}, {5, 28, 1}};
constexpr Pick kTex5[] = {{0, 14, 3}};

// Nothing checks the slot against the table's size, so the table in Shop must have room for the
// highest slot of its picks.
template <size_t N>
void Fill(GAddr res, GAddr *table, const Pick (&picks)[N]) {
    for (const Pick &p : picks) table[p.slot] = MenuPack_TexEntry(MenuPack_TexFile(res, p.section), p.record);
}

// The guides' clips and the figure in the cloud window (labels of the family's clip data).
constexpr const char *kGuideParent[2] = {"mc_guide_1", "mc_guide_2"};
// Shop_Draw recognises the figure by comparing this pointer, not the text, so the loop there must
// use this constant and not a second literal.
constexpr const char *kCloudFigure = "mc_bg_chara";

SaveData *Save() { return gSaveData.get(); }
bool Owned(int item) {
    const SaveData *s = Save();
    return s && item >= 0 && item < kSaveItemCount && (s->item[item] & kSaveItemOwned);
}
bool IsNew(int item) {
    const SaveData *s = Save();
    return s && item >= 0 && item < kSaveItemCount && (s->item[item] & kSaveItemNew);
}
// Needs a live gShop, unlike the function of the same name beside the shop's rules.
const ItemTblEntry *Table() { return Port_Ptr<const ItemTblEntry>(gShop->items); }

void Uv(Flash *f, const char *parent, const char *name, s32 x0, s32 y0, s32 x1, s32 y1) {
    gEvo.clipUv(f, parent, name, x0, y0, x1, y1);
}
void Show(Flash *f, const char *parent, const char *name, bool on) { gEvo.clipProps(f, parent, name, kEvoShown, on); }

// Picture and cost icon of an item on a row plate.
void ItemCells(Flash *f, const char *plate, int item, bool costShown) {
    // Icons are cut from sheets by cell. Type 2 takes x 128 to 192. The cost sheet has one column
    // per slot count and one row per class: 3 slots in class 1 take x 64 to 96 and y 42 to 84. An
    // item with 0 slots has no column, so its cost icon is hidden, as it is for a missing row.
    const ItemTblEntry *row = ItemTbl_Row(Table(), item);
    const s32 type = row ? row->type : 0, slots = row ? row->slots : 0;
    Uv(f, plate, "mc_icon_item_type", kCell * type, 0, kCell * type + kCell, kCell);
    if (costShown && slots) {
        const s32 c = ItemTbl_GetClass(item, Table());
        Uv(f, plate, "mc_icon_item_cost", kCostW * (slots - 1), kCostH * c, kCostW * slots, kCostH * c + kCostH);
        Show(f, plate, "mc_icon_item_cost", true);
    } else {
        Show(f, plate, "mc_icon_item_cost", false);
    }
}

// Fills one plate with the item at index of the current tab. An index outside the tab, as in a
// list shorter than the window, gives an empty plate with its cost icon and new mark hidden.
void DrawRow(int n, Flash *f, const char *plate, int index, TextBox *box) {
    const ShopList &l = gShop->list[n];
    const int t = l.tab;
    gEvo.clipProps(f, nullptr, plate, kRowProp, n == 1);
    if (index < 0 || index >= l.count[t]) {
        gEvo.clipTex(f, plate, "mc_list_plate_off", kPlateEmpty);
        Show(f, plate, "mc_icon_item_cost", false);
        Show(f, plate, "mc_font_new", false);
        return;
    }
    const int item = l.ids[t][index];
    const bool owned = Owned(item);
    if (n == 1) {
        gEvo.clipTex(f, plate, "mc_list_plate_off", owned ? kPlateOwned : kPlateEmpty);
        // An item not owned shows a fixed placeholder line instead of its name, and ItemCells
        // hides its cost.
        gEvo.clipText(f, plate, "mc_dammy_text", owned ? item : kShopNotOwnedLine, box);
        ItemCells(f, plate, item, owned);
    } else {
        // Dimmed rows are the ones InputBuy refuses. An item that is merely too expensive stays
        // bright, since price is not tested here.
        gEvo.clipColor(f, nullptr, plate, owned || !Shop_CanBuy(item, Table()) ? kDimmed : kOne);
        gEvo.clipTex(f, plate, "mc_list_plate_off", kPlateOwned);
        gEvo.clipText(f, plate, "mc_dammy_text", item, box);
        ItemCells(f, plate, item, true);
    }
    Show(f, plate, "mc_font_new", IsNew(item));
}

// Writes a list's state into its clip: tabs, visible rows, the spare row, price, arrows and scroll
// bar. It draws nothing itself; Shop_Draw does that afterwards.
void DrawList(int n) {
    Shop *s = gShop.get();
    ShopList &l = s->list[n];
    Flash *f = &s->flash[n + 1];
    const int t = l.tab;
    char name[32];
    for (int i = 0; i < kShopTabs; i++) {
        snprintf(name, sizeof name, "mc_tab_btn_%d", i);
        Uv(f, name, "mc_icon_tab_off", kCell * i, 0, kCell * i + kCell, kCell);
        Uv(f, name, "mc_icon_tab_on", kCell * i, 0, kCell * i + kCell, kCell);
        Show(f, name, "mc_font_new_tab", false);
    }
    Uv(f, nullptr, "mc_tab_text", 0, kRowH * t, 256, kRowH * t + kRowH);
    if (n == 0) {
        // The sixth plate shows the item last bought, apart from the scrolling rows, with text box
        // 13 to itself.
        const char *plate = "mc_list_plate_6";
        gEvo.clipTex(f, plate, "mc_list_plate_off", kPlateOwned);
        ItemCells(f, plate, s->item, true);
        Show(f, plate, "mc_font_new", false);
        gEvo.clipText(f, plate, "mc_dammy_text", s->item, &s->box[13]);
    }
    // The collection uses boxes 0 to 7 and the buy list 8 to 12. Each list needs one box per
    // visible row plus one for the spare plate, so more rows also need more boxes and new
    // rectangles in Shop_Init.
    const int boxBase = n == 1 ? 0 : 8;
    for (int i = 0; i < l.rows; i++) {
        snprintf(name, sizeof name, "mc_list_plate_%d", i + 1);
        // Only the end rows get the scissor callbacks. They belong together: one narrows the
        // drawing to the list area, the other restores the whole screen.
        if (i == 0 || i == l.rows - 1) {
            const FlashRef r = [&] {
                FlashRef ref{-1, 0};
                Flash_FindLabel(f, nullptr, name, &ref);
                return ref;
            }();
            Flash_ClipSetCallbackA(f, &r, Shop_SetListScissor, 0);
            Flash_ClipSetCallbackB(f, &r, Shop_ResetScissor, 0);
        }
        DrawRow(n, f, name, l.top[t] + i, &s->box[boxBase + i]);
    }
    snprintf(name, sizeof name, "mc_list_plate_%d", l.rows + 1);
    // The spare plate shows the row that left the window in the last scroll, as left in extra by
    // StepRow, PageUp or PageDown.
    DrawRow(n, f, name, l.extra, &s->box[boxBase + l.rows]);
    const int item = l.count[t] > 0 ? l.ids[t][l.cur[t]] : -1;
    const ItemTblEntry *row = item >= 0 ? ItemTbl_Row(Table(), item) : nullptr;
    Num_Draw(f, "mc_shop_num_%d", 1, kMoneyDigits, row ? ItemTbl_Price(row) : 0, kDigit, kDigit, 0);
    Uv(f, "mc_menu_yajirusi", "mc_menu_yajirusi_up", 0, 32, 32, 64);
    Show(f, "mc_menu_yajirusi", "mc_menu_yajirusi_up", l.top[t] > 0);
    Uv(f, "mc_menu_yajirusi", "mc_menu_yajirusi_down", 32, 32, 64, 64);
    // Hidden for a list shorter than the window and when the window ends at the last item. With 4
    // rows and 9 items, bottom 3 shows the arrow and bottom 8 hides it.
    Show(f, "mc_menu_yajirusi", "mc_menu_yajirusi_down", l.count[t] >= l.rows && l.bottom[t] + 1 != l.count[t]);
    // Never less than the window, so an empty tab does not divide by zero and a short list gives a
    // full-length bar.
    const int d = l.count[t] > l.rows ? l.count[t] : l.rows;
    const f32 fd = f32::fromInt(d);
    // Length follows the visible share and offset the scroll position. With 4 rows, rowsF 4.0 and
    // 16 items the scale is 4 * 4 / 16 = 1; at top 8 the bar sits 4 * 32 * 8 / 16 = 64 pixels
    // down.
    gEvo.clipScale(f, nullptr, "mc_scroll_bar_point", kOne, l.rowsF * f32::fromInt(l.rows) / fd);
    gEvo.clipOffset(f, nullptr, "mc_scroll_bar_point", 0, (l.rowsF * kRowPixels * f32::fromInt(l.top[t]) / fd).toInt());
}

}  // namespace

// The open list is told from the menu cursor, which cannot change while a list is open. The two
// areas differ only in their lower edge, which must agree with the text box rectangles in
// Shop_Init.
void Shop_SetListScissor(u32) {
    const s32 c = gShop ? gShop->cursor[0] : -1;
    if (c == 0) Sprite_SetScissor(0, 512, 134, 278);
    else if (c == 1) Sprite_SetScissor(0, 512, 134, 383);
}
void Shop_SetWindowScissor(u32) { Sprite_SetScissor(164, 449, 61, 301); }
void Shop_ResetScissor(u32) { Sprite_SetScissor(0, 511, 0, 447); }

// Changes the guide and binds the new one's textures. Guide 1 uses slots 1 and 2 of the table,
// guide 0 slots 3 and 4; the other pair is set to 0, and slot 0 is shared.
void Shop_SwapGuide() {
    Shop *s = gShop.get();
    s->guide ^= 1;
    const GAddr file = s->guideRes[s->guide];
    s->tex3[0] = MenuPack_TexEntry(file, 0);
    const int on = s->guide == 0 ? 3 : 1, off = s->guide == 0 ? 1 : 3;
    s->tex3[on] = MenuPack_TexEntry(file, 1);
    s->tex3[on + 1] = MenuPack_TexEntry(file, 3);
    s->tex3[off] = s->tex3[off + 1] = 0;
}

// Returns 1 with a shop ready to run, or 0 with nothing left allocated. Without its pack the shop
// gets as far as the text boxes and is then taken down through Shop_Term.
int Shop_Init(int section) {
    const GAddr a = Heap_Alloc(sizeof(Shop), 16, 0, kHeapAny);
    if (!a) {
        Port_Log(LogArea::Menu, LogLevel::Error, LogStream::Err, "qor: item shop: no room in the game heap\n");
        return 0;
    }
    // The cleared state is relied on: no sequence, no timer, no flags, and the first plate under
    // each cursor.
    memset(Port_Ptr<Shop>(a), 0, sizeof(Shop));
    gShop.addr = a;
    Shop *s = gShop.get();
    const ItemTblEntry *rows = ItemTbl_Rows();
    s->items = rows ? Port_Addr(rows) : 0;
    s->pack = MenuPack_Entry(gMenuArc7, section);
    s->res = s->pack ? Sprite_Unpack(s->pack, 0, 0, nullptr) : 0;
    // Must come before the lists are built, because it can raise the stock level that decides what
    // is on sale.
    Shop_CheckStockLevel();
    Shop_BuildLists();
    // No line has been spoken yet; 0 would look like guide 0's first line.
    s->voiceLine = -1;
    // Whole-program test runs follow the shop by this line.
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(ShopOpens, Save() ? Save()->money : 0, s->owned, s->total);
    if (s->res) {
        const GAddr res = s->res;
        Fill(res, s->tex0, kTex0);
        Fill(res, s->tex1, kTex1);
        Fill(res, s->tex2, kTex2);
        Fill(res, s->tex4, kTex4);
        Fill(res, s->tex5, kTex5);
        s->guideRes[0] = MenuPack_TexFile(res, kSecGuide0);
        s->guideRes[1] = MenuPack_TexFile(res, kSecGuide1);
        s->bg = MenuPack_TexFile(res, kSecBg);
        s->msgText = MenuPack_Entry(res, kSecMsgText);
        s->subtitles = MenuPack_Entry(res, kSecSubtitles);
        s->itemText = MenuPack_Entry(res, kSecItemText);
        MsgWin_Init(MenuPack_Entry(res, kSecMsgWin), s->msgText, 1);
        MsgWin_Open();
        IconWin_Init(MenuPack_Entry(res, kSecIconWin), MenuPack_TexFile(res, kSecIconTex));
        IconWin_Open();
        ItemHelp_Init(MenuPack_Entry(res, kSecHelp));
        const struct {
            int section;
            GAddr *table;
        } clips[kShopClips] = {{kSecMenuClip, s->tex0},  {kSecBuyClip, s->tex1},     {kSecCollectionClip, s->tex2},
                               {kSecGuideClip, s->tex3}, {kSecConfirmClip, s->tex4}, {kSecBannerClip, s->tex5}};
        for (int k = 0; k < kShopClips; k++) {
            Flash_Create(&s->flash[k], MenuPack_Entry(res, clips[k].section), Port_Addr(clips[k].table));
            Flash_Play(&s->flash[k], 1);
        }
    } else {
        Port_Log(LogArea::Menu, LogLevel::Error, LogStream::Err,
                 "qor: item shop: section %d of the customisation archive is missing or damaged\n", section);
    }
    // The swap below flips this value, which leaves the choice just as random and binds the
    // textures at the same time.
    s->guide = static_cast<s32>(Rand_Range(2));
    Shop_SwapGuide();
    for (int k = 0; k < kShopBoxes; k++) {
        TextBox_Init(&s->box[k], s->itemText, kNameBoxPreset);
        TextBox_SetUnk80(&s->box[k], 1);
        // The rectangles match the scissor areas of the two lists. Box 13, for the bought item,
        // does not scroll with a list and gets none.
        if (k < 8) TextBox_SetRect(&s->box[k], 0, 512, 134, 383);
        else if (k < 13) TextBox_SetRect(&s->box[k], 0, 512, 134, 278);
    }
    if (!s->res) {
        // Nothing to show: leave at once.
        Shop_Term();
        return 0;
    }
    return 1;
}

void Shop_Term() {
    Shop *s = gShop.get();
    if (!s) return;
    // Clips and windows exist only if the pack was unpacked. They are ended before its memory is
    // released, and the record that holds the clips goes last.
    if (s->res) {
        ItemHelp_Term();
        MsgWin_Term();
        IconWin_Term();
        for (Flash &f : s->flash) Flash_Destroy(&f);
        Heap_Free(s->res);
    }
    Heap_Free(gShop.addr);
    gShop = {};
}

// Draws one frame from gShop without changing cursors, level or sequence, so it can also run while
// the shop is held.
void Shop_Draw() {
    Shop *s = gShop.get();
    Port_MenuPage(kShopPage);
    Port_MenuFill(1);
    if (s->bg) Sprite_DrawPicture(Port_Ptr<TexFile>(s->bg), 0, 0, kBgAlpha);
    Port_MenuFill(0);
    Flash *menu = &s->flash[0];
    for (int i = 1; i <= 2; i++) {
        char plate[32];
        snprintf(plate, sizeof plate, "menu_plate_%d", i);
        Uv(menu, plate, "mc_menu_text_off", 0, kRowH * (i - 1), kSheetW, kRowH * i);
        Uv(menu, plate, "mc_menu_text_on", 0, kRowH * (i - 1), kSheetW, kRowH * i);
    }
    const SaveData *save = Save();
    Num_Draw(menu, "mc_pay_num_%d", 1, kMoneyDigits, save ? save->money : 0, kDigit, kDigit, 0);
    Num_Draw(menu, "mc_item_num_%d", 1, kPercentDigits, s->percent, kDigit, kDigit, 0);
    const FlashUv cloudUv{0, 0, kSheetW, 128, 0};
    for (const char *name : {"mc_bg_cloud", kCloudFigure}) {
        FlashRef r{-1, 0};
        Flash_FindLabel(menu, nullptr, name, &r);
        Flash_ClipSetCallbackA(menu, &r, Shop_SetWindowScissor, 0);
        Flash_ClipSetCallbackB(menu, &r, Shop_ResetScissor, 0);
        // Only the cloud scrolls; the figure shares its window scissor but not the movement.
        if (name != kCloudFigure) FlashAnim_Scroll(menu, &r, &cloudUv, &s->cloud, nullptr, kCloudStep, kZero);
    }
    {
        char eye[32], mouth[32];
        const char *parent = kGuideParent[s->guide & 1];
        snprintf(eye, sizeof eye, "%s_eye", parent);
        snprintf(mouth, sizeof mouth, "%s_mouth", parent);
        FlashRef e{-1, 0}, m{-1, 0};
        Flash_FindLabel(&s->flash[3], parent, eye, &e);
        Flash_FindLabel(&s->flash[3], parent, mouth, &m);
        // Blinking and talking apply to the present guide's clip, as the parent name is chosen
        // from guide.
        FlashAnim_Blink(&s->flash[3], &e, &s->blink, 0);
        FlashAnim_Talk(&s->flash[3], &m, &s->talk, 0);
    }
    if (s->flags & kShopBuyShown) DrawList(0);
    if (s->flags & kShopCollectionShown) DrawList(1);
    for (int i = 1; i <= 3; i++) {
        char plate[32];
        snprintf(plate, sizeof plate, "mc_reconfir_plate_%d", i);
        Uv(&s->flash[4], plate, "mc_reconfir_text_on", 0, kRowH * (i - 1), 256, kRowH * i);
        Uv(&s->flash[4], plate, "mc_reconfir_text_off", 0, kRowH * (i - 1), 256, kRowH * i);
    }
    if (s->res) IconWin_Draw();
    const bool aside = s->flags & kShopGuideAside;
    // The message window goes beneath the clips while the guide is aside and on top of them
    // otherwise. It is drawn once in either case.
    if (aside && s->res) MsgWin_Draw(0, 0, s->voiceLine);
    for (int k : {0, 2, 1, 3}) Flash_Draw(&s->flash[k]);
    if (!aside && s->res) MsgWin_Draw(0, 0, s->voiceLine);
    // Flushed before the confirmation window and the banner, so that these come after the text of
    // the lists.
    Font_FlushAll();
    Flash_Draw(&s->flash[4]);
    Flash_Draw(&s->flash[5]);
    ItemHelp_Draw(s->helpItem);
    Port_MenuPage(0);
}
