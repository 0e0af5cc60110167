// Placeholders of the audio engine until it is built: players that are never made or played,
// no stream running, the sound processor's DMA done at once, a sound-effect driver that answers
// every call and plays nothing.
#include <cstring>

#include "port/adx_view.h"
#include "port/adxt.h"
#include "port/pending.h"
#include "port/sce_sd.h"
#include "port/sce_sif.h"

namespace {
PortAdxView sAdxViews[kPortAdxViews];
}  // namespace

PENDING void ADXT_Init() {}
PENDING ADXT ADXT_Create(int, void *, int) { return nullptr; }
PENDING void ADXT_SetReloadSct(ADXT, int) {}
PENDING void ADXT_SetSvrFreq(ADXT, int) {}
PENDING void ADXT_StartAfs(ADXT, int, int) {}
PENDING void ADXT_SetOutPan(ADXT, int, int) {}
PENDING void ADXT_SetOutVol(ADXT, int) {}
PENDING int ADXT_GetOutVol(ADXT) { return 0; }
PENDING void ADXT_Pause(ADXT, int) {}
PENDING void ADXT_Stop(ADXT) {}
PENDING int ADXT_GetStat(ADXT) { return 0; }
PENDING void ADXT_SetOutputMono(int) {}
PENDING void ADXT_StartFname(ADXT, const char *) {}
PENDING void Port_ActorAdxPauseAll(int) {}
PENDING void Port_SeBind(int, int) {}

PENDING PortAdxView *Port_AdxViews() { return sAdxViews; }

extern "C" PENDING int sceSifSetDma(SifDmaData *requests, int count) {
    for (int i = 0; i < count; i++) {
        const SifDmaData &r = requests[i];
        if (r.data && r.addr && r.size > 0) memcpy(Port_Ptr(r.addr), Port_Ptr(r.data), static_cast<size_t>(r.size));
    }
    return 1;
}

extern "C" PENDING int sceSifCallRpc(sceSifClientData *, unsigned int, unsigned int, void *, int, void *receive,
                                     int receiveSize, void (*)(void *), void *) {
    if (receive && receiveSize >= 4) memset(receive, 0, 4);
    return 0;
}

extern "C" PENDING int func_002967C0(int, int command, int, int, const void *, u32, int) {
    return command == kSdTransferStatus ? 1 : 0;
}
