// The blind overlay of the layer-3 effect list.
#include "battle/effect/eft_blind.h"

#include <cstring>

#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "gfx/dma.h"
#include "gfx/ot.h"
#include "maths/levels.h"
#include "port/netplay/net_session.h"

// Covers a blinded player's view with a blended rectangle. Update turns each fighter's blind ratio
// into an alpha and a draw bit in one pool record, and Draw uses that record to cover the full
// screen or the halves of a split screen. Without the record, both do nothing. Outside state is
// read through a table of functions that tests can replace.
GAddr gEftBlind;
const BtlTaskCls gEftBlindClass =
    BtlTaskCls_Make(EftBlind_Update, EftBlind_Init, EftBlind_Term, nullptr, nullptr, EftBlind_Draw);

namespace {
const EftBlindNeighbours kReal = {BtlScene_IsTimeStopped, BtlCharApi_GetBlindRatio, Battle_IsSplitScreen,
                                  BattleReplay_IsActive,  BtlScene_IsSingleView,    Port_NetView,
                                  BtlCam_GetPriorityView};
const EftBlindNeighbours *sN = &kReal;

EftBlind *Rec() { return gEftBlind ? Port_Ptr<EftBlind>(gEftBlind) : nullptr; }

// The ratio is read again for each comparison, as the fighter code may change it between reads.
void Follow(EftBlind *b, int view, s32 bit) {
    f32 a;
    // The product is held between 0 and the colour maximum, so a ratio of 0.5 gives half of it and
    // one above 1 gives no more than all.
    if (sN->blindRatio(view) * kColourByteMax < kZero) a = kZero;
    else if (sN->blindRatio(view) * kColourByteMax > kColourByteMax) a = kColourByteMax;
    else a = sN->blindRatio(view) * kColourByteMax;
    b->alpha[view] = a;
    // Changes only this view's bit; the bit set by Init stays.
    b->flags = a > kZero ? b->flags | bit : b->flags & ~bit;
}

u64 Xyzf(u32 x, u32 y) { return x | static_cast<u64>(y) << 16 | 0xFFFFFFull << 32 | 0xFFull << 56; }
}  // namespace

void EftBlind_SetNeighboursForTest(const EftBlindNeighbours *n) { sN = n ? n : &kReal; }

void EftBlind_Init(BtlTask *, u32) {
    gEftBlind = BtlPool_Alloc(BtlPool_GetCurrent(), sizeof(EftBlind));
    if (!gEftBlind) return;
    memset(Rec(), 0, sizeof(EftBlind));
    Rec()->flags = 1;
}

void EftBlind_Term(BtlTask *) {
    if (!gEftBlind) return;
    // The slot is looked up again and not remembered, so Init and Term must run with the same slot
    // current.
    BtlPool_Free(BtlPool_GetCurrent(), gEftBlind);
    gEftBlind = 0;
}

void EftBlind_Update(BtlTask *) {
    EftBlind *b = Rec();
    // While time is stopped the last alpha and bits stay, and Draw keeps showing them.
    if (!b || sN->timeStopped()) return;
    Follow(b, 0, 0x8);
    if (sN->splitScreen()) Follow(b, 1, 0x10);
}

void EftBlind_DrawOverlay(s32 view, s32 full, f32 alpha) {
    if (!gOt || !gOtLast) return;
    auto *q = static_cast<GsQword *>(Ot_Alloc(64));
    q[0].w[0] = 0x20000003;
    q[0].w[1] = 0;
    q[0].w[2] = 0x10000000;
    q[0].w[3] = 0x50000003;
    q[1].d[0] = 0x4400000000008001ull;
    q[1].d[1] = 0x4410;
    q[2].d[0] = 0x46;
    // Alpha goes into bits 24 to 31. Follow has already limited it, so the mask does not wrap a
    // large value.
    q[2].d[1] = 0x808080ull | static_cast<u64>(alpha.toUint() & 0xFF) << 24 | static_cast<u64>(kOne.bits) << 32;
    u32 x0 = 0x7000, x1 = 0x9000;
    if (!full) {
        // View 0 ends and view 1 begins at 0x8000, so the halves meet without a gap.
        if (view == 0) x1 = 0x8000;
        else x0 = 0x8000;
    }
    q[3].d[0] = Xyzf(x0, 0x7200);
    q[3].d[1] = Xyzf(x1, 0x8E00);
    if (Ot_IsDiscard(q)) return;
    Ot_Add(reinterpret_cast<OtPrim *>(q), Port_Ptr<OtEntry>(gOtLast + sizeof(OtEntry)));
}

void EftBlind_Draw(BtlTask *) {
    const EftBlind *b = Rec();
    if (!b || sN->replay()) return;
    if (!sN->splitScreen()) {
        if (b->flags & 0x8) EftBlind_DrawOverlay(0, 1, b->alpha[0]);
        return;
    }
    if (!sN->singleView()) {
        if (b->flags & 0x8) EftBlind_DrawOverlay(0, 0, b->alpha[0]);
        if (b->flags & 0x10) EftBlind_DrawOverlay(1, 0, b->alpha[1]);
        return;
    }
    int v = sN->netView();
    // With a split battle shown as a single view, only the net view's own blindness counts, over
    // the full screen. A view other than 0 or 1, or a priority view in force, shows none.
    if (v < 0 || v > 1 || sN->priorityView() >= 0) return;
    if (b->flags & (v == 0 ? 0x8 : 0x10)) EftBlind_DrawOverlay(v, 1, b->alpha[v]);
}
