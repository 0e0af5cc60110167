// The prompts' start-up tables as the user's disc programs fill them (icon definitions 0..32, the
// cue's four, the text engine's button icons) and the first pad's status words, then requests as
// the HUD's feed and the battle script make them, four bytes each (op, side, a, b), over the
// standard HUD file and an icon set, made once. Every request is followed by one frame of the
// prompts, updated and drawn for both sides with the technique names. Properties: rows never hold
// more than four icons, the visible answer is 0 or 1 and 0 for sides other than 0 and 1, and the
// prompts allocate nothing while they run.
#include <algorithm>
#include <cstring>
#include <string>

#include "../tests/support/battle_fakes/hud_file_builder.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/hud/hud.h"
#include "battle/hud/hud_parts.h"
#include "fuzz_support.h"
#include "gfx/dma.h"
#include "menu/font/font_icon.h"
#include "port/overlay/fight_panels.h"
#include "sys/common.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "vu0/vu0.h"

namespace {
CommonRes sCommon;

// Reads n bytes of the input, zeros past its end.
struct Reader {
    const u8 *p;
    size_t left;
    void Take(void *out, size_t n) {
        const size_t k = std::min(n, left);
        std::memcpy(out, p, k);
        std::memset(static_cast<u8 *>(out) + k, 0, n - k);
        p += k;
        left -= k;
    }
};

GAddr Place(const std::string &bytes) {
    const GAddr a = Heap_Alloc(static_cast<int>(bytes.size()), 64, 0, kHeapAny);
    std::memcpy(Port_Ptr<u8>(a), bytes.data(), bytes.size());
    return a;
}

void Frame() {
    Dma_ResetBuffers();
    HudNode *root = Port_Ptr<HudNode>(Port_Ptr<Hud>(gHud)->prompt);
    for (int side = 0; side < 2; side++) {
        HudPrompt_SelectSide(side);
        HudNode_Update(root);
        HudNode_Draw(root, 0);
    }
    HudPrompt_DrawNames();
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGame_Start();
    Vu0_Init();
    Dma_InitBuffers();
    gCommonRes.set(&sCommon);
    hudfile::Layout l = hudfile::Standard();
    l.res[3].resize(9);
    reinterpret_cast<u32 *>(sCommon.unk20)[2] = Place(hudfile::Build(l));
    sCommon.boot = Place(hudfile::IconBoot(8));
    FontIcon_Init();
    Hud_Init();
    FUZZ_CHECK(gHud && gHudPrompt && FontIcon_GetRes(), "the standard files make the prompts and the icon set");
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size > 1 << 16) return 0;
    Reader in{data, size};
    in.Take(gHudPromptIconDefs, sizeof gHudPromptIconDefs);
    in.Take(gHudPromptCueDefs, sizeof gHudPromptCueDefs);
    in.Take(gFontIconDefs, sizeof gFontIconDefs);
    in.Take(&gPad[0].status, 4);
    in.Take(&gPad[0].lastStatus, 4);

    const u32 before = Heap_GetUsedSize();
    Hud_Reset();
    gBattleWork.flags = 0;

    static s32 icons[8], modes[8];
    for (int step = 0; in.left >= 4 && step < 64; step++) {
        u8 op[4];
        in.Take(op, 4);
        const int side = static_cast<s8>(op[1]) % 3;
        const int a = static_cast<s8>(op[2]), b = static_cast<s8>(op[3]);
        switch (op[0] % 10) {
        case 0: HudPrompt_SetButton(side, a, b); break;
        case 1: HudPrompt_ClearButton(side); break;
        case 2: {
            const int n = a % 9;
            for (int i = 0; i < 8; i++) {
                u8 pair[2];
                in.Take(pair, 2);
                icons[i] = static_cast<s8>(pair[0]);
                modes[i] = pair[1] % 6;
            }
            HudPrompt_SetCommand(side, n, icons, modes, b);
            break;
        }
        case 3: HudPrompt_ClearCommand(side); break;
        case 4: HudPrompt_AcceptCommand(side); break;
        case 5:
            if (a & 1) HudPrompt_ShowCue();
            else HudPrompt_HideCue();
            HudPrompt_SetCueDim(b & 1);
            break;
        case 6: gBattleWork.flags ^= kBwPaused; break;
        case 7: Hud_SlideOut(F32(0x3E800000)); break;
        case 8: Hud_SlideIn(F32(0x3E800000)); break;
        default: break;
        }
        Frame();
        const HudPrompt *p = Port_Ptr<HudPrompt>(gHudPrompt);
        for (int s = 0; s < 2; s++) FUZZ_CHECK(p->row.count[s] >= 0 && p->row.count[s] <= 4, "a row of %d", p->row.count[s]);
        for (int s = -1; s < 4; s++) {
            const int v = Port_HudPromptVisible(s);
            FUZZ_CHECK(v == 0 || (v == 1 && (s == 0 || s == 1)), "visible %d for side %d", v, s);
        }
    }
    gBattleWork.flags = 0;
    FUZZ_CHECK(Heap_GetUsedSize() == before, "the prompts allocate nothing");
    return 0;
}
