// The GS programs' fragment block, filled the same way by both GPU back ends. Apart from
// gs_shaders.cpp, which the shader tool compiles on its own without the renderer.
#include <cstring>

#include "gs_backend.h"
#include "gs_shaders.h"
#include "port/pacing/aspect.h"

void GsShaders_DrawParams(const GsDraw &d, unsigned pipelineKey, GsParams *out) {
    memset(out, 0, sizeof *out);
    const GsDrawTest &g = d.gs;
    out->mode[0] = g.texMode;
    out->mode[1] = g.tfx;
    out->mode[2] = g.tcc;
    out->mode[3] = g.alphaTest;
    out->misc[0] = g.aref;
    out->misc[1] = g.dateTest;
    out->misc[2] = g.fba;
    out->misc[3] = g.sample2d;
    memcpy(out->rect, d.rect, sizeof out->rect);
    memcpy(out->orig, d.orig, sizeof out->orig);
    float zmax = static_cast<float>(gsList.zMax);
    if (d.vu) {
        float m =
            d.uniform >= 0 && static_cast<u32>(d.uniform) < gsList.vuUniCount ? gsList.vuUni[d.uniform].misc[2] : 0;
        zmax = m > 0 ? m : 0;
    }
    out->extra[0] = zmax;
    out->extra[1] = (pipelineKey & kPipePremul) ? 1.0f : 0.0f;
    out->extra[2] = d.portrait[0];
    out->extra[3] = d.portrait[1];
}

void GsShaders_OutlineStep(float out[4]) {
    out[0] = (1333.333f / static_cast<float>(Port_PageAspectMilli())) / 1024.0f;
    out[1] = 1.0f / 1024.0f;
    out[2] = 100.0f / 255.0f;
    out[3] = 0;
}
