// The online hub's pages as the page loop and the page frame call them: each page's input, its
// shapes and texts, its help caption, the nickname gate, the tag sections, the lobby's windows
// and the speech cues. The loop and the frame (port_mko.h) hold what every page shares.
#pragma once
#include "port/core/types.h"

// The current page's update for one frame (input only when `live`), with its footer prompts.
void Mk_PageUpdate(s32 live);
// The current page's shapes (between the frame's band and its footer) and texts (after the title).
void Mk_PageShapes();
void Mk_PageTexts();

// One page's update, shapes and texts, as the three calls above hand them on by page id (one
// switch each in mko_pages.cpp). A page not built yet answers with the fallback below.
void Mk_HubUpdate(s32 live);  // MKO_PAGE_HUB
void Mk_HubShapes();
void Mk_HubTexts();
void Mk_CreateUpdate(s32 live);  // MKO_PAGE_CREATE
void Mk_CreateShapes();
void Mk_CreateTexts();
void Mk_JoinCodeUpdate(s32 live);  // MKO_PAGE_JOIN_CODE
void Mk_JoinCodeShapes();
void Mk_JoinCodeTexts();
void Mk_SearchingUpdate(s32 live);  // MKO_PAGE_SEARCHING
void Mk_SearchingShapes();
void Mk_SearchingTexts();
void Mk_ProfileUpdate(s32 live);  // MKO_PAGE_PROFILE
void Mk_ProfileShapes();
void Mk_ProfileTexts();
void Mk_NicknameUpdate(s32 live);  // MKO_PAGE_NICKNAME
void Mk_NicknameShapes();
void Mk_NicknameTexts();
void Mk_QuickUpdate(s32 live);  // MKO_PAGE_QUICK
void Mk_QuickShapes();
void Mk_QuickTexts();
void Mk_SparringUpdate(s32 live);  // MKO_PAGE_SPARRING
void Mk_SparringShapes();
void Mk_SparringTexts();
void Mk_BlockedUpdate(s32 live);  // MKO_PAGE_BLOCKED
void Mk_BlockedShapes();
void Mk_BlockedTexts();
void Mk_TagUpdate(s32 live);  // MKO_PAGE_TAG
void Mk_TagShapes();
void Mk_TagTexts();
void Mk_TagRoomUpdate(s32 live);  // MKO_PAGE_TAG_ROOM
void Mk_TagRoomShapes();
void Mk_TagRoomTexts();
void Mk_LobbyUpdate(s32 live);  // MKO_PAGE_LOBBY
void Mk_LobbyShapes();
void Mk_LobbyTexts();
void Mk_JoinAddressUpdate(s32 live);  // MKO_PAGE_JOIN_ADDRESS
void Mk_JoinAddressShapes();
void Mk_JoinAddressTexts();
void Mk_TournamentUpdate(s32 live);  // MKO_PAGE_TOURNAMENT
void Mk_TournamentShapes();
void Mk_TournamentTexts();
void Mk_RankedUpdate(s32 live);  // MKO_PAGE_RANKED
void Mk_RankedShapes();
void Mk_RankedTexts();
void Mk_TagSettingsUpdate(s32 live);  // MKO_PAGE_TAG_SETTINGS
void Mk_TagSettingsShapes();
void Mk_TagSettingsTexts();
void Mk_TagFightersUpdate(s32 live);  // MKO_PAGE_TAG_FIGHTERS
void Mk_TagFightersShapes();
void Mk_TagFightersTexts();
void Mk_TagRecoveryUpdate(s32 live);  // MKO_PAGE_TAG_RECOVERY
void Mk_TagRecoveryShapes();
void Mk_TagRecoveryTexts();
void Mk_TagFusionUpdate(s32 live);  // MKO_PAGE_TAG_FUSION
void Mk_TagFusionShapes();
void Mk_TagFusionTexts();
void Mk_TagRulesUpdate(s32 live);  // MKO_PAGE_TAG_RULES
void Mk_TagRulesShapes();
void Mk_TagRulesTexts();
void Mk_TagRoomSettingsUpdate(s32 live);  // MKO_PAGE_TAG_ROOM_SETTINGS
void Mk_TagRoomSettingsShapes();
void Mk_TagRoomSettingsTexts();
void Mk_TrainingUpdate(s32 live);  // MKO_PAGE_TRAINING
void Mk_TrainingShapes();
void Mk_TrainingTexts();
void Mk_TagTutorialUpdate(s32 live);  // MKO_PAGE_TAG_TUTORIAL
void Mk_TagTutorialShapes();
void Mk_TagTutorialTexts();
void Mk_PublicRoomsUpdate(s32 live);  // MKO_PAGE_PUBLIC_ROOMS
void Mk_PublicRoomsShapes();
void Mk_PublicRoomsTexts();
void Mk_RoomAccessUpdate(s32 live);  // MKO_PAGE_ROOM_ACCESS
void Mk_RoomAccessShapes();
void Mk_RoomAccessTexts();
void Mk_RoomsUpdate(s32 live);  // MKO_PAGE_ROOMS
void Mk_RoomsShapes();
void Mk_RoomsTexts();
void Mk_ReplaysUpdate(s32 live);  // MKO_PAGE_REPLAYS
void Mk_ReplaysShapes();
void Mk_ReplaysTexts();

// The fallback of a page not built yet: it shows only its frame and takes only triangle (back to
// the hub page, the blocked page to the page it refused; out of the hub from the hub page and from
// the tag page of the tag-team menu). Its shapes and texts draw nothing.
void Mk_PageFallbackUpdate(s32 live);
void Mk_PageFallbackShapes();
void Mk_PageFallbackTexts();

// The hub's menu sounds (0 cursor, 1 confirm, 2 back or refused), through the sound driver unless
// a test records them (null: the driver again).
void Mk_Sound(s32 id);
void Mk_SetSoundForTest(void (*record)(s32 id));
// The help caption of the current page and row (English; "" for none).
const char *Mk_Help();
// The cursor row of a page whose row lives with that page's own code (tag settings, fighter,
// recovery and battle rule pages, training, tutorial, room access, rooms), and its view (the
// fighter page's 0 health or 1 combat view; the page the battle rules were opened from); 0 when
// the page keeps none.
s32 Mk_PageRow(s32 page);
s32 Mk_PageView(s32 page);
// The hub page's community footer, drawn instead of the plain prompt row.
void Mk_HubFooter();
// The nickname gate of the online pages: may open the nickname page.
void Mk_NicknameGate();
// The tag section switch: 1 when it took the frame.
s32 Mk_TagSectionSwitch();
// Opens a tag section (TAG_LOCAL, TAG_ONLINE, TAG_SPECTATOR, TAG_CAMERA) on the tag page.
void Mk_TagSection(s32 section);
// Loads (0) or saves (1) the local tag battle's health rules.
void Mk_TagHealthSettings(s32 save);
// Opens the room access page for a new room: `back` the page its back returns to, `tournament` 1
// for a tournament lobby.
void Mk_OpenPrivacy(s32 back, s32 tournament);
// Enters the lobby page from wherever the hub is.
void Mk_LobbyOpen();
// One English lobby message localised into `out` (`size` bytes with the terminator).
void Mk_LobbyLine(char *out, s32 size, const char *in);
// The lobby page's windows, popups and chat window (texts pass), and the nickname page's entry
// window.
void Mk_LobbyWindows();
void Mk_NameWindow();
// On the replay catalogue page with a clip selected: the now-playing caption drawn in place of the
// help caption; 1 when it was.
s32 Mk_NowPlayingCaption();
// The speech cues of the current page, after its update.
void Mk_Speech();
