// The OpenGL 3.3 core back end: entry points loaded by name through SDL, the shader programs
// translated from their GLSL 4.50 texts, pipeline keys applied as GL state at draw time, render
// targets as framebuffers, and the frame end that replays the draw list and presents it.
// Everything runs on the thread that made the context (the renderer's thread).
#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gs/chip/gs_mem.h"
#include "gs/draw/gs_draw.h"
#include "gs/window/gs_start.h"
#include "gs/window/gs_window.h"
#include "gs_capture.h"
#include "gs_glsl.h"
#include "gs_shaders.h"
#include "port/console/sce_gs.h"
#include "port/core/env.h"
#include "port/core/quit.h"
#include "port/core/settings.h"
#include "port/gs/gs_entry.h"
#include "port/gs/gs_gl.h"
#include "port/gs/gs_regs.h"
#include "port/overlay/overlay.h"
#include "port/pacing/aspect.h"
#include "port/pacing/vblank.h"

namespace {
// The 75 required entry points, in the order they are looked up. P: declared by SDL_opengl.h;
// E: typed by its extension header.
#define GL_ENTRY_POINTS(P, E)                                    \
    P(GetError)                                                  \
    P(Enable)                                                    \
    P(Disable)                                                   \
    E(Enablei, PFNGLENABLEIPROC)                                 \
    E(Disablei, PFNGLDISABLEIPROC)                               \
    P(Viewport)                                                  \
    P(Scissor)                                                   \
    P(ClearColor)                                                \
    P(Clear)                                                     \
    E(ClearBufferfv, PFNGLCLEARBUFFERFVPROC)                     \
    P(GetString)                                                 \
    P(GetIntegerv)                                               \
    P(Finish)                                                    \
    P(PixelStorei)                                               \
    E(BlendFuncSeparate, PFNGLBLENDFUNCSEPARATEPROC)             \
    E(BlendEquationSeparate, PFNGLBLENDEQUATIONSEPARATEPROC)     \
    P(BlendColor)                                                \
    E(ColorMaski, PFNGLCOLORMASKIPROC)                           \
    P(ColorMask)                                                 \
    P(DepthFunc)                                                 \
    P(StencilFunc)                                               \
    P(StencilOp)                                                 \
    P(StencilMask)                                               \
    P(ClearStencil)                                              \
    P(DepthMask)                                                 \
    E(CreateShader, PFNGLCREATESHADERPROC)                       \
    E(ShaderSource, PFNGLSHADERSOURCEPROC)                       \
    E(CompileShader, PFNGLCOMPILESHADERPROC)                     \
    E(GetShaderiv, PFNGLGETSHADERIVPROC)                         \
    E(GetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC)               \
    E(DeleteShader, PFNGLDELETESHADERPROC)                       \
    E(CreateProgram, PFNGLCREATEPROGRAMPROC)                     \
    E(AttachShader, PFNGLATTACHSHADERPROC)                       \
    E(LinkProgram, PFNGLLINKPROGRAMPROC)                         \
    E(GetProgramiv, PFNGLGETPROGRAMIVPROC)                       \
    E(GetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC)             \
    E(UseProgram, PFNGLUSEPROGRAMPROC)                           \
    E(DeleteProgram, PFNGLDELETEPROGRAMPROC)                     \
    E(GetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)           \
    E(Uniform1i, PFNGLUNIFORM1IPROC)                             \
    E(Uniform2f, PFNGLUNIFORM2FPROC)                             \
    E(GetUniformBlockIndex, PFNGLGETUNIFORMBLOCKINDEXPROC)       \
    E(UniformBlockBinding, PFNGLUNIFORMBLOCKBINDINGPROC)         \
    E(BindBufferBase, PFNGLBINDBUFFERBASEPROC)                   \
    E(BindBufferRange, PFNGLBINDBUFFERRANGEPROC)                 \
    E(GenBuffers, PFNGLGENBUFFERSPROC)                           \
    E(BindBuffer, PFNGLBINDBUFFERPROC)                           \
    E(BufferData, PFNGLBUFFERDATAPROC)                           \
    E(BufferSubData, PFNGLBUFFERSUBDATAPROC)                     \
    E(GenVertexArrays, PFNGLGENVERTEXARRAYSPROC)                 \
    E(BindVertexArray, PFNGLBINDVERTEXARRAYPROC)                 \
    E(EnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC) \
    E(VertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC)         \
    P(DrawArrays)                                                \
    P(DrawElements)                                              \
    E(GenSamplers, PFNGLGENSAMPLERSPROC)                         \
    E(BindSampler, PFNGLBINDSAMPLERPROC)                         \
    E(SamplerParameteri, PFNGLSAMPLERPARAMETERIPROC)             \
    P(GenTextures)                                               \
    P(BindTexture)                                               \
    P(ActiveTexture)                                             \
    P(TexImage2D)                                                \
    P(TexSubImage2D)                                             \
    P(CompressedTexImage2D)                                      \
    P(TexParameteri)                                             \
    P(DeleteTextures)                                            \
    E(GenFramebuffers, PFNGLGENFRAMEBUFFERSPROC)                 \
    E(BindFramebuffer, PFNGLBINDFRAMEBUFFERPROC)                 \
    E(FramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC)       \
    E(CheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC)   \
    E(DeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC)           \
    E(DrawBuffers, PFNGLDRAWBUFFERSPROC)                         \
    P(ReadBuffer)                                                \
    E(BlitFramebuffer, PFNGLBLITFRAMEBUFFERPROC)                 \
    P(ReadPixels)

// Both this struct and LoadEntryPoints expand GL_ENTRY_POINTS, so adding an entry point to the
// list declares its pointer and makes it required. ClipControl stands outside the list because
// GlInit can do without it.
struct GlFuncs {
#define GL_P(n) decltype(&::gl##n) n;
#define GL_E(n, t) t n;
    GL_ENTRY_POINTS(GL_P, GL_E)
#undef GL_P
#undef GL_E
    PFNGLCLIPCONTROLPROC ClipControl;
};
// Filled by LoadEntryPoints once a context is current; until then the pointers are null and no
// function here that calls through them may run.
GlFuncs gl;

// Name of the first entry point that is missing, or null when all were found.
const char *LoadEntryPoints() {
// The `return` inside the macro leaves LoadEntryPoints itself, so the first name that SDL cannot
// find ends the search and is handed back for the error message.
#define GL_P(n)                                                                                        \
    gl.n = reinterpret_cast<decltype(gl.n)>(reinterpret_cast<void *>(SDL_GL_GetProcAddress("gl" #n))); \
    if (!gl.n) return "gl" #n;
#define GL_E(n, t) GL_P(n)
    GL_ENTRY_POINTS(GL_P, GL_E)
#undef GL_P
#undef GL_E
    return nullptr;
}

// Four vertex programs with the ordinary fragment text, the same four with the nz text, and one GS
// program with the wb text: 4 + 4 + 1 = 9.
constexpr int kMainPrograms = 9;
// Limit of the pipeline table. PipeGet searches it linearly and answers -1 for a new key once it
// is full.
constexpr int kPipeMax = 1024;
constexpr int kSamplers = 16;
// Sizes of one block as the shaders see it. The distance between two blocks in a batched buffer
// may be larger; see paramStride and uStride.
constexpr u32 kParamBytes = 80, kUniformBytes = sizeof(Vu0Uniform);

// A pipeline key taken apart by PipeGet, so that SetPipe and Replay need no bit work per draw.
// `bkey` holds the low ten bits (blending), `wmask` has one bit per channel in R, G, B, A order,
// and `ztst` and `topo` index small tables of GL constants.
struct Pipe {
    u32 key, bkey, wmask, ztst, zwrite, topo, vu, fx, nz, wb, shadow;
};

static_assert(sizeof(GsParams) == kParamBytes);

// Process lifetime: the context and everything made at start-up.
struct Gl {
    SDL_Window *window;
    SDL_GLContext ctx;
    std::string renderer;
    // mainProg is indexed 4 * nz + vu, with the wb program at 8; ProgramFor and MakePrograms must
    // agree on this order.
    GLuint mainProg[kMainPrograms], outlineProg, keyProg, dclutProg, presentProg;
    int programs;
    GLuint vboGs, vaoGs, vboVu, iboVu, vaoVu, vaoNone;
    GLuint uboU, uboParams;
    // Distance in bytes between neighbouring blocks when a frame's uniforms are batched. GlInit
    // rounds both up to the driver's offset alignment, because glBindBufferRange rejects other
    // offsets.
    u32 paramStride = kParamBytes, uStride = kUniformBytes;
    // The index is a set of bits: 1 linear, 2 clamp S, 4 clamp T, 8 mipmaps. MakeSamplers builds
    // them that way.
    GLuint samplers[kSamplers];
    GLuint white;
    // The images of each target slot. A nonzero tgFbo marks the slot as existing; TargetDrop sets
    // the four names to 0 together.
    GLuint tgCol[kGsTargetMax], tgAux[kGsTargetMax], tgDep[kGsTargetMax], tgFbo[kGsTargetMax];
    // dateCopy and auxCopy hold copies of a target's aux image, because a draw cannot sample the
    // aux image it is writing. The two scratch framebuffers are re-attached on each Blit.
    GLuint dateCopy, auxCopy, scratchRead, scratchDraw;
    // The uploaded frame-buffer pictures, 1024 x 1024 whatever gsScale is; Replay stretches them
    // onto the target.
    GLuint fbTex[2], fbFbo[2];
    // Decides how GsGl_Translate ends the vertex shaders, so it has to be settled before any
    // program is built.
    bool clipControl;
    Pipe pipes[kPipeMax];
    int pipeCount;
};
Gl sGl;

// Per-frame caches, forgotten at the start of each replay.
struct Cache {
    // Mirrors of the GL state that the setters below compare against to skip repeated calls. Code
    // that changes the same state directly must reset the matching field, or a later setter will
    // wrongly skip its work.
    GLuint program;
    // -1 means that blend, mask and depth state are unknown, and the next SetPipe applies
    // everything.
    int pipe = -1;
    GLuint tex0, tex1, tex2;
    int samp0 = -1, samp1 = -1;
    bool haveScissor;
    int scissor[4];
    float blendc = -1.0f;
    // True when the whole frame's uniform blocks were uploaded beforehand; drawing then just moves
    // the bound range instead of writing data.
    bool batched;
    // Index of the draw being replayed, which is also its slot in the batched parameter buffer.
    u32 paramDraw;
};
Cache sCur;

// Kept between frames so that their memory is reused rather than allocated again for each replay.
std::vector<u8> sParamStaging, sUStaging;

// Program building: fatal only when OpenGL was asked for by name.
bool sProgramsFatal = true;
// Makes MakeProgram swap the ordinary fragment text for one that cannot compile, which exercises
// the failure path.
bool sBreakForTest;

// Switches read once at start-up.
struct GlSwitches {
    bool legacyUniforms, magenta, trace, verbose;
    int winShot;
};
GlSwitches sSw;

// Side of the square targets in pixels: gsScale 2 gives 2048. Values that depend on it must be
// rebuilt when the scale changes, which ScaleChanged does.
int TargetSide() { return static_cast<int>(1024 * gsScale); }

// Shared failure exit for Compile and Link. When failures are not fatal it prints the log, and the
// caller's 0 travels up through MakeProgram and MakePrograms to GlInit, which then gives up on
// OpenGL.
bool Fail(const char *what, const char *tag, const char *log) {
    if (sProgramsFatal)
        Port_Fatal(ExitStatus::RendererFailed, LogArea::Platform, LogStream::Err, "qor: gl: %s %s\n%s\n", tag, what,
                   log);
    fprintf(stderr, "qor: gl: %s %s\n%s\n", tag, what, log);
    return false;
}

// Returns a shader name that the caller owns, or 0 after deleting the failed shader. `tag` just
// labels the message.
GLuint Compile(GLenum stage, const std::string &text, const char *tag) {
    GLuint sh = gl.CreateShader(stage);
    const char *src = text.c_str();
    gl.ShaderSource(sh, 1, &src, nullptr);
    gl.CompileShader(sh);
    GLint ok = 0;
    gl.GetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    if (ok) return sh;
    char log[4096] = "";
    gl.GetShaderInfoLog(sh, sizeof log, nullptr, log);
    gl.DeleteShader(sh);
    Fail("compile FAILED", tag, log);
    return 0;
}

// Takes over both shaders: they are deleted whether or not linking works, so callers must not
// delete them again. GL keeps an attached shader alive as long as its program needs it.
GLuint Link(GLuint vs, GLuint fs, const char *tag) {
    GLuint prog = gl.CreateProgram();
    gl.AttachShader(prog, vs);
    gl.AttachShader(prog, fs);
    gl.LinkProgram(prog);
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint ok = 0;
    gl.GetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (ok) return prog;
    char log[4096] = "";
    gl.GetProgramInfoLog(prog, sizeof log, nullptr, log);
    gl.DeleteProgram(prog);
    Fail("link FAILED", tag, log);
    return 0;
}

// Translates, compiles and links a program, binds its samplers to units 0.. and its blocks to
// binding points 0 (U) and 1 (Params). 0 on failure (when failures are not fatal).
GLuint MakeProgram(const char *vsText, const char *fsText, const char *tag, const char *const *names, int n) {
    static const char kBroken[] = "#version 450\nvoid main() { this does not compile }\n";
    // Compares the pointer, not the text, so just the programs built from kGsFragGlsl itself are
    // broken; the nz and wb programs still compile.
    if (sBreakForTest && fsText == kGsFragGlsl) fsText = kBroken;
    GLuint vs = Compile(GL_VERTEX_SHADER, GsGl_Translate(vsText, 1, sGl.clipControl), tag);
    if (!vs) return 0;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, GsGl_Translate(fsText, 0, sGl.clipControl), tag);
    // Link has not taken over the vertex shader yet at this point, so it has to be deleted here.
    if (!fs) {
        gl.DeleteShader(vs);
        return 0;
    }
    GLuint prog = Link(vs, fs, tag);
    if (!prog) return 0;
    gl.UseProgram(prog);
    // The position in `names` is the texture unit, so a list's order must match the units
    // SetTextures fills. A sampler the compiler removed has location -1 and is skipped.
    for (int i = 0; i < n; i++) {
        GLint at = gl.GetUniformLocation(prog, names[i]);
        if (at >= 0) gl.Uniform1i(at, i);
    }
    // GLSL 3.30 cannot state a block's binding in the shader text, so the points are assigned by
    // name here. A program without one of the blocks gets GL_INVALID_INDEX and is left alone.
    GLuint block = gl.GetUniformBlockIndex(prog, "U");
    if (block != GL_INVALID_INDEX) gl.UniformBlockBinding(prog, block, 0);
    block = gl.GetUniformBlockIndex(prog, "Params");
    if (block != GL_INVALID_INDEX) gl.UniformBlockBinding(prog, block, 1);
    sGl.programs++;
    return prog;
}

// One triangle larger than the window, made from the vertex number alone: (-1,-1), (3,-1), (-1,3).
// Because v is (1 - y) / 2, the top of the window (y = 1) reads v = 0, the target's first row,
// which turns the picture upright.
const char kPresentVs[] = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vUv = vec2((p.x + 1.0) * 0.5, (1.0 - p.y) * 0.5);
    gl_Position = vec4(p, 0.0, 1.0);
}
)";
// uvScale limits sampling to the corner of the square target that holds the picture.
const char kPresentFs[] = R"(#version 330 core
in vec2 vUv;
out vec4 outColor;
uniform sampler2D tex;
uniform vec2 uvScale;
void main() { outColor = texture(tex, vUv * uvScale); }
)";

// Builds the whole set at start-up and stops at the first failure. Programs already made are not
// deleted here; GlInit then calls Release, and destroying the context frees them.
bool MakePrograms() {
    static const char *const kGsNames[] = {"tex", "dateTex"};
    static const char *const kAuxNames[] = {"aux"};
    static const char *const kDclutNames[] = {"depthTex", "auxTex", "clutTex"};
    const char *const vert[4] = {kGsVertGlsl, kVu0VertGlsl, kVu4VertGlsl, kVu6VertGlsl};
    static const char *const kTags[kMainPrograms] = {"gs",     "vu0",    "vu4",    "vu6",  "gs nz",
                                                     "vu0 nz", "vu4 nz", "vu6 nz", "gs wb"};
    // Programs 0 to 3 pair the four vertex texts with the ordinary fragment text, 4 to 7 repeat
    // them with the nz text (i = 6 takes vert[2], "vu4 nz"), and 8 pairs the GS vertex text with
    // the wb text.
    for (int i = 0; i < kMainPrograms; i++) {
        const char *fs = i < 4 ? kGsFragGlsl : i < 8 ? kGsnzFragGlsl : kGswbFragGlsl;
        sGl.mainProg[i] = MakeProgram(vert[i < 8 ? i % 4 : 0], fs, kTags[i], kGsNames, 2);
        if (!sGl.mainProg[i]) return false;
    }
    sGl.outlineProg = MakeProgram(kFxVertGlsl, kOutlineFragGlsl, "outline", kAuxNames, 1);
    if (!sGl.outlineProg) return false;
    sGl.keyProg = MakeProgram(kFxVertGlsl, kAlphakeyFragGlsl, "alphakey", kAuxNames, 1);
    if (!sGl.keyProg) return false;
    sGl.dclutProg = MakeProgram(kFxVertGlsl, kDclutFragGlsl, "dclut", kDclutNames, 3);
    if (!sGl.dclutProg) return false;
    // The present program is written for GLSL 3.30 directly.
    GLuint vs = Compile(GL_VERTEX_SHADER, kPresentVs, "present");
    // When the vertex shader failed, `fs` becomes 0 without a second compile, so the one test
    // below covers both failures.
    GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, kPresentFs, "present") : 0;
    if (!fs) {
        if (vs) gl.DeleteShader(vs);
        return false;
    }
    sGl.presentProg = Link(vs, fs, "present");
    if (!sGl.presentProg) return false;
    gl.UseProgram(sGl.presentProg);
    gl.Uniform1i(gl.GetUniformLocation(sGl.presentProg, "tex"), 0);
    // The visible 512 x 448 part of a 1024 x 1024 target: 512 / 1024 = 0.5 and 448 / 1024 =
    // 0.4375. Both grow with gsScale, so the ratio holds at any scale.
    gl.Uniform2f(gl.GetUniformLocation(sGl.presentProg, "uvScale"), 0.5f, 0.4375f);
    sGl.programs++;
    return true;
}

// ---- pipelines ----

GLenum Factor(u32 code, u32 alphaSel) {
    // `alphaSel` picks whose alpha counts: source, destination, or the constant set by
    // SetBlendColor (2 and 3 alike). It indexes the tables unchecked and must stay within 0 to 3.
    static const GLenum kAlpha[4] = {GL_SRC_ALPHA, GL_DST_ALPHA, GL_CONSTANT_ALPHA, GL_CONSTANT_ALPHA};
    static const GLenum kOneMinus[4] = {GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA,
                                        GL_ONE_MINUS_CONSTANT_ALPHA};
    // Code 3 falls into the default case and gives the plain alpha factor; its subtraction is
    // expressed by the blend equation in SetPipe.
    switch (code) {
    case 0: return GL_ZERO;
    case 1:
    case 5: return GL_ONE;
    case 4: return kOneMinus[alphaSel];
    default: return kAlpha[alphaSel];
    }
}

// fx wins over wb, and wb over the nz and vu choice. With nz = 1 and vu = 2 the index is 4 * 1 + 2
// = 6, the "vu4 nz" program.
GLuint ProgramFor(const Pipe &p) {
    if (p.fx) return sGl.dclutProg;
    if (p.wb) return sGl.mainProg[8];
    return sGl.mainProg[4 * p.nz + p.vu];
}

// Applies pipeline `i` as GL state. `i` must be a valid table index: it is not checked here, so
// Replay tests the range before calling.
void SetPipe(int i) {
    if (i == sCur.pipe) return;
    sCur.pipe = i;
    const Pipe &p = sGl.pipes[i];
    GLuint prog = ProgramFor(p);
    if (prog != sCur.program) {
        gl.UseProgram(prog);
        sCur.program = prog;
    }
    // Blending applies to the colour image alone. The aux image holds one byte per pixel that must
    // be replaced, not mixed, so attachment 1 has blending off in both branches.
    if (p.bkey & kPipeBlend) {
        u32 src = PipeKey_Src(p.bkey), dst = PipeKey_Dst(p.bkey), sel = PipeKey_AlphaSel(p.bkey);
        gl.Enablei(GL_BLEND, 0);
        gl.Disablei(GL_BLEND, 1);
        // With a premultiplied key the shader's colour already contains its source factor, so the
        // factor becomes one rather than being applied twice.
        GLenum sf = (p.key & kPipePremul) ? GL_ONE : Factor(src, sel);
        // The alpha factors ONE and ZERO store the source alpha as it is, whatever the colour
        // blend does.
        gl.BlendFuncSeparate(sf, Factor(dst, sel), GL_ONE, GL_ZERO);
        // Code 3 marks the side that is subtracted. With src = 3 and dst = 1 the result is
        // destination minus source times alpha; with dst = 3 the destination term is taken from
        // the source term.
        GLenum eq = src == 3 ? GL_FUNC_REVERSE_SUBTRACT : dst == 3 ? GL_FUNC_SUBTRACT : GL_FUNC_ADD;
        gl.BlendEquationSeparate(eq, GL_FUNC_ADD);
    } else {
        gl.Disablei(GL_BLEND, 0);
        gl.Disablei(GL_BLEND, 1);
    }
    gl.ColorMaski(0, p.wmask & 1, (p.wmask >> 1) & 1, (p.wmask >> 2) & 1, (p.wmask >> 3) & 1);
    // The aux image has a single channel and is written exactly when the key writes alpha (mask
    // bit 3).
    gl.ColorMaski(1, (p.wmask >> 3) & 1, 0, 0, 0);
    // The depth-table pass samples the target's depth image as a texture, so it neither tests nor
    // writes depth. Its `ztst`, `zwrite` and `shadow` fields are ignored.
    if (p.fx) {
        gl.Disable(GL_DEPTH_TEST);
        gl.Disable(GL_STENCIL_TEST);
        gl.DepthMask(GL_FALSE);
        return;
    }
    // Larger depth values are nearer, which is why BindTarget clears depth to 0. `ztst` 0 to 3
    // selects never, always, greater-or-equal and greater.
    static const GLenum kDepth[4] = {GL_NEVER, GL_ALWAYS, GL_GEQUAL, GL_GREATER};
    // The test stays enabled even for GL_ALWAYS, since GL writes no depth while the depth test is
    // disabled.
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthMask(p.zwrite ? GL_TRUE : GL_FALSE);
    gl.DepthFunc(kDepth[p.ztst]);
    // A pixel passes while its stencil is 0 and is raised to 1 when drawn, so overlapping shadow
    // triangles darken it once. Replay clears the stencil where a run of shadow draws begins.
    if (p.shadow) {
        gl.Enable(GL_STENCIL_TEST);
        gl.StencilFunc(GL_EQUAL, 0, 0xFF);
        gl.StencilOp(GL_KEEP, GL_KEEP, GL_INCR);
        gl.StencilMask(0xFF);
    } else {
        gl.Disable(GL_STENCIL_TEST);
    }
}

// Returns the index of `key`, adding it on first use. No GL object is created, so a new key costs
// little. Indices stay valid because entries are neither moved nor removed, and draws in the list
// carry them.
int PipeGet(u32 key) {
    for (int i = 0; i < sGl.pipeCount; i++)
        if (sGl.pipes[i].key == key) return i;
    // A full table refuses new keys: the draw layer skips their draws rather than drawing them with
    // another key's blend and depth state.
    if (sGl.pipeCount >= kPipeMax) return -1;
    Pipe &p = sGl.pipes[sGl.pipeCount];
    p.key = key;
    p.bkey = key & 0x3FF;
    p.wmask = PipeKey_Mask(key);
    p.ztst = PipeKey_Depth(key);
    p.zwrite = (key & kPipeDepthWrite) ? 1 : 0;
    p.topo = PipeKey_Topo(key);
    p.vu = (key >> kPipeVuShift) & 3;
    p.fx = (key & kPipeFx) ? 1 : 0;
    p.nz = (key & kPipeNoDepthOut) ? 1 : 0;
    p.wb = (key & kPipeBlockSample) ? 1 : 0;
    p.shadow = (key & kPipeShadow) ? 1 : 0;
    // The entry is complete before the count grows, and the old count is its index.
    return sGl.pipeCount++;
}

// ---- per-draw state ----

void SetParams(const void *block, u32 bytes) {
    // In batched mode `block` and `bytes` are not used: BatchUniforms has already stored this
    // draw's block, and just the range moves. With a stride of 256, draw 3 reads from byte 768.
    if (sCur.batched) {
        gl.BindBufferRange(GL_UNIFORM_BUFFER, 1, sGl.uboParams, static_cast<GLintptr>(sCur.paramDraw) * sGl.paramStride,
                           kParamBytes);
        return;
    }
    // The unbatched path rewrites one block at offset 0. A short write, such as the effect passes'
    // 16 bytes, leaves the rest of the previous block in place, so the caller must forget what it
    // last sent.
    gl.BindBuffer(GL_UNIFORM_BUFFER, sGl.uboParams);
    gl.BindBufferRange(GL_UNIFORM_BUFFER, 1, sGl.uboParams, 0, kParamBytes);
    gl.BufferSubData(GL_UNIFORM_BUFFER, 0, bytes, block);
}

// Fills one draw's Params block. Both BatchUniforms and Replay call it, so the batched and
// unbatched paths get the same values.
void DrawParams(const GsDraw &d, GsParams *out) {
    // Clears the whole block first, so unused fields are zero and Replay's memcmp against the last
    // block compares defined bytes.
    memset(out, 0, sizeof *out);
    // The effect passes use just the first 16 bytes of the block, read as four floats: here the
    // source number and the depth range.
    if (d.native == kGsNativeDepthTable) {
        out->mode[0] = 0;
        float v[4] = {static_cast<float>(d.src), d.depthTable.zRange, 0, 0};
        memcpy(out, v, sizeof v);
        return;
    }
    if (d.native == kGsNativeOutline || d.native == kGsNativeAlphaKey) {
        float v[4];
        GsShaders_OutlineStep(v);
        memcpy(out, v, sizeof v);
        return;
    }
    // An index outside the table is treated as key 0 instead of reading past the entries.
    // BatchUniforms calls this before Replay has filtered such draws.
    u32 key = d.pipeline >= 0 && d.pipeline < sGl.pipeCount ? sGl.pipes[d.pipeline].key : 0;
    GsShaders_DrawParams(d, key, out);
}

// Binds up to three textures, skipping units that already hold them. Units 1 and 2 use sampler 6,
// nearest with both axes clamped; a `t2` of 0 leaves unit 2 as it is.
void SetTextures(GLuint t0, int s0, GLuint t1, GLuint t2) {
    if (t0 != sCur.tex0 || s0 != sCur.samp0) {
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, t0);
        // The mask keeps the index within the 16 samplers.
        gl.BindSampler(0, sGl.samplers[s0 & 15]);
        sCur.tex0 = t0;
        sCur.samp0 = s0;
    }
    // samp1 is either 6 or the -1 of a fresh cache, so this test also forces the first bind of a
    // replay.
    if (t1 != sCur.tex1 || sCur.samp1 != 6) {
        gl.ActiveTexture(GL_TEXTURE1);
        gl.BindTexture(GL_TEXTURE_2D, t1);
        gl.BindSampler(1, sGl.samplers[6]);
        sCur.tex1 = t1;
        sCur.samp1 = 6;
    }
    if (t2 && t2 != sCur.tex2) {
        gl.ActiveTexture(GL_TEXTURE2);
        gl.BindTexture(GL_TEXTURE_2D, t2);
        gl.BindSampler(2, sGl.samplers[6]);
        sCur.tex2 = t2;
    }
    // Texture creation and uploads elsewhere bind to whichever unit is active, so unit 0 is made
    // active again at the end.
    gl.ActiveTexture(GL_TEXTURE0);
}

void SetScissor(const int s[4]) {
    if (sCur.haveScissor && memcmp(s, sCur.scissor, sizeof sCur.scissor) == 0) return;
    gl.Scissor(s[0], s[1], s[2], s[3]);  // GL rows count from the target's first row: GS row 0
    memcpy(sCur.scissor, s, sizeof sCur.scissor);
    sCur.haveScissor = true;
}

// GL has one constant colour; all four channels get the same value because the factors read just
// its alpha. The cache starts at -1, so the first ordinary value is sent.
void SetBlendColor(float c) {
    if (c == sCur.blendc) return;
    gl.BlendColor(c, c, c, c);
    sCur.blendc = c;
}

// Makes target `i` the drawing destination and, with `clear`, empties colour, aux and depth. The
// stencil is left to ClearStencil.
void BindTarget(int i, int clear) {
    int w = TargetSide();
    gl.BindFramebuffer(GL_FRAMEBUFFER, sGl.tgFbo[i]);
    static const GLenum kBufs[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    gl.DrawBuffers(2, kBufs);
    gl.Viewport(0, 0, w, w);
    if (!clear) return;
    // Clears obey the scissor box and the write masks, so both are opened first; otherwise the
    // last draw's settings would leave parts uncleared.
    gl.Disable(GL_SCISSOR_TEST);
    gl.ColorMaski(0, 1, 1, 1, 1);
    gl.ColorMaski(1, 1, 1, 1, 1);
    gl.DepthMask(GL_TRUE);
    // The masks were changed behind SetPipe's back, so its cached pipeline no longer describes the
    // GL state.
    sCur.pipe = -1;
    const GLfloat black[4] = {0, 0, 0, 0}, magenta[4] = {1, 0, 1, 1}, zero[4] = {0, 0, 0, 0};
    // The magenta switch makes pixels that no draw covered stand out.
    gl.ClearBufferfv(GL_COLOR, 0, sSw.magenta ? magenta : black);
    gl.ClearBufferfv(GL_COLOR, 1, zero);
    const GLfloat depth = 0;
    gl.ClearBufferfv(GL_DEPTH, 0, &depth);
    gl.Enable(GL_SCISSOR_TEST);
}

// Makes a texture with a single level and leaves it bound to the active unit. Null `pixels`
// reserves storage with undefined contents. Capping MAX_LEVEL at 0 makes it complete even under a
// mipmapping sampler.
GLuint NewTexture(GLenum internal, GLenum format, GLenum type, int w, int h, const void *pixels) {
    GLuint t = 0;
    gl.GenTextures(1, &t);
    gl.BindTexture(GL_TEXTURE_2D, t);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl.TexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, format, type, pixels);
    return t;
}

// The copies have the targets' size, so Replay can blit a region to the same coordinates without
// scaling. The old ones must be deleted before calling this again.
void CopiesCreate() {
    int w = TargetSide();
    sGl.dateCopy = NewTexture(GL_R8, GL_RED, GL_UNSIGNED_BYTE, w, w, nullptr);
    sGl.auxCopy = NewTexture(GL_R8, GL_RED, GL_UNSIGNED_BYTE, w, w, nullptr);
}

// ---- table operations ----

void TargetEnsure(int i) {
    // Does nothing for a slot that already exists, so repeated calls are cheap. To change a
    // target's size it must be dropped first.
    if (i < 0 || i >= kGsTargetMax || sGl.tgFbo[i]) return;
    int w = TargetSide();
    sGl.tgCol[i] = NewTexture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, w, w, nullptr);
    sGl.tgAux[i] = NewTexture(GL_R8, GL_RED, GL_UNSIGNED_BYTE, w, w, nullptr);
    sGl.tgDep[i] = NewTexture(GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, w, w, nullptr);
    gl.GenFramebuffers(1, &sGl.tgFbo[i]);
    gl.BindFramebuffer(GL_FRAMEBUFFER, sGl.tgFbo[i]);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sGl.tgCol[i], 0);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, sGl.tgAux[i], 0);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, sGl.tgDep[i], 0);
    static const GLenum kBufs[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    gl.DrawBuffers(2, kBufs);
    // An incomplete framebuffer is just reported; the slot still counts as existing.
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        fprintf(stderr, "qor: gl: target %d framebuffer incomplete\n", i);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    // The new images hold undefined data. Resetting `cleared` makes Replay clear the target before
    // its first ordinary draw and skip native passes that need a picture.
    gsTargets[i].cleared = 0;
}

void TargetDrop(int i) {
    if (i < 0 || i >= kGsTargetMax) return;
    GLuint tex[3] = {sGl.tgCol[i], sGl.tgAux[i], sGl.tgDep[i]};
    // glDeleteTextures ignores the name 0, so an empty slot needs no test here.
    gl.DeleteTextures(3, tex);
    if (sGl.tgFbo[i]) gl.DeleteFramebuffers(1, &sGl.tgFbo[i]);
    // Zero names mark the slot as free, and TargetEnsure will build it anew.
    sGl.tgCol[i] = sGl.tgAux[i] = sGl.tgDep[i] = sGl.tgFbo[i] = 0;
}

// The three getters answer 0 for a slot that is out of range or not created.
GsTex TargetColor(int i) { return i >= 0 && i < kGsTargetMax ? sGl.tgCol[i] : 0; }
GsTex TargetAux(int i) { return i >= 0 && i < kGsTargetMax ? sGl.tgAux[i] : 0; }
GsTex TargetDepth(int i) { return i >= 0 && i < kGsTargetMax ? sGl.tgDep[i] : 0; }

// Target sizes follow gsScale, so the targets are dropped and left for TargetEnsure to rebuild at
// the new size, while the two copies are remade at once. glFinish first waits for work still using
// the old images.
void ScaleChanged() {
    gl.Finish();
    for (int i = 0; i < gsTargetCount && i < kGsTargetMax; i++) TargetDrop(i);
    GLuint copies[2] = {sGl.dateCopy, sGl.auxCopy};
    gl.DeleteTextures(2, copies);
    CopiesCreate();
}

GsTex WhiteTex() { return sGl.white; }

// Makes just the name; size and format arrive with TexUpload. Limiting MAX_LEVEL to the promised
// count (4 levels give 3) keeps the texture complete without a full mipmap chain.
GsTex TexCreate(u32, u32, int, int levels) {
    GLuint t = 0;
    gl.GenTextures(1, &t);
    gl.BindTexture(GL_TEXTURE_2D, t);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels > 0 ? levels - 1 : 0);
    return t;
}

// Uploads one level and takes ownership of `pixels`, which must come from malloc because it is
// freed here, also when the format matches neither branch. The caller must not touch it
// afterwards.
int TexUpload(GsTex tex, int level, u32 w, u32 h, int format, void *pixels, u32 bytes) {
    gl.BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(tex));
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Indexed directly by `format`; entry 0 is a filler, so the BC1 to BC3 constants have to equal
    // 1 to 3.
    static const GLenum kCompressed[4] = {0, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT,
                                          GL_COMPRESSED_RGBA_S3TC_DXT5_EXT};
    if (format == kGsTexRgba8)
        gl.TexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    else if (format >= kGsTexBc1 && format <= kGsTexBc3)
        gl.CompressedTexImage2D(GL_TEXTURE_2D, level, kCompressed[format], w, h, 0, bytes, pixels);
    free(pixels);
    return 1;
}

void TexDestroy(GsTex tex) {
    GLuint t = static_cast<GLuint>(tex);
    if (t) gl.DeleteTextures(1, &t);
}

int TexSlotsLeft() { return 1048576; }  // uploads are immediate

// Reads the visible part of a target, at scale 2 that is 1024 x 896 pixels, and reduces it to
// console size in `rgba`. Returns 0 without writing when the slot is absent or memory runs out.
// glReadPixels waits for the GPU, so this is slow.
int TargetRead(int i, u8 *rgba) {
    if (i < 0 || i >= kGsTargetMax || !sGl.tgFbo[i] || !rgba) return 0;
    int w = static_cast<int>(512 * gsScale), h = static_cast<int>(448 * gsScale);
    std::vector<u8> pixels;
    try {
        pixels.resize(static_cast<size_t>(w) * h * 4);
    } catch (const std::bad_alloc &) {
        return 0;
    }
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, sGl.tgFbo[i]);
    gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    GsDraw_ReduceToConsole(pixels.data(), w, rgba);
    return 1;
}

// Copies between colour attachments of two textures. With equal sides it copies the rectangle x,
// y, w, h in place; with different sides it stretches the whole square and ignores the rectangle.
void Blit(GLuint srcTex, GLuint dstTex, int x, int y, int w, int h, int sw, int dw, GLenum filter) {
    // The scissor box also cuts framebuffer blits, so it is off during the copy.
    gl.Disable(GL_SCISSOR_TEST);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, sGl.scratchRead);
    gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, srcTex, 0);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, sGl.scratchDraw);
    gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, dstTex, 0);
    static const GLenum kBuf = GL_COLOR_ATTACHMENT0;
    gl.DrawBuffers(1, &kBuf);
    gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    if (sw == dw) gl.BlitFramebuffer(x, y, x + w, y + h, x, y, x + w, y + h, GL_COLOR_BUFFER_BIT, filter);
    else gl.BlitFramebuffer(0, 0, sw, sw, 0, 0, dw, dw, GL_COLOR_BUFFER_BIT, filter);
    // Leaves the default framebuffer bound. A caller in the middle of a replay must bind its
    // target again, which Replay does by setting `slot` to -1.
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl.Enable(GL_SCISSOR_TEST);
}

// Copies the colour image alone; aux, depth and the `cleared` flag of `dst` stay as they were.
void TargetCopy(int src, int dst) {
    if (src < 0 || dst < 0 || src >= kGsTargetMax || dst >= kGsTargetMax || !sGl.tgCol[src] || !sGl.tgCol[dst]) return;
    int w = TargetSide();
    Blit(sGl.tgCol[src], sGl.tgCol[dst], 0, 0, w, w, w, w, GL_NEAREST);
}

// ---- start-up ----

void ReadSwitches() {
    sSw.legacyUniforms = Port_EnvOn(Sw::GlLegacyUniforms);
    sSw.magenta = Port_EnvOn(Sw::GpuMagenta);
    sSw.trace = Port_EnvOn(Sw::GlTrace);
    // Unlike the on/off switches above, this one is on as soon as the variable exists.
    sSw.verbose = Port_GetEnv(Sw::GsVerbose) != nullptr;
    const char *v = Port_GetEnv(Sw::GlWinShot);
    // Text that is not a number becomes 0, which turns the window shots off.
    sSw.winShot = v ? atoi(v) : 0;
}

// The context goes before its window and the library last. Clearing both pointers lets GlInit
// start from the beginning, and makes functions that test sGl.ctx do nothing.
void Release() {
    if (sGl.ctx) SDL_GL_DestroyContext(sGl.ctx);
    sGl.ctx = nullptr;
    GsDraw_WindowDestroy();
    sGl.window = nullptr;
    SDL_GL_UnloadLibrary();
}

void MakeBuffers() {
    gl.GenVertexArrays(1, &sGl.vaoGs);
    gl.BindVertexArray(sGl.vaoGs);
    gl.GenBuffers(1, &sGl.vboGs);
    gl.BindBuffer(GL_ARRAY_BUFFER, sGl.vboGs);
    // Storage of fixed size that GlFrameEnd refills with BufferSubData, so a frame's vertices must
    // fit in it.
    gl.BufferData(GL_ARRAY_BUFFER, kGsVertBufBytes, nullptr, GL_STREAM_DRAW);
    for (GLuint a = 0; a < 3; a++) gl.EnableVertexAttribArray(a);
    // Matches the layout of Vtx: three floats at byte 0, four colour bytes at 12 scaled to 0..1,
    // three floats at 16. A change to that struct must be repeated here.
    gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vtx), reinterpret_cast<void *>(0));
    gl.VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vtx), reinterpret_cast<void *>(12));
    gl.VertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, sizeof(Vtx), reinterpret_cast<void *>(16));
    gl.GenVertexArrays(1, &sGl.vaoVu);
    gl.BindVertexArray(sGl.vaoVu);
    gl.GenBuffers(1, &sGl.vboVu);
    gl.BindBuffer(GL_ARRAY_BUFFER, sGl.vboVu);
    gl.BufferData(GL_ARRAY_BUFFER, kGsVuVertBufBytes, nullptr, GL_STREAM_DRAW);
    for (GLuint a = 0; a < 3; a++) {
        gl.EnableVertexAttribArray(a);
        gl.VertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, sizeof(GsVuVtx), reinterpret_cast<void *>(16 * a));
    }
    gl.GenBuffers(1, &sGl.iboVu);
    // The index buffer binding is recorded in the vertex array that is bound, so this has to
    // happen while vaoVu is current.
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, sGl.iboVu);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, kGsVuIdxBufBytes, nullptr, GL_STREAM_DRAW);
    gl.GenVertexArrays(1, &sGl.vaoNone);  // effect passes and the present draw without inputs
    gl.BindVertexArray(0);
    gl.GenBuffers(1, &sGl.uboU);
    gl.BindBuffer(GL_UNIFORM_BUFFER, sGl.uboU);
    // Room for one block, which the unbatched path overwrites per draw. A batched frame replaces
    // the storage with a larger one.
    gl.BufferData(GL_UNIFORM_BUFFER, kUniformBytes, nullptr, GL_DYNAMIC_DRAW);
    gl.BindBufferBase(GL_UNIFORM_BUFFER, 0, sGl.uboU);
    gl.GenBuffers(1, &sGl.uboParams);
    gl.BindBuffer(GL_UNIFORM_BUFFER, sGl.uboParams);
    gl.BufferData(GL_UNIFORM_BUFFER, kParamBytes, nullptr, GL_DYNAMIC_DRAW);
    gl.BindBufferBase(GL_UNIFORM_BUFFER, 1, sGl.uboParams);
}

void MakeSamplers() {
    // Builds all 16 combinations of the four bits: 6 is nearest with both axes clamped, 7 the same
    // but linear, and 9 linear with mipmaps and repeating. Sampler objects override the filters
    // stored in the textures.
    gl.GenSamplers(kSamplers, sGl.samplers);
    for (int i = 0; i < kSamplers; i++) {
        GLint lin = (i & 1) ? GL_LINEAR : GL_NEAREST;
        gl.SamplerParameteri(sGl.samplers[i], GL_TEXTURE_MAG_FILTER, lin);
        gl.SamplerParameteri(sGl.samplers[i], GL_TEXTURE_MIN_FILTER, (i & 8) ? GL_LINEAR_MIPMAP_LINEAR : lin);
        gl.SamplerParameteri(sGl.samplers[i], GL_TEXTURE_WRAP_S, (i & 2) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        gl.SamplerParameteri(sGl.samplers[i], GL_TEXTURE_WRAP_T, (i & 4) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    }
}

// Brings up window, context, programs and buffers in that order. Returns 1 when ready. Failures
// after the window exists go through Release, so another back end can be tried with nothing left
// over.
int GlInit() {
    ReadSwitches();
    if (sGl.ctx) {  // made once per process; a second start keeps the context and drops the targets
        for (int i = 0; i < kGsTargetMax; i++) TargetDrop(i);
        GLuint copies[2] = {sGl.dateCopy, sGl.auxCopy};
        gl.DeleteTextures(2, copies);
        CopiesCreate();
        return 1;
    }
    if (!SDL_InitSubSystem(SDL_INIT_VIDEO)) return 0;
    // SDL reads these attributes when it makes an OpenGL window and its context, so they come
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    sGl.window = GsDraw_WindowCreate(1);
    if (!sGl.window) {
        fprintf(stderr, "qor: graphics window: %s\n", SDL_GetError());
        return 0;
    }
    if (sSw.trace) fputs("gl: the window is there\n", stderr);
    if (Port_EnvOn(Sw::GpuDebug)) SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);
    if (sSw.trace) fputs("gl: window made, creating the context\n", stderr);
    sGl.ctx = SDL_GL_CreateContext(sGl.window);
    if (sSw.trace)
        fprintf(stderr, "gl: context %p (%s)\n", static_cast<void *>(sGl.ctx), sGl.ctx ? "ok" : SDL_GetError());
    if (!sGl.ctx || !SDL_GL_MakeCurrent(sGl.window, sGl.ctx)) {
        fprintf(stderr, "qor: gl: no GL 3.3 core context: %s\n", SDL_GetError());
        Release();
        return 0;
    }
    if (sSw.trace) fputs("gl: current, loading the functions\n", stderr);
    SDL_GL_SetSwapInterval(Port_Setting("vsync", 0) ? 1 : 0);
    // Needs the context to be current, because on some platforms the addresses belong to it.
    if (const char *missing = LoadEntryPoints()) {
        fprintf(stderr, "qor: gl: missing GL entry point %s\n", missing);
        Release();
        return 0;
    }
    const char *rend = reinterpret_cast<const char *>(gl.GetString(GL_RENDERER));
    const char *ver = reinterpret_cast<const char *>(gl.GetString(GL_VERSION));
    sGl.renderer = rend ? rend : "?";
    fprintf(stderr, "qor: GL renderer: %s (%s)\n", sGl.renderer.c_str(), ver ? ver : "?");
    GLint align = 0;
    gl.GetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &align);
    // Rounds the block sizes up to a multiple of the alignment: with 256, (80 + 255) / 256 * 256 =
    // 256; with 64, 80 becomes 128. Smaller alignments keep the plain sizes.
    if (align >= 16) {
        sGl.paramStride = (kParamBytes + align - 1) / align * align;
        sGl.uStride = (kUniformBytes + align - 1) / align * align;
    }
    // Settled before MakePrograms, since the translation writes a different vertex shader ending
    // depending on it.
    sGl.clipControl = false;
    if (!Port_EnvOn(Sw::GlNoClipControl) && SDL_GL_ExtensionSupported("GL_ARB_clip_control")) {
        gl.ClipControl =
            reinterpret_cast<PFNGLCLIPCONTROLPROC>(reinterpret_cast<void *>(SDL_GL_GetProcAddress("glClipControl")));
        if (gl.ClipControl) {
            // Makes clip-space depth run from 0 to 1, as the GLSL 4.50 texts produce it, so no
            // remapping that costs precision is needed.
            gl.ClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
            sGl.clipControl = true;
        }
    }
    // Geometry beyond the near or far plane is kept with its depth clamped instead of being cut
    // away.
    gl.Enable(GL_DEPTH_CLAMP);
    sGl.programs = 0;
    if (!MakePrograms()) {
        fputs("qor: gl: the shader programs did not build; OpenGL is not used\n", stderr);
        Release();
        return 0;
    }
    MakeBuffers();
    MakeSamplers();
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // One opaque white texel, bound for draws without a texture so that the sampler still has
    // something to read.
    const u32 white = 0xFFFFFFFF;
    sGl.white = NewTexture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 1, 1, &white);
    CopiesCreate();
    gl.GenFramebuffers(1, &sGl.scratchRead);
    gl.GenFramebuffers(1, &sGl.scratchDraw);
    gl.Enable(GL_SCISSOR_TEST);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.Viewport(0, 0, TargetSide(), TargetSide());
    // The overlay is optional: when it fails, a message is printed and the back end still starts.
    if (!Ui_Init(sGl.window, nullptr, sGl.ctx, sGl.renderer.c_str()))
        fputs("qor: gl: the settings window is not available\n", stderr);
    return 1;
}

// ---- frame end ----

void UploadFrameBuffers() {
    // One bit per picture that the console memory has changed; just those are read and uploaded,
    // and the bits are cleared at the end. Replay later blits them where the list asks.
    int bits = GsDraw_Stats().fbUploads;
    for (int n = 0; n < 2; n++) {
        if (!(bits & (1 << n))) continue;
        std::vector<u32> px(1024 * 1024);
        // The second picture starts at block 0xE00, the first at 0.
        u32 bp = n ? 0xE00 : 0;
        for (u32 y = 0; y < 1024; y++)
            for (u32 x = 0; x < 1024; x++) px[y * 1024 + x] = Gs_VramRead(bp, 8, kPsmCt32, x, y) | 0xFF000000u;
        // The first upload creates the texture; later ones replace its contents in the same
        // storage.
        if (!sGl.fbTex[n]) {
            sGl.fbTex[n] = NewTexture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 1024, 1024, px.data());
            gl.GenFramebuffers(1, &sGl.fbFbo[n]);
        } else {
            gl.BindTexture(GL_TEXTURE_2D, sGl.fbTex[n]);
            gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1024, 1024, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        }
        sCur.tex0 = 0;  // texture unit 0's binding changed
    }
    GsDraw_Stats().fbUploads = 0;
}

// All uniform blocks of the frame in two uploads; false when the staging cannot grow.
bool BatchUniforms(const GsDrawList &list) {
    // Lays out one parameter slot per draw, including draws that use none, so that a draw's index
    // in the list is also its slot. On failure Replay falls back to writing blocks one at a time.
    try {
        sParamStaging.assign(static_cast<size_t>(list.drawCount) * sGl.paramStride, 0);
        sUStaging.resize(static_cast<size_t>(list.vuUniCount) * sGl.uStride);
    } catch (const std::bad_alloc &) {
        return false;
    }
    // Relies on the order of the native kinds: one that reads Params must not sort after
    // kGsNativeDepthTable, or its slot would stay zero.
    for (u32 i = 0; i < list.drawCount; i++)
        if (list.draws[i].native <= kGsNativeDepthTable) {
            GsParams p;
            DrawParams(list.draws[i], &p);
            memcpy(&sParamStaging[static_cast<size_t>(i) * sGl.paramStride], &p, sizeof p);
        }
    for (u32 i = 0; i < list.vuUniCount; i++)
        memcpy(&sUStaging[static_cast<size_t>(i) * sGl.uStride], &list.vuUni[i], kUniformBytes);
    // Giving the buffer new storage each frame lets the driver keep the old one for commands still
    // running, instead of waiting for them. Empty lists upload nothing.
    if (list.drawCount) {
        gl.BindBuffer(GL_UNIFORM_BUFFER, sGl.uboParams);
        gl.BufferData(GL_UNIFORM_BUFFER, sParamStaging.size(), sParamStaging.data(), GL_STREAM_DRAW);
    }
    if (list.vuUniCount) {
        gl.BindBuffer(GL_UNIFORM_BUFFER, sGl.uboU);
        gl.BufferData(GL_UNIFORM_BUFFER, sUStaging.size(), sUStaging.data(), GL_STREAM_DRAW);
    }
    return true;
}

// Clears the stencil of the bound framebuffer, so the target must be bound first. Scissor and
// stencil mask would both limit the clear and are opened for it.
void ClearStencil() {
    gl.Disable(GL_SCISSOR_TEST);
    gl.StencilMask(0xFF);
    gl.ClearStencil(0);
    gl.Clear(GL_STENCIL_BUFFER_BIT);
    gl.Enable(GL_SCISSOR_TEST);
}

// Walks the draw list in order and turns each entry into GL calls: picture uploads, aux copies,
// effect passes and ordinary draws. The locals `vao`, `slot` and `lastUniform` remember what is
// bound, alongside sCur. Entries whose target does not exist are skipped.
void Replay(const GsDrawList &list) {
    GLuint vao = sGl.vaoGs;
    gl.BindVertexArray(vao);
    // Presenting and the overlay changed GL state since the last replay, so nothing cached then
    // may be relied on.
    sCur = Cache{};
    sCur.batched = !sSw.legacyUniforms && BatchUniforms(list);
    gl.Enable(GL_SCISSOR_TEST);
    // `slot` is the target now bound, -1 for none; `lastUniform` is the vertex-program block now
    // bound.
    int slot = -1, lastUniform = -1;
    // Serves the unbatched path: `last` holds the block in the buffer, valid just while haveParams
    // is true.
    bool haveParams = false;
    GsParams last{};
    const int w = TargetSide();
    for (u32 i = 0; i < list.drawCount; i++) {
        const GsDraw &d = list.draws[i];
        sCur.paramDraw = i;
        int t = d.target;
        if (t < 0 || t >= kGsTargetMax || !sGl.tgFbo[t]) continue;
        GsTarget &tg = gsTargets[t];
        if (d.native >= kGsNativeFbUpload0) {
            int n = d.native - kGsNativeFbUpload0;
            if (n > 1 || !sGl.fbTex[n]) continue;
            // Stretches the 1024 x 1024 picture over the whole target, at scale 2 onto 2048 x
            // 2048.
            Blit(sGl.fbTex[n], sGl.tgCol[t], 0, 0, 1024, 1024, 1024, w, GL_LINEAR);
            // The colour image now has contents, so a later draw must not clear it as if it were
            // new.
            tg.cleared = 1;
            // Blit left the default framebuffer bound, so the next draw has to bind its target
            // again.
            slot = -1;
            continue;
        }
        // Native passes work on a picture that is already there; on a target not yet cleared there
        // is nothing to work on.
        if (d.native != kGsNativeNone && !tg.cleared) continue;
        // Both kinds copy the aux image so that later draws can read it while the target is
        // written. The aux copy takes the whole square; the date copy takes the region
        // GsDraw_DateRegion gives for this draw, and is skipped when that returns 0.
        if (d.native == kGsNativeAuxCopy || d.native == kGsNativeDateCopy) {
            int x = 0, y = 0, rw = w, rh = w;
            if (d.native == kGsNativeDateCopy && !GsDraw_DateRegion(i, &x, &y, &rw, &rh)) continue;
            Blit(sGl.tgAux[t], d.native == kGsNativeAuxCopy ? sGl.auxCopy : sGl.dateCopy, x, y, rw, rh, w, w,
                 GL_NEAREST);
            slot = -1;
            continue;
        }
        if (d.native == kGsNativeGrade) continue;  // SDL GPU only
        // Changing the target also forgets pipeline and scissor, so both are applied again for the
        // new one.
        if (slot != t) {
            BindTarget(t, 0);
            slot = t;
            sCur.pipe = -1;
            sCur.haveScissor = false;
        }
        if (vao != sGl.vaoNone && d.native != kGsNativeNone) {
            vao = sGl.vaoNone;
            gl.BindVertexArray(vao);
        }
        if (d.native == kGsNativeDepthTable) {
            if (d.pipeline < 0 || d.pipeline >= sGl.pipeCount) continue;
            SetPipe(d.pipeline);
            // Units 0 to 2 follow the order of kDclutNames: depth, aux copy, colour table.
            SetTextures(sGl.tgDep[t], 6, sGl.auxCopy, static_cast<GLuint>(d.tex));
            GsParams p;
            DrawParams(d, &p);
            SetParams(&p, 16);
            // The unbatched buffer now starts with this pass's 16 bytes, so the next ordinary draw
            // must send its block even if it equals `last`.
            haveParams = false;
            SetBlendColor(d.blendc);
            SetScissor(d.scissor);
            gl.DrawArrays(GL_TRIANGLES, 0, 3);
            continue;
        }
        if (d.native == kGsNativeOutline || d.native == kGsNativeAlphaKey) {
            // These passes set their blend and depth state by hand instead of through a Pipe, so
            // the next SetPipe must not believe its pipeline is still applied.
            sCur.pipe = -1;
            gl.Disable(GL_DEPTH_TEST);
            gl.Disable(GL_STENCIL_TEST);
            gl.DepthMask(GL_FALSE);
            gl.Enablei(GL_BLEND, 0);
            gl.Disablei(GL_BLEND, 1);
            // The alpha-key pass mixes its colour over the picture by source alpha; the outline
            // pass subtracts its colour from the picture.
            if (d.native == kGsNativeAlphaKey) {
                gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
                gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
            } else {
                gl.BlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ZERO);
                gl.BlendEquationSeparate(GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD);
            }
            // Just red, green and blue are written, which keeps the target's alpha and its aux
            // image.
            gl.ColorMaski(0, 1, 1, 1, 0);
            gl.ColorMaski(1, 0, 0, 0, 0);
            GLuint prog = d.native == kGsNativeAlphaKey ? sGl.keyProg : sGl.outlineProg;
            gl.UseProgram(prog);
            sCur.program = prog;
            // Handing back the cached tex1 leaves unit 1 as it is; these programs read unit 0
            // alone.
            SetTextures(sGl.auxCopy, 6, sCur.tex1, 0);
            GsParams p;
            DrawParams(d, &p);
            SetParams(&p, 16);
            haveParams = false;
            SetScissor(d.scissor);
            gl.DrawArrays(GL_TRIANGLES, 0, 3);
            continue;
        }
        if (d.native != kGsNativeNone || d.pipeline < 0 || d.pipeline >= sGl.pipeCount) continue;
        const Pipe &pipe = sGl.pipes[d.pipeline];
        bool shadowStart = false;
        if (pipe.shadow) {
            const GsDraw *prev = i ? &list.draws[i - 1] : nullptr;
            // A shadow run begins unless the entry just before it in the list is a shadow draw on
            // the same target. For shadow, shadow, ordinary, shadow the stencil is cleared before
            // the first and the last entry.
            shadowStart = !prev || prev->native != kGsNativeNone || prev->target != t || prev->pipeline < 0 ||
                          prev->pipeline >= sGl.pipeCount || !sGl.pipes[prev->pipeline].shadow;
        }
        // Clearing waits for the first ordinary draw. It comes before SetPipe, because BindTarget
        // opens the write masks and SetPipe then sets them for this draw.
        if (!tg.cleared) {
            BindTarget(t, 1);
            sCur.haveScissor = false;
            tg.cleared = 1;
        }
        if (shadowStart) ClearStencil();
        SetPipe(d.pipeline);
        GLuint want = d.vu ? sGl.vaoVu : sGl.vaoGs;
        if (want != vao) {
            vao = want;
            gl.BindVertexArray(vao);
        }
        // Binds the vertex-program block just when its index changes, as neighbouring draws often
        // share one. An index out of range keeps the block bound before.
        if (d.vu && d.uniform != lastUniform && d.uniform >= 0 && static_cast<u32>(d.uniform) < list.vuUniCount) {
            lastUniform = d.uniform;
            if (sCur.batched) {
                gl.BindBufferRange(GL_UNIFORM_BUFFER, 0, sGl.uboU, static_cast<GLintptr>(d.uniform) * sGl.uStride,
                                   kUniformBytes);
            } else {
                gl.BindBuffer(GL_UNIFORM_BUFFER, sGl.uboU);
                gl.BindBufferRange(GL_UNIFORM_BUFFER, 0, sGl.uboU, 0, kUniformBytes);
                gl.BufferSubData(GL_UNIFORM_BUFFER, 0, kUniformBytes, &list.vuUni[d.uniform]);
            }
        }
        GsParams p;
        DrawParams(d, &p);
        // In batched mode each draw has its own slot, so the range must move even when the values
        // repeat. Otherwise equal blocks are not sent again.
        if (sCur.batched || !haveParams || memcmp(&p, &last, sizeof p) != 0) {
            SetParams(&p, sizeof p);
            last = p;
            haveParams = true;
        }
        // Unit 1 always gets the date copy here, replacing the aux copy a depth-table pass may
        // have left there.
        SetTextures(d.tex ? static_cast<GLuint>(d.tex) : sGl.white, d.sampler, sGl.dateCopy, 0);
        SetBlendColor(d.blendc);
        SetScissor(d.scissor);
        if (d.vu) {
            // `first` counts indices of four bytes, and GL wants a byte offset: first = 6 starts
            // at byte 24.
            gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(d.count), GL_UNSIGNED_INT,
                            reinterpret_cast<void *>(static_cast<uintptr_t>(d.first) * 4));
        } else {
            static const GLenum kTopo[4] = {GL_TRIANGLES, GL_LINES, GL_POINTS, GL_POINTS};
            gl.DrawArrays(kTopo[pipe.topo], static_cast<GLint>(d.first), static_cast<GLsizei>(d.count));
        }
        tg.draws++;
    }
    gl.BindVertexArray(0);
}

// Picks the target to show: the one for the main frame-buffer page, or slot 0 when that has none.
// Returns -1 when the slot has no images or nothing was drawn into it, and Present then shows
// black.
int PictureSlot() {
    int slot = gGsMainFbp >= 0 ? GsDraw_TargetGet(static_cast<u32>(gGsMainFbp), 0) : -1;
    if (slot < 0 && gsTargetCount > 0) slot = 0;
    if (slot < 0 || slot >= kGsTargetMax || !sGl.tgFbo[slot] || !gsTargets[slot].cleared) return -1;
    return slot;
}

void Present(int slot) {
    int ww = 0, wh = 0;
    SDL_GetWindowSizeInPixels(sGl.window, &ww, &wh);
    // Opens masks, scissor and viewport for the window, because the replay leaves them as its last
    // draw needed them and they would limit the clear.
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.Disable(GL_STENCIL_TEST);
    gl.Viewport(0, 0, ww, wh);
    gl.Disable(GL_SCISSOR_TEST);
    gl.ColorMask(1, 1, 1, 1);
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    gl.Enable(GL_SCISSOR_TEST);
    if (slot < 0) return;
    // Fits the picture inside the window with black bars. At aspect 1.333 a 1920 x 1080 window is
    // too wide: pw = 1080 * 1.333 + 0.5 = 1440 and left = 240. A 1000 x 1000 window is too tall:
    // ph = 750 and bottom = 125.
    float a = Port_PageAspectMilli() / 1000.0f;
    int pw = ww, ph = wh, left = 0, bottom = 0;
    if (ww > wh * a) {
        pw = static_cast<int>(wh * a + 0.5f);
        left = (ww - pw) / 2;
    } else {
        ph = static_cast<int>(ww / a + 0.5f);
        bottom = (wh - ph) / 2;
    }
    gUiPresentX = left;
    // GL counts from the bottom edge, the overlay's rectangle from the top. With wh = 1001, ph =
    // 750 and bottom = 125 this gives 126, the odd pixel lying above the picture.
    gUiPresentY = wh - bottom - ph;
    gUiPresentW = pw;
    gUiPresentH = ph;
    if (sSw.verbose)
        fprintf(stderr, "gl: present window %dx%d pixels %dx%d aspect %d -> picture %dx%d at (%d,%d)\n", ww, wh, ww, wh,
                Port_AspectMilli(), pw, ph, left, bottom);
    gl.Viewport(left, bottom, pw, ph);
    gl.Disable(GL_SCISSOR_TEST);
    gl.Disable(GL_DEPTH_TEST);
    gl.Disablei(GL_BLEND, 0);
    gl.UseProgram(sGl.presentProg);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, sGl.tgCol[slot]);
    // Sampler 7 filters linearly and clamps both axes, which smooths the scaling to window size.
    gl.BindSampler(0, sGl.samplers[7]);
    gl.BindVertexArray(sGl.vaoNone);
    gl.DrawArrays(GL_TRIANGLES, 0, 3);
    gl.BindVertexArray(0);
    gl.Enable(GL_SCISSOR_TEST);
}

// The bound read framebuffer's w x h pixels (RGBA, or one byte a pixel with `aux`), rows bottom first
// in memory as GL reads them; the window's bottom row is its last.
std::vector<u8> ReadPixels(int w, int h, bool aux) {
    // The rows are packed without gaps, which relies on the pack alignment of 1 set in GlInit;
    // with GL's default of 4, one-byte rows could be padded past the buffer.
    std::vector<u8> px(static_cast<size_t>(w) * h * (aux ? 1 : 4));
    gl.ReadPixels(0, 0, w, h, aux ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

// The window as it will be shown, top row first.
std::vector<u8> WindowPixels(int ww, int wh) {
    // Reads the back buffer, whose contents are undefined after a swap, so this must run before
    // SDL_GL_SwapWindow.
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.ReadBuffer(GL_BACK);
    std::vector<u8> px = ReadPixels(ww, wh, false), flipped(px.size());
    size_t row = static_cast<size_t>(ww) * 4;
    // Output row 0 takes the last row that GL returned, so the picture ends up top row first.
    for (int y = 0; y < wh; y++) memcpy(&flipped[y * row], &px[(wh - 1 - y) * row], row);
    return flipped;
}

// Before the overlay (kBeforeUi), after it (kAfterUi) and after the swap (kAfterSwap).
enum CaptureStage { kBeforeUi, kAfterUi, kAfterSwap };

// Called three times per frame, each stage taking its own kind of picture. `slot` matters to the
// last stage alone, where -1 means there is no picture to save.
void Captures(int slot, CaptureStage stage) {
    int ww = 0, wh = 0;
    SDL_GetWindowSizeInPixels(sGl.window, &ww, &wh);
    if (stage == kBeforeUi && sSw.winShot > 0 && gGsFrame % static_cast<u32>(sSw.winShot) == 0 && ww > 0 && wh > 0) {
        char path[64];
        snprintf(path, sizeof path, "port/build/shots/window_%05u.ppm", gGsFrame);
        std::vector<u8> px = WindowPixels(ww, wh);
        GsShot_Write(path, px.data(), ww, wh, static_cast<size_t>(ww) * 4, 0);
    }
    if (stage == kAfterUi) {
        // GsShot_WindowDue forgets a request once it has answered, so it is asked just when the
        // window has a size; a window without pixels leaves the request waiting.
        std::string path = ww > 0 && wh > 0 ? GsShot_WindowDue(gGsFrame) : std::string();
        if (!path.empty()) {
            std::vector<u8> px = WindowPixels(ww, wh);
            GsShot_Write(path, px.data(), ww, wh, static_cast<size_t>(ww) * 4, 0);
        }
    }
    if (stage == kAfterSwap && slot >= 0 && GsShot_Due(gGsFrame, gPortVBlanks)) {
        // Saves the visible part of the target rather than the window, so neither the overlay nor
        // the swap affects it. The target's rows already start at GS row 0 and need no flipping.
        int w = static_cast<int>(512 * gsScale), h = static_cast<int>(448 * gsScale);
        bool aux = GsShot_Aux();
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, sGl.tgFbo[slot]);
        gl.ReadBuffer(aux ? GL_COLOR_ATTACHMENT1 : GL_COLOR_ATTACHMENT0);
        std::vector<u8> px = ReadPixels(w, h, aux);
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        GsShot_Write(GsShot_Path(gGsFrame, gPortVBlanks), px.data(), w, h, static_cast<size_t>(w) * (aux ? 1 : 4),
                     aux);
    }
}

// Handed to GsDiag_Tail so that it can print keys; an index outside the table gives 0.
u32 KeyOf(int pipeline) { return pipeline >= 0 && pipeline < sGl.pipeCount ? sGl.pipes[pipeline].key : 0; }

// The order matters: diagnostics may shorten the list before it is replayed, vertex data and
// frame-buffer pictures must be uploaded before the draws that use them, and the overlay goes on
// top of the presented picture before the swap.
void GlFrameEnd(GsDrawList &list) {
    GsGpu_TitlePoll();
    GsDraw_PollEvents();
    GsDiag_FrameLine(sGl.pipeCount);
    GsDiag_Cut(0);
    GsDiag_Tail(KeyOf, 0);
    // Just the part of each buffer used this frame is written; the draws' `first` values count
    // from its start.
    if (list.vertCount) {
        gl.BindBuffer(GL_ARRAY_BUFFER, sGl.vboGs);
        gl.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(list.vertCount) * sizeof(Vtx), list.verts);
    }
    if (list.vuVertCount) {
        gl.BindBuffer(GL_ARRAY_BUFFER, sGl.vboVu);
        gl.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(list.vuVertCount) * sizeof(GsVuVtx), list.vuVerts);
    }
    if (list.vuIdxCount) {
        // The index buffer is reached through vaoVu, which remembers it, so that array must be
        // bound for the upload.
        gl.BindVertexArray(sGl.vaoVu);
        gl.BufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(list.vuIdxCount) * 4, list.vuIdx);
        gl.BindVertexArray(0);
    }
    UploadFrameBuffers();
    Replay(list);
    int slot = PictureSlot();
    Present(slot);
    Captures(slot, kBeforeUi);
    Ui_DrawGL();
    Captures(slot, kAfterUi);
    SDL_GL_SwapWindow(sGl.window);
    if (sSw.verbose) {
        // glGetError is asked once per frame and just in verbose mode, so the code cannot tell
        // which call caused it.
        GLenum err = gl.GetError();
        if (err) fprintf(stderr, "qor: gl: frame error 0x%x\n", err);
    }
    Captures(slot, kAfterSwap);
    GsDraw_FrameDone();
}

// Filled by position, so the entries must keep the order of the fields in GsBackend.
const GsBackend kGlBackend = {
    "opengl",     GlInit,     GlFrameEnd,  ScaleChanged, WhiteTex,    TexCreate, TexUpload,  TexDestroy, TexSlotsLeft,
    TargetEnsure, TargetDrop, TargetColor, TargetAux,    TargetDepth, PipeGet,   TargetRead, TargetCopy,
};
}  // namespace

// ---- translation ----

std::string GsGl_Translate(const char *text, int isVertex, int clipControl) {
    // Goes through the text once, replacing known patterns where they start and copying other
    // characters as they are. It does not parse GLSL, so the shader texts must keep the exact
    // spellings matched below.
    std::string in(text), out;
    out.reserve(in.size() + 128);
    auto starts = [&](size_t at, const char *word) { return in.compare(at, strlen(word), word) == 0; };
    bool renamed = false;
    size_t i = 0;
    while (i < in.size()) {
        bool lineStart = i == 0 || in[i - 1] == '\n';
        if (starts(i, "#version 450")) {
            out += "#version 330 core";
            i += 12;
        } else if (starts(i, "gl_VertexIndex")) {
            out += "gl_VertexID";
            i += 14;
        } else if (lineStart && starts(i, "layout(depth_less)")) {
            while (i < in.size() && in[i] != '\n') i++;
        } else if (starts(i, "layout(set")) {
            // Set and binding numbers do not exist in GLSL 3.30. They are dropped with one
            // following space, and MakeProgram assigns units and binding points by name instead.
            size_t close = in.find(')', i);
            i = close == std::string::npos ? in.size() : close + 1;
            if (i < in.size() && in[i] == ' ') i++;
        } else if (starts(i, "layout(location")) {
            // GLSL 3.30 allows locations on vertex inputs and fragment outputs but not between the
            // stages. In a vertex text "layout(location = 0) out vec4 c;" becomes "out vec4 c;",
            // while an "in" keeps its layout. The stages then link by name, so both must use the
            // same names. The direction word must directly follow the bracket.
            size_t close = in.find(')', i);
            size_t end = close == std::string::npos ? in.size() : close + 1, word = end;
            while (word < in.size() && (in[word] == ' ' || in[word] == '\t')) word++;
            const char *drop = isVertex ? "out " : "in ";
            if (in.compare(word, strlen(drop), drop) == 0) {
                i = word;
            } else {
                out.append(in, i, end - i);
                i = end;
            }
        } else if (isVertex && !renamed && starts(i, "void main")) {
            // The first main becomes gs_main, so that the new main added at the end can call it
            // and then adjust the position.
            out += "void gs_main";
            i += 9;
            renamed = true;
        } else {
            out += in[i++];
        }
    }
    // Negating y puts GS row 0 in GL's first row, which scissor boxes and read-backs rely on.
    // Without clip control z is also mapped from 0..1 to -1..1: for w = 1, z = 0.25 becomes 2 *
    // 0.25 - 1 = -0.5.
    if (isVertex)
        out += clipControl ? "\nvoid main() { gs_main(); gl_Position.y = -gl_Position.y; }\n"
                           : "\nvoid main() { gs_main(); gl_Position.y = -gl_Position.y; gl_Position.z = 2.0 * "
                             "gl_Position.z - gl_Position.w; }\n";
    return out;
}

void GsGl_ProgramsFatal(int fatal) { sProgramsFatal = fatal != 0; }
void GsGl_BreakProgramsForTest(int on) { sBreakForTest = on != 0; }
int GsGl_ProgramCount() { return sGl.programs; }
// Indices handed out earlier become meaningless, so no draw recorded before this may still be
// replayed.
void GsGl_ResetPipesForTest() { sGl.pipeCount = 0; }
const char *GsGl_Renderer() { return sGl.renderer.c_str(); }

// Tries to build a program from two texts and throws it away. The fatal flag is lowered meanwhile
// so that a failure returns 0 instead of ending the process, and the program count is put back.
// Without a context the answer is 0.
int GsGl_ProgramBuilds(const char *vertex, const char *fragment) {
    if (!sGl.ctx) return 0;
    bool fatal = sProgramsFatal;
    sProgramsFatal = false;
    int before = sGl.programs;
    GLuint prog = MakeProgram(vertex, fragment, "test", nullptr, 0);
    sGl.programs = before;
    sProgramsFatal = fatal;
    if (prog) gl.DeleteProgram(prog);
    return prog ? 1 : 0;
}

const GsBackend *GsGl_Backend() { return &kGlBackend; }

// ---- outside the table ----

u32 GsGl_StripTexture(const u8 *rgba, int w, int h) {
    // Returns a GL texture name that the caller frees with GsGl_StripTextureFree, or 0 without a
    // context or with empty input. The rows must be tightly packed RGBA; linear filtering and
    // clamping are set in the texture itself.
    if (!sGl.ctx || !rgba || w <= 0 || h <= 0) return 0;
    GLuint t = 0;
    gl.GenTextures(1, &t);
    gl.BindTexture(GL_TEXTURE_2D, t);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return t;
}

void GsGl_StripTextureFree(u32 name) {
    GLuint t = name;
    // Does nothing once the context is gone, since its textures went with it.
    if (sGl.ctx && t) gl.DeleteTextures(1, &t);
}

void GsGl_Vsync(int on) {
    // Changes vertical sync on the running context. Without one the call has no effect, and GlInit
    // takes the value from the "vsync" setting.
    if (sGl.ctx) SDL_GL_SetSwapInterval(on ? 1 : 0);
}
