// Rollback's copy of the emulated chip: local memory, the register file, the page generations
// and the whole of vector unit 1, kept at a snapshot and put back before a re-run. The copies
// are allocated once when the renderer starts, so a snapshot never allocates; without the
// memory, keep and restore do nothing and say so once.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gs/draw/gs_draw.h"
#include "gs_mem.h"
#include "gs_private.h"
#include "gs_state.h"
#include "gs_vu1.h"
#include "port/gs/gs_core.h"

namespace {
struct Kept {
    u32 *vram;  // 4 MiB
    GsState gs;
    u32 gen[kGsPages];
    bool valid;
};
Kept sKept;
u32 sMoved;         // total by which restores moved the page generations
int sState;         // 0 not tried, 1 ready, -1 no memory
void *(*sAlloc)(unsigned long) = [](unsigned long n) { return malloc(n); };
}  // namespace

int GsKeep_Init() {
    if (sState) return sState > 0;
    if (!sKept.vram) sKept.vram = static_cast<u32 *>(sAlloc(kGsVramWords * 4ul));
    if (!sKept.vram || !GsVu1_KeepAlloc(sAlloc)) {
        sState = -1;
        fputs("gs: no memory for the rollback copy of the graphics chip (4.5 MiB); online re-runs will draw "
              "from the chip's current state\n",
              stderr);
        return 0;
    }
    sState = 1;
    return 1;
}

void Gs_StateKeep() {
    Gs_RenderIdle();
    if (!GsKeep_Init()) return;
    memcpy(sKept.vram, Gs_Vram(), kGsVramWords * 4ul);
    sKept.gs = gGs;
    memcpy(sKept.gen, gGsPageGen, sizeof sKept.gen);
    sKept.valid = true;
    GsVu1_StateKeep(0);
}

void Gs_StateBack() {
    Gs_RenderIdle();
    if (sState <= 0 || !sKept.valid) return;
    memcpy(Gs_Vram(), sKept.vram, kGsVramWords * 4ul);
    gGs = sKept.gs;
    // Every page written since the start gets a generation no texture has seen; never-written
    // pages stay empty.
    sMoved += 0x1000000u;
    for (u32 p = 0; p < kGsPages; p++) gGsPageGen[p] = sKept.gen[p] ? sKept.gen[p] + sMoved : 0;
    GsVu1_StateKeep(1);
    if (GsGpu_Enabled()) GsGpu_PagesMoved(0x1000000);
}

void GsKeep_SetAllocForTest(void *(*alloc)(unsigned long)) {
    free(sKept.vram);
    sKept.vram = nullptr;
    sKept.valid = false;
    GsVu1_KeepRelease();
    sState = 0;
    sAlloc = alloc ? alloc : [](unsigned long n) { return malloc(n); };
}

void GsKeep_ResetForTest() {
    sKept.valid = false;
    sMoved = 0;
    if (sState < 0) sState = 0;  // a failed start may be tried again
}
