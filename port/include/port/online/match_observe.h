// The online matches' observers: a duel of the room discovery, told every netplay tick, and a tag
// room's battle, announced at its start (state 3) and at its end (states 4..6 with the winning
// sides' bits). They turn the fighters chosen and the result into match reports; a ranked duel's
// selection rides in its ranked report instead. Game thread.
#pragma once
#include "port/core/types.h"

struct TtRoom;

// The battle state and result bits as for Port_RankedObserve, the tick, the tick both sides
// confirmed, whether rollback re-runs (nothing then), the battle seed and the players' names.
void Port_OnlineDuelObserve(int state, int bits, u32 tick, u32 confirmed, int resim, u32 seed, const char *nameA,
                            const char *nameB);
// `descriptor` is the peer room's descriptor JSON text; nothing happens for a null room or text.
void Port_OnlineTagObserve(const TtRoom *room, const char *descriptor, int state, int bits);
