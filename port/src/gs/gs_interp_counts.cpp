// In-between pictures: the real frame's list counts kept across its pictures, the fixed picture time switch and
// the statistics counters that the pictures, blocks and pieces share.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "gs_draw.h"
#include "gs_interp.h"
#include "port/env.h"

u32 gInterpShown, gInterpSkipped, gInterpTicks;
u32 gInterpStatic, gInterpNotMutual, gInterpTris, gInterpTrisBlended, gInterpTrisCamera;
u32 gInterpWhy[5];

namespace {
// The real frame's list counts, put back before every picture.
struct SavedCounts {
    u32 verts, vuVerts, vuIdx, vuUni, draws;
    int anchor;
    u32 skipped, native;
    u32 tdraws[kGsTargetMax];
};
SavedCounts sSaved;
int sForcedTRead, sForcedTOk;
double sForcedT;
}  // namespace

void interp_counts_save() {
    sSaved.verts = gsVertCount, sSaved.vuVerts = gsVuVertCount, sSaved.vuIdx = gsVuIdxCount;
    sSaved.vuUni = gsVuUniCount, sSaved.draws = gsDrawCount, sSaved.anchor = gsAnchor;
    sSaved.skipped = gsSkipped, sSaved.native = gsNative;
    for (int i = 0; i < kGsTargetMax; ++i) sSaved.tdraws[i] = gsTargets[i].draws;
}

void interp_counts_restore() {
    gsVertCount = sSaved.verts, gsVuVertCount = sSaved.vuVerts, gsVuIdxCount = sSaved.vuIdx;
    gsVuUniCount = sSaved.vuUni, gsDrawCount = sSaved.draws, gsAnchor = sSaved.anchor;
    gsSkipped = sSaved.skipped, gsNative = sSaved.native;
    int n = gsTargetCount < kGsTargetMax ? gsTargetCount : kGsTargetMax;
    for (int i = 0; i < n; ++i) gsTargets[i].draws = sSaved.tdraws[i];
}

// A time outside 0..1 (or no number) would push vertices and walls past both frames: it is refused once.
int interp_forced_t(double *t) {
    if (!sForcedTRead) {
        sForcedTRead = 1;
        if (const char *env = Port_GetEnv(Sw::InterpT)) {
            char *end = nullptr;
            double v = std::strtod(env, &end);
            if (end != env && *end == 0 && std::isfinite(v) && v >= 0.0 && v <= 1.0) {
                sForcedT = v;
                sForcedTOk = 1;
            } else {
                fprintf(stderr, "qor: smooth motion: QOR_INTERP_T \"%s\" is no time from 0 to 1; ignored\n", env);
            }
        }
    }
    if (sForcedTOk) *t = sForcedT;
    return sForcedTOk;
}

void interp_counts_reset_for_test() {
    sSaved = SavedCounts{};
    sForcedTRead = sForcedTOk = 0;
    sForcedT = 0;
}
