// Placeholders of the online hub's platform side and of the online services it reads until they
// are built: no replay-clip preview changes; no replay catalogue is known.
#include "port/core/pending.h"
#include "port/online/profile_card.h"
#include "port/online/replay_catalog.h"
#include "port/online/replay_clip.h"

PENDING int Port_QuelmPreviewPixels(int, u32 *, u32 *, u32 *) { return 0; }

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
