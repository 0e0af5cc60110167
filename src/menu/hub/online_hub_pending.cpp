// Placeholders of the online hub's game side until its pages and overlays are built: no spectator
// menu, no sparring sign, empty online menu texts; each page shows only its frame and takes only
// triangle (the dispatcher's fallback).
#include <cstring>

#include "menu/core/menu_families.h"
#include "menu/hub/mko_pages.h"
#include "menu/hub/port_mko.h"
#include "menu/hub/screen_kit.h"
#include "port/core/pending.h"
#include "sys/pad.h"
#include "sys/snd.h"

PENDING void PortMko_SpecDraw(s32) {}
PENDING void PortMko_SparSign() {}

// No online menu texts yet: every one is empty.
PENDING const u16 *PortSpecMenu_Text(int) {
    static const u16 kEmpty[1] = {0};
    return kEmpty;
}

// Pages not built yet: the dispatcher's fallback (triangle only, no drawing).
PENDING void Mk_CreateUpdate(s32 live) { Mk_PageFallbackUpdate(live); }
PENDING void Mk_JoinCodeUpdate(s32 live) { Mk_PageFallbackUpdate(live); }
PENDING void Mk_TagUpdate(s32 live) { Mk_PageFallbackUpdate(live); }
PENDING void Mk_TagShapes() { Mk_PageFallbackShapes(); }
PENDING void Mk_TagTexts() { Mk_PageFallbackTexts(); }
PENDING void Mk_TagRoomUpdate(s32 live) { Mk_PageFallbackUpdate(live); }
PENDING void Mk_TagRoomShapes() { Mk_PageFallbackShapes(); }
PENDING void Mk_TagRoomTexts() { Mk_PageFallbackTexts(); }
PENDING void Mk_LobbyUpdate(s32 live) { Mk_PageFallbackUpdate(live); }
PENDING void Mk_LobbyShapes() { Mk_PageFallbackShapes(); }
PENDING void Mk_LobbyTexts() { Mk_PageFallbackTexts(); }
PENDING void Mk_JoinAddressUpdate(s32 live) { Mk_PageFallbackUpdate(live); }
PENDING void Mk_TournamentUpdate(s32 live) { Mk_PageFallbackUpdate(live); }
PENDING void Mk_TournamentShapes() { Mk_PageFallbackShapes(); }
PENDING void Mk_TournamentTexts() { Mk_PageFallbackTexts(); }
PENDING void Mk_TagSettingsUpdate(s32 live) { Mk_PageFallbackUpdate(live); }
PENDING void Mk_TagSettingsShapes() { Mk_PageFallbackShapes(); }
PENDING void Mk_TagSettingsTexts() { Mk_PageFallbackTexts(); }
PENDING void Mk_TagFightersUpdate(s32 live) { Mk_PageFallbackUpdate(live); }
PENDING void Mk_TagFightersShapes() { Mk_PageFallbackShapes(); }
PENDING void Mk_TagFightersTexts() { Mk_PageFallbackTexts(); }
PENDING void Mk_TagRecoveryUpdate(s32 live) { Mk_PageFallbackUpdate(live); }
PENDING void Mk_TagRecoveryShapes() { Mk_PageFallbackShapes(); }
PENDING void Mk_TagRecoveryTexts() { Mk_PageFallbackTexts(); }
PENDING void Mk_TagFusionUpdate(s32 live) { Mk_PageFallbackUpdate(live); }
PENDING void Mk_TagFusionShapes() { Mk_PageFallbackShapes(); }
PENDING void Mk_TagFusionTexts() { Mk_PageFallbackTexts(); }
PENDING void Mk_TagRulesUpdate(s32 live) { Mk_PageFallbackUpdate(live); }
PENDING void Mk_TagRulesShapes() { Mk_PageFallbackShapes(); }
PENDING void Mk_TagRulesTexts() { Mk_PageFallbackTexts(); }
PENDING void Mk_TagRoomSettingsUpdate(s32 live) { Mk_PageFallbackUpdate(live); }
PENDING void Mk_TagRoomSettingsShapes() { Mk_PageFallbackShapes(); }
PENDING void Mk_TagRoomSettingsTexts() { Mk_PageFallbackTexts(); }
PENDING void Mk_TrainingUpdate(s32 live) { Mk_PageFallbackUpdate(live); }
PENDING void Mk_TrainingShapes() { Mk_PageFallbackShapes(); }
PENDING void Mk_TrainingTexts() { Mk_PageFallbackTexts(); }
PENDING void Mk_TagTutorialUpdate(s32 live) { Mk_PageFallbackUpdate(live); }
PENDING void Mk_TagTutorialShapes() { Mk_PageFallbackShapes(); }
PENDING void Mk_TagTutorialTexts() { Mk_PageFallbackTexts(); }
PENDING void Mk_PublicRoomsUpdate(s32 live) { Mk_PageFallbackUpdate(live); }
PENDING void Mk_PublicRoomsShapes() { Mk_PageFallbackShapes(); }
PENDING void Mk_PublicRoomsTexts() { Mk_PageFallbackTexts(); }
PENDING void Mk_RoomAccessUpdate(s32 live) { Mk_PageFallbackUpdate(live); }
PENDING void Mk_RoomAccessShapes() { Mk_PageFallbackShapes(); }
PENDING void Mk_RoomAccessTexts() { Mk_PageFallbackTexts(); }
PENDING void Mk_RoomsUpdate(s32 live) { Mk_PageFallbackUpdate(live); }
PENDING void Mk_RoomsShapes() { Mk_PageFallbackShapes(); }
PENDING void Mk_RoomsTexts() { Mk_PageFallbackTexts(); }
PENDING s32 Mk_TagSectionSwitch() { return 0; }
PENDING void Mk_TagSection(s32 section) {
    if (MkoScreen *m = Mk()) m->tagSection = section == TAG_SPECTATOR ? TAG_LOCAL : section;
    Mk_SetMode(MKO_PAGE_TAG);
}
PENDING void Mk_TagHealthSettings(s32) {}
PENDING void Mk_OpenPrivacy(s32, s32) {
    Mk_Sound(1);
    Mk_SetMode(MKO_PAGE_ROOM_ACCESS);
}
PENDING void Mk_LobbyOpen() { Mk_SetMode(MKO_PAGE_LOBBY); }
// The message as it is (English).
PENDING void Mk_LobbyLine(char *out, s32 size, const char *in) {
    if (!out || size < 1) return;
    const size_t n = in ? strnlen(in, static_cast<size_t>(size) - 1) : 0;
    if (n) memcpy(out, in, n);
    out[n] = 0;
}
PENDING void Mk_LobbyWindows() {}
// The rows and views of pages not built yet: none.
PENDING s32 Mk_PageRow(s32) { return 0; }
PENDING s32 Mk_PageView(s32) { return 0; }
