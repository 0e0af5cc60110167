// The page dispatcher: the page loop's update and the frame's two drawing passes handed on to the
// current page's own functions, and the fallback of a page not built yet.
#include "menu/hub/mko_pages.h"

#include "menu/hub/mko_lobby.h"
#include "menu/hub/port_mko.h"
#include "menu/hub/screen_kit.h"
#include "mko_tag_private.h"
#include "sys/pad.h"
#include "sys/snd.h"

namespace {
// Null from the start, which means real playback. Once set, it takes the place of the sound player
// instead of listening beside it.
void (*sSoundRecord)(s32);
}  // namespace

// Goes through this one function so that a test can collect the ids a page asks for: with a
// recorder set, Snd_PlaySe is not reached and nothing is heard.
void Mk_Sound(s32 id) {
    if (sSoundRecord) sSoundRecord(id);
    else Snd_PlaySe(1, id);
}
// Passing null brings real playback back, so a test that sets a recorder must clear it again
// afterwards.
void Mk_SetSoundForTest(void (*record)(s32 id)) { sSoundRecord = record; }

// The mode is read afresh here and in both drawing passes, and one page at most runs per call. A
// page that changes m->mode during its update does not hand the rest of that call to the new page.
// `live` goes through untouched, so each page's own update has to decide what it still does when
// it is 0.
void Mk_PageUpdate(s32 live) {
    MkoScreen *m = Mk();
    if (!m) return;
    switch (m->mode) {
    case MKO_PAGE_HUB: Mk_HubUpdate(live); break;
    case MKO_PAGE_CREATE: Mk_CreateUpdate(live); break;
    case MKO_PAGE_JOIN_CODE: Mk_JoinCodeUpdate(live); break;
    case MKO_PAGE_SEARCHING: Mk_SearchingUpdate(live); break;
    case MKO_PAGE_PROFILE: Mk_ProfileUpdate(live); break;
    case MKO_PAGE_NICKNAME: Mk_NicknameUpdate(live); break;
    case MKO_PAGE_QUICK: Mk_QuickUpdate(live); break;
    case MKO_PAGE_SPARRING: Mk_SparringUpdate(live); break;
    case MKO_PAGE_BLOCKED: Mk_BlockedUpdate(live); break;
    case MKO_PAGE_TAG: Mk_TagUpdate(live); break;
    case MKO_PAGE_TAG_ROOM: Mk_TagRoomUpdate(live); break;
    case MKO_PAGE_LOBBY: Mk_LobbyUpdate(live); break;
    case MKO_PAGE_JOIN_ADDRESS: Mk_JoinAddressUpdate(live); break;
    case MKO_PAGE_TOURNAMENT: Mk_TournamentUpdate(live); break;
    case MKO_PAGE_RANKED: Mk_RankedUpdate(live); break;
    case MKO_PAGE_TAG_SETTINGS: Mk_TagSettingsUpdate(live); break;
    case MKO_PAGE_TAG_FIGHTERS: Mk_TagFightersUpdate(live); break;
    case MKO_PAGE_TAG_RECOVERY: Mk_TagRecoveryUpdate(live); break;
    case MKO_PAGE_TAG_FUSION: Mk_TagFusionUpdate(live); break;
    case MKO_PAGE_TAG_RULES: Mk_TagRulesUpdate(live); break;
    case MKO_PAGE_TAG_ROOM_SETTINGS: Mk_TagRoomSettingsUpdate(live); break;
    case MKO_PAGE_TRAINING: Mk_TrainingUpdate(live); break;
    case MKO_PAGE_TAG_TUTORIAL: Mk_TagTutorialUpdate(live); break;
    case MKO_PAGE_PUBLIC_ROOMS: Mk_PublicRoomsUpdate(live); break;
    case MKO_PAGE_ROOM_ACCESS: Mk_RoomAccessUpdate(live); break;
    case MKO_PAGE_ROOMS: Mk_RoomsUpdate(live); break;
    case MKO_PAGE_REPLAYS: Mk_ReplaysUpdate(live); break;
    // A mode with no case lands in the fallback, which still offers a way back. A new page needs
    // its case in all three switches: with one here but none in the drawing passes it would take
    // input while the empty fallbacks draw nothing for it.
    default: Mk_PageFallbackUpdate(live); break;
    }
}

// Takes no `live`, so a page is drawn the same way whether or not it accepts input. The case list
// must stay in step with Mk_PageUpdate.
void Mk_PageShapes() {
    MkoScreen *m = Mk();
    if (!m) return;
    switch (m->mode) {
    case MKO_PAGE_HUB: Mk_HubShapes(); break;
    case MKO_PAGE_CREATE: Mk_CreateShapes(); break;
    case MKO_PAGE_JOIN_CODE: Mk_JoinCodeShapes(); break;
    case MKO_PAGE_SEARCHING: Mk_SearchingShapes(); break;
    case MKO_PAGE_PROFILE: Mk_ProfileShapes(); break;
    case MKO_PAGE_NICKNAME: Mk_NicknameShapes(); break;
    case MKO_PAGE_QUICK: Mk_QuickShapes(); break;
    case MKO_PAGE_SPARRING: Mk_SparringShapes(); break;
    case MKO_PAGE_BLOCKED: Mk_BlockedShapes(); break;
    case MKO_PAGE_TAG: Mk_TagShapes(); break;
    case MKO_PAGE_TAG_ROOM: Mk_TagRoomShapes(); break;
    case MKO_PAGE_LOBBY: Mk_LobbyShapes(); break;
    case MKO_PAGE_JOIN_ADDRESS: Mk_JoinAddressShapes(); break;
    case MKO_PAGE_TOURNAMENT: Mk_TournamentShapes(); break;
    case MKO_PAGE_RANKED: Mk_RankedShapes(); break;
    case MKO_PAGE_TAG_SETTINGS: Mk_TagSettingsShapes(); break;
    case MKO_PAGE_TAG_FIGHTERS: Mk_TagFightersShapes(); break;
    case MKO_PAGE_TAG_RECOVERY: Mk_TagRecoveryShapes(); break;
    case MKO_PAGE_TAG_FUSION: Mk_TagFusionShapes(); break;
    case MKO_PAGE_TAG_RULES: Mk_TagRulesShapes(); break;
    case MKO_PAGE_TAG_ROOM_SETTINGS: Mk_TagRoomSettingsShapes(); break;
    case MKO_PAGE_TRAINING: Mk_TrainingShapes(); break;
    case MKO_PAGE_TAG_TUTORIAL: Mk_TagTutorialShapes(); break;
    case MKO_PAGE_PUBLIC_ROOMS: Mk_PublicRoomsShapes(); break;
    case MKO_PAGE_ROOM_ACCESS: Mk_RoomAccessShapes(); break;
    case MKO_PAGE_ROOMS: Mk_RoomsShapes(); break;
    case MKO_PAGE_REPLAYS: Mk_ReplaysShapes(); break;
    default: Mk_PageFallbackShapes(); break;
    }
}

// Split from Mk_PageShapes so that the caller decides what happens between the two passes. A
// page's pair must read the same state, or its texts will not match its panels.
void Mk_PageTexts() {
    MkoScreen *m = Mk();
    if (!m) return;
    switch (m->mode) {
    case MKO_PAGE_HUB: Mk_HubTexts(); break;
    case MKO_PAGE_CREATE: Mk_CreateTexts(); break;
    case MKO_PAGE_JOIN_CODE: Mk_JoinCodeTexts(); break;
    case MKO_PAGE_SEARCHING: Mk_SearchingTexts(); break;
    case MKO_PAGE_PROFILE: Mk_ProfileTexts(); break;
    case MKO_PAGE_NICKNAME: Mk_NicknameTexts(); break;
    case MKO_PAGE_QUICK: Mk_QuickTexts(); break;
    case MKO_PAGE_SPARRING: Mk_SparringTexts(); break;
    case MKO_PAGE_BLOCKED: Mk_BlockedTexts(); break;
    case MKO_PAGE_TAG: Mk_TagTexts(); break;
    case MKO_PAGE_TAG_ROOM: Mk_TagRoomTexts(); break;
    case MKO_PAGE_LOBBY: Mk_LobbyTexts(); break;
    case MKO_PAGE_JOIN_ADDRESS: Mk_JoinAddressTexts(); break;
    case MKO_PAGE_TOURNAMENT: Mk_TournamentTexts(); break;
    case MKO_PAGE_RANKED: Mk_RankedTexts(); break;
    case MKO_PAGE_TAG_SETTINGS: Mk_TagSettingsTexts(); break;
    case MKO_PAGE_TAG_FIGHTERS: Mk_TagFightersTexts(); break;
    case MKO_PAGE_TAG_RECOVERY: Mk_TagRecoveryTexts(); break;
    case MKO_PAGE_TAG_FUSION: Mk_TagFusionTexts(); break;
    case MKO_PAGE_TAG_RULES: Mk_TagRulesTexts(); break;
    case MKO_PAGE_TAG_ROOM_SETTINGS: Mk_TagRoomSettingsTexts(); break;
    case MKO_PAGE_TRAINING: Mk_TrainingTexts(); break;
    case MKO_PAGE_TAG_TUTORIAL: Mk_TagTutorialTexts(); break;
    case MKO_PAGE_PUBLIC_ROOMS: Mk_PublicRoomsTexts(); break;
    case MKO_PAGE_ROOM_ACCESS: Mk_RoomAccessTexts(); break;
    case MKO_PAGE_ROOMS: Mk_RoomsTexts(); break;
    case MKO_PAGE_REPLAYS: Mk_ReplaysTexts(); break;
    default: Mk_PageFallbackTexts(); break;
    }
}

// Keeps a page without its own code from trapping the player: it shows the prompts and handles
// Triangle as the way out.
void Mk_PageFallbackUpdate(s32 live) {
    MkoScreen *m = Mk();
    if (!m) return;
    if (m->mode == MKO_PAGE_HUB) Ps_Prompt(0, "Enter");
    Ps_Prompt(2, "Back");
    // The prompts are set before this test, so they stay up while the page is not live; only the
    // button is ignored then.
    if (!live || !(gPad[0].gamePressed & kGameTriangle)) return;
    Mk_Sound(2);
    // A non-zero tag entry makes the tag page the root of the menu in place of the hub.
    const bool tagMenu = PortMko_TagEntryNow() != 0;
    // Triangle on a root page leaves for the main menu, and on other pages goes one step up. With
    // a tag entry, an unknown page goes to MKO_PAGE_TAG and a second press there leaves; without
    // one, MKO_PAGE_TAG itself goes back to the hub first. The blocked page returns to the page
    // stored in blockBack.
    if (m->mode == MKO_PAGE_HUB || (tagMenu && m->mode == MKO_PAGE_TAG)) Mk_Leave(MKO_RESULT_MAIN_MENU);
    else if (m->mode == MKO_PAGE_BLOCKED) Mk_SetMode(m->blockBack);
    else Mk_SetMode(tagMenu ? MKO_PAGE_TAG : MKO_PAGE_HUB);
}
void Mk_PageFallbackShapes() {}
void Mk_PageFallbackTexts() {}

// The rows and views the help captions read live with each page's own code.
s32 Mk_PageRow(s32 page) {
    // The page is an argument and not Mk()->mode, so the row of a page that is not current can be
    // asked for too. A page that is not listed gives 0, which the caller cannot tell from a real
    // row 0.
    const MkoTagState &s = Mk_TagS();
    switch (page) {
    case MKO_PAGE_TAG_SETTINGS: return s.settingsRow;
    case MKO_PAGE_TAG_FIGHTERS: return s.healthRow;
    case MKO_PAGE_TAG_RECOVERY: return s.recoveryRow;
    case MKO_PAGE_TAG_RULES: return s.battleRuleRow;
    case MKO_PAGE_TRAINING: return s.practiceRow;
    case MKO_PAGE_TAG_TUTORIAL: return s.tutorialRow;
    case MKO_PAGE_ROOM_ACCESS: return Mk_PrivacyRow();
    case MKO_PAGE_ROOMS: return Mk_RoomMenuRow();
    default: return 0;
    }
}
s32 Mk_PageView(s32 page) {
    // Works like Mk_PageRow, with 0 for pages that have a single view.
    const MkoTagState &s = Mk_TagS();
    switch (page) {
    case MKO_PAGE_TAG_FIGHTERS: return s.fighterPage;
    // The rules page has no view number of its own here; the value of battleRuleReturn serves as
    // one.
    case MKO_PAGE_TAG_RULES: return s.battleRuleReturn;
    default: return 0;
    }
}
