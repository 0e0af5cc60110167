// One frame of the options screen's drawing: labels cut from the label sheets by texture
// rectangles, choice plates, levels, the album, arrows, side bars, windows and the card flow.
// Every label is written again each frame, so nothing derived is kept between frames.
#include <cstdio>
#include <initializer_list>

#include "gfx/fade.h"
#include "gfx/sprite.h"
#include "gfx/tex.h"
#include "menu/core/clip_draw.h"
#include "menu/core/menu_clip.h"
#include "menu/core/menu_win.h"
#include "menu/options/option.h"
#include "menu/options/tag_hud_editor.h"
#include "port/overlay/menu_parts.h"
#include "port/pacing/aspect.h"
#include "sys/dialog.h"
#include "sys/save.h"

namespace {

// Held in thousandths, the same unit as the integer aspect it is divided by in
// Option_SideBarWidth, so the quotient is a plain ratio.
constexpr f32 kAspect4By3Milli = F32(0x44A6AAAA);  // 1333.3333
constexpr f32 kBarScale = F32(0x40E99999);    // just below 7.3
constexpr f32 kBarTravel = F32(0x437F7FFF);   // just below 255.5

// Both text clips of a plate get the rectangle; picture < 0 leaves the clips' picture alone.
void PlateText(const char *plate, const char *off, const char *on, const s32 *uv, s32 picture) {
    // Off and on texts get the same rectangle, so a plate keeps its label when its highlight
    // changes. The clips are reached through Clip_Flash(), so Clip_Use must have selected the
    // flash before this runs.
    for (const char *child : {off, on}) {
        const FlashRef r = Clip_Ref(plate, child);
        Flash_ClipSetUv(Clip_Flash(), &r, uv);
        if (picture >= 0) Flash_ClipSetTex(Clip_Flash(), &r, picture);
    }
}

// Labels are strips 512 wide and 32 high, stacked down a picture: strip 3 covers v 96 to 128.
void MenuPlate(int n, s32 picture, s32 strip) {
    char name[32];
    snprintf(name, sizeof name, "mc_menu_plate_%d", n);
    // Another page may have hidden this plate, as pages 0 and 3 do with spare ones, so it is shown
    // again whenever it gets a label.
    Clip_Show(name, true);
    const s32 uv[5] = {0, 32 * strip, 512, 32 * strip + 32, 0};
    PlateText(name, "mc_menu_text_off", "mc_menu_text_on", uv, picture);
}
void HidePlate(const char *format, int n) {
    char name[32];
    snprintf(name, sizeof name, format, n);
    Clip_Show(name, false);
}
// Bottom plate n shows Exit (strip 0) or Default (strip 1).
void BottomPlate(int n, s32 strip, s32 picture) {
    char name[32];
    snprintf(name, sizeof name, "mc_bottom_plate_%d", n);
    const s32 uv[5] = {0, 32 * strip, 256, 32 * strip + 32, 0};
    PlateText(name, "mc_bottom_text_off", "mc_bottom_text_on", uv, picture);
}
constexpr s32 kExit = 0, kDefault = 1;

// Plates 5-8 show the top rows while a sub-page is entered.
void TopRowsLeaving() {
    // These are the strips that page 0 puts on plates 1 to 4, so both sets of plates carry the
    // same four labels.
    for (int i = 0; i < 4; i++) MenuPlate(5 + i, 0, i);
}

// Picks the table of button functions to display, labels the eight slots from it, then places the
// mark if a key is being edited.
void ButtonSlots(const Option *o, const SaveData *s) {
    // Slot order in the function tables differs from clip numbering: slot 0 is written to
    // mc_button_text_6, slot 5 to mc_button_text_0.
    static constexpr s32 kSlotClip[8] = {6, 7, 5, 4, 1, 0, 3, 2};
    // Top left corners of 128 by 40 cells, indexed by function: function 2 gives the rectangle
    // 128, 80 to 256, 120.
    static constexpr s32 kFunctionUv[8][2] = {{128, 40}, {128, 120}, {128, 80}, {128, 0},
                                              {0, 0},    {0, 40},    {0, 80},   {0, 120}};
    static constexpr s32 kMarkUv[8][2] = {{48, 80}, {48, 120}, {0, 120}, {0, 80},
                                          {0, 40},  {0, 0},    {48, 40}, {48, 0}};
    Clip_Uv("mc_button_mark_off", 48, 0, 96, 160);
    // Masking keeps the pad index inside the two pads; the low bit of value picks which save flag
    // is tested below.
    const s32 pad = o->pad & 1, shown = o->value & 1;
    const bool ownOff = !(s->flags & (shown ? 16 : 8));
    // The option block's own key table is used in two cases: on the controller page or in button
    // setup while the tested flag is clear, and in the key kind state while value is 0. Otherwise
    // the slots show the keys held in the save.
    const bool defaults = ((o->state == kOptCtrlPage || o->state == kOptButtonSetup) && ownOff) ||
                          (o->state == kOptKeyKind && o->value == 0);
    const s32 *functions = defaults ? o->key[pad] : s->keyEdit[pad];
    for (int slot = 0; slot < 8; slot++) {
        const s32 f = functions[slot];
        // A function from a damaged card names no label: the slot keeps what it showed.
        if (f < 0 || f > 7) continue;
        char name[32];
        snprintf(name, sizeof name, "mc_button_text_%d", kSlotClip[slot]);
        Clip_Uv(name, kFunctionUv[f][0], kFunctionUv[f][1], kFunctionUv[f][0] + 128, kFunctionUv[f][1] + 40);
    }
    const FlashRef mark = Clip_Ref(nullptr, "mc_button_mark_on");
    if (o->keyEdit) {
        Clip_Show(mark, true);
        Flash_ClipSetOffset(Clip_Flash(), &mark, o->markX, o->markY);
        // The mask keeps the row inside the eight entries of kMarkUv.
        const s32 row = o->keyRow & 7;
        Clip_Uv(mark, kMarkUv[row][0], kMarkUv[row][1], kMarkUv[row][0] + 48, kMarkUv[row][1] + 40);
    } else {
        Clip_Show(mark, false);
    }
}

void CameraTypeLabels(const Option *o, const SaveData *s) {
    // The saved value is clamped to 0 to 2 before it selects a picture, so the background can take
    // only pictures 0, 2 and 4.
    const s32 saved = s->unk1694 < 0 ? 0 : s->unk1694 > 2 ? 2 : s->unk1694;
    const FlashRef bg = Clip_Ref(nullptr, "mc_layout_bg"), window = Clip_Ref(nullptr, "mc_layout_window");
    Flash_ClipSetTex(Clip_Flash(), &bg, 2 * saved);
    Flash_ClipSetTex(Clip_Flash(), &window, 0);
    // Image and text 1 follow the current type, image and text 2 the previous one. Type labels are
    // 40 high, so type 2 reads v 80 to 120.
    const s32 types[2] = {o->type, o->typePrev};
    for (int i = 0; i < 2; i++) {
        char name[32];
        snprintf(name, sizeof name, "mc_type_image_%d", i + 1);
        const FlashRef image = Clip_Ref(nullptr, name);
        Clip_Uv(image, 0, 0, 256, 256);
        Flash_ClipSetTex(Clip_Flash(), &image, types[i]);
        snprintf(name, sizeof name, "mc_type_text_%d", i + 1);
        Clip_Uv(name, 0, 40 * types[i], 512, 40 * types[i] + 40);
    }
}

// Plates 1 to 4 carry the rows of the current page and plates 5 to 8 those of another one: the top
// rows on a sub-page, or on page 0 a set chosen by fromPage. The bottom plates swap too: Exit is
// on plate 1 on page 0 and on plate 2 on the sub-pages.
void RowLabels(const Option *o, const SaveData *s) {
    switch (o->page) {
    case 0:
        for (int i = 0; i < 4; i++) MenuPlate(1 + i, 0, i);
        if (o->fromPage == 1) {
            for (int i = 0; i < 3; i++) MenuPlate(5 + i, 0, 4 + i);
            // This set has three rows, so the fourth plate is hidden rather than left with an
            // older label.
            HidePlate("mc_menu_plate_%d", 8);
        } else if (o->fromPage == 3) {
            MenuPlate(5, 0, 7);
            for (int i = 0; i < 3; i++) MenuPlate(6 + i, 1, i);
        } else {
            MenuPlate(5, 1, 3);
            MenuPlate(6, 1, 4);
            HidePlate("mc_menu_plate_%d", 7);
            HidePlate("mc_menu_plate_%d", 8);
        }
        BottomPlate(1, kExit, -1);
        BottomPlate(2, kDefault, 0);
        break;
    case 1:
        for (int i = 0; i < 3; i++) MenuPlate(1 + i, 0, 4 + i);
        TopRowsLeaving();
        BottomPlate(1, kDefault, 0);
        BottomPlate(2, kExit, 0);
        CameraTypeLabels(o, s);
        break;
    case 2:
        // The four labels of this page straddle two pictures: strip 7 of picture 0, then strips 0
        // to 2 of picture 1.
        MenuPlate(1, 0, 7);
        for (int i = 0; i < 3; i++) MenuPlate(2 + i, 1, i);
        TopRowsLeaving();
        BottomPlate(1, kDefault, 0);
        BottomPlate(2, kExit, 0);
        break;
    case 3:
        MenuPlate(1, 1, 3);
        MenuPlate(2, 1, 4);
        HidePlate("mc_menu_plate_%d", 3);
        HidePlate("mc_menu_plate_%d", 4);
        TopRowsLeaving();
        BottomPlate(1, kDefault, 0);
        BottomPlate(2, kExit, -1);
        ButtonSlots(o, s);
        break;
    default:
        break;
    }
}

void ChoicePlates(const Option *o) {
    // Top of the first of two stacked strips for pickers 0 to 4. Picker 2 also starts at 0 but
    // reads picture 1, so it does not clash with picker 4.
    static constexpr s32 kBase[5] = {64, 192, 0, 128, 0};
    const s32 p = o->picker;
    const s32 base = p >= 0 && p <= 4 ? kBase[p] : 192;
    for (int i = 0; i < 2; i++) {
        char name[32];
        snprintf(name, sizeof name, "mc_select_plate_%d", i + 1);
        // Pickers above 6 have no choice plates; Levels tests the same limit to show the volume
        // clips instead, so the two must change together.
        if (p > 6) {
            Clip_Show(name, false);
            continue;
        }
        const s32 uv[5] = {0, base + 32 * i, 256, base + 32 * i + 32, 0};
        PlateText(name, "mc_select_text_off", "mc_select_text_on", uv, p == 2 ? 1 : 0);
    }
    const bool controller = p == 1 || p == 2 || p == 5;
    for (int i = 0; i < 2; i++) {
        char name[32];
        snprintf(name, sizeof name, "mc_select_plate_%d", i + 3);
        Clip_Show(name, controller);
        if (!controller) continue;
        // Kind 1 reads v 64 to 128 of picture 1, other kinds v 0 to 64 of picture 0.
        const s32 y = (o->ctrlKind == 1 ? 64 : 0) + 32 * i;
        const s32 uv[5] = {0, y, 256, y + 32, 0};
        PlateText(name, "mc_select_text_off", "mc_select_text_on", uv, o->ctrlKind == 1 ? 1 : 0);
    }
}

// Clamps to the ten steps that have number plates, which also bounds the marker offset.
s32 Level(s32 v) { return v < 0 ? 0 : v > 9 ? 9 : v; }

void Levels(const Option *o) {
    const bool shown = o->picker > 6;
    for (int n = 0; n < 10; n++) {
        for (const char *format : {"mc_vol_plate_bgm_%d", "mc_vol_plate_se_%d"}) {
            char name[32];
            snprintf(name, sizeof name, format, n);
            Clip_Show(name, shown);
            // Digits sit four to a row in 32 by 32 cells: 6 is column 2, row 1, giving 64, 32 to
            // 96, 64.
            const s32 uv[5] = {32 * (n % 4), 32 * (n / 4), 32 * (n % 4) + 32, 32 * (n / 4) + 32, 0};
            PlateText(name, "mc_vol_num_off", "mc_vol_num_on", uv, -1);
        }
    }
    Clip_Show("mc_vol_window", shown);
    const s32 levels[2] = {Level(o->bgmVolume), Level(o->seVolume)};
    const char *markers[2] = {"mc_vol_now_bgm", "mc_vol_now_se"};
    for (int i = 0; i < 2; i++) {
        const FlashRef r = Clip_Ref(nullptr, markers[i]);
        Clip_Show(r, shown);
        Clip_Uv(r, 0, 0, 64, 128);
        // Each level moves the marker 35 units, so level 9 puts it at 315.
        Flash_ClipSetOffset(Clip_Flash(), &r, 35 * levels[i], 0);
    }
}

void AlbumEntry(const Option *o, int plate, s32 index) {
    char name[32];
    snprintf(name, sizeof name, "mc_bgm_plate_%d", plate);
    // Rows past either end of the list (or a damaged id) show nothing new.
    if (index < 0 || index >= o->bgmCount) return;
    const s32 id = Port_Ptr<s32>(o->bgmIds)[index];
    // Titles are packed eight to a picture, and 226 is the last id accepted: it lands on picture
    // 28, strip 2, v 64 to 96.
    if (id < 0 || id > 226) return;
    const s32 uv[5] = {0, 32 * (id % 8), 512, 32 * (id % 8) + 32, 0};
    PlateText(name, "mc_bgm_text_off", "mc_bgm_text_on", uv, id / 8);
}

void Album(const Option *o) {
    for (int i = 0; i < 6; i++) AlbumEntry(o, i + 1, o->bgmTop + i);
    AlbumEntry(o, 7, o->bgmExtra);
    // The first and last of the six list rows and the extra plate get the scissor callbacks: A
    // narrows drawing to the list area, B restores the full screen.
    for (int plate : {1, 6, 7}) {
        char name[32];
        snprintf(name, sizeof name, "mc_bgm_plate_%d", plate);
        const FlashRef r = Clip_Ref(nullptr, name);
        Flash_ClipSetCallbackA(Clip_Flash(), &r, Option_SetBgmScissor, 0);
        Flash_ClipSetCallbackB(Clip_Flash(), &r, Option_ResetScissor, 0);
    }
    // The count is also the divisor in both bar formulas below.
    if (o->bgmCount <= 0) return;  // no bar for an empty album
    const f32 count = f32::fromInt(o->bgmCount);
    const FlashRef bar = Clip_Ref(nullptr, "mc_bgm_scroll_bar");
    // The bar shrinks as the list grows, by the share of it that six rows cover: 12 tracks give
    // 0.5 times 7.3, a scale of about 3.65.
    Flash_ClipSetScale(Clip_Flash(), &bar, kOne, f32::fromInt(6) / count * kBarScale);
    // Position follows the first visible row: with 20 tracks and bgmTop 10 the bar moves about 127
    // units, half its travel.
    Flash_ClipSetOffset(Clip_Flash(), &bar, 0, (kBarTravel / count * f32::fromInt(o->bgmTop)).toInt());
}

void Arrows(const Option *o) {
    const FlashRef up = Clip_Ref("mc_yajirusi_up", "mc_yajirusi_icon_up");
    Clip_Show(up, o->bgmTop != 0);
    Clip_Uv(up, 0, 32, 32, 64);
    const FlashRef down = Clip_Ref("mc_yajirusi_down", "mc_yajirusi_icon_down");
    Clip_Show(down, o->bgmBottom < o->bgmCount);
    Clip_Uv(down, 32, 32, 64, 64);
    const FlashRef rightIcon = Clip_Ref(nullptr, "mc_yajirusi_icon_right");
    Clip_Uv(rightIcon, 32, 0, 64, 32);
    const FlashRef right = Clip_Ref(nullptr, "mc_yajirusi_right"), left = Clip_Ref(nullptr, "mc_yajirusi_left");
    // While a key is held in the editor, the side arrows take the same offset as the button mark,
    // so they stay with it.
    if (o->state == kOptKeyEditor && o->keyHeld) {
        Flash_ClipSetOffset(Clip_Flash(), &right, o->markX, o->markY);
        Flash_ClipSetOffset(Clip_Flash(), &left, o->markX, o->markY);
    } else {
        // In the volume state the arrows drop 112 units when value is 1; in the other cases they
        // return to 0, which clears any earlier offset.
        const s32 y = o->state == kOptVolume && o->value == 1 ? 112 : 0;
        Flash_ClipSetOffset(Clip_Flash(), &rightIcon, 0, y);
        Flash_ClipSetOffset(Clip_Flash(), &left, 0, y);
    }
    const bool sides = o->state == kOptCameraType || o->state == kOptVolume || o->keyHeld;
    Clip_Show(right, sides);
    Clip_Show(left, sides);
}

// Maps raw state numbers to a window icon; a state not listed gets icon 0, so a new or renumbered
// state must be placed here by hand.
s32 IconFor(s32 state) {
    switch (state) {
    case 2: case 7: case 8: case 9: case 10: case 11: return 1;
    case 3: case 12: case 13: case 15: case 16: return 2;
    case 14: return 3;
    case 4: case 17: case 18: case 19: case 20: case 21: case 22: return 4;
    default: return 0;
    }
}

}  // namespace

// The caller passes its own flash, which is selected first because PlateText works on the current
// one. The picture is always 0, so strips from picture 1 cannot be set this way.
void Option_SetMenuText(Flash *flash, const FlashRef *, const char *parent, const s32 *uv) {
    Clip_Use(flash);
    PlateText(parent, "mc_menu_text_off", "mc_menu_text_on", uv, 0);
}

void Option_SetBottomText(Flash *flash, const FlashRef *, const char *parent, const s32 *uv) {
    Clip_Use(flash);
    PlateText(parent, "mc_bottom_text_off", "mc_bottom_text_on", uv, 0);
}

void Option_SetBgmScissor(u32) { Sprite_SetScissor(0, 512, 69, 372); }
void Option_ResetScissor(u32) { Sprite_SetScissor(0, 511, 0, 447); }

f32 Option_SideBarWidth(int aspectMilli) {
    if (aspectMilli <= 0) return kZero;
    // Width of one bar on a 512 wide page. At 1777 it is (1 - 0.7503) * 256, about 64, leaving
    // about 384 in the middle. At 1333 it comes out just below zero, which the caller treats as no
    // bars.
    return (kOne - kAspect4By3Milli / f32::fromInt(aspectMilli)) * f32::fromInt(256);
}

void Option_DrawSideBars(const OptionNeighbours &n) {
    const f32 w = Option_SideBarWidth(Port_PageAspectMilli());
    if (!(w > kZero)) return;
    n.menuFill(1);
    n.screenQuad(kZero, w);
    n.screenQuad(f32::fromInt(512) - w, f32::fromInt(512));
    n.menuFill(0);
}

void Option_DrawLabels() {
    Option *o = gOption.get();
    const SaveData *s = gSaveData.get();
    // Selects the flash for all the label helpers below, which take no flash argument.
    Clip_Use(o->flash);
    IconWin_SetIcon(IconFor(o->state));
    for (const char *child : {"mc_menu_text_off", "mc_menu_text_on"}) {
        const FlashRef r = Clip_Ref("mc_menu_plate_4", child);
        Flash_ClipSetFlags(Clip_Flash(), &r, 0x800, 0);
        Flash_ClipSetCallbackC(Clip_Flash(), &r, nullptr, 0);
    }
    RowLabels(o, s);
    ChoicePlates(o);
    Levels(o);
    // Album plates are written in the album state alone; in other states they keep what they last
    // held.
    if (o->state == kOptAlbum) Album(o);
    Arrows(o);
}

void Option_Draw() {
    Option *o = gOption.get();
    Port_MenuPage(39);
    Port_MenuFill(1);
    if (o->bg) Sprite_DrawPicture(Port_Ptr<TexFile>(o->bg), 0, 0, 128);
    Port_MenuFill(0);
    // The animation advances first, then eye, mouth and labels are written, then the flash is
    // drawn, so the values written this frame are the ones on the clips when they are drawn.
    Flash_Advance(o->flash);

    Clip_Use(o->flash);
    const FlashRef eye = Clip_Ref(nullptr, "a_eye"), mouth = Clip_Ref(nullptr, "a_mouth");
    FlashAnim_Blink(o->flash, &eye, &o->blink, 0);
    FlashAnim_Talk(o->flash, &mouth, &o->talk, 0);

    Option_DrawLabels();
    Flash_Draw(o->flash);
    // Drawn after the flash so the bars cover its edges, and before the windows so those stay on
    // top.
    if (o->state == kOptPosition || o->state == kOptResetPosition) Option_DrawSideBars(Option_Neighbours());

    IconWin_Draw();
    MsgWin_Draw(0, 0, o->voiceLine);
    ColorFade_Draw();
    // While the flag is set, mcUpdate runs once a frame and the dialog is not drawn. On the frame
    // it reports completion the flag clears and plate 4 is sent to its label; the dialog is drawn
    // again from the next frame.
    if (o->mcBusy) {
        o->mcBusy = Option_Neighbours().mcUpdate() ? 1 : 0;
        if (!o->mcBusy) Option_PlateGoto(o, 4, "fl_on_start");
    } else {
        Dialog_Draw(1);
    }
    if (TagHudEditor_IsOpen()) TagHudEditor_Draw();
    Port_MenuPage(0);
}
