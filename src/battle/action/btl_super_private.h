// What the technique handlers share beside the public BtlSuper_* routines. Private to
// btl_super.cpp and the technique handler files.
#pragma once
#include "battle/action/btl_act.h"

namespace act {
// Whether a technique of hit-direction kind k pushes its user back: in a fire animation every kind
// but 5 and 7, in a fire loop only kinds 0 and 9; kinds above 9 never.
inline bool SuperRecoils(int k, int loop) {
    if (k == 0 || k == 9) return true;
    return !loop && k >= 1 && k <= 8 && k != 5 && k != 7;
}
// The class's first animation.
inline int SuperBase(int cls) { return 34 * cls + 193; }
inline s32 &Thr(BtlChar *c, BtlThrowWord w) { return c->thr.words[w]; }
}  // namespace act
