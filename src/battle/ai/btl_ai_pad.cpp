// The computer opponent's virtual pad and its stuck detector.
#include "battle/ai/btl_ai_pad.h"

#include "battle/ai/btl_ai_nb.h"
#include "port/fpu/mathf.h"

namespace {

constexpr int kButtons = 14;
constexpr s32 kMarkPulse = 1, kMarkOnce = 2, kMarkSpecial3 = 4;
constexpr s32 kKeptBits = 0x3AFF;  // bits 0..7, 9, 11, 12, 13
constexpr s32 kMovingButtons = 0x1802;
constexpr int kStillFrames = 30;

}  // namespace

// With keep set, the marks, flip and timer survive, so alternating and one-time presses carry on
// across frames. Without it every press starts afresh.
void BtlAiPad_Clear(AiActPad *pad, int keep) {
    pad->buttons = 0;
    pad->stickX = pad->stickY = kZero;
    pad->accX = pad->accY = kZero;
    if (keep) return;
    for (s32 &m : pad->mark) m = 0;
    pad->flip = 0;
    pad->timer = 0;
}

// Bit 8 is moved to bit 14 and bit 10 is dropped, so 0x500 adds 0x4000 alone.
void BtlAiPad_AddButtons(AiActPad *pad, s32 bits) {
    s32 out = bits & kKeptBits;
    if (bits & 0x100) out |= 0x4000;
    pad->buttons |= out;
}

void BtlAiPad_Set(BtlAiWork *w, s32 hold, s32 press, s32 once, s32 special, f32 x, f32 y) {
    AiActPad *pad = &w->pad;
    for (int i = 0; i < kButtons; ++i) {
        const s32 b = s32{1} << i;
        if (!(pad->mark[i] & kMarkOnce) && (once & b)) {
            BtlAiPad_AddButtons(pad, b);
            pad->mark[i] |= kMarkOnce;
        }
        // EndFrame toggles the pulse mark, so a press mask goes out on alternate frames, while
        // hold goes out on every call.
        if (!(pad->mark[i] & kMarkPulse)) BtlAiPad_AddButtons(pad, press & b);
        BtlAiPad_AddButtons(pad, hold & b);
    }
    if ((hold & 0x600) == 0x600 && (press & 0x2000)) pad->buttons = kAiPadCombined;
    switch (special) {
    case 3:
        if (!(pad->mark[3] & kMarkSpecial3)) {
            pad->timer = 2;
            pad->mark[3] |= kMarkSpecial3;
            pad->buttons &= ~0x8;
        }
        break;
    // Specials 1 and 2 replace all buttons gathered so far. They differ on even flips and share
    // one value on odd flips.
    case 2: pad->buttons = (pad->flip & 1) ? kAiPadSpecialC : kAiPadSpecialB; break;
    case 1: pad->buttons = (pad->flip & 1) ? kAiPadSpecialC : kAiPadSpecialA; break;
    default: break;
    }
    // The stick moves halfway to the request on each call: from 0, a request of 1 gives 0.5, then
    // 0.75 if nothing clears the pad between.
    pad->stickX = (x + pad->accX) * kHalf;
    pad->stickY = (y + pad->accY) * kHalf;
    pad->accX = pad->stickX;
    pad->accY = pad->stickY;
    BtlAiPad_TrackStill(w);
}

void BtlAiPad_TrackStill(BtlAiWork *w) {
    BtlAiMoveWork *mv = &w->move;
    if (!(w->pad.buttons & 0xFFFF & kMovingButtons)) {
        // lastPos is left alone here, so the next moving frame is measured from the last frame
        // that moved.
        mv->stillTimer = 0;
        mv->flags &= ~1;
        return;
    }
    const BtlAiNeighbours &nb = BtlAi_Nb();
    Vec4 p{};
    nb.getPos(w->objId, &p);
    const f32 dx = p.x - mv->lastPos.x, dy = p.y - mv->lastPos.y, dz = p.z - mv->lastPos.z;
    if (Port_sqrtf(dx * dx + dy * dy + dz * dz) < nb.getRadius(w->objId)) {
        // The old count is compared, so the flag rises on the 31st slow frame.
        const s32 old = mv->stillTimer++;
        if (old >= kStillFrames) mv->flags |= 1;
    }
    mv->lastPos = p;
}

void BtlAiPad_EndFrame(AiActPad *pad) {
    if (pad->timer > 0) --pad->timer;
    for (s32 &m : pad->mark) m ^= kMarkPulse;
    pad->flip ^= 1;
}
