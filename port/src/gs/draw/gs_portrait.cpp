// The portrait fade pass: the game marks its HUD portrait sprites (PRIM hint bit 1 the left
// side, bit 2 the right); at the list's end each side's group fades from its inner edge.
#include "gs/draw/gs_draw.h"
#include "gs_passes.h"
#include "port/gs/gs_entry.h"

namespace {
// Process lifetime: the frame of the last portrait sprite.
u32 sPortraitFrame;
}  // namespace

void GsPortrait_Mark(GsDraw *d, u32, u32) {
    const GsPrimInfo &pi = GsDraw_PrimInfo();
    if (!pi.fst || d->tex_is_target || !(pi.hint & 6)) return;
    d->portrait[0] = (pi.hint & 4) ? 1.0f : -1.0f;
    sPortraitFrame = gGsFrame;
}

// Each side's group fades from its inner edge over 12 % of its width, in target pixels.
void GsPortrait_Place() {
    if (sPortraitFrame != gGsFrame) return;
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    auto sideOf = [](const GsDraw &d) {
        return d.portrait[1] < 0 || (d.portrait[1] == 0 && d.portrait[0] > 0) ? 1 : 0;
    };
    for (u32 i = 0; i < gsList.drawCount; i++) {
        const GsDraw &d = gsList.draws[i];
        if (d.vu || d.native || (d.portrait[0] == 0 && d.portrait[1] == 0)) continue;
        int s = sideOf(d);
        for (u32 v = d.first; v < d.first + d.count && v < gsList.vertCount; v++) {
            if (gsList.verts[v].x < lo[s]) lo[s] = gsList.verts[v].x;
            if (gsList.verts[v].x > hi[s]) hi[s] = gsList.verts[v].x;
        }
    }
    for (u32 i = 0; i < gsList.drawCount; i++) {
        GsDraw &d = gsList.draws[i];
        if (d.vu || d.native || (d.portrait[0] == 0 && d.portrait[1] == 0)) continue;
        int s = sideOf(d);
        float fade = (hi[s] - lo[s]) * 0.12f * gsScale;
        d.portrait[0] = gsScale * (s ? hi[s] : lo[s]);
        d.portrait[1] = s ? -fade : fade;
    }
}

u32 GsPortrait_Frame() { return sPortraitFrame; }

void GsPortrait_ResetForTest() { sPortraitFrame = 0; }
