// Shared between the tag room's WebRTC files (binding, bridge, frames): the per-side state.
#pragma once

#include "port/tagnet/peer_rtc.h"

namespace rtcpriv {
inline int Index(RtcSide side) { return side == RtcSide::Room ? 0 : 1; }
// The side's entries once bound, else null (sends and queries then do nothing).
const RtcEntries *Bound(RtcSide side);
}  // namespace rtcpriv

// Forgets both bindings (tests).
void RtcBinding_ResetForTest();
