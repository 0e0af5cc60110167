// What the in-between picture benchmarks share.
#pragma once
#include <benchmark/benchmark.h>

#include "gs/draw/gs_draw.h"
#include "gs/interp/gs_interp.h"
#include "port/console/sce_gs.h"

// One target at page 0 and three in-between pictures a frame; false, with the benchmark skipped,
// when the picture history cannot be had.
inline bool InterpBench_Start(benchmark::State &state) {
    gsTargetCount = 1;
    gsTargets[0].fbp = 0;
    gGsMainFbp = 0;
    gsInterp = 3;
    if (interp_alloc()) return true;
    state.SkipWithError("no history");
    return false;
}
