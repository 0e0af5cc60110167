// Placeholders of the online hub's platform side and of the online services it reads until they
// are built: the quit confirmation dialog is never open; no replay clip is captured and no preview
// changes; room discovery through the backend refuses every search and knows no counts and no
// directory; no presence, nickname, ranked status or replay catalogue is known.
#include "port/core/pending.h"
#include "port/hub/quit_dialog.h"
#include "port/online/match_observe.h"
#include "port/online/online_status.h"
#include "port/online/profile_card.h"
#include "port/online/replay_catalog.h"
#include "port/online/replay_clip.h"
#include "port/online/room_discovery.h"

PENDING void PortQuit_Draw(s32) {}
PENDING u32 Port_QuelmCaptureEpoch() { return 0; }
PENDING void Port_QuelmCaptureFrame(u32, const u8 *) {}
PENDING int Port_RankedActive() { return 0; }
PENDING int Port_RankedRockSeed() { return 0; }
PENDING int Port_QuelmPreviewPixels(int, u32 *, u32 *, u32 *) { return 0; }
PENDING void Port_QuelmCaptureTestBegin() {}
// No match reports: a tag room's battle is announced to nobody.
PENDING void Port_OnlineTagObserve(const TtRoom *, const char *, int, int) {}

// No in-frame quit dialog yet: it never shows, so the overlay draws its own prompt.
PENDING void PortQuit_Request() {}
PENDING void PortQuit_Dismiss() {}
PENDING int PortQuit_Active() { return 0; }
PENDING int PortQuit_Failed() { return 1; }
PENDING int PortQuit_Waiting() { return 0; }
PENDING int PortQuit_Key(int) { return 1; }

// No profile service yet: no cards, no pictures, no ratings.
PENDING int Port_ProfileMediaRead(const char *, ProfileMedia *) { return 0; }
PENDING int Port_ProfileCardForPlayer(const char *, KrvProfileCard *out) {
    *out = KrvProfileCard{};
    return 0;
}
PENDING int Port_ProfileRankedRating(const char *) { return -1; }
PENDING void Port_ProfileCardForTagPlayer(const char *, KrvProfileCard *out) { *out = KrvProfileCard{}; }
PENDING void Port_ProfileCardRequest(const KrvProfileCard *) {}
// No profile service: the editor says the card is unavailable; nothing is saved or drafted.
PENDING int Port_ProfileCardView(KrvProfileCard *out) {
    *out = KrvProfileCard{};
    return KRV_CARD_FAILED;
}
PENDING int Port_ProfileCardError(char *out, int capacity) {
    if (capacity > 0) out[0] = 0;
    return 0;
}
PENDING void Port_ProfileMediaSave(const char *, const char *) {}
PENDING int Port_ProfileDraftFile(const char *, const char *) { return KRV_PROFILE_IMPORT_INVALID; }
PENDING int Port_ProfileDraftRoster(int) { return 0; }
PENDING int Port_ProfileDraftPreview(u8 *, int *, int *, int *, int *, int *, float, float, float) { return 0; }
PENDING int Port_ProfileDraftUpload(float, float, float) { return 0; }
PENDING void Port_ProfileDraftReset() {}

// No room discovery yet: every search is refused, nothing is polled, no counts, the directory failed.
PENDING int KrvDiscovery_Begin(u32, int, int, u64, const char *, const char *, const char *, const char *) { return 0; }
PENDING int KrvDiscovery_Poll(u32, KrvDiscoveryStatus *) { return 0; }
PENDING void KrvDiscovery_End(u32) {}
PENDING int KrvDiscovery_TakeTurn(u32, KrvRoomTurn *) { return 0; }
PENDING void KrvDiscovery_TurnReady(u32, const char *) {}
PENDING void KrvDiscovery_CreatePrivacy(int, int) {}
PENDING int KrvDiscovery_Counts(int, u64, int *) { return 0; }
PENDING int KrvDiscovery_TagCounts(u64, int *) { return 0; }
PENDING void KrvDiscovery_Directory(int, u64, u64, KrvPublicDirectory *out) {
    *out = KrvPublicDirectory{};
    out->state = -1;
}

// No presence, nickname, ranked or catalogue service yet: nothing is known, nothing is sent.
PENDING int Port_OnlinePresence(int) { return -1; }
PENDING void Port_OnlineNicknameBegin() {}
PENDING void Port_RankedView(KrvRankedView *out) { *out = KrvRankedView{}; }
PENDING void Port_RankedRefresh(int) {}
PENDING void Port_QuelmTubeCatalog(KrvQuelmCatalog *out, int) {
    *out = KrvQuelmCatalog{};
    out->state = -1;
}
