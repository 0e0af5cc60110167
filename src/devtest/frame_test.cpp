// The menu frame self-test: a cleared picture with one rectangle under a colour fade-in, built
// and ended the way every menu frame is, counting the blanks each frame waits and the packet
// chains that reach the graphics chip.
#include "devtest/frame_test.h"

#include <cstdio>
#include <cstdlib>

#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "port/console/dma_channel.h"
#include "port/core/env.h"
#include "port/core/quit.h"
#include "port/core/test_lines.h"
#include "port/gs/gs_entry.h"
#include "port/pacing/vblank.h"

namespace {
// Process lifetime (the test ends the process).
int sChains;

void CountGif(u32 addr, u32 qwc, int chain) { Port_GsGifChannel(addr, qwc, chain); }
void CountVif1(u32 tagAddr, int tte) {
    sChains++;
    Port_GsVif1Chain(tagAddr, tte);
}
}  // namespace

void FrameTest_RunIfAsked() {
    if (!Port_EnvOn(Sw::RenderTest)) return;
    const char *value = Port_GetEnv(Sw::TestMenuFrames);
    int frames = value ? atoi(value) : 0;
    if (frames <= 0) return;

    const PortDmaTargets counting = {CountGif, CountVif1};
    Port_DmaSetTargetsForTest(&counting);
    Dma_ResetBuffers();
    ColorFade_StartIn(0, 0, 0, 8);
    int wrongFrames = 0, largest = 0;
    u32 blanks = 0;
    for (int i = 0; i < frames; i++) {
        u32 before = gPortVBlanks;
        Gfx_BeginFrame();
        Gfx_ClearScreen(0, 0x80402010);
        Dma_AddFillRect(kGfxWindowX + 64, kGfxWindowY + 64, 128, 64, 0x80FFFFFF);
        ColorFade_Update();
        ColorFade_Draw();
        if (Dma_GetUsedSize() > largest) largest = Dma_GetUsedSize();
        Gfx_EndFrame(1);
        Dma_Flush();
        u32 waited = gPortVBlanks - before;
        blanks += waited;
        if (waited != 1) wrongFrames++;
    }
    Port_DmaSetTargetsForTest(nullptr);
    // The first flush only arms the channel: one chain fewer than frames reaches the chip.
    bool pass = wrongFrames == 0 && sChains == frames - 1 && largest > 0;
    TEST_LINE(MenuFrames, pass ? "PASS" : "FAIL", frames, blanks, sChains, largest);
    Port_ExitFlushed(ExitIf(!pass, ExitStatus::TestFailed));
}
