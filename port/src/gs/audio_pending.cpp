// Placeholder of the audio engine's sound-effect driver until it is built: the sound processor's
// DMA done at once.
#include <cstring>

#include "port/pending.h"
#include "port/sce_sif.h"

extern "C" PENDING int sceSifSetDma(SifDmaData *requests, int count) {
    for (int i = 0; i < count; i++) {
        const SifDmaData &r = requests[i];
        if (r.data && r.addr && r.size > 0) memcpy(Port_Ptr(r.addr), Port_Ptr(r.data), static_cast<size_t>(r.size));
    }
    return 1;
}
