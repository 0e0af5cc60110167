// The notation the action handlers share: blends, the plain step, the strike frame, the cancel
// point and the queued follow-up. Private to the handler files (btl_act_*.cpp).
#pragma once
#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_move.h"
#include "btl_act_private.h"
#include "maths/mathf.h"

namespace act {
constexpr f32 kBlend = F32(0x3E199999);        // 0.14999999
constexpr f32 kStrikeBlend = F32(0x3DCCCCCC);  // 0.099999994
constexpr f32 kRestBlend = F32(0x3E999999);    // 0.29999998
constexpr f32 kAccel = F32(0x3F6D0979);        // 0.9259258
constexpr f32 kTurnAtOnce = kMathfPi;          // a turn limit of half a circle: any heading in one frame

// workF[0..] share their storage with work from word 6 on.
inline f32 &WorkF(BtlChar *c, int i) { return *reinterpret_cast<f32 *>(&c->work[6 + i]); }
// The active member is exhausted: it idles tired and must mash after a fall.
inline int Tired(BtlChar *c) { return BtlMember_GetActiveGauge(c)->lowHealthIdle != 0; }
inline int Hovering(const BtlChar *c) { return Flag(c, BtlFlag::Hovering); }
inline int Standing(const BtlChar *c) { return Flag(c, BtlFlag::OnGround); }
inline int Submerged(const BtlChar *c) { return Flag(c, BtlFlag::Submerged); }

// Request the first queued action (nothing when the queue is empty).
inline void TakeQueued(BtlChar *c) { BtlAct_Request(c, BtlAct_GetQueued(c)); }
// The same once the animation's progress has passed `point`.
inline void TakeQueuedPast(BtlChar *c, f32 point) {
    if (BtlAct_HasQueued(c) && BtlAnim_GetProgress(c) > point) TakeQueued(c);
}
// The run phase's close: gravity, the strike flag for the camera, hover while submerged.
inline void StrikeFrame(BtlChar *c) {
    BtlMove_ApplyGravity(c);
    BtlChar_SetFlag(c, BtlFlag::StrikeRunning);
    if (Submerged(c)) BtlChar_SetHeldFlag(c, BtlFlag::Hovering);
}
}  // namespace act
