// Placeholders of the audio engine until it is built: players that are never made or played,
// no stream running, and the sound processor's DMA done at once.
#include <cstring>

#include "port/adx_view.h"
#include "port/adxt.h"
#include "port/pending.h"
#include "port/sce_sif.h"

namespace {
PortAdxView sAdxViews[kPortAdxViews];
}  // namespace

PENDING void ADXT_Init() {}
PENDING ADXT ADXT_Create(int, void *, int) { return nullptr; }
PENDING void ADXT_SetReloadSct(ADXT, int) {}
PENDING void ADXT_SetSvrFreq(ADXT, int) {}
PENDING void ADXT_StartAfs(ADXT, int, int) {}

PENDING PortAdxView *Port_AdxViews() { return sAdxViews; }

extern "C" PENDING int sceSifSetDma(SifDmaData *requests, int count) {
    for (int i = 0; i < count; i++) {
        const SifDmaData &r = requests[i];
        if (r.data && r.addr && r.size > 0) memcpy(Port_Ptr(r.addr), Port_Ptr(r.data), static_cast<size_t>(r.size));
    }
    return 1;
}
