// Layout markers in the GS stream: a 48-byte packet that writes a code to GS register 0x7F, a
// register the console's chip lacks. The renderer takes those writes out of the stream and keeps
// its layout state (menu parts, HUD anchors, glow chain, current object) from the code.
#pragma once
#include "port/core/types.h"

// The register the codes are written to.
constexpr u32 kGsMarkerReg = 0x7F;

// Marker codes written by game code.
enum : u32 {
    kGsMarkerOutline = 1,
    kGsMarkerAlphaKey = 2,
    kGsMarkerLayoutNone = 19,
    kGsMarkerLoading = 23,
    kGsMarkerGlowBegin = 32,
    kGsMarkerGlowEnd = 33,
    kGsMarkerHudBegin = 112,
    kGsMarkerHudEnd = 113,
    kGsMarkerHudPlace = 384,       // + HudPlacement id; 384 alone after the element
    kGsMarkerObject = 0x40000000,  // | object tag; alone after each object
};

// Appends the marker packet for `code` to the frame's packet buffer (through Dma_AddData).
void Port_GsMarker(int code);
