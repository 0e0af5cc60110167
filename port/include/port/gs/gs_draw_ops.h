// The one table through which the emulated GS hands its work onward: primitives, marker codes,
// frame-buffer uploads, list start and frame end, and the calls that pace in-between pictures.
// The GPU draw layer registers its table; the software reference rasteriser has one of its
// own (GsSoft_Ops) that draws into emulated local memory; tests register a recording fake.
#pragma once
#include "port/core/types.h"

struct GsVertex;

// Raised whenever an entry's meaning changes while the table keeps its size.
constexpr u32 kGsDrawOpsVersion = 1;

struct GsDrawOps {
    u32 size;          // sizeof(GsDrawOps) where the table was built; a mismatch is refused
    u32 version;       // kGsDrawOpsVersion where the table was built; a mismatch is refused
    const char *name;  // for logs
    // Starts the draw layer on the calling thread (the render thread when there is one);
    // 0 when no back end could start.
    int (*init)();
    int (*backendIsGl)();
    void (*listStart)();
    // kind: GsDrawKind; ctx 0 or 1; one vertex for points, two for lines and sprites, three
    // for triangles. The vertices are only valid during the call.
    void (*draw)(int kind, int ctx, const GsVertex *v);
    void (*native)(u64 value);    // marker register 0x7F
    void (*fbUpload)(int second);  // the CPU wrote frame buffer 0 or 1
    void (*frameEnd)();
    void (*interpHurry)(int urgent);
    void (*interpPreempt)();
    void (*interpRun)();
    void (*holdFrame)();
    int (*snapshot)(u32 fbp);              // non-zero: the draw layer keeps the picture itself
    int (*readFrame)(u32 fbp, u8 *rgba);  // 512 x 448 RGBA8; 0 on failure
    void (*inputPump)();                   // window events, on the thread that owns the window
};

// Registers the GPU draw layer (null: none). Takes effect when the renderer starts (the first
// packet); returns 0 when the table's size or version does not match this build.
int Gs_SetDrawOps(const GsDrawOps *ops);
