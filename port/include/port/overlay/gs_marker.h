// Layout markers in the GS stream: a 48-byte packet that writes a code to GS register 0x7F, a
// register the console's chip lacks. The renderer takes those writes out of the stream and keeps
// its layout state (menu parts, HUD anchors, glow chain, current object) from the code. This header
// is the one list of the codes: the game writes them, the renderer's parser reads them.
#pragma once
#include "port/core/types.h"

// The register the codes are written to.
constexpr u32 kGsMarkerReg = 0x7F;
// Bytes of one marker packet (DMA tag and VIF codes, GIF tag, one A+D pair).
constexpr int kGsMarkerBytes = 48;

// Marker codes. A code not listed has no effect.
enum : u32 {
    kGsMarkerOutline = 1,       // one native glow draw over the current scissor
    kGsMarkerAlphaKey = 2,      // reserved
    kGsMarkerHudSide1 = 16,     // HUD anchor 1 (side 1); 17: anchor 2
    kGsMarkerHudSide2 = 17,
    kGsMarkerHudCentre = 18,    // HUD anchor 3
    kGsMarkerLayoutNone = 19,   // no layout (menu part none; loading screen, end of battle drawing)
    kGsMarkerHudNode = 20,      // anchor 4
    kGsMarkerGaugeOwn = 21,     // anchor 5; 22: anchor 6
    kGsMarkerGaugeOther = 22,
    kGsMarkerLoading = 23,      // anchor 7
    kGsMarkerHudNode8 = 24,     // anchor 8
    kGsMarkerHudDefault = 25,   // anchor 20
    kGsMarkerGlowBegin = 32,
    kGsMarkerGlowEnd = 33,
    kGsMarkerMenuPart = 34,     // + menu parts 0..10 (34..44): anchor = code - 25
    kGsMarkerMenuFill = 35,     // the fill part's code
    kGsMarkerMenuPartLast = 44,
    kGsMarkerMenuFreeOn = 45,
    kGsMarkerMenuFreeOff = 46,
    kGsMarkerMenuSplit = 47,    // anchor 23
    kGsMarkerMenuEdgeTop = 48,  // anchor 18, edge-top mode 1
    kGsMarkerMenuList = 49,     // anchor 18, edge-top mode 2
    kGsMarkerMenuWideFill = 50,
    kGsMarkerMenuNudge = 51,    // anchor 13, nudged 18 right
    kGsMarkerMenuLeftUp = 52,   // anchor 14, nudged 24 up
    kGsMarkerFooterLeft = 53,   // anchor 21; 54: anchor 22
    kGsMarkerFooterRight = 54,
    kGsMarkerHudBegin = 112,
    kGsMarkerHudEnd = 113,
    kGsMarkerScopeFirst = 114,  // 114 + 2n opens HUD scope n (0..4), 115 + 2n closes it
    kGsMarkerScopeLast = 123,
    kGsMarkerHudPlace = 384,    // + HudPlacement id; 384 alone after the element
    kGsMarkerHudPlaceLast = 411,
    kGsMarkerObject = 0x40000000,  // | object tag; alone after each object
    kGsMarkerRoster = 0x50000000,  // | roster anchor fields
    kGsMarkerRosterClear = 0x60000000,
};

// HUD elements by which the HUD tags its packets and the placement editor moves them.
enum HudPlacement : int {
    HUD_PLACE_NONE,
    HUD_PLACE_GAUGE_1,
    HUD_PLACE_GAUGE_2,
    HUD_PLACE_TEAM_1,
    HUD_PLACE_TEAM_2,
    HUD_PLACE_CLOCK,
    HUD_PLACE_PROMPT_1,
    HUD_PLACE_PROMPT_2,
    HUD_PLACE_COMBO_1,
    HUD_PLACE_COMBO_2,
    HUD_PLACE_NOTICE,
    HUD_PLACE_CAPTION,
    HUD_PLACE_ONLINE_1,
    HUD_PLACE_ONLINE_2,
    HUD_PLACE_TAG_GAUGE_1,
    HUD_PLACE_TAG_GAUGE_2,
    HUD_PLACE_TAG_ALLIES_1,
    HUD_PLACE_TAG_ALLIES_2,
    HUD_PLACE_TAG_RADAR,
    HUD_PLACE_TAG_TARGET,
    HUD_PLACE_TAG_ASSIST_1,
    HUD_PLACE_TAG_ASSIST_2,
    HUD_PLACE_TAG_CLOCK,
    HUD_PLACE_TAG_REVIVAL,
    HUD_PLACE_TAG_ONLINE_1,
    HUD_PLACE_TAG_ONLINE_2,
    HUD_PLACE_TAG_SPECTATOR,
    HUD_PLACE_SPARRING,
    HUD_PLACE_COUNT
};
static_assert(kGsMarkerHudPlace + static_cast<u32>(HUD_PLACE_COUNT) - 1 == kGsMarkerHudPlaceLast);

// The marker that opens a HUD element (384 alone closes it).
constexpr u32 GsMarker_HudPlace(HudPlacement id) { return kGsMarkerHudPlace + static_cast<u32>(id); }

// Menu layout parts.
enum : int {
    PORT_MENU_NONE = -1,
    PORT_MENU_CENTER = 0,
    PORT_MENU_FILL = 1,
    PORT_MENU_LEFT = 2,
    PORT_MENU_RIGHT = 3,
    PORT_MENU_CENTER_ALL = 4,
    PORT_MENU_LEFT_ALL = 5,
    PORT_MENU_RIGHT_ALL = 6,
    PORT_MENU_PAGE = 7,
    PORT_MENU_PAGE_TOP = 8,
    PORT_MENU_PAGE_EDGE = 9,
    PORT_MENU_CENTER_FREE = 10,
    PORT_MENU_FOOTER_LEFT = 11,
    PORT_MENU_FOOTER_RIGHT = 12,
    PORT_MENU_SPLIT = 13,
    PORT_MENU_PAGE_EDGE_TOP = 14,
    PORT_MENU_PAGE_LIST = 15,
    PORT_MENU_CENTER_NUDGE = 16,
    PORT_MENU_LEFT_UP = 17,
};
// Clip answers beside the parts: keep the current part; measure the clip and place its extent.
constexpr int kMenuClipKeep = -1, kMenuClipMeasure = -2;

// The marker code of a menu part.
constexpr u32 GsMarker_MenuPartCode(int part) {
    switch (part) {
    case PORT_MENU_NONE: return kGsMarkerLayoutNone;
    case PORT_MENU_FOOTER_LEFT: return kGsMarkerFooterLeft;
    case PORT_MENU_FOOTER_RIGHT: return kGsMarkerFooterRight;
    case PORT_MENU_SPLIT: return kGsMarkerMenuSplit;
    case PORT_MENU_PAGE_EDGE_TOP: return kGsMarkerMenuEdgeTop;
    case PORT_MENU_PAGE_LIST: return kGsMarkerMenuList;
    case PORT_MENU_CENTER_NUDGE: return kGsMarkerMenuNudge;
    case PORT_MENU_LEFT_UP: return kGsMarkerMenuLeftUp;
    default: return static_cast<u32>(part + static_cast<int>(kGsMarkerMenuPart));
    }
}

// A tag-team roster anchor: fighter slot 0..9 (the renderer drops 10..15), side 0/1, x 0..4095
// across the roster pane, y 0..2047 over the 448 screen lines.
struct GsRosterAnchor {
    int slot, side, x, y;
};
constexpr int kRosterXMax = 4095, kRosterYMax = 2047, kRosterSlots = 10, kScreenLines = 448;
// The anchor's y for a screen line (0..448).
constexpr int GsMarker_RosterLineY(int line) { return line * kRosterYMax / kScreenLines; }
constexpr u32 GsMarker_RosterPack(GsRosterAnchor a) {
    return kGsMarkerRoster | static_cast<u32>(a.slot & 15) << 24 | static_cast<u32>(a.side & 1) << 23 |
           static_cast<u32>(a.x & kRosterXMax) << 11 | static_cast<u32>(a.y & kRosterYMax);
}
constexpr bool GsMarker_IsRoster(u32 code) { return (code & 0xF0000000u) == kGsMarkerRoster; }
constexpr GsRosterAnchor GsMarker_RosterUnpack(u32 code) {
    return {static_cast<int>((code >> 24) & 15), static_cast<int>((code >> 23) & 1),
            static_cast<int>((code >> 11) & kRosterXMax), static_cast<int>(code & kRosterYMax)};
}

// Appends the marker packet for `code` to the frame's packet buffer (through Dma_AddData).
void Port_GsMarker(int code);
