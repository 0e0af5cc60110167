// Drawing of the duel settings menu: background, guides, plates and their texts, the rule values
// of the settings page, the scrolling cloud and smoke, the windows and the battle-type banner.
#include <cstdio>
#include <cstring>

#include "gfx/gfx.h"
#include "gfx/sprite.h"
#include "gfx/tex.h"
#include "menu/core/clip_draw.h"
#include "menu/core/menu_clip.h"
#include "menu/core/menu_win.h"
#include "menu/hub/screen_kit.h"
#include "menu/select/duel.h"
#include "port/menutext/menu_text.h"
#include "port/netplay/net_session.h"
#include "port/overlay/menu_parts.h"
#include "port/pacing/aspect.h"
#include "sys/save.h"

namespace {

// Draws one frame of the duel settings menu from the record that the input code changes.
// DuelMenu_Draw selects the flash first, because the helpers reach it through Clip_Flash. They
// only set texture rows, colours, visibility and scroll offsets; Flash_Draw then puts the result
// on screen, followed by the windows and, outside a net session, the battle-type banner. Current
// rule values come from the save data, not from the copy being edited, so a change appears there
// only after it has been stored.
constexpr f32 kDimmed = F32(0x3ECCCCCD);       // 0.4
constexpr f32 kCloudStep = F32(0xBE91A2B4);    // -0.2844
// One step per smoke layer, about -1.22, 1.42, 1.42, 1.71, 1.42 and 1.42. The first two layers
// move sideways and the others vertically.
constexpr f32 kSmokeSteps[6] = {F32(0xBF9C09C1), F32(0x3FB60B61), F32(0x3FB60B61),
                                F32(0x3FDA740E), F32(0x3FB60B61), F32(0x3FB60B61)};
// Indexed by settings row, unlike the rule-word table of the input code: index 4 is the on/off
// row, whose value lives in rule word 5.
constexpr s32 kRuleChoices[5] = {5, 5, 7, 2, 2};  // by settings row
constexpr const char kTagHint[] = "Create a local Rar Aver battle with CPU fighters.";

// Reported to the overlay: 1 on the settings page, 0 on the kind pages; level 0 keeps the last.
s32 sSettingsMarker;

void Row(const char *parent, const char *child, s32 row, s32 w) {
    // Each text is a 32-unit strip of a shared sheet. Row 2 with width 512 covers 0 to 512 across
    // and 64 to 96 down.
    const FlashRef r = Clip_Ref(parent, child);
    const s32 rect[5] = {0, 32 * row, w, 32 * row + 32, 0};
    Flash_ClipSetUv(Clip_Flash(), &r, rect);
}
void RowPair(const char *parent, const char *off, const char *on, s32 row, s32 w) {
    // Both looks get the same row, so the text stays the same when the plate animation switches
    // between off and on.
    Row(parent, off, row, w);
    Row(parent, on, row, w);
}
s32 Clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : v > hi ? hi : v; }
s32 Rule(int w, s32 choices) {
    const SaveData *s = gSaveData.get();
    return s ? Clamp(s->rule[w], 0, choices - 1) : 0;
}

void Guides(DuelMenu *m) {
    static const char *const kEye[2] = {"a_eye", "b_eye"}, *const kMouth[2] = {"a_mouth", "b_mouth"};
    for (int g = 0; g < 2; g++) {
        const FlashRef eye = Clip_Ref(nullptr, kEye[g]), mouth = Clip_Ref(nullptr, kMouth[g]);
        FlashAnim_Blink(Clip_Flash(), &eye, &m->blink[g], 0);
        // Both guides blink, but only the one named by the last spoken line moves its mouth.
        if (m->talker == g) FlashAnim_Talk(Clip_Flash(), &mouth, &m->talk[g], 0);
        else FlashAnim_ShowNext2(Clip_Flash(), &mouth, 0);
    }
}

void Plates(DuelMenu *m) {
    char name[40];
    for (int k = 0; k < 4; k++) {
        snprintf(name, sizeof name, "mc_menu_plate_%d", k + 1);
        const FlashRef plate = Clip_Ref(nullptr, name);
        // Shows kind 1 as unavailable without a second pad. The colour is set on each draw, so the
        // plate brightens again when the pad returns.
        Flash_ClipSetColor(Clip_Flash(), &plate, k == 1 && (m->flags & kDuelNoSecondPad) ? kDimmed : kOne);
        RowPair(name, "mc_menu_text_off", "mc_menu_text_on", k, 512);
    }
    for (int k = 0; k < 3; k++) {
        snprintf(name, sizeof name, "mc_mode_%d", k + 1);
        RowPair(name, "mc_mode_text_off", "mc_mode_text_on", k, 512);
        snprintf(name, sizeof name, "mc_dp_%d", k + 1);
        RowPair(name, "mc_dp_value_off", "mc_dp_value_on", k, 256);
    }
    static const FlashUv kIconCell = {0, 0, 64, 16, 0};
    const FlashRef icon = Clip_Ref(nullptr, "mc_menu_plate_anime");
    FlashAnim_Sheet(Clip_Flash(), &icon, &m->iconTimer, &m->iconFrame, &kIconCell, 1, 4, 4);
    for (int k = 0; k < 6; k++) {
        snprintf(name, sizeof name, "mc_battle_set_text_%d", k + 1);
        Row(nullptr, name, k, 256);
    }
}

// The current value of every rule word, each on its sheet row (card values are clamped first).
void CurrentValues() {
    char name[40], off[40], on[40];
    // For words 0 to 2 the settings row and the rule word have the same index, so one table entry
    // serves both.
    for (int w = 0; w < 3; w++) {
        snprintf(name, sizeof name, "mc_set_%d", w + 1);
        snprintf(off, sizeof off, "mc_set_%d_off", w + 1);
        snprintf(on, sizeof on, "mc_set_%d_on", w + 1);
        RowPair(name, off, on, Rule(w, kRuleChoices[w]), 256);
    }
    // Settings row 3 shows words 3 and 4 side by side in half-width strips, and the fifth plate
    // shows word 5.
    RowPair("mc_set_4as", "mc_set_4as_off", "mc_set_4as_on", Rule(3, 2), 128);
    RowPair("mc_set_4bs", "mc_set_4bs_off", "mc_set_4bs_on", Rule(4, 2), 128);
    RowPair("mc_set_5", "mc_set_onoff_off", "mc_set_onoff_on", Rule(5, 2), 256);
}

void Layers(DuelMenu *m) {
    static const FlashUv kWide = {0, 0, 512, 256, 0}, kTall = {0, 0, 256, 512, 0};
    const FlashRef cloud = Clip_Ref(nullptr, "mc_kumo");
    FlashAnim_Scroll(Clip_Flash(), &cloud, &kWide, &m->cloud, nullptr, kCloudStep, kZero);
    char name[24];
    for (int k = 0; k < 6; k++) {
        snprintf(name, sizeof name, "mc_kemuri_%d", k + 1);
        const FlashRef r = Clip_Ref(nullptr, name);
        // Each call passes a null for the axis that stands still. The offset kept in the record
        // carries the movement from frame to frame.
        if (k < 2) FlashAnim_Scroll(Clip_Flash(), &r, &kWide, &m->smoke[k], nullptr, kSmokeSteps[k], kZero);
        else FlashAnim_Scroll(Clip_Flash(), &r, &kTall, nullptr, &m->smoke[k], kZero, kSmokeSteps[k]);
    }
}

// The tag-team hint, wrapped at the last space once a line passes 30 characters.
void TagHint() {
    char text[256];
    if (!Port_TrLine(kTagHint, text, sizeof text)) snprintf(text, sizeof text, "%s", PortOnline_Text(kTagHint));
    u16 wide[254];
    int n = 0, lineStart = 0, lastSpace = -1;
    // Stopping at 253 units leaves room for the closing zero in the 254-unit buffer.
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p && n < 253;) {
        u32 c = *p++;
        // UTF-8 to 16-bit units; anything past the basic plane or malformed becomes '?'.
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (more) {
            // The lead byte keeps only its data bits, then each following byte adds six: C3 A9
            // gives 3, then 3 << 6 | 0x29, which is E9. A missing continuation byte ends the inner
            // loop without being consumed, so the text's closing zero is never skipped.
            c &= 0x3F >> more;
            for (; more && (*p & 0xC0) == 0x80; more--) c = c << 6 | (*p++ & 0x3F);
            if (more || c > 0xFFFF) c = '?';
        } else if (c >= 0x80) {
            c = '?';
        }
        if (c == ' ') lastSpace = n;
        wide[n++] = static_cast<u16>(c);
        // The last space becomes the line break, so words stay whole. If the English hint comes
        // through unchanged, the space at index 30 is replaced and the second line begins with
        // "with". A word longer than the limit has no space to use and runs on.
        if (n - lineStart > 30 && lastSpace > lineStart) {
            wide[lastSpace] = '\n';
            lineStart = lastSpace + 1;
        }
    }
    wide[n] = 0;
    MsgWin_PortDrawString(wide);
}

}  // namespace

void DuelMenu_ShowValues(int item, int show) {
    DuelMenu *m = DuelMenu_Get();
    if (!m) return;
    // Selects the flash itself, so the function does not depend on being called from
    // DuelMenu_Draw.
    Clip_Use(m->flash);
    char name[40], off[40], on[40];
    if (item == 3) {
        for (int c = 1; c <= 2; c++) {
            snprintf(name, sizeof name, "mc_set_4a_%d", c);
            Clip_Show(name, show);
            // Hidden plates are left alone; their text rows are set again whenever they are shown.
            if (show) RowPair(name, "mc_set_4a_off", "mc_set_4a_on", c - 1, 256);
            snprintf(name, sizeof name, "mc_set_4b_%d", c);
            Clip_Show(name, show);
            if (show) RowPair(name, "mc_set_4b_off", "mc_set_4b_on", c - 1, 256);
        }
        Clip_Show("set_4_1p2p", show);
        return;
    }
    if (item < 0 || item > 4) return;
    const s32 row = item == 4 ? 5 : item + 1;
    // Clip names count from 1 and sheet rows from 0, so choice 3 of item 0 is "mc_set_1_3" with
    // row 2.
    for (int c = 1; c <= kRuleChoices[item]; c++) {
        snprintf(name, sizeof name, "mc_set_%d_%d", row, c);
        Clip_Show(name, show);
        if (!show) continue;
        if (item == 4) {
            RowPair(name, "mc_set_onoff_off", "mc_set_onoff_on", c - 1, 256);
        } else {
            snprintf(off, sizeof off, "mc_set_%d_off", row);
            snprintf(on, sizeof on, "mc_set_%d_on", row);
            RowPair(name, off, on, c - 1, 256);
        }
    }
}

void DuelMenu_Draw() {
    DuelMenu *m = DuelMenu_Get();
    if (!m) return;
    Clip_Use(m->flash);
    Port_MenuPage(16);
    Port_MenuFill(1);
    if (m->bg) Sprite_DrawPicture(Port_Ptr<TexFile>(m->bg), 0, 0, 128);
    Port_MenuFill(0);
    Guides(m);
    Plates(m);
    CurrentValues();
    // Goes through all five items on each draw, so opening one value list also hides the others.
    // Outside level 4 all of them are hidden.
    for (int i = 0; i < 5; i++) DuelMenu_ShowValues(i, m->level == 4 && m->sel[4] == i);
    Layers(m);

    if (m->level >= 3) sSettingsMarker = 1;
    else if (m->level >= 1) sSettingsMarker = 0;
    Port_MenuDuelSettings(sSettingsMarker);
    // Port_MenuPart hands back a value that is passed in again after the flash is drawn, so the
    // part chosen for the flash does not carry over to the windows.
    const int part = Port_MenuPart(m->level >= 3 ? 4 : 5);
    Flash_Draw(m->flash);
    Port_MenuPart(part);
    IconWin_Draw();

    // The tag-team type has no spoken line, so its hint takes the place of the message text.
    if (m->level == 1 && m->sel[1] == 3 && !Port_NetSession()) TagHint();
    else MsgWin_Draw(0, 0, m->voiceLine);

    Port_MenuPage(0);
    if (m->level == 1 && !Port_NetSession()) {
        Ps_PageSet();
        Ps_SetShift(kZero);
        Ps_Align(0);
        // The banner starts at 43, shifted by Ps_Left on wide menus, and is 588 wide, so unshifted
        // it ends at 631. It is drawn only at level 1, where the type is chosen.
        const f32 left = f32::fromInt(43) + (Port_MenusWide() ? Ps_Left() : kZero);
        Ps_Sprite(m->sel[1] == 3 ? MKO_DUEL_BANNER_TAG : MKO_DUEL_BANNER, left, f32::fromInt(299),
                  left + f32::fromInt(588), f32::fromInt(332), kZero, kZero, kOne, kOne, 0x808080, 128);
    }
}
