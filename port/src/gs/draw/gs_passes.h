// The draw layer's adjustments for this game, each a named pass over the frame's draw list: the
// HUD portraits' fade, the wide-screen layout, the look effects and the added artwork. The chip
// and the draw-state translation know no game screen; they call the passes at these points, in
// the table's order.
#pragma once
#include "gs/backend/gs_backend.h"
#include "port/core/types.h"

// TEX0.PSM 5 is no console pixel format: the game names an added artwork texture by id in CBP.
constexpr u32 kGsPsmArtwork = 5;

enum class GsPassId { PortraitFade, Look, WideLayout, Artwork };

// A pass and the points it takes part in (null: not there).
struct GsPass {
    GsPassId id;
    const char *name;
    // The texture of an artwork id (a TEX0 of kGsPsmArtwork); 0 when none.
    GsTex (*texture)(u32 id);
    // A primitive's new vertices [first, first + count) of record `d`, before it joins the list;
    // the primitive's flags are GsDraw_PrimInfo(). May add vertices (the record's count follows).
    void (*primitive)(GsDraw *d, u32 first, u32 count);
    // After a toon-layer model draw: the record at `index`, its uniform block `u`, context ctx.
    void (*toonDraw)(int ctx, u32 index, const Vu0Uniform *u);
    // The game's HUD begins (marker 112).
    void (*hudBegin)();
    // The frame's list is complete and goes to the back end.
    void (*listEnd)();
    // The frame was shown.
    void (*frameShown)();
};

// The passes in the order they run.
const GsPass *GsPass_All(int *count);
const char *GsPass_Name(GsPassId id);

// The draw layer's calls: each runs every pass that takes part, in order.
GsTex GsPass_Texture(u32 id);
void GsPass_Primitive(GsDraw *d, u32 first, u32 count);
void GsPass_ToonDraw(int ctx, u32 index, const Vu0Uniform *u);
void GsPass_HudBegin();
void GsPass_ListEnd();
void GsPass_FrameShown();

// The portrait fade (gs_portrait.cpp): sprites the game marks as portraits (PRIM hint bits 1-2)
// fade from their group's inner edge; the frame of the last portrait sprite.
void GsPortrait_Mark(GsDraw *d, u32 first, u32 count);
void GsPortrait_Place();
u32 GsPortrait_Frame();
void GsPortrait_ResetForTest();
