// Shared internals of the clash code (btl_clash.cpp, tag_clash.cpp, clash_selftest.cpp).
#pragma once
#include "battle/action/btl_act.h"
#include "battle/fighter/btl_char.h"

constexpr int kClashActors = 10;
constexpr int kActBlows = 250, kActVanish = 251, kActExchange = 252;
constexpr int kActStruggleFirst = 0x130, kActStruggleLast = 0x132;
// Frames an exchange may run (or linger finished) before it is aborted.
constexpr int kExchangeTickLimit = 1200;

// The tag-team clash state. It is game state: it lives in the program's image with the fighters,
// so the rollback snapshots carry it; `TagClash_Reset` starts it over.
struct TagClashState {
    s32 blowTicks[kClashActors][kClashActors];  // pair (i, j), i < j, at [i][j]
    BtlClashC exchange[kClashActors];           // by owner
    s32 owner[kClashActors];                    // owner of the actor's exchange, -1 none
    s32 peer[kClashActors];                     // peer of an owner, -1 none
    s32 ticks[kClashActors];                    // frames since the owner's exchange began
    s32 state[kClashActors];                    // 0 none, 9..11 running, 12 finished
    s32 beam[2];                                // the admitted beam struggle's actors, -1 none
    s32 beamTicks;                              // frames waited for both to reach the struggle
};
TagClashState &TagClash_State();

namespace clash {
// The fighter of an actor number: null outside 0..9 and the fighters of the battle.
inline BtlChar *Actor(int i) { return i >= 0 && i < kClashActors ? BtlChar_Get(i) : nullptr; }
inline int Current(const BtlChar *c) { return c ? c->act.current : -1; }
inline bool InStruggle(const BtlChar *c) {
    const int a = Current(c);
    return a >= kActStruggleFirst && a <= kActStruggleLast;
}
inline bool InBlows(const BtlChar *c) { return Current(c) == kActBlows; }
inline bool InExchange(const BtlChar *c) { return Current(c) == kActVanish || Current(c) == kActExchange; }
inline bool Tag() { return BtlClash_N().tagActive() != 0; }
inline int Frame() {
    BtlChars *h = BtlChar_Header();
    return h ? h->frame : 0;
}
// Clears the exchange flags an actor leaving an exchange must not keep.
void DropExchangeFlags(BtlChar *c);
}  // namespace clash
