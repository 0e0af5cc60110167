// The fighter customisation screen's drawing: the face, names and status of the main panel, the
// amount, the grid's chips, and the slot and item lists.
#include <cstdio>

#include "gfx/sprite.h"
#include "menu/collection/evo.h"
#include "menu/collection/ftr_cust.h"
#include "menu/collection/item_help.h"
#include "menu/collection/password_window.h"
#include "menu/core/menu_clip.h"
#include "menu/font/font_text.h"
#include "port/overlay/menu_parts.h"
#include "sys/save.h"

namespace {

constexpr int kCustomPage = 37;  // menu layout screen of the customisation
constexpr int kBgAlpha = 128;
constexpr f32 kDimmed = F32(0x3ECCCCCD);     // 0.4
constexpr f32 kFaceStep = F32(0x3D99999A);   // 0.075 a frame: in 14 frames
constexpr f32 kBarFull = F32(0x40D51EB8);    // 6.66
constexpr f32 kRowPixels = F32(0x42000000);  // 32: a list row's height
constexpr s32 kCell = 64, kRow = 32, kCostW = 32, kCostH = 42, kAbilityRow = 20;
constexpr int kMoneyDigits = 7, kAmountDigits = 5, kExpDigits = 7;
constexpr u32 kRowProp = 0x400, kMaskProps = 0x102, kChipProp = 0x80;
// These are texture slots for a list row's plate, chosen by whether the row holds an item, is
// empty, is not owned or lies beyond the end.
constexpr int kPlateOwned = 2, kPlateFilled = 4, kPlateEmpty = 5, kPlateNotOwned = 6, kPlateBeyond = 7;
constexpr int kNumStars = 3, kCapacityStars = 7, kChipClips = 14;

SaveData *Save() { return gSaveData.get(); }
bool Owned(int item) {
    const SaveData *s = Save();
    return s && item >= 0 && item < kSaveItemCount && (s->item[item] & kSaveItemOwned);
}
bool IsNew(int item) {
    const SaveData *s = Save();
    return s && item >= 0 && item < kSaveItemCount && (s->item[item] & kSaveItemNew);
}
// Unlike the helper of the same name in the rules, this one gives null without a table, and
// ItemCells then hides the icons.
const ItemTblEntry *Table(const FtrCust *c) { return c->items ? Port_Ptr<const ItemTblEntry>(c->items) : nullptr; }

void Uv(Flash *f, const char *parent, const char *name, s32 x0, s32 y0, s32 x1, s32 y1) {
    gEvo.clipUv(f, parent, name, x0, y0, x1, y1);
}
void Show(Flash *f, const char *parent, const char *name, bool on) { gEvo.clipProps(f, parent, name, kEvoShown, on); }

// A digit of a 4-column sheet.
void DigitCell(Flash *f, const char *parent, const char *name, int n, s32 size) {
    // With size 32, digit 6 lies in column 2 of row 1, so x 64 to 96 and y 32 to 64. The clip
    // shows one cell, so values are expected to be single digits.
    Uv(f, parent, name, size * (n % 4), size * (n / 4), size * (n % 4) + size, size * (n / 4) + size);
}

// Picture and cost icon of an item on a row plate (none for an empty row).
void ItemCells(FtrCust *c, Flash *f, const char *plate, int item, bool costShown) {
    // An empty row arrives as -1, since a set stores the item number plus 1; it gives no table row
    // and both icons are hidden.
    const ItemTblEntry *row = item >= 0 && Table(c) ? ItemTbl_Row(Table(c), item) : nullptr;
    Show(f, plate, "mc_icon_item_type", row != nullptr);
    if (!row) {
        Show(f, plate, "mc_icon_item_cost", false);
        return;
    }
    Uv(f, plate, "mc_icon_item_type", kCell * row->type, 0, kCell * row->type + kCell, kCell);
    // The test for slots is needed because the cost sheet has no column for 0. An item of 2 slots
    // and class 1 takes x 32 to 64 and y 42 to 84.
    if (costShown && row->slots) {
        const s32 cls = ItemTbl_GetClass(item, Table(c));
        Uv(f, plate, "mc_icon_item_cost", kCostW * (row->slots - 1), kCostH * cls, kCostW * row->slots,
           kCostH * cls + kCostH);
        Show(f, plate, "mc_icon_item_cost", true);
    } else {
        Show(f, plate, "mc_icon_item_cost", false);
    }
}

void ListRow(FtrCust *c, Flash *f, const char *plate, int index, TextBox *box) {
    const FtrItemList &l = c->list;
    const int t = l.tab;
    gEvo.clipProps(f, nullptr, plate, kRowProp, 1);
    Show(f, plate, "mc_icon_custom", false);
    // An index outside the tab, negative ones included, gets the plain end plate. Returning here
    // leaves the plate's colour and text as they were.
    if (index < 0 || index >= l.count[t]) {
        gEvo.clipTex(f, plate, "mc_list_plate_off", kPlateBeyond);
        ItemCells(c, f, plate, -1, false);
        Show(f, plate, "mc_font_new", false);
        return;
    }
    const int item = l.ids[t][index];
    const bool owned = Owned(item);
    // Only an owned item that cannot be equipped now is dimmed; one not owned keeps full
    // brightness and is told apart by its plate instead.
    gEvo.clipColor(f, nullptr, plate, !owned || FtrCust_CanEquip(c, item) ? kOne : kDimmed);
    gEvo.clipTex(f, plate, "mc_list_plate_off", owned ? kPlateOwned : kPlateNotOwned);
    // An item not owned still shows its type picture, but its cost stays hidden.
    ItemCells(c, f, plate, item, owned);
    Show(f, plate, "mc_font_new", IsNew(item));
    // kFtrItems is the text line for "no item to name", used here for an item not owned and in the
    // other views for an empty row.
    gEvo.clipText(f, plate, "mc_dammy_text", owned ? item : kFtrItems, box);
}

void ItemListView(FtrCust *c) {
    Flash *f = &c->flash[2];
    FtrItemList &l = c->list;
    const int t = l.tab;
    {
        // The first plate shows the item now held by the edited row, so the scrolling list begins
        // at plate 2.
        const char *plate = "mc_list_plate_1";
        Show(f, plate, "mc_font_new", false);
        gEvo.clipTex(f, plate, "mc_list_plate_off", c->curItem ? kPlateFilled : kPlateEmpty);
        Show(f, plate, "mc_icon_custom", false);
        ItemCells(c, f, plate, c->curItem - 1, true);
        gEvo.clipText(f, plate, "mc_dammy_text", c->curItem ? c->curItem - 1 : kFtrItems, &c->box[2]);
    }
    char name[32];
    // One plate more than the visible rows is filled; it shows the row given by l.edge.
    for (int k = 0; k <= kFtrListRows; k++) {
        snprintf(name, sizeof name, "mc_list_plate_%d", k + 2);
        // The first, the last and the extra plate lie at the ends of the list, so only these are
        // cut to the list's window. The second callback opens the full screen again after each.
        if (k == 0 || k >= kFtrListRows - 1) {
            FlashRef r{-1, 0};
            Flash_FindLabel(f, nullptr, name, &r);
            Flash_ClipSetCallbackA(f, &r, FtrCust_SetListScissor, 0);
            Flash_ClipSetCallbackB(f, &r, FtrCust_ResetScissor, 0);
        }
        // The list uses text boxes from 3 on, after the two names and the current item; the slot
        // list uses those from 10 on.
        ListRow(c, f, name, k < kFtrListRows ? l.top[t] + k : l.edge, &c->box[3 + k]);
    }
    for (int k = 0; k < 3; k++) {
        snprintf(name, sizeof name, "mc_tab_btn_%d", k);
        // The fourth tab stands apart from the other three: while it is open they are dimmed, and
        // otherwise it is dimmed.
        gEvo.clipColor(f, nullptr, name, t == 3 ? kDimmed : kOne);
        Uv(f, name, "mc_icon_tab_off", kCell * k, 0, kCell * k + kCell, kCell);
        Uv(f, name, "mc_icon_tab_on", kCell * k, 0, kCell * k + kCell, kCell);
        Show(f, name, "mc_font_new_tab", false);
    }
    gEvo.clipColor(f, nullptr, "mc_tab_btn_3", t == 3 ? kOne : kDimmed);
    Uv(f, "mc_tab_btn_3", "mc_icon_tab_off", 192, 0, 256, 64);
    Uv(f, "mc_tab_btn_3", "mc_icon_tab_on", 192, 0, 256, 64);
    Uv(f, nullptr, "mc_tab_text", 0, kRow * t, 256, kRow * t + kRow);
    Uv(f, "mc_menu_yajirusi", "mc_menu_yajirusi_up", 0, 32, 32, 64);
    Show(f, "mc_menu_yajirusi", "mc_menu_yajirusi_up", l.top[t] > 0);
    Uv(f, "mc_menu_yajirusi", "mc_menu_yajirusi_down", 32, 32, 64, 64);
    // l.bottom is the index of the last row shown, so with 10 items the lower arrow disappears
    // once it reaches 9.
    Show(f, "mc_menu_yajirusi", "mc_menu_yajirusi_down", l.bottom[t] + 1 != l.count[t]);
    // An empty or short tab divides by the rows instead of its count.
    const int d = l.count[t] > l.rows ? l.count[t] : l.rows;
    const f32 fd = f32::fromInt(d);
    // The point's height follows the share of the list in view: with twice as many items as rows
    // it is half of rowsF, and with a short tab the full rowsF.
    gEvo.clipScale(f, nullptr, "mc_scroll_bar_point", kOne, l.rowsF * f32::fromInt(l.rows) / fd);
    // The offset is the same share in pixels, 32 to a row: when half the items lie above the view,
    // the point starts half of rowsF * 32 down.
    gEvo.clipOffset(f, nullptr, "mc_scroll_bar_point", 0, (l.rowsF * kRowPixels * f32::fromInt(l.top[t]) / fd).toInt());
    gEvo.clipColor(f, nullptr, "mc_scroll_bar_point", l.count[t] > l.rows ? kOne : kDimmed);
}

void SlotListView(FtrCust *c) {
    Flash *f = &c->flash[2];
    const u16 *set = FtrCust_Set(c);
    char name[32];
    for (int i = 0; i < kFtrSetRows; i++) {
        snprintf(name, sizeof name, "mc_list_plate_%d", i + 1);
        const int id = set ? set[i] : 0;
        Show(f, name, "mc_font_new", false);
        // The special row lies after the normal ones but can always be used, so the limit of
        // usable rows does not apply to it.
        const bool beyond = i != kFtrSpecialRow && i >= c->rowsUsed;
        gEvo.clipTex(f, name, "mc_list_plate_off", beyond ? kPlateBeyond : id ? kPlateFilled : kPlateEmpty);
        gEvo.clipTex(f, name, "mc_list_plate_on", id ? 0 : 1);
        // cur[8] chooses both the action's icon and the header text. Its icon follows the cursor,
        // except for action 3, where it appears on each row.
        Show(f, name, "mc_icon_custom", i == c->cur[3] || c->cur[8] == 3);
        Uv(f, name, "mc_icon_custom", kCell * c->cur[8], 0, kCell * c->cur[8] + kCell, kCell);
        ItemCells(c, f, name, id - 1, true);
        gEvo.clipText(f, name, "mc_dammy_text", id ? id - 1 : kFtrItems, &c->box[10 + i]);
    }
}

void Status(FtrCust *c) {
    Flash *f = &c->flash[0];
    char parent[40];
    gEvo.clipTex(f, nullptr, "mc_status_attribute", c->kind);
    for (int k = 1; k <= 4; k++) {
        snprintf(parent, sizeof parent, "mc_status_ability_base1_%d", k);
        Uv(f, parent, "mc_text_ability_1", 0, kAbilityRow * (k - 1), 128, kAbilityRow * k);
        for (int n = 1; n <= kNumStars; n++) {
            char star[40];
            snprintf(star, sizeof star, "mc_status_ability_plus_%d", n);
            // A bonus of 2 lights plus stars 1 and 2, while -2 lights minus stars 1 and 2, since
            // -2 < 0 and -2 < -1 hold but -2 < -2 does not. Values beyond 3 either way show three
            // stars.
            Show(f, parent, star, c->bonus[k] > n - 1);
            snprintf(star, sizeof star, "mc_status_ability_minus_%d", n);
            Show(f, parent, star, c->bonus[k] < 1 - n);
        }
    }
    Uv(f, "mc_status_ability_base2_1", "mc_text_ability_2", 0, 0, 128, kAbilityRow);
    // bonus[0] has a row of its own with clip numbers 4 to 10, so the number is shifted by 3: a
    // bonus of 2 lights stars 4 and 5.
    for (int n = 4; n <= 3 + kCapacityStars; n++) {
        char star[40];
        snprintf(star, sizeof star, "mc_status_ability_plus_%d", n);
        Show(f, "mc_status_ability_base2_1", star, c->bonus[0] >= n - 3);
    }
    DigitCell(f, nullptr, "mc_ability_limit_big_num", c->capacity, kCell);
    // The limit-up animation carries its own copies of both digits, so they have to be set along
    // with those of the panel.
    DigitCell(f, "mc_ability_limit_up", "mc_ability_limit_big_num_1", c->capacity, kCell);
    DigitCell(f, nullptr, "mc_ability_limit_s_num", c->fits, kRow);
    DigitCell(f, "mc_ability_limit_up", "mc_ability_limit_s_num_1", c->fits, kRow);
    Uv(f, nullptr, "mc_text_power_1", 0, 32, 256, 64);
    const int mode = c->nextExp == 0 ? 2 : 0;
    Num_DrawChild(f, "mc_status_power_base", "mc_exp_num_%d", 1, kExpDigits, c->exp, kRow, kRow, mode, 0);
    Num_DrawChild(f, "mc_status_power_base", "mc_next_num_%d", 1, kExpDigits, c->nextExp, kRow, kRow, mode, 0);
    // FtrCust_RefreshStatus leaves expBar at 0 when there is no next threshold, so the full bar at
    // the highest level has to be chosen here.
    gEvo.clipScale(f, nullptr, "mc_exp_bar_point", c->nextExp ? c->expBar : kBarFull, kOne);
}

}  // namespace

// Keeps rows at the ends of the list inside y 198 to 412 while they are drawn.
void FtrCust_SetListScissor(u32) { Sprite_SetScissor(0, 512, 198, 412); }
void FtrCust_ResetScissor(u32) { Sprite_SetScissor(0, 511, 0, 447); }

// Writes the state of this frame into the clips of all three movies, so it has to run before they
// are drawn. It also moves the face fade on by one step per call.
void FtrCust_Refresh(FtrCust *c) {
    Flash *f0 = &c->flash[0];
    char name[32];
    // 1. Face and names.
    if (c->side.flags & kFtrFaceReady) {
        // Thirteen steps reach 0.975 and the fourteenth would give 1.05, so the next test cuts it
        // to 1.
        c->faceAlpha += kFaceStep;
        if (c->faceAlpha > kOne) c->faceAlpha = kOne;
    } else {
        // Falling back to 0 while no face is ready makes the next one fade in from the start.
        c->faceAlpha = kZero;
    }
    gEvo.clipAlpha(f0, nullptr, "mc_single_chara_l", c->faceAlpha);
    gEvo.clipText(f0, nullptr, "mc_name_text_l", c->chara, &c->box[0]);
    gEvo.clipText(f0, nullptr, "mc_form_text_l", c->chara, &c->box[1]);
    // 2. Menu plates; payment is dimmed at the highest level.
    for (int i = 1; i <= 3; i++) {
        snprintf(name, sizeof name, "menu_plate_%d", i);
        Uv(f0, name, "mc_menu_text_off", 0, kRow * (i - 1), 256, kRow * i);
        Uv(f0, name, "mc_menu_text_on", 0, kRow * (i - 1), 256, kRow * i);
    }
    gEvo.clipColor(f0, nullptr, "menu_plate_3", c->nextExp ? kOne : kDimmed);
    // 3. Set selector.
    Uv(f0, "mc_select_plate", "mc_yajirusi_left", 0, 0, 32, 32);
    Uv(f0, "mc_select_plate", "mc_yajirusi_right", 32, 0, 64, 32);
    Uv(f0, "mc_select_plate", "mc_select_text_on", 0, kRow * c->cur[2], 512, kRow * c->cur[2] + kRow);
    Uv(f0, "mc_select_plate", "mc_select_text_off", 0, kRow * c->cur[2], 512, kRow * c->cur[2] + kRow);
    Uv(f0, nullptr, "mc_text_power_2", 0, 0, 256, 32);
    // 4. Amount and money.
    snprintf(name, sizeof name, "mc_num_zp_%d", c->cur[5]);
    // The arrows sit on the digit chosen by cur[5], the same number that sets the step in the
    // rules: at digit 2, up and down change the amount by 100.
    Uv(f0, name, "mc_yajirusi_num_up", 0, 32, 32, 64);
    Uv(f0, name, "mc_yajirusi_num_dwn", 32, 32, 64, 64);
    // Here the digit number is part of the parent's name rather than the child's, so the last
    // argument is 1 where the other calls pass 0. Digits count from 0 to agree with cur[5].
    Num_DrawChild(f0, "mc_num_zp_%d", "mc_num_use_zp", 0, kAmountDigits, c->zp, kRow, kRow, 1, 1);
    const SaveData *s = Save();
    Num_DrawChild(f0, "mc_status_base_1", "mc_pay_num_%d", 1, kMoneyDigits, s ? s->money : 0, kRow, kRow, 0, 0);
    // 5-6. Status and capacity.
    Status(c);
    // 7. List header.
    Flash *f2 = &c->flash[2];
    Uv(f2, "mc_custom_yajirusi", "mc_yajirusi_left", 0, 0, 32, 32);
    Uv(f2, "mc_custom_yajirusi", "mc_yajirusi_right", 32, 0, 64, 32);
    Uv(f2, "mc_custom_yajirusi", "mc_text_custm", 0, kCell * c->cur[8], 256, kCell * c->cur[8] + kCell);
    // In this header the large digit shows the slots used and the small one the capacity, the
    // other way round from the main panel.
    DigitCell(f2, nullptr, "mc_ability_limit_s_num", c->capacity, kRow);
    DigitCell(f2, nullptr, "mc_ability_limit_big_num", c->fits, kCell);
    // 8-9. The list shown.
    if (c->listSide) ItemListView(c);
    else SlotListView(c);
    // 10. The grid.
    if (!(c->flags & kFtrGridHidden)) {
        Flash *f1 = &c->flash[1];
        Uv(f1, nullptr, "mc_plate_text", 0, 0, 64, 32);
        // With fewer than two rows there is nowhere to scroll, so both arrows are hidden.
        const bool arrows = c->rows >= 2;
        Show(f1, nullptr, "mc_yajirusi_up", arrows);
        Show(f1, nullptr, "mc_yajirusi_down", arrows);
        if (arrows) {
            Uv(f1, "mc_yajirusi_up", "mc_yajirusi_icon_up", 0, 32, 32, 64);
            Uv(f1, "mc_yajirusi_down", "mc_yajirusi_icon_down", 32, 32, 64, 64);
        }
        // The mask and the chips below follow the same condition and have to change together.
        gEvo.clipProps(f1, nullptr, "mc_chara_mask", kMaskProps, c->side.mask == 1);
        for (int k = 0; k < kChipClips; k++) {
            snprintf(name, sizeof name, "mc_chara_chip_%03d", k);
            gEvo.clipProps(f1, nullptr, name, kChipProp, c->side.mask == 1);
        }
    }
}

void FtrCust_Draw() {
    // The pointer is used without a test, so the screen has to exist before this is called.
    FtrCust *c = gFtrCust.get();
    Port_MenuPage(kCustomPage);
    Port_MenuFill(1);
    if (c->chipTex) Sprite_DrawPicture(Port_Ptr<TexFile>(c->chipTex), 0, 0, kBgAlpha);
    Port_MenuFill(0);
    FtrCust_Refresh(c);
    // The face texture is handed over just before the movies are drawn and taken back with 0
    // afterwards, so it applies to this screen's clips alone.
    Flash_PortPortraits(0, c->tex0[kFtrFaceTexSlot]);
    Flash_Draw(&c->flash[0]);
    if (!(c->flags & kFtrGridHidden)) Flash_Draw(&c->flash[1]);
    Flash_Draw(&c->flash[2]);
    // The text collected so far is put out before the password window and the item help are drawn,
    // so both lie on top of it.
    Font_FlushAll();
    Flash_PortPortraits(0, 0);
    PassWin_Draw();
    ItemHelp_Draw(c->helpItem);
    Port_MenuPage(0);
}
