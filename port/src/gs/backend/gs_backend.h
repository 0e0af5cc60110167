// The contract between the draw layer and the GPU back ends: the operation table, texture
// handles, render targets standing for GS frame buffers, the per-frame draw list with its
// vertex, index and uniform arrays, and the meaning of every pipeline-key bit.
// The draw layer (gs_draw.cpp) owns the lists and targets and builds the list; a back end only
// replays it at frame end and answers the table's calls, on the thread that owns the renderer.
#pragma once
#include <cstdint>

#include "port/core/types.h"

// A back end's texture handle (a device texture pointer or a GL texture name); 0 is none.
typedef uintptr_t GsTex;

// Texture formats of texCreate/texUpload. RGBA8 rows top first, no padding; compressed levels
// come with their byte count.
enum GsTexFormat : int { kGsTexRgba8 = 0, kGsTexBc1 = 1, kGsTexBc2 = 2, kGsTexBc3 = 3 };

struct GsDrawList;

// One constant instance per back end. Optional entries may be null: targetRead, targetCopy.
struct GsBackend {
    const char *name;    // "vulkan" or "opengl"
    int (*init)();       // 1 on success; on failure everything made so far is released
    // Replays the list (the draw layer's gsList), presents, polls events, then GsDraw_FrameDone().
    void (*frameEnd)(GsDrawList &list);
    void (*scaleChanged)();
    GsTex (*whiteTex)();                                       // 1x1 opaque white, made at init
    GsTex (*texCreate)(u32 w, u32 h, int format, int levels);  // 0 when it cannot be made
    // Takes ownership of `pixels` (from malloc) and frees it, also when it returns 0.
    // For RGBA8 `bytes` 0 means w x h x 4.
    int (*texUpload)(GsTex tex, int level, u32 w, u32 h, int format, void *pixels, u32 bytes);
    void (*texDestroy)(GsTex tex);
    int (*texSlotsLeft)();  // uploads this frame can still take
    void (*targetEnsure)(int slot);
    void (*targetDrop)(int slot);
    GsTex (*targetColor)(int slot);
    GsTex (*targetAux)(int slot);
    GsTex (*targetDepth)(int slot);
    int (*pipeGet)(u32 key);                // the back end's pipeline index for a key; negative on failure
    int (*targetRead)(int slot, u8 *rgba);  // 512 x 448 RGBA8 at the console's resolution; 1 on success
    void (*targetCopy)(int src, int dst);   // whole colour square
};

// Render target slot: three square textures of side int(1024 x gsScale) (colour RGBA8 with
// 0x80 = opaque alpha, aux R8 holding the GS alpha byte, depth with stencil where available).
struct GsTarget {
    u32 fbp;      // GS frame-buffer page this slot stands for
    int cleared;  // the slot holds a picture (back ends set it when they first draw into it)
    u32 draws;    // draws this frame; the back ends zero it at frame end
    u32 gen;      // page generation the content matches (draw layer only)
    int stale;    // content no longer matches GS memory (draw layer only)
    u32 last;     // gGsFrame of the last use; unused for more than 120 frames: recyclable
    int lowres;   // drawn at the console's own resolution (draw layer only)
};
constexpr int kGsTargetMax = 24;
constexpr u32 kGsSnapshotFbp = 511;  // page of the snapshot target

// One vertex of a GS primitive: x, y in GS window units (the back end scales them), z 0..1,
// colour with 128 = 1.0, s/q and t/q 0..1 across the texture (or 1,024 pixels of a target).
struct Vtx {
    float x, y, z;
    u8 r, g, b, a;
    float s, t, q;
};
static_assert(sizeof(Vtx) == 28);

// One vertex of VU-served geometry: three float quadruples.
struct GsVuVtx {
    float v[12];
};
static_assert(sizeof(GsVuVtx) == 48);

// Constants of one VU-served draw. misc: GS drawing offset / 16 in [0], [1], depth range in [2].
struct Vu0Uniform {
    float boneA[16], boneB[16];
    float pivotA[4], pivotB[4];
    float screen[16];
    float light[4], color0[4], color1[4], misc[4], light2[4], target[4];
};
static_assert(sizeof(Vu0Uniform) == 320);

// Native pass kinds (GsDraw::native). Records of these kinds carry no vertices.
enum GsNative : int {
    kGsNativeNone = 0,
    kGsNativeOutline = 1,      // outline over the target from its aux copy
    kGsNativeAlphaKey = 2,     // understood by the back ends; the draw layer makes none
    kGsNativeDepthTable = 3,   // recolour the target by its depth byte through a 256 x 1 table (`tex`)
    kGsNativeAuxCopy = 4,      // keep a copy of the target's aux image
    kGsNativeDateCopy = 5,     // copy aux into the date copy over GsDraw_DateRegion
    kGsNativeGrade = 6,        // colour grading of the picture (SDL GPU only)
    kGsNativeFbUpload0 = 100,  // copy frame-buffer upload 0 (page 0) onto the target
    kGsNativeFbUpload1 = 101,  // frame-buffer upload 1 (page 112)
};

// What a GS or VU draw (native 0) samples and tests.
enum GsTexMode : s32 {
    kGsTexNone = 0,      // untextured
    kGsTexGs = 1,        // a texture from GS memory
    kGsTexTarget = 2,    // another target's picture
    kGsTexReplaced = 3,  // a replacement image whose alpha is rescaled (`orig[2]`)
};
struct GsDrawTest {
    s32 texMode;     // GsTexMode
    s32 tfx;         // TEX0.TFX
    s32 tcc;         // TEX0.TCC
    s32 alphaTest;   // 0 none, else TEST.ATST + 1
    float aref;      // TEST.AREF
    float dateTest;  // destination alpha test: TEST.DATM + 1, 0 off
    float fba;       // FBA
    // 2-D sampling: 0 ordinary, -scale snapped, +scale scaled, 1 a native-resolution target.
    float sample2d;
};
// The colour grading pass (kGsNativeGrade), in the same place.
struct GsDrawGrade {
    s32 halfVivid;    // grading strength in percent / 2
    s32 energyLight;  // light gathering strength
    s32 unused[2];
    float tone[4];  // red gain, saturation, blue gain, 1 when graded at all
};
// The depth colour-table pass (kGsNativeDepthTable), in the same place.
struct GsDrawDepthTable {
    s32 unused[4];
    float zRange;  // depth range of the Z buffer format
    float unused2[3];
};
static_assert(sizeof(GsDrawTest) == 32 && sizeof(GsDrawGrade) == 32 && sizeof(GsDrawDepthTable) == 32);

// One draw record. Field meanings:
//   vu: 0 GS primitive, 1-3 VU programs 0, 4, 6.  first/count: vertices (GS) or indices (VU).
//   sampler: bit 0 linear, bit 1 clamp u, bit 2 clamp v, bit 3 mipmaps.
//   gs / grade / depthTable: the parameters of the record's kind (one place; natives other than
//   those two leave it 0).
//   rect: texel rectangle u0, v0, u1, v1 (normalised). orig: [0], [1] texture size for snapped
//   sampling or [0] the scale with block sampling; [2] replacement max alpha / 128; [3] grid.
//   scissor: x, y, width, height in target texels.
struct GsDraw {
    u32 object;
    u32 hud;
    int vu;
    int uniform;
    int native;
    int src;
    u32 first;
    u32 count;
    int target;
    GsTex tex;
    int tex_is_target;
    int sampler;
    int pipeline;  // negative: no pipeline; the back ends skip the record
    union {
        GsDrawTest gs;
        GsDrawGrade grade;
        GsDrawDepthTable depthTable;
    };
    float rect[4];
    float orig[4];
    float portrait[2];
    float blendc;
    int scissor[4];
    int wall;
};

// List capacities.
constexpr u32 kGsDrawMax = 65536;
constexpr u32 kGsVertMax = 1048576;
constexpr u32 kGsVuVertMax = 524288;
constexpr u32 kGsVuIdxMax = 1048576;
constexpr u32 kGsVuUniMax = 8192;
// Buffer sizes the back ends provide.
constexpr u32 kGsVertBufBytes = 0x1C00000, kGsVuVertBufBytes = 0x1800000, kGsVuIdxBufBytes = 0x400000;

// Pipeline key (32 bits). Blend factor codes (source and destination fields): 0 zero, 1 one,
// 2 alpha, 3 minus alpha, 4 one minus alpha, 5 one plus alpha (approximated by one). The colour
// equation is reverse subtract when the source code is 3, else subtract when the destination
// code is 3, else add; alpha always blends one, zero, add. Culling off, depth clamped.
constexpr u32 kPipeBlend = 1u << 0;   // blending on (colour output 0 only)
constexpr u32 kPipeSrcShift = 1;      // bits 1-3 source factor code
constexpr u32 kPipeDstShift = 4;      // bits 4-6 destination factor code
constexpr u32 kPipeAlphaShift = 7;    // bits 7-8: 0 source alpha, 1 destination alpha, 2/3 the constant
constexpr u32 kPipePremul = 1u << 9;  // source factor forced to one (shader scaled by alpha)
constexpr u32 kPipeDepthShift = 10;   // bits 10-11: 0 never, 1 always, 2 greater-equal, 3 greater
constexpr u32 kPipeDepthWrite = 1u << 12;
constexpr u32 kPipeTopoShift = 13;          // bits 13-14: 0 triangles, 1 lines, 2-3 points
constexpr u32 kPipeMaskShift = 16;          // bits 16-19 colour write R, G, B, A (aux written where A is)
constexpr u32 kPipeVuShift = 20;            // bits 20-21: 0 GS, 1-3 VU programs 0, 4, 6
constexpr u32 kPipeFx = 1u << 22;           // full-screen depth-table pass (bits 20-22 read 4)
constexpr u32 kPipeNoDepthOut = 1u << 23;   // GS fragment program without its own depth output
constexpr u32 kPipeShadow = 1u << 24;       // stencil == 0, increment: each pixel once per shadow run
constexpr u32 kPipeBlockSample = 1u << 25;  // GS fragment program with the work-buffer block filter
constexpr u32 kPipeNoAux = 1u << 26;        // SDL GPU only: does not write the aux output
constexpr u32 kPipeFactorMask = 7, kPipeTwoBits = 3, kPipeMaskBits = 15;
inline u32 PipeKey_Src(u32 key) { return (key >> kPipeSrcShift) & kPipeFactorMask; }
inline u32 PipeKey_Dst(u32 key) { return (key >> kPipeDstShift) & kPipeFactorMask; }
inline u32 PipeKey_AlphaSel(u32 key) { return (key >> kPipeAlphaShift) & kPipeTwoBits; }
inline u32 PipeKey_Depth(u32 key) { return (key >> kPipeDepthShift) & kPipeTwoBits; }
inline u32 PipeKey_Topo(u32 key) { return (key >> kPipeTopoShift) & kPipeTwoBits; }
inline u32 PipeKey_Mask(u32 key) { return (key >> kPipeMaskShift) & kPipeMaskBits; }
inline u32 PipeKey_Vu(u32 key) { return (key >> kPipeVuShift) & 7; }  // 4: the fx pipeline

// One frame's draw list: the records, the vertex, index and uniform arrays they index (allocated
// once by GsDraw_Alloc) and the frame's counters. The draw layer fills its one list, gsList; the
// back ends replay it at frame end, and GsDraw_FrameDone empties it.
struct GsDrawList {
    GsDraw *draws = nullptr;
    u32 drawCount = 0;
    Vtx *verts = nullptr;
    u32 vertCount = 0;
    GsVuVtx *vuVerts = nullptr;
    u32 vuVertCount = 0;
    u32 *vuIdx = nullptr;
    u32 vuIdxCount = 0;
    Vu0Uniform *vuUni = nullptr;
    u32 vuUniCount = 0;
    double zMax = 16777215.0;  // depth range of the frame's GS draws (0 with exact depth fractions)
    int anchor = 0;            // current layout anchor (markers)
    u32 skipped = 0;           // primitives of passes not drawn this frame
    u32 native = 0;            // native passes made from markers this frame
};
extern GsDrawList gsList;

// State the draw layer keeps across frames.
extern GsTarget gsTargets[kGsTargetMax];
extern int gsTargetCount;
extern float gsScale;   // internal scale, default 2
extern GsTex gsWhite;   // the back end's white texture, for untextured draws
extern int gsTexCount;  // texture cache entries in use
// gGsMainFbp (port/console/sce_gs.h): the page being displayed, -1 before the first.
// Frame-buffer uploads pending: GsDraw_Stats().fbUploads (gs_draw.h), bit 0 page 0, bit 1 page 112;
// GsDraw_FrameDone clears it.

// The active back end (null before start-up picks one). Set it after its init succeeded: it
// takes the white texture (gsWhite) from it.
const GsBackend *GsDraw_Backend();
void GsDraw_SetBackend(const GsBackend *backend);
// Allocates the lists once (renderer start); 0 when memory is short.
int GsDraw_Alloc();
// Index of the target for page `fbp`, made when `create` is set; -1 when absent or full.
int GsDraw_TargetGet(u32 fbp, int create);
// Region of the destination-alpha copy for the kind-5 record at index k; 0 when none.
int GsDraw_DateRegion(u32 k, int *x, int *y, int *w, int *h);
// End of a presented frame: every target's draws, the list counters and the pending frame-buffer
// uploads back to 0.
void GsDraw_FrameDone();
