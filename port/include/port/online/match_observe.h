// The online matches' observers as the rooms report to them: a tag room's battle, announced at its
// start (state 3) and at its end (states 4..6 with the winning sides' bits), for the match reports.
#pragma once

struct TtRoom;

// `descriptor` is the peer room's descriptor JSON text; nothing happens for a null room or text.
void Port_OnlineTagObserve(const TtRoom *room, const char *descriptor, int state, int bits);
