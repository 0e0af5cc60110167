// Placeholders for what frame begin and end, fades and sprites need of modules not built yet.
// Each does the least its callers rely on; the real module's definition wins.
#include "sys/pending_frame.h"

#include <cstring>

#define PENDING __attribute__((weak))

PENDING void BtlObj_RebuildTable() {}
PENDING void PortMko_SpecDraw(s32) {}
PENDING void PortQuit_Draw(s32) {}
PENDING void FontIcon_Tick(int) {}
PENDING void LipSync_Clear() {}
PENDING int Dbg_ProfColor(int, int) { return 0; }
PENDING void PadWatch_Update() {}
PENDING void PadWatch_Draw() {}

// The sound processor's DMA: the copy is done at once.
extern "C" PENDING int sceSifSetDma(SifDmaData *requests, int count) {
    for (int i = 0; i < count; i++) {
        const SifDmaData &r = requests[i];
        if (r.data && r.addr && r.size > 0) memcpy(Port_Ptr(r.addr), Port_Ptr(r.data), static_cast<size_t>(r.size));
    }
    return 1;
}
