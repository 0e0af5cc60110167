// Placeholders of the online hub's platform side and of the online services it reads until they
// are built: the quit confirmation dialog is never open; no replay-clip preview changes; no replay
// catalogue is known.
#include "port/core/pending.h"
#include "port/hub/quit_dialog.h"
#include "port/online/profile_card.h"
#include "port/online/replay_catalog.h"
#include "port/online/replay_clip.h"

PENDING void PortQuit_Draw(s32) {}
PENDING int Port_QuelmPreviewPixels(int, u32 *, u32 *, u32 *) { return 0; }

// No in-frame quit dialog yet: it never shows, so the overlay draws its own prompt.
PENDING void PortQuit_Request() {}
PENDING void PortQuit_Dismiss() {}
PENDING int PortQuit_Active() { return 0; }
PENDING int PortQuit_Failed() { return 1; }
PENDING int PortQuit_Waiting() { return 0; }
PENDING int PortQuit_Key(int) { return 1; }

// No profile pictures yet: none is read, saved or drafted.
PENDING int Port_ProfileMediaRead(const char *, ProfileMedia *) { return 0; }
PENDING void Port_ProfileMediaSave(const char *, const char *) {}
PENDING int Port_ProfileDraftFile(const char *, const char *) { return KRV_PROFILE_IMPORT_INVALID; }
PENDING int Port_ProfileDraftRoster(int) { return 0; }
PENDING int Port_ProfileDraftPreview(u8 *, int *, int *, int *, int *, int *, float, float, float) { return 0; }
PENDING int Port_ProfileDraftUpload(float, float, float) { return 0; }
PENDING void Port_ProfileDraftReset() {}

// No replay catalogue service yet: the catalogue failed.
PENDING void Port_QuelmTubeCatalog(KrvQuelmCatalog *out, int) {
    *out = KrvQuelmCatalog{};
    out->state = -1;
}

// No clip records yet: a fetch fails at once, likes and views go nowhere, no preview loads.
PENDING void Port_QuelmTubeLike(const char *, int) {}
PENDING void Port_QuelmTubeFetch(const char *) {}
PENDING int Port_QuelmTubeTake(KrvQuelmReplay *) { return 0; }
PENDING void Port_QuelmTubeCancel() {}
PENDING void Port_QuelmTubeViewed() {}
PENDING int Port_QuelmPreviewSlot(unsigned, const char *) { return -1; }
