// The pass table: which adjustment takes part where, and in which order.
#include "gs_passes.h"

#include "gs/draw/gs_draw.h"
#include "gs/texture/gs_art.h"

namespace {
// Drives the draw layer's adjustments from one constant table, so the row order decides which
// adjustment sees the other's result. Each GsPass_ dispatcher walks the table and calls the rows
// that have a function for its point. This function fits GsWide_Place to the table's signature by
// supplying the fourth argument.
void WidePlace(GsDraw *d, u32 first, u32 count) {
    const GsPrimInfo &pi = GsDraw_PrimInfo();
    GsWide_Place(d, first, count, pi.sprite || pi.fst ? 1 : 0);
}

// The look gathers light from and tints the vertices before the layout moves them.
constexpr GsPass kPasses[] = {
    {GsPassId::PortraitFade, "portrait fade", nullptr, GsPortrait_Mark, nullptr, nullptr, GsPortrait_Place, nullptr},
    {GsPassId::Look, "look", nullptr, GsLook_Primitive, GsLook_Rim, GsLook_Grade, nullptr, nullptr},
    {GsPassId::WideLayout, "wide layout", nullptr, WidePlace, nullptr, nullptr, nullptr, nullptr},
    {GsPassId::Artwork, "artwork", GsArt_Texture, nullptr, nullptr, nullptr, nullptr, GsArt_FrameEnd},
};
constexpr int kPassCount = static_cast<int>(sizeof kPasses / sizeof kPasses[0]);
}  // namespace

const GsPass *GsPass_All(int *count) {
    *count = kPassCount;
    return kPasses;
}

const char *GsPass_Name(GsPassId id) {
    for (const GsPass &p : kPasses)
        if (p.id == id) return p.name;
    return "?";
}

GsTex GsPass_Texture(u32 id) {
    // The first pass with a texture function answers alone; even if it returns 0, no later pass is
    // asked.
    for (const GsPass &p : kPasses)
        if (p.texture) return p.texture(id);
    return 0;
}

void GsPass_Primitive(GsDraw *d, u32 first, u32 count) {
    for (const GsPass &p : kPasses)
        if (p.primitive) {
            p.primitive(d, first, count);
            // A pass may have changed the number of vertices, so the next one gets the range up to
            // the list's current end. This relies on the primitive being the last thing in the
            // vertex list.
            count = gsList.vertCount - first;
        }
}

void GsPass_ToonDraw(int ctx, u32 index, const Vu0Uniform *u) {
    for (const GsPass &p : kPasses)
        if (p.toonDraw) p.toonDraw(ctx, index, u);
}

void GsPass_HudBegin() {
    for (const GsPass &p : kPasses)
        if (p.hudBegin) p.hudBegin();
}

void GsPass_ListEnd() {
    for (const GsPass &p : kPasses)
        if (p.listEnd) p.listEnd();
}

void GsPass_FrameShown() {
    for (const GsPass &p : kPasses)
        if (p.frameShown) p.frameShown();
}
