// The hub's panels over battles (PortMko_SparSign and PortMko_SpecDraw, declared in
// menu/hub/port_mko.h): what they read of the netplay session, for tests.
#pragma once
#include "port/core/types.h"

struct MkoOverlayNeighbours {
    int (*spectating)();
    int (*lineShown)();
    int (*status)(int st[3]);
    int (*netName)(int side, char *out, int cap);
    int (*specView)();
    int (*menuFrame)(int vsyncs);  // the spectator menu (PortSpecMenu_Frame)
};
void PortMkoOverlay_SetNeighboursForTest(const MkoOverlayNeighbours *n);
MkoOverlayNeighbours PortMkoOverlay_Neighbours();
