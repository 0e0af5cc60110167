// Placeholders of the audio engine's sound-effect driver until it is built: the sound processor's
// DMA done at once, a driver that answers every call and plays nothing.
#include <cstring>

#include "port/pending.h"
#include "port/sce_sd.h"
#include "port/sce_sif.h"

PENDING void Port_SeBind(int, int) {}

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
