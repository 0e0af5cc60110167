// Shared between the hub's files: the neighbours in use, the hub's file-level state that pages and
// the frame read, and the frame's caches.
#pragma once
#include "menu/hub/mko_catalogue.h"
#include "menu/hub/mko_front.h"
#include "menu/hub/port_mko.h"
#include "port/netplay/net_lobby.h"
#include "port/online/nickname.h"
#include "port/online/ranked.h"
#include "port/online/replay_catalog.h"

const MkoNeighbours &Mk_N();
// The front pages' online services in use.
const MkFrontNeighbours &Mk_F();

// The lobby snapshot, refreshed every frame.
PortLobbyView &Mk_LobbyViewNow();
// The search a sparring battle leaves running: its kind (2 quick match, else a lobby joined by
// code), queue, age in blanks when the battle was set up, that blank (gPortVBlanks) and the code.
struct MkoBackground {
    s32 kind, queue, frames;
    u32 sparFrom;
    const char *code;
};
MkoBackground Mk_Background();
// Sets it, with the sparring mark `spar`.
void Mk_SetBackgroundForTest(const MkoBackground &b, s32 spar);
// The replay catalogue page's selection and its catalogue.
s32 &Mk_QuelmTubeRow();
KrvQuelmCatalog &Mk_QuelmTubeCatalog();
// Set while a clip's replay is being fetched.
u8 &Mk_QuelmTubeFetchFlag();
// The selected clip's two names (each bounded to size - 1 bytes; empty when the clip has none);
// 0 when no clip is selected.
s32 Mk_QuelmTubeSelectedNames(char *a, char *b, s32 size);
// The drawing calls in use (the kit's, or a test's).
const MkDrawKit &Mk_DrawKitNow();
// The rule blocks' wraps forgotten.
void Mk_RuleBlocksResetForTest();
// What the speech cues said last forgotten.
void Mk_SpeechResetForTest();
// 1 while the online services may be asked (not in render tests).
bool Mk_AskOnline();
// 1 when the hub runs online: as the online hub or for the online tag section.
bool Mk_Online();
// The local tag battle's custom presets switch and healing items (kept for the program's life).
s32 &Mk_TagOfflinePresets();
s32 &Mk_TagOfflineHerbs();

// The search kept running in the background while the sparring battle is played (brought back
// to the searching page when the hub is entered again).
void Mk_KeepBackgroundSearch(s32 kind, s32 queue, s32 frames, const char *code);

// Players online as this frame's presence said (-1 unknown or not asked).
s32 Mk_OnlineCount();

// The frame's caches forgotten.
void Mk_FrameResetForTest();
// Appends `text` to `out` (`size` bytes) as it is (no translation), cut on a character boundary.
void Mk_Cat(char *out, size_t size, const char *text);
