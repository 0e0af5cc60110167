// The renderer's shader programs, written once in GLSL 4.50 with the SDL GPU API's resource
// conventions (vertex blocks in set 1, fragment samplers in set 2, fragment blocks in set 3).
// The OpenGL back end translates them to GLSL 3.30 when it starts (gs_gl.h).
//
// Fixed between the texts and the back ends: the sampler names, the block names U and Params,
// the varying names, the input and output locations, and each block's member order (filled as
// byte images, 16 bytes a vector).
#pragma once

extern const char *const kGsVertGlsl;        // GS primitives
extern const char *const kGsFragGlsl;        // every GS and VU draw, with its own depth output
extern const char *const kGsnzFragGlsl;      // the same without the depth output (key bit 23)
extern const char *const kGswbFragGlsl;      // without depth output, work-buffer block filter (bit 25)
extern const char *const kVu0VertGlsl;       // skinned fighter models and their layers
extern const char *const kVu4VertGlsl;       // stage and other static geometry
extern const char *const kVu6VertGlsl;       // a fighter's ground shadow
extern const char *const kFxVertGlsl;        // the full-screen triangle of every effect pass
extern const char *const kOutlineFragGlsl;   // native 1
extern const char *const kAlphakeyFragGlsl;  // native 2
extern const char *const kDclutFragGlsl;     // native 3
extern const char *const kAvgFragGlsl;       // the look's balance (SDL GPU only)
extern const char *const kGradeFragGlsl;     // native 6, the look (SDL GPU only)

struct GsShaderText {
    const char *name;  // file-like name for tools and logs, e.g. "gs.vert"
    const char *text;
    int vertex;  // 1 vertex, 0 fragment
};
// Every program text above, in the order listed; `count` receives the number.
const GsShaderText *GsShaders_All(int *count);

struct GsDraw;

// The 80-byte fragment block Params of the GS programs: mode (4 ints), misc, rect, orig, extra.
struct GsParams {
    int mode[4];
    float misc[4], rect[4], orig[4], extra[4];
};
static_assert(sizeof(GsParams) == 80);
// Fills the block for an ordinary draw made with the pipeline of key `pipelineKey` (0 when none):
// the draw's mode, misc, rectangles, its depth range, premultiplied alpha and portrait fade.
void GsShaders_DrawParams(const GsDraw &d, unsigned pipelineKey, GsParams *out);
// The outline pass's step: one texel of the 1024-wide work page, aspect-corrected across, and
// the outline's alpha threshold.
void GsShaders_OutlineStep(float out[4]);
