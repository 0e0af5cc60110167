// Menu layout parts: the page state that menu draw functions bracket their drawing with, the clip
// placement rules the 2D clip player asks per clip, and the markers that tell the renderer which
// part of a menu each draw belongs to. Game thread only (sUpdateMenuScreen is read elsewhere).
#include <cstring>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "port/core/env.h"
#include "port/core/log.h"
#include "port/overlay/gs_marker.h"
#include "port/overlay/menu_parts.h"
#include "port/overlay/overlay.h"
#include "port/pacing/aspect.h"

namespace {

// Tracks which menu screen is being drawn and which part of it the current draws belong to, and
// emits a marker when that part changes. Port_MenuPage opens a screen with its number and closes
// it with 0; screens nest on a small stack, and each change selects the new screen's default part.
// For single clips, Port_MenuClipPart searches a table of rules by screen, name, position and
// parent, while Port_MenuClipPlace picks a part from a measured horizontal extent. All of it works
// on file state, so opening and closing calls have to balance.
constexpr int kStackDepth = 8;
constexpr int kMoveClips = 128;
constexpr int kMoveNameChars = 48;
constexpr int kLogKeys = 512;
constexpr int kLogKeyChars = 64;
constexpr int kReadableAspectMilli = 2000;
constexpr int kDuelScreen = 16;     // its part changes add the wide-fill marker
constexpr int kSelectScreen = 3;    // the movie panels pick a side
constexpr f32 kReadable = F32(0x3FA00000);  // 1.25

// What Port_MenuClipMoving remembers of one clip, identified by name and screen. A screen of 0
// marks a free record. lastDraw and moved are values of sMoveDraw: when the clip was last asked
// about and when its x last changed.
struct MoveClip {
    char name[kMoveNameChars];
    int screen, x, lastDraw, moved;
};

// Process lifetime: nothing here is reset but by the functions themselves (tests: the reset).
int sMenuScreen;
int sMenuPart = PORT_MENU_NONE;
// The screens to return to. The outermost page pushes 0, so the last close leads back to no menu.
int sPageStack[kStackDepth];
int sPageDepth;
// Counts openings of an outermost page and serves as the clock for clip movement; nested pages do
// not advance it.
int sMoveDraw;
volatile int sUpdateMenuScreen;
int sFillPrev;
int sMenuFreeNow;
int sDuelSettings;
int sMenuMovie;
MoveClip sMoveClip[kMoveClips];
int sClipLog = -1;  // -1: not read yet
std::unordered_set<std::string> *sLogged;
void (*sSink)(int);

// A test sink replaces the renderer's marker instead of adding to it.
void Emit(int code) {
    if (sSink) sSink(code);
    else Port_GsMarker(code);
}

// ---- clip placement rules, one table ----

bool Begins(const char *s, const char *p) { return strncmp(s, p, strlen(p)) == 0; }

// Which screens a rule row looks at.
enum class On : unsigned char { Any, List, From10, From10Or3Not54 };
// What the clip's name must be.
enum class Name : unsigned char { Any, Prefix, Exact, EndsL, EndsR };
// Further conditions.
enum : unsigned {
    // Flags in a row combine: each one that is set must hold for the row to match.
    kTop = 1,           // the clip has no parent
    kChild = 2,         // the clip has a parent
    kPanelOpen = 4,     // the duel-settings panel is open
    kPanelShut = 8,
    kXBelow65 = 16,
    kXFrom65 = 32,
    kNotSingle = 64,    // does not begin "mc_single_chara_"
    kNotSingleOrMask = 128,  // nor "mc_face_mask_"
};

// A row applies when its screen test, its flags and its name test all pass. Unused entries of
// screens are 0 and are skipped by OnScreen.
struct ClipRule {
    const char *rule;  // its name in the rules (logs and tests)
    On on;
    signed char screens[5];
    unsigned flags;
    Name name;
    std::string_view text;
    int part;
};

// K and M are not parts but answers to the caller: K leaves the clip in the current part, and M
// asks for it to be measured.
constexpr int L = PORT_MENU_LEFT_ALL, R = PORT_MENU_RIGHT_ALL, C = PORT_MENU_CENTER, CA = PORT_MENU_CENTER_ALL,
              F = PORT_MENU_FILL, K = kMenuClipKeep, M = kMenuClipMeasure;

// The fusion item's plate on the board game's day screen, and the viewer screens' portrait clips
// that are measured like the guide clips.
#define FUSION_PLATE "mc_fusion_plate"
// Each of these macros fills two fields of a row at once, on and screens, which is why the rows
// seem to have one value fewer than ClipRule has members.
#define S1(a) On::List, {a}
#define S2(a, b) On::List, {a, b}
#define S5(a, b, c, d, e) On::List, {a, b, c, d, e}
#define ANY On::Any, {}
#define FROM10 On::From10, {}

// Tried in order; the first row that matches gives the part. Screen rows first (rules 2-9), then
// the general rows (G1-G23); a screen whose rows do not match falls through to the general ones.
const ClipRule kRules[] = {
    {"2", ANY, 0, Name::Prefix, "mc_bg_", F},
    {"2", ANY, 0, Name::Prefix, "mc_kumo_", F},
    {"3", S1(3), kNotSingleOrMask, Name::EndsL, {}, L},
    {"3", S1(3), kNotSingleOrMask, Name::EndsR, {}, R},
    {"4", S1(2), 0, Name::Prefix, "mc_menu_plate_", L},
    {"4", S1(2), 0, Name::Prefix, "mc_icon", L},
    {"4", S1(2), 0, Name::Prefix, "mc_title", L},
    {"4", S1(2), 0, Name::Prefix, "mc_ch_a_zv_", L},
    {"4", S1(2), 0, Name::Prefix, "mc_zorvane", L},
    {"4", S1(2), 0, Name::Prefix, "mc_menu_yajirusi", L},
    {"4", S1(2), 0, Name::Prefix, "mc_chara_zv", L},
    {"4", S1(2), kTop, Name::Exact, "mc_window_up_02", R},
    {"4", S1(2), 0, Name::Prefix, "mc_guide_", R},
    {"4", S1(2), 0, Name::Prefix, "mc_uide_", R},
    {"5", S1(1), 0, Name::Prefix, "mc_menu_plate_", CA},
    {"6", S1(31), kTop, Name::Prefix, "mc_menu_plate_", CA},
    {"7", S1(32), kTop, Name::Exact, "mc_at_plate", L},
    {"7", S1(32), kTop, Name::Exact, "mc_df_plate", L},
    {"7", S1(32), kTop, Name::Prefix, FUSION_PLATE, L},
    {"7", S1(32), kTop, Name::Exact, "mc_chara_pt_plate", PORT_MENU_LEFT_UP},
    {"7", S1(32), kTop, Name::Exact, "mc_point_plate", PORT_MENU_CENTER_NUDGE},
    {"7", S1(32), kTop, Name::Prefix, "mc_sim_botan", R},
    {"7", S1(32), kTop, Name::Exact, "mc_icon_timer", R},
    {"8", S1(38), kTop, Name::Prefix, "mc_item_details", CA},
    {"8", S1(38), kTop, Name::Prefix, "mc_reconfir_plate_", CA},
    {"8", S1(38), kTop, Name::Prefix, "mc_list_plate_", CA},
    {"8", S1(38), kTop, Name::Prefix, "mc_dammy_text_", CA},
    {"8", S1(38), kTop, Name::Prefix, "mc_font_get", CA},
    {"8", S1(38), kTop, Name::Prefix, "mc_pay_num_", R},
    {"8", S1(38), kTop, Name::Prefix, "mc_item_num_", R},
    {"9", S1(20), 0, Name::Exact, "mc_yajirusi_l", C},
    {"9", S1(20), 0, Name::Exact, "mc_yajirusi_r", C},
    {"9", S1(20), kChild, Name::Any, {}, K},
    {"9", S1(20), 0, Name::Prefix, "mc_menu_text_", C},
    {"9", S1(20), 0, Name::Exact, "mc_suji_01", C},
    {"9", S1(20), 0, Name::Prefix, "mc_zorvane_off_", C},
    {"9", S1(20), 0, Name::Prefix, "mc_plate_text_", C},
    {"9", S1(20), 0, Name::Exact, "mc_timer", R},
    {"9", S1(20), 0, Name::Prefix, "mc_taikai", R},
    {"9", S1(20), 0, Name::Prefix, "mc_menu_plate_", R},
    {"9", S1(20), 0, Name::Prefix, "mc_yajirusi_", R},
    {"G1", S2(17, 53), kTop, Name::Prefix, "mc_window_up_", F},
    {"G2", S1(53), kTop, Name::Exact, "mc_dammy_text", C},
    {"G2", S1(53), kTop, Name::Exact, "mc_icon_voice_play", C},
    {"G3", S2(17, 53), kTop, Name::Prefix, "mc_ch_base_", M},
    {"G4", S1(53), kTop, Name::Exact, "mc_yajirusi_left", L},
    {"G4", S1(53), kTop, Name::Exact, "mc_yajirusi_right", L},
    {"G4", S1(53), kTop, Name::Prefix, "mc_guide_", R},
    {"G5", S2(17, 53), kTop, Name::Prefix, "mc_menu_plate", R},
    {"G5", S2(17, 53), kTop, Name::Exact, "mc_scroll_bar_point", R},
    {"G5", S2(17, 53), kTop, Name::Prefix, "mc_yajirusi_", R},
    {"G5", S2(17, 53), kTop, Name::Prefix, "mc_name_text_", R},
    {"G5", S2(17, 53), kTop, Name::Prefix, "mc_form_text_", R},
    {"G5", S2(17, 53), kTop, Name::Prefix, "mc_voice_text_", R},
    {"G5", S2(17, 53), kTop, Name::Exact, "mc_dammy_text", R},
    {"G5", S2(17, 53), kTop, Name::Exact, "mc_icon_voice_play", R},
    {"G5", S2(17, 53), kTop, Name::Exact, "mc_single_chara_l", L},
    {"G6", S1(52), kTop, Name::Exact, "mc_message_text", L},
    {"G6", S1(52), 0, Name::Any, {}, K},
    {"G7", FROM10, kTop | kXBelow65, Name::Exact, "mc_message_text", L},
    {"G7", FROM10, kTop | kXFrom65, Name::Exact, "mc_message_text", K},
    {"G8", S1(16), kTop, Name::Exact, "mc_kumo", F},
    {"G8", S1(16), kTop, Name::Prefix, "mc_kemuri_", F},
    {"G8", S1(16), kTop | kPanelOpen, Name::Prefix, "mc_battle_set_text_", CA},
    {"G8", S1(16), kTop | kPanelOpen, Name::Prefix, "mc_set_", CA},
    {"G8", S1(16), kTop | kPanelShut, Name::Prefix, "mc_battle_set_text_", L},
    {"G8", S1(16), kTop | kPanelShut, Name::Prefix, "mc_set_", L},
    {"G8", S1(16), kTop, Name::Prefix, "mc_mode_", L},
    {"G8", S1(16), kTop, Name::Prefix, "mc_menu_plate_", L},
    {"G9", S1(14), kTop, Name::Prefix, "mc_line_", F},
    {"G9", S1(14), kTop, Name::Exact, "mc_noise", CA},
    {"G9", S1(14), kTop, Name::Prefix, "mc_chara_", R},
    {"G9", S1(14), kTop, Name::Prefix, "mc_text_base_", L},
    {"G9", S1(14), kTop, Name::Prefix, "mc_point_text_", L},
    {"G9", S1(14), kTop, Name::Prefix, "mc_get_point_", L},
    {"G9", S1(14), kTop, Name::Prefix, "mc_total_point_", L},
    {"G9", S1(14), kTop, Name::Exact, "mc_battle_text", L},
    {"G9", S1(14), kTop, Name::Prefix, "mc_result_text_", L},
    {"G9", S1(14), kTop, Name::Prefix, "mc_dammy_text_", L},
    {"G9", S1(14), kTop, Name::Prefix, "mc_title_get", L},
    {"G9", S1(14), kTop, Name::Prefix, "mc_icon_get", L},
    {"G10", S1(18), kTop, Name::Prefix, "mc_menu_plate_", R},
    // The tournament mark is set on screen 20 for top-level clips only (rule 9 keeps the others).
    {"G11", S1(20), kTop, Name::Exact, "mc_world_chirashi", PORT_MENU_CENTER_FREE},
    {"G12", S1(13), kTop, Name::Prefix, "mc_menu_plate_", C},
    {"G12", S1(13), kTop, Name::Prefix, "mc_level_plate_", C},
    {"G12", S1(13), kTop, Name::Prefix, "mc_scenario", C},
    {"G13", S5(15, 19, 23, 24, 25), kTop | kNotSingle, Name::EndsL, {}, L},
    {"G13", S5(15, 19, 23, 24, 25), kTop, Name::Prefix, "mc_color_", CA},
    {"G13", S5(15, 19, 23, 24, 25), kTop, Name::Prefix, "mc_custom_", CA},
    {"G13", S5(15, 19, 23, 24, 25), kTop, Name::Exact, "mc_yajirusi_left", CA},
    {"G13", S5(15, 19, 23, 24, 25), kTop, Name::Exact, "mc_yajirusi_right", CA},
    {"G13", S5(15, 19, 23, 24, 25), kTop, Name::Prefix, "mc_chara_chip_", L},
    {"G13", S5(15, 19, 23, 24, 25), kTop, Name::Exact, "mc_plate", L},
    {"G13", S5(15, 19, 23, 24, 25), kTop, Name::Prefix, "mc_yajirusi_up", L},
    {"G13", S5(15, 19, 23, 24, 25), kTop, Name::Prefix, "mc_yajirusi_down", L},
    {"G13", S5(15, 19, 23, 24, 25), kTop, Name::Exact, "mc_chara_mask", L},
    {"G13", S5(15, 19, 23, 24, 25), kTop, Name::Prefix, "mc_item_", CA},
    {"G13", S5(15, 19, 23, 24, 25), kTop, Name::Prefix, "mc_icon_item_", CA},
    {"G14", S1(37), kTop, Name::Prefix, "mc_chara_chip_", L},
    {"G14", S1(37), kTop, Name::Exact, "mc_plate", L},
    {"G14", S1(37), kTop, Name::Prefix, "mc_yajirusi_", L},
    {"G14", S1(37), kTop, Name::Prefix, "mc_name_", L},
    {"G14", S1(37), kTop, Name::Prefix, "mc_form_", L},
    {"G14", S1(37), kTop, Name::Exact, "mc_single_chara_l", L},
    {"G14", S1(37), kTop, Name::Exact, "mc_status_power_base", CA},
    {"G14", S1(37), kTop, Name::Exact, "mc_status_base_1", CA},
    {"G14", S1(37), kTop, Name::Prefix, "mc_text_power_", CA},
    {"G14", S1(37), kTop, Name::Exact, "mc_exp_bar_point", CA},
    {"G14", S1(37), kTop, Name::Prefix, "mc_ability_limit_", CA},
    {"G14", S1(37), kTop, Name::Prefix, "mc_num_zp_", CA},
    // The shop mark is set on screen 38 for top-level clips only.
    {"G15", S1(38), kTop, Name::Prefix, "menu_plate_", L},
    {"G16", S1(42), kTop, Name::Prefix, "mc_menu_plate_", L},
    {"G17", S2(39, 43), kTop, Name::Prefix, "mc_menu_plate_", R},
    {"G18", S1(39), kTop, Name::Prefix, "mc_bottom_plate_", L},
    {"G18", S1(39), 0, Name::Prefix, "mc_layout_", CA},
    {"G19", On::From10Or3Not54, {}, kTop, Name::Prefix, "mc_title", L},
    {"G19", On::From10Or3Not54, {}, kTop, Name::Exact, "mc_icon", L},
    {"G20", S1(13), 0, Name::Prefix, "mc_yuragi_", F},
    {"G20", S1(13), 0, Name::Prefix, "mc_taki", F},
    {"G20", S1(13), 0, Name::Prefix, "mc_sakana", F},
    {"G21", On::List, {18, 38, 42}, kTop, Name::Prefix, "mc_ch_", F},
    {"G22", FROM10, kTop, Name::Prefix, "mc_guide_", M},
    {"G22", FROM10, kTop, Name::Exact, "mc_chara_big", M},
    {"G22", FROM10, kTop, Name::Exact, "mc_chara_big_l", M},
    {"G22", FROM10, kTop, Name::Exact, "mc_chara_big_r", M},
    {"G22", FROM10, kTop, Name::Exact, "mc_chara_face", M},
    {"G22", FROM10, kTop, Name::Exact, "mc_chara_face_big", M},
};
#undef S1
#undef S2
#undef S5
#undef ANY
#undef FROM10
#undef FUSION_PLATE

// Tests only the screen; flags and name are left to Matches.
bool OnScreen(const ClipRule &r, int s) {
    switch (r.on) {
    case On::Any: return true;
    case On::From10: return s >= 10;
    case On::From10Or3Not54: return (s >= 10 || s == 3) && s != 54;
    case On::List:
        // The test for zero skips the padding of short lists, which would otherwise match screen
        // 0.
        for (signed char v : r.screens)
            if (v && v == s) return true;
        return false;
    }
    return false;
}

// Needs an underscore before the side letter and at least one character before that: "mc_ring_l"
// ends left, while "mc_ball" and a bare "_l" do not.
bool EndsWith(std::string_view name, char side) {
    return name.size() >= 3 && name[name.size() - 2] == '_' && name.back() == side;
}

// Per screen, the rows that can apply there, in table order (built once; screens outside the
// index scan the whole table).
constexpr int kIndexedScreens = 64;
// The screen must be from 0 to 63, which the caller checks. Row numbers are added in ascending
// order, so a search through them still finds the same first match as the full table.
const std::vector<unsigned char> &RowsOf(int screen) {
    static const std::vector<std::vector<unsigned char>> rows = [] {
        std::vector<std::vector<unsigned char>> r(kIndexedScreens);
        for (int s = 0; s < kIndexedScreens; s++)
            for (size_t i = 0; i < sizeof kRules / sizeof kRules[0]; i++)
                if (OnScreen(kRules[i], s)) r[s].push_back(static_cast<unsigned char>(i));
        return r;
    }();
    return rows[screen];
}
// RowsOf stores row numbers in an unsigned char, so a longer table would need a wider type there.
static_assert(sizeof kRules / sizeof kRules[0] < 256);

// Does not look at the screen: callers pass rows that already apply to it. The flags are tested
// first, then the name.
bool Matches(const ClipRule &r, std::string_view name, int x, int top) {
    if ((r.flags & kTop) && !top) return false;
    if ((r.flags & kChild) && top) return false;
    if ((r.flags & kPanelOpen) && !sDuelSettings) return false;
    if ((r.flags & kPanelShut) && sDuelSettings) return false;
    if ((r.flags & kXBelow65) && x >= 65) return false;
    if ((r.flags & kXFrom65) && x < 65) return false;
    // Both flags exclude the single-character clips; only kNotSingleOrMask also excludes the face
    // masks. Without this, "mc_single_chara_l" would match the rules for names ending in _l.
    if ((r.flags & (kNotSingle | kNotSingleOrMask)) && name.starts_with("mc_single_chara_")) return false;
    if ((r.flags & kNotSingleOrMask) && name.starts_with("mc_face_mask_")) return false;
    switch (r.name) {
    case Name::Any: return true;
    case Name::Prefix: return name.starts_with(r.text);
    case Name::Exact: return name == r.text;
    case Name::EndsL: return EndsWith(name, 'l');
    case Name::EndsR: return EndsWith(name, 'r');
    }
    return false;
}

// Logs each combination of screen, movie and name once, with the x of its first appearance. The
// switch is read from the environment on the first call and remembered.
void LogClip(const char *name, int x, int top) {
    if (sClipLog < 0) sClipLog = Port_GetEnv(Sw::ClipLog) != nullptr;
    if (!sClipLog) return;
    if (!sLogged) sLogged = new std::unordered_set<std::string>();
    // Bounds the set's memory: after 512 keys no further clip is logged.
    if (static_cast<int>(sLogged->size()) >= kLogKeys) return;
    char key[kLogKeyChars];
    // Long names are cut to fit the key, so two that differ only beyond the cut count as one.
    snprintf(key, sizeof key, "%d %d %s", sMenuScreen, sMenuMovie, name);
    if (!sLogged->insert(key).second) return;
    Port_Log(LogArea::Menu, LogLevel::Debug, LogStream::Err, "qor: menu clip %s%s x %d\n", key, top ? " (top)" : "", x);
}

// The part a screen starts in, and returns to when a page nested in it closes. Screens not listed
// get the centre part below 10 and the page part from 10 up: 7 is centre, 32 is page.
int DefaultPart(int screen) {
    switch (screen) {
    case 0: return PORT_MENU_NONE;
    case 1: return PORT_MENU_CENTER_FREE;
    case 2: return PORT_MENU_LEFT;
    case 3: return PORT_MENU_CENTER_ALL;
    case 13: return PORT_MENU_FILL;
    case 14: return PORT_MENU_LEFT_ALL;
    case 17: return PORT_MENU_PAGE_LIST;
    case 18: return PORT_MENU_FILL;
    case 20: return PORT_MENU_PAGE_EDGE;
    case 21: return PORT_MENU_CENTER_ALL;
    case 37: return PORT_MENU_CENTER_ALL;
    case 38: return PORT_MENU_PAGE_TOP;
    case 42: return PORT_MENU_FILL;
    case 44: return PORT_MENU_CENTER_ALL;
    case 50: return PORT_MENU_CENTER_ALL;
    case 51: return PORT_MENU_CENTER_FREE;
    case 52: return PORT_MENU_FILL;
    case 53: return PORT_MENU_PAGE_EDGE_TOP;
    case 54: return PORT_MENU_CENTER_ALL;
    default: return screen < 10 ? PORT_MENU_CENTER : PORT_MENU_PAGE;
    }
}

}  // namespace

// Returns the part that was set before, so a caller can restore it with a second call. A marker
// goes out only on a real change. On screen 16 a second marker follows the part's own, except when
// the part becomes none.
int Port_MenuPart(int part) {
    if (part == sMenuPart) return part;
    const int previous = sMenuPart;
    sMenuPart = part;
    Emit(static_cast<int>(GsMarker_MenuPartCode(part)));
    if (part != PORT_MENU_NONE && sMenuScreen == kDuelScreen) Emit(kGsMarkerMenuWideFill);
    return previous;
}

int Port_MenuPartNow() { return sMenuPart; }

// Opening 16, then 3, then closing twice makes the current screen 16, 3, 16 and 0, with the page,
// centre-all, page and none parts.
void Port_MenuPage(int screen) {
    if (screen != 0) {
        if (sPageDepth == 0) {
            // Done for the outermost page only, so a nested page neither advances the movement
            // clock nor replaces the published screen number.
            sMoveDraw++;
            sUpdateMenuScreen = screen;
        }
        // Opening the screen that is already current pushes nothing and leaves the current part
        // alone.
        if (screen == sMenuScreen) return;
        // A ninth nested screen becomes current without a push.
        if (sPageDepth < kStackDepth) sPageStack[sPageDepth++] = sMenuScreen;
    } else {
        // A close with nothing open just puts the state back to no menu.
        if (sPageDepth == 0) {
            sMenuScreen = 0;
            Port_MenuPart(PORT_MENU_NONE);
            return;
        }
        screen = sPageStack[--sPageDepth];
    }
    sMenuScreen = screen;
    // Going back to an outer screen selects that screen's default part, not the part it was using
    // when the inner page opened.
    Port_MenuPart(DefaultPart(screen));
}

// Still gives the last outermost screen after its page has closed, since closing does not clear
// it.
int Port_UpdateMenuScreen() { return sUpdateMenuScreen; }

// Switches to the fill part and, with 0, back to the part before it. There is one saved part, not
// a stack, so on and off calls must alternate.
void Port_MenuFill(int on) {
    if (!on) {
        Port_MenuPart(sFillPrev);
        return;
    }
    // Saved even when the part is already fill, so the matching off call does not restore a part
    // left from an earlier pair.
    sFillPrev = sMenuPart;
    if (sMenuPart == PORT_MENU_FILL) return;
    // Set directly rather than through Port_MenuPart, because this way of filling has its own
    // marker code.
    sMenuPart = PORT_MENU_FILL;
    Emit(kGsMarkerMenuFill);
    if (sMenuScreen == kDuelScreen) Emit(kGsMarkerMenuWideFill);
}

// Independent of the current part. Returns the earlier state so that the caller can put it back.
int Port_MenuFree(int on) {
    const int previous = sMenuFreeNow;
    if (on != sMenuFreeNow) {
        sMenuFreeNow = on;
        Emit(on ? kGsMarkerMenuFreeOn : kGsMarkerMenuFreeOff);
    }
    return previous;
}

// Returns -1 outside a menu, where nothing changes, and otherwise the part to restore afterwards.
// While a footer part is set, Port_MenuClipPart applies no rules.
int Port_MenuFooter(int side) {
    if (sMenuScreen == 0) return -1;
    return Port_MenuPart(side ? PORT_MENU_FOOTER_RIGHT : PORT_MENU_FOOTER_LEFT);
}

int Port_MenuMessageX(int) { return 0; }

// The index is remembered on any screen because the clip log prints it, but only screen 3 changes
// part: 0 takes the centre, odd numbers the left and even ones the right.
void Port_MenuMovie(int index) {
    sMenuMovie = index;
    if (sMenuScreen != kSelectScreen) return;
    Port_MenuPart(index == 0 ? PORT_MENU_CENTER_ALL : (index & 1) ? PORT_MENU_LEFT_ALL : PORT_MENU_RIGHT_ALL);
}

// Read by the rules for screen 16 that place the battle-setting clips centrally while the panel is
// open and on the left while it is shut.
void Port_MenuDuelSettings(int on) { sDuelSettings = on; }

// Gives 1.25 only when a menu is open, wide menus are on and the page aspect is 2000 or more; in
// other cases 1.
f32 Port_MenuReadableScale() {
    return sMenuScreen && Port_MenusWide() && Port_PageAspectMilli() >= kReadableAspectMilli ? kReadable : kOne;
}

// Only names with one of these four prefixes are enlarged; other clips, and a null name, stay at
// 1.
f32 Port_MenuLabelScale(const char *name) {
    if (!name) return kOne;
    if (!Begins(name, "mc_menu_text_") && !Begins(name, "mc_mode_text_") && !Begins(name, "mc_level_text_") &&
        !Begins(name, "mc_battle_set_text_"))
        return kOne;
    return Port_MenuReadableScale();
}

// The first matching row decides, so specific rows must stand before broad ones. On screen 20 a
// child clip "mc_yajirusi_l" becomes centre through its own row, while other child clips not named
// above the catch-all row keep their part.
int Port_MenuClipPart(const char *name, int x, int top) {
    // A clip without a name has no rule (the console compared through the null pointer).
    if (!name) return kMenuClipKeep;
    if (sMenuPart == PORT_MENU_FOOTER_LEFT || sMenuPart == PORT_MENU_FOOTER_RIGHT || sMenuScreen == 0)
        return kMenuClipKeep;
    LogClip(name, x, top);
    const int s = sMenuScreen;
    const std::string_view n(name);
    int part = kMenuClipKeep;
    // Screens outside the index scan the whole table and test the screen row by row; the outcome
    // follows the same order.
    if (s >= 0 && s < kIndexedScreens) {
        for (unsigned char i : RowsOf(s))
            if (Matches(kRules[i], n, x, top)) {
                part = kRules[i].part;
                break;
            }
    } else {
        for (const ClipRule &r : kRules)
            if (OnScreen(r, s) && Matches(r, n, x, top)) {
                part = r.part;
                break;
            }
    }
    if (s >= 2 && part == PORT_MENU_LEFT) part = PORT_MENU_LEFT_ALL;
    if (s >= 2 && part == PORT_MENU_RIGHT) part = PORT_MENU_RIGHT_ALL;
    // On screen 16 a clip without a parent that matched no row goes to the page part instead of
    // staying in whatever part is current.
    if (s == kDuelScreen && top && part == kMenuClipKeep) part = PORT_MENU_PAGE;
    return part;
}

// Takes the leftmost and rightmost x on a 512-wide screen. The tests run from special to general:
// an empty extent or one across the full width keeps its part, a clip reaching into one side
// margin goes to that side, and the rest go by their middle.
int Port_MenuClipPlace(int x0, int x1) {
    if (Port_GetEnv(Sw::ClipLog)) Port_Log(LogArea::Menu, LogLevel::Debug, LogStream::Err, "qor: menu clip measured %d..%d\n", x0, x1);
    if (x1 < x0) return kMenuClipKeep;
    if (x0 < 2 && x1 >= 511) return kMenuClipKeep;
    // A clip reaching only into the left margin goes left, such as 10 to 300; the next line does
    // the same on the right, for example 40 to 500. One that reaches into both, such as 5 to 505,
    // falls through to the sums.
    if (x0 < 16 && x1 < 496) return PORT_MENU_LEFT_ALL;
    if (x0 > 16 && x1 > 496) return PORT_MENU_RIGHT_ALL;
    // x0 + x1 is twice the middle, so 342 and 684 split the screen into thirds at 171 and 342. An
    // extent of 100 to 200 sums to 300 and goes left, 200 to 300 gives 500 and is centre, and 300
    // to 400 gives 700 and goes right.
    if (x0 + x1 < 342) return PORT_MENU_LEFT_ALL;
    if (x0 + x1 < 684) return PORT_MENU_CENTER;
    return PORT_MENU_RIGHT_ALL;
}

// Returns 1 when the clip's x changed during this page draw or the one before. After a change at
// draw 10 the answer is 1 in draws 10 and 11 and 0 from draw 12. Child clips, null names and calls
// outside a menu give 0.
int Port_MenuClipMoving(const char *name, int x, int top) {
    if (!name || !sMenuScreen || !top) return 0;
    MoveClip *rec = nullptr;
    for (MoveClip &c : sMoveClip)
        if (c.screen == sMenuScreen && strncmp(c.name, name, kMoveNameChars - 1) == 0) {
            rec = &c;
            break;
        }
    if (rec) {
        if (rec->x != x) rec->x = x, rec->moved = sMoveDraw;
    } else {
        // A new clip takes the first free record or, when none is left, the one that has gone
        // longest without being drawn.
        for (MoveClip &c : sMoveClip)
            if (c.screen == 0) {
                rec = &c;
                break;
            }
        if (!rec) {
            rec = &sMoveClip[0];
            for (MoveClip &c : sMoveClip)
                if (c.lastDraw < rec->lastDraw) rec = &c;
        }
        snprintf(rec->name, sizeof rec->name, "%s", name);
        rec->screen = sMenuScreen;
        rec->x = x;
        // Far enough in the past that a clip seen for the first time does not count as moving,
        // even at draw 0.
        rec->moved = -1000;
    }
    // Updated whether or not the clip moved, because choosing a record to replace depends on it.
    rec->lastDraw = sMoveDraw;
    return sMoveDraw - rec->moved < 2;
}

void PortMenu_SetMarkerSinkForTest(void (*sink)(int code)) { sSink = sink; }

void PortMenu_ResetForTest() {
    sMenuScreen = 0;
    sMenuPart = PORT_MENU_NONE;
    sPageDepth = 0;
    sMoveDraw = 0;
    sUpdateMenuScreen = 0;
    sFillPrev = 0;
    sMenuFreeNow = 0;
    sDuelSettings = 0;
    sMenuMovie = 0;
    // Zeroing the records also frees them, since a screen of 0 means free.
    memset(sMoveClip, 0, sizeof sMoveClip);
    // Makes the next logged clip read the environment switch again.
    sClipLog = -1;
    if (sLogged) sLogged->clear();
}
