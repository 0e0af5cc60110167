// Look effects: additive glow sprites of the scene become point lights and get more saturated
// colours, and the HUD scope's start records a colour-grading pass for the SDL GPU back end.
#include "gs_look.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gs/chip/gs_state.h"
#include "gs/texture/gs_texcache.h"
#include "gs_draw.h"
#include "port/console/sce_gs.h"
#include "port/core/env.h"
#include "port/core/menu_phase.h"
#include "port/gs/gs_entry.h"
#include "port/mods/mods_game.h"
#include "port/pacing/aspect.h"

// Works on the current frame's draw list: it tints vertices in place, and appends extra records
// for the grade and the rim. GsLook_Primitive turns a sprite into a light and hands it to
// GsLook_AddLight, which keeps the list in sLights. GsLook_Grade later copies that list into one
// of these sets and names the set in its record, so the list can be emptied and refilled without
// changing what the record refers to. The lights belong to one frame number, and a list from
// another frame counts as empty.
GsLight gsGradeLights[kGsGradeSets][kGsLightMax];
int gsGradeLightCount[kGsGradeSets];

namespace {
GsLight sLights[kGsLightMax];
int sCount;
u32 sFrame;
// Differs from frame 0, so the first frame can be graded too.
u32 sGradeFrame = ~0u;
u32 sSet;
const ModsLook *sLookForTest;

const ModsLook &Look() { return sLookForTest ? *sLookForTest : Mods_Look(); }

// Empties the list lazily, on the first use in a new frame. GsLook_LightCount makes the same
// comparison without resetting, so a stale list reads as 0 lights.
void NewFrame() {
    if (sFrame != gGsFrame) {
        sFrame = gGsFrame;
        sCount = 0;
    }
}
}  // namespace

void GsLook_AddLight(const GsLight &l) {
    NewFrame();
    for (int i = 0; i < sCount; i++) {
        GsLight &o = sLights[i];
        float dx = o.x - l.x, dy = o.y - l.y, reach = o.rad + l.rad;
        // Compares squares to avoid a root: lights merge when their centres are nearer than 0.6 of
        // the summed radii. Two lights of radius 10 merge below a distance of 12.
        if (reach * reach * 0.36f > dx * dx + dy * dy && std::fabs(o.z - l.z) < 0.02f) {
            // The merged light covers the bounding box of both. With equal y, x 100 and 108 and
            // both radii 10, the box runs from 90 to 118, giving x 104 and radius 14.
            float x0 = std::min(o.x - o.rad, l.x - l.rad), x1 = std::max(o.x + o.rad, l.x + l.rad);
            float y0 = std::min(o.y - o.rad, l.y - l.rad), y1 = std::max(o.y + o.rad, l.y + l.rad);
            o.x = (x0 + x1) / 2;
            o.y = (y0 + y1) / 2;
            o.rad = std::max(x1 - x0, y1 - y0) / 2;
            // The new light's share of the total weight, taken before o.w grows. Weights 3 and 1
            // give 0.25, so depth and colour move a quarter of the way. The weights must not add
            // up to 0; GsLook_Primitive only passes weights above 0.02.
            float t = l.w / (o.w + l.w);
            o.z += (l.z - o.z) * t;
            o.r += (l.r - o.r) * t;
            o.g += (l.g - o.g) * t;
            o.b += (l.b - o.b) * t;
            o.w += l.w;
            return;
        }
    }
    if (sCount < kGsLightMax) {
        sLights[sCount++] = l;
        return;
    }
    // The list is full, so the new light must be strictly heavier than the lightest entry to get
    // in; on a tie the old one stays.
    int weakest = 0;
    for (int i = 1; i < sCount; i++)
        if (sLights[i].w < sLights[weakest].w) weakest = i;
    if (l.w > sLights[weakest].w) sLights[weakest] = l;
}

int GsLook_LightCount() { return sFrame == gGsFrame ? sCount : 0; }
const GsLight *GsLook_Lights() { return sLights; }

void GsLook_Primitive(GsDraw *d, u32 first, u32 count) {
    const ModsLook &look = Look();
    if (gPortMenuMode || gsList.anchor != 0 || (look.energy < 1 && look.energy_light < 1)) return;
    const GsPrimInfo &pi = GsDraw_PrimInfo();
    const GsAlpha &al = gGs.alpha[pi.ctx];
    // Only additive blending passes: source minus zero, times a factor, plus destination.
    // Untextured draws, which use gsWhite, are left alone.
    if (!gGs.prim.abe() || d->tex == gsWhite || al.a() != 0 || al.b() != 2 || al.d() != 1) return;

    if (look.energy_light > 0 && !d->tex_is_target && pi.mainPage) {
        float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f, zs = 0, r = 0, g = 0, b = 0;
        for (u32 i = first; i < first + count; i++) {
            const Vtx &v = gsList.verts[i];
            x0 = std::min(x0, v.x);
            x1 = std::max(x1, v.x);
            y0 = std::min(y0, v.y);
            y1 = std::max(y1, v.y);
            zs += v.z;
            // Alpha 128 counts as full strength, so a vertex with alpha 64 adds half its colour.
            float w = std::min(2.0f, v.a / 128.0f);
            r += v.r / 255.0f * w;
            g += v.g / 255.0f * w;
            b += v.b / 255.0f * w;
        }
        // A lambda, so that its early returns drop only the light and the tint below still runs.
        [&] {
            if (count == 0 || x1 - x0 >= 900) return;
            float n = static_cast<float>(count);
            r /= n;
            g /= n;
            b /= n;
            const Tex *e = TexCache_Last();
            // The average colour is used only if the last cache entry is this draw's texture;
            // otherwise the vertex colours stand alone.
            if (e && e->tex == d->tex) {
                r *= e->avg[0];
                g *= e->avg[1];
                b *= e->avg[2];
            }
            float rad = std::max(x1 - x0, y1 - y0) / 2;
            NewFrame();
            if (rad < 2) return;
            r *= 2;
            g *= 2;
            b *= 2;
            // Capped before the weight is formed, so a huge sprite cannot crowd out the others by
            // size alone. A mean colour of 0.5 and radius 40 weigh 20.
            rad = std::min(rad, 160.0f);
            float w = (r + g + b) / 3 * rad;
            if (w <= 0.02f) return;
            float z = static_cast<float>(zs / n * gsList.zMax / 65536.0);
            GsLook_AddLight(GsLight{(x0 + x1) / 2, (y0 + y1) / 2, rad, z, r, g, b, w});
        }();
    }

    // Runs after the light was gathered, because it overwrites the colours the light is computed
    // from.
    if (look.energy > 0) {
        // At energy 100 the factors are 1.35 and 1.55. Colour 200, 100, 60 has grey 120 and
        // becomes 255 (clamped from 353), 144 and 60.
        float sat = 1 + 0.35f * static_cast<float>(look.energy) / 100, boost = 1 + 0.55f * static_cast<float>(look.energy) / 100;
        for (u32 i = first; i < first + count; i++) {
            Vtx &v = gsList.verts[i];
            float grey = (v.r + v.g + v.b) / 3.0f;
            auto tint = [&](u8 &c) {
                float x = ((c - grey) * sat + grey) * boost;
                c = static_cast<u8>(std::min(255.0f, std::max(0.0f, x)));
            };
            tint(v.r);
            tint(v.g);
            tint(v.b);
        }
    }
}

void GsLook_Grade() {
    const ModsLook &look = Look();
    if (!GsGpu_BackendIsVk() || gGsResim || GsDraw_SkipFrame()) return;
    if (look.vivid <= 0 && look.ambient <= 0 && look.energy_light <= 0) return;
    // At most one grade per frame. sGradeFrame is set only once a target is found, so a call that
    // returns early leaves a later call in the same frame free to try again.
    if (sGradeFrame == gGsFrame || !gsList.draws || gsList.drawCount >= kGsDrawMax || gGsMainFbp < 0) return;
    int lights = GsLook_LightCount();
    if (look.vivid <= 0 && look.ambient <= 0 && lights == 0) return;
    int t = GsDraw_TargetGet(static_cast<u32>(gGsMainFbp), 0);
    if (t < 0) return;
    sGradeFrame = gGsFrame;
    // The sets are used in turn, so a set is overwritten only eight grades later.
    int set = static_cast<int>(sSet++ % kGsGradeSets);
    std::copy(sLights, sLights + lights, gsGradeLights[set]);
    gsGradeLightCount[set] = lights;
    sCount = 0;
    float g = static_cast<float>(look.vivid) / 100, page = static_cast<float>(Port_PageAspectMilli());
    const char *ao = Port_GetEnv(Sw::AoDebug);
    GsDraw d{};
    d.native = kGsNativeGrade;
    d.target = t;
    d.object = 0;
    d.pipeline = -1;
    d.src = set;
    d.grade.halfVivid = look.vivid / 2;
    d.grade.energyLight = look.energy_light;
    d.grade.tone[0] = 1 + 0.3f * g;
    d.grade.tone[1] = 0.35f * g;
    d.grade.tone[2] = 1 + 0.1f * g;
    d.grade.tone[3] = look.vivid > 0 ? 1.0f : 0.0f;
    d.rect[0] = -0.4f;
    d.rect[1] = -0.2f;
    d.rect[2] = 0.9f;
    d.rect[3] = page / 1000 * 448 / 512;
    d.orig[0] = static_cast<float>(look.ambient) / 100 * 0.85f;
    d.orig[1] = 26.04166f / page;
    d.orig[2] = 0.02232143f;
    d.orig[3] = static_cast<float>(ao ? atoi(ao) : 0);
    d.blendc = static_cast<float>(GsDraw_ZRange(static_cast<u32>(gGs.zbuf[0].psm())) / 65536.0);
    // Console units become target pixels: at scale 2 the area is 1024 by 896.
    d.scissor[2] = static_cast<int>(512 * gsScale);
    d.scissor[3] = static_cast<int>(448 * gsScale);
    gsList.draws[gsList.drawCount++] = d;
}

void GsLook_Rim(int ctx, u32 index, const Vu0Uniform *u) {
    const ModsLook &look = Look();
    // Room in both lists is checked before either is changed, so a full list never leaves half a
    // rim behind.
    if (look.rim <= 0 || index >= gsList.drawCount || gsList.drawCount + 1 > kGsDrawMax ||
        gsList.vuUniCount + 1 > kGsVuUniMax)
        return;
    const GsDraw &base = gsList.draws[index];
    if (base.target < 0 || gGsMainFbp < 0 || gsTargets[base.target].fbp != static_cast<u32>(gGsMainFbp)) return;
    // The rim adds light: source colour x source alpha + destination, never writing depth.
    GsAlpha alpha = gGs.alpha[ctx];
    GsPrim prim = gGs.prim;
    GsZbuf zbuf = gGs.zbuf[ctx];
    // The low byte holds the four blend selectors, two bits each; 0x48 sets them to 0, 2, 0 and 1
    // and the higher bits stay as they were. The registers are changed only for the pipeline
    // lookup and restored before the failure check, so later draws see the game's own state.
    gGs.alpha[ctx].raw = (alpha.raw & ~0xFFull) | 0x48;
    gGs.prim.set_abe(1);
    gGs.zbuf[ctx].set_zmsk(1);
    int pipe = GsDraw_PipelineGet(ctx, 0, 1, 0);
    gGs.alpha[ctx] = alpha;
    gGs.prim = prim;
    gGs.zbuf[ctx] = zbuf;
    if (pipe < 0) return;
    Vu0Uniform rim = *u;
    rim.misc[3] = 6;  // layer 6 of the VU program 0 shader: the rim light
    // Red is in the top byte and the lowest byte is not read: 0xFF8000FF gives 255, 128, 0.
    rim.light2[0] = static_cast<float>(look.rim_color >> 24 & 0xFF);
    rim.light2[1] = static_cast<float>(look.rim_color >> 16 & 0xFF);
    rim.light2[2] = static_cast<float>(look.rim_color >> 8 & 0xFF);
    rim.light2[3] = static_cast<float>(look.rim) / 100 * 1.4f;
    gsList.vuUni[gsList.vuUniCount] = rim;
    GsDraw d = base;
    // Takes the index of the block just written, then counts it.
    d.uniform = static_cast<int>(gsList.vuUniCount++);
    d.tex = gsWhite;
    d.pipeline = pipe;
    d.gs.texMode = kGsTexNone;
    gsList.draws[gsList.drawCount++] = d;
}

void GsLook_SetLookForTest(const ModsLook *look) { sLookForTest = look; }

void GsLook_ResetForTest() {
    sCount = 0;
    sFrame = 0;
    sGradeFrame = ~0u;
    sSet = 0;
}
